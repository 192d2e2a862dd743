#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace corvane {

// A colour as the stored formats hold it: 0x00BBGGRR.
using TColorRef = uint32_t;

constexpr TColorRef RGBColor(int r, int g, int b) {
    return uint32_t(r & 255) | (uint32_t(g & 255) << 8) | (uint32_t(b & 255) << 16);
}
constexpr int GetRValue(TColorRef c) {
    return int(c & 255);
}
constexpr int GetGValue(TColorRef c) {
    return int((c >> 8) & 255);
}
constexpr int GetBValue(TColorRef c) {
    return int((c >> 16) & 255);
}

inline constexpr TColorRef kBlack = 0x000000;
inline constexpr TColorRef kWhite = 0xFFFFFF;

// Pen styles; the numbers are the ones the drawer records store.
enum TPenStyle : int32_t {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psNull = 5,
};

// A pen is a value: selecting one copies it. Width 0 is the cosmetic pen, one device pixel
// whatever the mapping, with its dash pattern counted in pixels. A wider pen is geometric: its
// width in logical units follows the mapping, its ends and joins are round and its dashes grow
// with its width.
struct TPen {
    int32_t Style = psSolid;
    int32_t Width = 0;
    TColorRef Color = kBlack;

    friend bool operator==(const TPen&, const TPen&) = default;
};

enum TBrushStyle : int32_t { bsSolid = 0, bsNull = 1, bsPattern = 3 };

// A solid, hollow or 8x8 monochrome pattern brush. Pattern rows run top to bottom, bit 7 being
// the leftmost pixel; a 0 bit takes the text colour and a 1 bit the background colour current
// when the fill is drawn, and the pattern is anchored at device pixel (0, 0).
struct TBrush {
    int32_t Style = bsSolid;
    TColorRef Color = kWhite;
    std::array<uint8_t, 8> Pattern{};

    friend bool operator==(const TBrush&, const TBrush&) = default;
};

inline constexpr int32_t kFwNormal = 400;
inline constexpr int32_t kFwBold = 700;
inline constexpr int32_t kDefaultCharset = 1;
inline constexpr int32_t kSymbolCharset = 2;

// A logical font. Height in logical units: negative gives the character height (the em),
// positive the cell height (ascent plus descent), 0 the default size. Text is always drawn
// upright; the escapement is kept for the metafile only.
struct TFont {
    QString Face;
    int32_t Height = 0;
    int32_t Escapement = 0;
    int32_t Weight = kFwNormal;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int32_t Charset = kDefaultCharset;

    friend bool operator==(const TFont&, const TFont&) = default;
};

// Stock objects.
inline TPen BlackPen() {
    return TPen{psSolid, 0, kBlack};
}
inline TPen WhitePen() {
    return TPen{psSolid, 0, kWhite};
}
inline TPen NullPen() {
    return TPen{psNull, 0, kBlack};
}
inline TBrush SolidBrush(TColorRef color) {
    return TBrush{bsSolid, color, {}};
}
inline TBrush WhiteBrush() {
    return SolidBrush(kWhite);
}
inline TBrush BlackBrush() {
    return SolidBrush(kBlack);
}
inline TBrush NullBrush() {
    return TBrush{bsNull, kBlack, {}};
}
inline TBrush PatternBrush(const std::array<uint8_t, 8>& rows) {
    return TBrush{bsPattern, kBlack, rows};
}
// The stock system font: 16 device pixels high whatever the mapping.
TFont SystemFont();

// Mapping modes.
inline constexpr int32_t mmText = 1;
inline constexpr int32_t mmAnisotropic = 8;

// Background modes.
inline constexpr int32_t bmTransparent = 1;
inline constexpr int32_t bmOpaque = 2;

// Binary raster operations of pens and fills (pixel = f(pen, screen)).
enum TRop2 : int32_t {
    r2Black = 1,
    r2NotMergePen = 2,
    r2MaskNotPen = 3,
    r2NotCopyPen = 4,
    r2MaskPenNot = 5,
    r2Not = 6,
    r2XorPen = 7,
    r2NotMaskPen = 8,
    r2MaskPen = 9,
    r2NotXorPen = 10,
    r2Nop = 11,
    r2MergeNotPen = 12,
    r2CopyPen = 13,
    r2MergePenNot = 14,
    r2MergePen = 15,
    r2White = 16,
};

// Text alignment flags; the default 0 puts the reference point at the top left of the text.
inline constexpr uint32_t taLeft = 0;
inline constexpr uint32_t taRight = 2;
inline constexpr uint32_t taCenter = 6;
inline constexpr uint32_t taTop = 0;
inline constexpr uint32_t taBottom = 8;
inline constexpr uint32_t taBaseline = 24;

// DrawText flags.
inline constexpr uint32_t dtLeft = 0x0;
inline constexpr uint32_t dtCenter = 0x1;
inline constexpr uint32_t dtRight = 0x2;
inline constexpr uint32_t dtVCenter = 0x4;
inline constexpr uint32_t dtBottom = 0x8;
inline constexpr uint32_t dtSingleLine = 0x20;
inline constexpr uint32_t dtNoClip = 0x100;
inline constexpr uint32_t dtNoPrefix = 0x800;

// Raster operations of bitmap transfers.
inline constexpr uint32_t kSrcCopy = 0x00CC0020;
inline constexpr uint32_t kSrcAnd = 0x008800C6;

// Clip region combinations and the kinds GetClipBox answers.
enum TRegionMode : int32_t { rgnAnd = 1, rgnCopy = 5 };
enum TRegionKind : int32_t { rkError = 0, rkNull = 1, rkSimple = 2, rkComplex = 3 };

} // namespace corvane
