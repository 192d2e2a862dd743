/*
 * Colour conversions and blending, a fixed colour-cube palette, readers for BMP and JFIF file
 * headers, font records, and simple shapes over the platform device context. The solid fillers
 * select their own brush and pen and restore the previous ones afterwards.
 */
#include "graphics/gdi_routines.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/io/file_stream.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace corvane {

TColorRef CMYKToColor(double C, double M, double Y, double K) {
    auto channel = [K](double x) {
        // Ink plus black is clamped at 100 %: C = 40 and K = 20 give 60 %, or 153, so the channel
        // is 102. Any sum of 100 or more gives 0.
        const double v = std::min(255.0, (x + K) / 100 * 255);
        return 255 - Round32(v);
    };
    return RGBColor(channel(C), channel(M), channel(Y));
}

void ExtractBlack(uint8_t& C, uint8_t& M, uint8_t& Y, uint8_t& K, bool Enable) {
    // K never exceeds any ink, so the subtractions cannot wrap: C, M, Y = 200, 150, 100 become
    // 100, 50, 0 with K = 100. When disabled, K is 0 and the inks stay as they were.
    K = Enable ? std::min({C, M, Y}) : 0;
    C = uint8_t(C - K);
    M = uint8_t(M - K);
    Y = uint8_t(Y - K);
}

void RGBToCMY(uint8_t R, uint8_t G, uint8_t B, uint8_t& C, uint8_t& M, uint8_t& Y) {
    C = uint8_t(255 - R);
    M = uint8_t(255 - G);
    Y = uint8_t(255 - B);
}

TColorRef BlendColors(TColorRef C1, TColorRef C2, double T) {
    T = std::clamp(T, 0.0, 1.0);
    auto mix = [T](int a, int b) { return Round32((1 - T) * a + T * b); };
    return RGBColor(mix(GetRValue(C1), GetRValue(C2)), mix(GetGValue(C1), GetGValue(C2)),
                    mix(GetBValue(C1), GetBValue(C2)));
}

TLogPalette CreateColorCubePalette(uint8_t Flags) {
    TLogPalette p;
    p.palPalEntry.resize(256);
    // The index is r*36 + g*6 + b, with levels 0, 51, ..., 255; entries 216..255 keep their zero
    // initial values.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.palPalEntry[size_t(r * 36 + g * 6 + b)] =
                    TPaletteEntry{uint8_t(Round32(r * 255.0 / 5)), uint8_t(Round32(g * 255.0 / 5)),
                                  uint8_t(Round32(b * 255.0 / 5)), Flags};
    return p;
}

void ReadBMPHeader(const QString& FileName, TBitmapInfoHeader& Info, int64_t& FileSize) {
    // Info is zeroed first, so it holds a defined value if opening or reading the file throws.
    Info = TBitmapInfoHeader::ReadFrom(std::array<uint8_t, 40>{}.data());
    TFileStream f(FileName, TFileMode::fmOpenRead);
    FileSize = f.Size();
    uint8_t fileHeader[14];
    f.ReadBuffer(fileHeader, sizeof fileHeader);
    uint8_t info[TBitmapInfoHeader::kSize];
    f.ReadBuffer(info, sizeof info);
    Info = TBitmapInfoHeader::ReadFrom(info);
}

void ReadJPEGDensity(const QString& FileName, int32_t& XPPM, int32_t& YPPM, int64_t& FileSize) {
    XPPM = 0;
    YPPM = 0;
    TFileStream f(FileName, TFileMode::fmOpenRead);
    FileSize = f.Size();
    uint8_t h[18];
    f.ReadBuffer(h, sizeof h);
    // Bytes 6..10 hold the identifier "JFIF" plus a zero byte; byte 13 is the density unit, and
    // bytes 14..17 are the two big-endian densities.
    if (h[6] != 'J' || h[7] != 'F' || h[8] != 'I' || h[9] != 'F' || h[10] != 0)
        throw EStreamError(QStringLiteral("Błąd formatu JPEG"));
    const int x = (h[14] << 8) | h[15], y = (h[16] << 8) | h[17];
    switch (h[13]) {
    case 1:
        // Unit 1 is per inch, so 300 dpi gives 300 / 0.0254 ≈ 11811 pixels per metre. Unit 2 is
        // per centimetre. Any other unit leaves both at 0.
        XPPM = Round32(x / 0.0254);
        YPPM = Round32(y / 0.0254);
        break;
    case 2:
        XPPM = x * 100;
        YPPM = y * 100;
        break;
    default:
        break;
    }
}

