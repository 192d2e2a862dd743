#pragma once

#include "platform/dc_backend.h"
#include "platform/gdi_objects.h"
#include "platform/point.h"
#include "platform/rect.h"
#include "platform/size.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

namespace corvane {

// The device context every drawing goes through: Windows GDI's drawing rules in one place, with
// no display behind it. It keeps its own state (mapping, selected pen, brush and font, colours,
// raster operation, clip), converts logical coordinates to device pixels itself and hands
// device-space primitives to its backend: a raster image, a printer page, a metafile or a
// recording for tests.
//
// Mapping: in mmText a logical unit is a pixel (only the origins apply); in mmAnisotropic
//   device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg,
// rounded half to even. Extents are doubles, so any resolution keeps its exact scale.
// Objects are values: Select* copies the new one in and returns the one it replaces.
// Pixel rules (Windows GDI's): LineTo and Polyline leave out their last pixel; Rectangle, Ellipse
// and Pie leave out their right and bottom edge, and one pixel more in width and height with the
// null pen; polygons fill odd-even; arcs run counterclockwise as seen on the device; text is
// placed by its top-left corner unless the text alignment says otherwise.
// Between BeginPath and EndPath the shape primitives draw nothing and make up the path, which
// SelectClipPath turns into the clip region.
class Dc {
public:
    explicit Dc(std::unique_ptr<DcBackend> backend);
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;
    ~Dc();

    DcBackend& Backend() { return *m_backend; }
    // Swaps the surface (a resized bitmap); the state stays.
    void SetBackend(std::unique_ptr<DcBackend> backend);
    TDeviceCaps DeviceCaps() const { return m_backend->Caps(); }

    // Mapping.
    int32_t SetMapMode(int32_t mode);
    int32_t MapMode() const { return m_s.MapMode; }
    void SetWindowExt(double cx, double cy);
    void SetViewportExt(double cx, double cy);
    void SetWindowOrg(TPoint p);
    void SetViewportOrg(TPoint p);
    double WindowExtX() const { return m_s.WindowExtX; }
    double WindowExtY() const { return m_s.WindowExtY; }
    double ViewportExtX() const { return m_s.ViewportExtX; }
    double ViewportExtY() const { return m_s.ViewportExtY; }
    TPoint WindowOrg() const { return m_s.WindowOrg; }
    TPoint ViewportOrg() const { return m_s.ViewportOrg; }
    // Device pixels per logical unit along x and y (signed: y is negative when logical y is up).
    double ScaleX() const;
    double ScaleY() const;
    TPoint LPtoDP(TPoint p) const;
    TPoint DPtoLP(TPoint p) const;

    // State; each setter returns the previous value.
    int32_t SaveDC();
    // A positive level restores that saved state, a negative one counts back from the last.
    bool RestoreDC(int32_t level);
    int32_t SetBkMode(int32_t mode);
    int32_t BkMode() const { return m_s.BkMode; }
    TColorRef SetBkColor(TColorRef c);
    TColorRef BkColor() const { return m_s.BkColor; }
    TColorRef SetTextColor(TColorRef c);
    TColorRef TextColor() const { return m_s.TextColor; }
    uint32_t SetTextAlign(uint32_t align);
    uint32_t TextAlign() const { return m_s.TextAlign; }
    int32_t SetROP2(int32_t rop);
    int32_t ROP2() const { return m_s.Rop2; }
    // Extra logical units after every character of text.
    int32_t SetTextCharacterExtra(int32_t extra);
    int32_t TextCharacterExtra() const { return m_s.CharExtra; }
    TPen SelectPen(const TPen& pen);
    TBrush SelectBrush(const TBrush& brush);
    TFont SelectFont(const TFont& font);
    const TPen& Pen() const { return m_s.Pen; }
    const TBrush& Brush() const { return m_s.Brush; }
    const TFont& Font() const { return m_s.Font; }
    TPoint CurrentPosition() const { return m_s.CurrentPos; }

    // Clipping; rectangles are logical.
    void SelectClipRect(const TRect& r);
    void IntersectClipRect(const TRect& r);
    void RemoveClip();
    bool HasClip() const { return m_s.Clip != nullptr; }
    void BeginPath();
    void EndPath();
    void AbortPath();
    // The closed path becomes the clip region (rgnCopy) or cuts it (rgnAnd); false without a
    // path.
    bool SelectClipPath(int32_t mode);
    // The smallest logical rectangle around the visible part of the clip region, converted
    // corner by corner (top-left device corner into Left/Top); the region's kind.
    int32_t GetClipBox(TRect& r) const;

    // Primitives, in logical units.
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);
    void Polyline(std::span<const TPoint> points);
    void Polygon(std::span<const TPoint> points);
    void PolyPolygon(std::span<const TPoint> points, std::span<const int32_t> counts);
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1, int32_t y1,
             int32_t x2, int32_t y2);
    void SetPixel(int32_t x, int32_t y, TColorRef color);
    void TextOut(int32_t x, int32_t y, const QString& text);
    // Width and height of the text in logical units with the selected font.
    TSize GetTextExtent(const QString& text);
    // One line of text placed in r by the dt* flags.
    void DrawText(const TRect& r, const QString& text, uint32_t flags);
    // Part of a bitmap (source rectangle in picture pixels from its top-left corner) stretched
    // onto a logical rectangle; a width or height whose device sign differs from the source's
    // mirrors the picture. Nearest-pixel stretching.
    void StretchBlt(int32_t xDest, int32_t yDest, int32_t wDest, int32_t hDest, const TDibView& dib,
                    int32_t xSrc, int32_t ySrc, int32_t wSrc, int32_t hSrc, uint32_t rop);

    // The font the backend draws with: the selected font mapped to an installed face and sized
    // in pixels.
    TDeviceFont DeviceFont() const;

private:
    struct TState {
        int32_t MapMode = mmText;
        TPoint WindowOrg;
        TPoint ViewportOrg;
        double WindowExtX = 1;
        double WindowExtY = 1;
        double ViewportExtX = 1;
        double ViewportExtY = 1;
        TPen Pen = BlackPen();
        TBrush Brush = WhiteBrush();
        TFont Font = SystemFont();
        int32_t BkMode = bmOpaque;
        TColorRef BkColor = kWhite;
        TColorRef TextColor = kBlack;
        uint32_t TextAlign = 0;
        int32_t Rop2 = r2CopyPen;
        int32_t CharExtra = 0;
        TPoint CurrentPos;
        std::shared_ptr<const TClipRegion> Clip;
    };

    void Changed();
    const TDrawState& DrawState();
    TPoint ToDevice(TPoint p) const;
    TRect ToDeviceRect(int32_t l, int32_t t, int32_t r, int32_t b) const;
    const std::vector<TPoint>& ToDevice(std::span<const TPoint> points);
    void AddClipItem(TClipItem item, bool replace);
    void AddPathFigure(std::vector<TPoint> figure);
    QString MapText(const QString& text) const;

    std::unique_ptr<DcBackend> m_backend;
    TState m_s;
    std::vector<TState> m_saved;
    TDrawState m_draw;
    bool m_drawValid = false;
    std::vector<TPoint> m_scratch;
    bool m_inPath = false;
    bool m_pathClosed = false;
    std::vector<std::vector<TPoint>> m_path;
};

} // namespace corvane
