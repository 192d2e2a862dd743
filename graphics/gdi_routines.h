#pragma once

#include "platform/dc.h"
#include "platform/dib.h"
#include "platform/gdi_objects.h"
#include "platform/rect.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace corvane {

// Colour routines; percentages 0..100 for CMYK.
TColorRef CMYKToColor(double C, double M, double Y, double K);
void ExtractBlack(uint8_t& C, uint8_t& M, uint8_t& Y, uint8_t& K, bool Enable);
void RGBToCMY(uint8_t R, uint8_t G, uint8_t B, uint8_t& C, uint8_t& M, uint8_t& Y);
// (1 - T) x C1 + T x C2 per channel, T clamped to [0, 1].
TColorRef BlendColors(TColorRef C1, TColorRef C2, double T);

struct TPaletteEntry {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;

    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};
struct TLogPalette {
    uint16_t palVersion = 0x300;
    std::vector<TPaletteEntry> palPalEntry;
};
// 256 entries: the 6 x 6 x 6 cube (red outermost) carrying Flags, then 40 black entries.
TLogPalette CreateColorCubePalette(uint8_t Flags);

// The information header of a BMP file, read without checks; the file's size in FileSize.
// The stream's errors pass to the caller.
void ReadBMPHeader(const QString& FileName, TBitmapInfoHeader& Info, int64_t& FileSize);
// The pixel density of a JFIF file in pixels per metre (0 when it gives only an aspect ratio);
// EStreamError "Błąd formatu JPEG" when the file does not start with a JFIF segment.
void ReadJPEGDensity(const QString& FileName, int32_t& XPPM, int32_t& YPPM, int64_t& FileSize);

// Height is a character height; Angle in tenths of a degree. A face longer than the 31
// characters a font record holds is cut.
TFont CreateGDIFont(const QString& FaceName, uint8_t Charset, int32_t Height, int32_t Angle,
                    bool Bold, bool Italic, bool Underline);
void TextOutString(Dc& DC, int32_t X, int32_t Y, const QString& S);
// One line centred both ways in R, not clipped, '&' drawn as itself.
void DrawTextCentered(Dc& DC, const TRect& R, const QString& S);

TRect InflatedRect(const TRect& R, int32_t DX, int32_t DY);
// The sector of the circle of radius R around (X, Y) from direction A1 to A2 (radians; 0 points
// to +y and the angle grows towards -x), with the selected pen and brush.
void DrawPie(Dc& DC, int32_t X, int32_t Y, double R, double A1, double A2);
void DrawCross(Dc& DC, int32_t X, int32_t Y, int32_t Size);
// R with its right and bottom edge, in Color, without outline.
void FillRectSolid(Dc& DC, const TRect& R, TColorRef Color);
// Everything around R out to 65535 logical units, in Color.
void FillOutsideRect(Dc& DC, const TRect& R, TColorRef Color);

} // namespace corvane