TFont CreateGDIFont(const QString& FaceName, uint8_t Charset, int32_t Height, int32_t Angle,
                    bool Bold, bool Italic, bool Underline) {
    TFont f;
    f.Face = FaceName.left(31);
    // A negative height asks for a character height rather than a cell height.
    f.Height = -Height;
    f.Escapement = Angle;
    f.Weight = Bold ? kFwBold : kFwNormal;
    f.Italic = Italic;
    f.Underline = Underline;
    f.Charset = Charset;
    return f;
}

void TextOutString(Dc& DC, int32_t X, int32_t Y, const QString& S) {
    if (!S.isEmpty())
        DC.TextOut(X, Y, S);
}

void DrawTextCentered(Dc& DC, const TRect& R, const QString& S) {
    DC.DrawText(R, S, dtCenter | dtVCenter | dtSingleLine | dtNoClip | dtNoPrefix);
}

TRect InflatedRect(const TRect& R, int32_t DX, int32_t DY) {
    return TRect{R.Left - DX, R.Top - DY, R.Right + DX, R.Bottom + DY};
}

void DrawPie(Dc& DC, int32_t X, int32_t Y, double R, double A1, double A2) {
    const double s = R * 100;
    // The radial points lie 100 R from the centre, well beyond the circle, since only their
    // direction counts; ClampRound keeps a huge R within range. A1 = 0 gives (X, Y + 100R).
    const TPoint p1{ClampRound(X - std::sin(A1) * s, INT32_MIN, INT32_MAX),
                    ClampRound(Y + std::cos(A1) * s, INT32_MIN, INT32_MAX)};
    const TPoint p2{ClampRound(X - std::sin(A2) * s, INT32_MIN, INT32_MAX),
                    ClampRound(Y + std::cos(A2) * s, INT32_MIN, INT32_MAX)};
    if (p1 == p2)
        return;
    const int32_t ri = Round32(R);
    DC.Pie(X - ri, Y + ri, X + ri, Y - ri, p1.x, p1.y, p2.x, p2.y);
}

void DrawCross(Dc& DC, int32_t X, int32_t Y, int32_t Size) {
    const int32_t h = Size / 2;
    DC.MoveTo(X - h, Y);
    DC.LineTo(X + h, Y);
    DC.MoveTo(X, Y - h);
    DC.LineTo(X, Y + h);
}

namespace {

// Rectangles in Color with the null pen, the previous brush and pen selected back.
template <typename F> void FillSolid(Dc& DC, TColorRef Color, F draw) {
    const TBrush oldBrush = DC.SelectBrush(SolidBrush(Color));
    const TPen oldPen = DC.SelectPen(NullPen());
    draw();
    DC.SelectBrush(oldBrush);
    DC.SelectPen(oldPen);
}

} // namespace

void FillRectSolid(Dc& DC, const TRect& R, TColorRef Color) {
    // The extra unit on the right and bottom brings those edges inside the fill.
    FillSolid(DC, Color, [&] { DC.Rectangle(R.Left, R.Top, R.Right + 1, R.Bottom + 1); });
}

void FillOutsideRect(Dc& DC, const TRect& R, TColorRef Color) {
    FillSolid(DC, Color, [&] {
        DC.Rectangle(-65535, 65535, 65535, R.Bottom);
        // The side strips reach 100 units past R.Top and R.Bottom into the two full-width bands,
        // so no seam is left between them.
        DC.Rectangle(-65535, R.Bottom + 100, R.Left, R.Top - 100);
        DC.Rectangle(R.Right, R.Bottom + 100, 65535, R.Top - 100);
        DC.Rectangle(-65535, -65535, 65535, R.Top);
    });
}

} // namespace corvane
