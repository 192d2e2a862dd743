#pragma once

#include "graphics/drawer.h"

#include <array>

namespace corvane {

// One direction of a contoured line: its shade and pen, and the direction as a quadrant
// (clockwise from +y) with the tangent ratio inside it.
struct TContourRecord {
    TColorRef Color = 0;
    TPen Pen;
    int32_t Q = 0;
    double T = 0;
};
inline constexpr int32_t kContourSize = 32;
using TContourArray = std::array<TContourRecord, kContourSize>;

// The pen style of lines, area borders and hatch lines: colour, pen style and width in
// millimetres (0 is one pixel whatever the zoom), and an optional contour look in which each
// segment takes a shade between the colour and the shade colour by its direction, as if lit
// from one side.
class TLineDrawer : public TDrawer {
public:
    TLineDrawer() = default;
    TLineDrawer(TColorRef AColor, bool ATransparency, int32_t AStyle, double AmmWidth);
    // Black, solid, 0.0 mm.
    static std::unique_ptr<TLineDrawer> CreateDefault();

    static TDrawerClass Class();
    TDrawerClass ClassType() const override { return Class(); }
    void CopyContents(TDrawer& Dest) const override;

    int32_t Style() const { return fStyle; }
    void SetStyle(int32_t v) { fStyle = v; }
    double mmWidth() const { return fMmWidth; }
    void SetMmWidth(double v) { fMmWidth = v; }
    bool Contoured() const { return fContoured; }
    void SetContoured(bool v) { fContoured = v; }

    TColorRef pLineColor() const override { return fColor; }
    void SetLineColor(TColorRef v) override { fColor = v; }
    double pLineWidth() const override { return fMmWidth; }
    void SetLineWidth(double v) override { fMmWidth = v; }
    int32_t pLineStyle() const override { return fStyle; }
    void SetLineStyle(int32_t v) override { fStyle = v; }
    bool pLineContoured() const override { return fContoured; }
    void SetLineContoured(bool v) override { fContoured = v; }
    TColorRef pLineShadeColor() const override { return fShadeColor; }
    void SetLineShadeColor(TColorRef v) override { fShadeColor = v; }

    // The pen, and when contoured the contour table with a pen per direction.
    void Prepare(TViewport& VP) override;
    void UnPrepare(TViewport& VP) override;
    // The raster operation, then the pen unless contoured (a contoured line picks a pen per
    // segment).
    void Select(TViewport& VP) override;
    void SwitchToNullPen(TViewport& VP);
    void SwitchToNormalPen(TViewport& VP);
    // The pen of the first contour direction at or beyond the segment direction (Q, T).
    const TPen& GetContourPen(int32_t Q, double T) const;

    // Valid while prepared.
    TPen Pen;
    TContourArray Contour;

private:
    TPen MakePen(const TViewport& VP, TColorRef c) const;
    void ComputeContour(const TViewport& VP);

    int32_t fStyle = 0;
    double fMmWidth = 0;
    TColorRef fShadeColor = 0;
    bool fContoured = false;
};

} // namespace corvane
