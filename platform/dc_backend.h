#pragma once

#include "platform/dib.h"
#include "platform/gdi_objects.h"
#include "platform/point.h"
#include "platform/rect.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

namespace corvane {

// What a surface tells of itself: its size in pixels and in millimetres, and its resolution.
struct TDeviceCaps {
    int32_t pxWidth = 0;
    int32_t pxHeight = 0;
    double mmWidth = 0;
    double mmHeight = 0;
    double dpiX = 96;
    double dpiY = 96;
};

// One part of a clip region in device pixels: a rectangle (right and bottom excluded) or
// polygons filled odd-even. The region is the intersection of all its items.
struct TClipItem {
    bool IsRect = true;
    TRect Rect;
    std::vector<std::vector<TPoint>> Polygons;
    TRect Bounds; // right and bottom excluded
};
struct TClipRegion {
    std::vector<TClipItem> Items;
};

// The pen as the device draws it: a cosmetic pen is one pixel wide, a geometric pen Width pixels.
struct TDevicePen {
    int32_t Style = psSolid;
    int32_t Width = 1;
    bool Cosmetic = true;
    TColorRef Color = kBlack;

    friend bool operator==(const TDevicePen&, const TDevicePen&) = default;
};

// The font as the device draws it: Family is the installed face that stands for Face, and the
// text handed over with it is already in Unicode (symbol faces mapped).
struct TDeviceFont {
    QString Face;
    QString Family;
    int32_t PixelSize = 16;
    int32_t Weight = kFwNormal;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int32_t Charset = kDefaultCharset;
    int32_t Escapement = 0;

    friend bool operator==(const TDeviceFont&, const TDeviceFont&) = default;
};

struct TTextMetrics {
    int32_t Width = 0; // the advance of the whole text, character extra included
    int32_t Ascent = 0;
    int32_t Descent = 0;
};

// Everything a primitive needs besides its geometry.
struct TDrawState {
    TDevicePen Pen;
    TBrush Brush;
    int32_t Rop2 = r2CopyPen;
    int32_t BkMode = 2;
    TColorRef BkColor = kWhite;
    TColorRef TextColor = kBlack;
    std::shared_ptr<const TClipRegion> Clip; // null: the whole surface
};

// A drawing surface in device pixels. The device context converts to device coordinates, keeps
// the state and calls these; every rectangle arrives normalised (Left < Right, Top < Bottom).
// Pixel rules: a polyline leaves out its last pixel; a rectangle or ellipse covers
// [Left, Right) x [Top, Bottom) with a pen, one pixel less in width and height without one;
// polygons are filled odd-even with their right and bottom edges left out.
class DcBackend {
public:
    virtual ~DcBackend() = default;

    virtual TDeviceCaps Caps() const = 0;
    virtual void Polyline(std::span<const TPoint> points, const TDrawState& s) = 0;
    // Closed rings, filled with the brush and outlined with the pen.
    virtual void PolyPolygon(std::span<const TPoint> points, std::span<const int32_t> counts,
                             const TDrawState& s) = 0;
    virtual void Rectangle(const TRect& r, const TDrawState& s) = 0;
    virtual void Ellipse(const TRect& r, const TDrawState& s) = 0;
    // The part of the ellipse in r from the ray towards radial1 counterclockwise (as seen on the
    // device) to the ray towards radial2.
    virtual void Pie(const TRect& r, TPoint radial1, TPoint radial2, const TDrawState& s) = 0;
    virtual void SetPixel(TPoint p, TColorRef color, const TDrawState& s) = 0;
    virtual TTextMetrics MeasureText(const TDeviceFont& font, const QString& text,
                                     int32_t charExtra) = 0;
    // Text with its baseline starting at origin, in the text colour; an opaque background fills
    // the text's cell first. Raster operations do not apply to text.
    virtual void TextOut(TPoint origin, const TDeviceFont& font, const QString& text,
                         int32_t charExtra, const TDrawState& s) = 0;
    // src (in bitmap pixels, top-down) stretched onto dest; a negative dest width or height
    // mirrors the picture. Nearest-pixel stretching; rop is kSrcCopy or kSrcAnd.
    virtual void StretchDib(const TRect& dest, const TRect& src, const TDibView& dib, uint32_t rop,
                            const TDrawState& s) = 0;
};

} // namespace corvane
