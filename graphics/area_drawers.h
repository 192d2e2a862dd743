#pragma once

#include "graphics/drawer.h"
#include "platform/point.h"

#include <functional>

namespace corvane {

class TLineDrawer;
class TSymbolDrawer;

// One hatch family at a viewport: the absolute sine and cosine of its angle and the distances
// between neighbouring lines along x and y in logical units. Over45: the lines are flatter than
// 45 degrees; Over90: they fall to the right; Zero: they run along an axis.
struct TLineHatchCache {
    double SinA = 0;
    double CosA = 0;
    bool Over45 = false;
    bool Over90 = false;
    bool Zero = false;
    double cx = 0;
    double cy = 0;
};

// The hatch family of Angle (hundredths of a degree clockwise from the vertical) and
// lmSeparation (tenths of a millimetre) at VP; spacings are at least one device pixel.
TLineHatchCache MakeLineHatchCache(TViewport& VP, int32_t Angle, int32_t lmSeparation);

// The fill style of areas, bars and pies, with a border: nothing (pattern 0), a solid colour
// (15), a two-colour 8x8 pattern (1..127), hatching with one or two line families (-2) or a
// lattice of symbol characters (-1). Hatches and lattices are anchored to the logical grid, so
// neighbouring areas line up. A pattern outside -2..127 draws as 0.
class TAreaDrawer : public TDrawer {
public:
    // Border, lattice symbol and hatch pens with zero properties.
    TAreaDrawer();
    TAreaDrawer(TColorRef AColor, bool ATransparency, int32_t APattern, const QString& ABitmapName,
                TColorRef ABorderColor, int32_t ABorderStyle, double ABorderWidth);
    ~TAreaDrawer() override;
    // White solid fill with a black cosmetic border; hatch 50/50 at 0 and 90 degrees, lattice
    // symbol 164.
    static std::unique_ptr<TAreaDrawer> CreateDefault();

    static TDrawerClass Class();
    TDrawerClass ClassType() const override { return Class(); }
    void CopyContents(TDrawer& Dest) const override;

    TLineDrawer& Border() const { return *fBorder; }
    TSymbolDrawer& SymbolDrawer() const { return *fSymbolDrawer; }
    TLineDrawer& LineDrawer1() const { return *fLineDrawer1; }
    TLineDrawer& LineDrawer2() const { return *fLineDrawer2; }
    int32_t Pattern() const { return fPattern; }
    void SetPattern(int32_t v) { fPattern = v; }
    // The pattern as drawn: outside -2..127 it is 0.
    int32_t DrawnPattern() const;
    TColorRef BackColor() const { return fBackColor; }
    QString BitmapName() const { return fBitmapName; }

    void SetTransparency(bool v) override;
    TColorRef pLineColor() const override;
    void SetLineColor(TColorRef v) override;
    double pLineWidth() const override;
    void SetLineWidth(double v) override;
    int32_t pLineStyle() const override;
    void SetLineStyle(int32_t v) override;
    bool pLineContoured() const override;
    void SetLineContoured(bool v) override;
    TColorRef pLineShadeColor() const override;
    void SetLineShadeColor(TColorRef v) override;
    TColorRef pFillColor() const override { return fColor; }
    void SetFillColor(TColorRef v) override { fColor = v; }
    TColorRef pFillBackColor() const override { return fBackColor; }
    void SetFillBackColor(TColorRef v) override { fBackColor = v; }
    TAreaFillStyle pFillStyle() const override;
    void SetFillStyle(const TAreaFillStyle& v) override;
    QString pFillBitmap() const override { return fBitmapName; }
    void SetFillBitmap(const QString& v) override { fBitmapName = v; }

    void Prepare(TViewport& VP) override;
    void UnPrepare(TViewport& VP) override;
    // Patterns other than -2 and -1: colours, brush and border. Hatch and lattice: the brush.
    void Select(TViewport& VP) override;
    void SwitchToNullPen(TViewport& VP);
    void SwitchToNormalPen(TViewport& VP);
    // Fills the logical rectangle (normally the clip box of a clip path) with the hatch or the
    // lattice, over the back colour unless the drawer is transparent on white.
    void HatchRect(TViewport& VP, const TRect& Rect);
    // Hatches the inside of the figures that Figures draws into a path, within the context's
    // clip; the caller's clip and pen come back afterwards. The border is not drawn. False when
    // the figures make no path.
    bool HatchPath(TViewport& VP, const std::function<void(Dc&)>& Figures);

    // Valid while prepared.
    TBrush Brush;
    TLineHatchCache Cache1;
    TLineHatchCache Cache2;

protected:
    void SaveFillStyle(TStreamer& S) const override;
    void LoadFillStyle(TStreamer& S) override;

private:
    void HatchFamily(TViewport& VP, const TLineHatchCache& C, TLineDrawer& L, const TRect& Rect);
    void SymbolLattice(TViewport& VP, const TRect& Rect);

    std::unique_ptr<TLineDrawer> fBorder;
    int32_t fPattern = 0;
    int32_t fSeparation1 = 0;
    int32_t fSeparation2 = 0;
    TAreaFillLattice fLattice = aflRECTANGULAR;
    std::unique_ptr<TSymbolDrawer> fSymbolDrawer;
    std::unique_ptr<TLineDrawer> fLineDrawer1;
    std::unique_ptr<TLineDrawer> fLineDrawer2;
    int32_t fAngle1 = 0;
    int32_t fAngle2 = 0;
    bool fDoubleLineHatch = false;
    QString fBitmapName;
    TColorRef fBackColor = 0;
};

// An area style that also draws a point shape (dot, triangle, rectangle, circle) of a size in
// millimetres.
class TShapeDrawer : public TAreaDrawer {
public:
    TShapeDrawer() = default;
    TShapeDrawer(TColorRef AColor, bool ATransparency, TShapeDrawerStyle AStyle, double AmmWidth,
                 double AmmHeight, int32_t APattern, const QString& ABitmapName,
                 TColorRef ABorderColor, int32_t ABorderStyle, double ABorderWidth);
    // The area default as a circle of 1.0 by 1.0 mm.
    static std::unique_ptr<TShapeDrawer> CreateDefault();

    static TDrawerClass Class();
    TDrawerClass ClassType() const override { return Class(); }
    void CopyContents(TDrawer& Dest) const override;

    double mmWidth() const { return fmmWidth; }
    double mmHeight() const { return fmmHeight; }

    TShapeDrawerStyle pShapeStyle() const override { return Style; }
    void SetShapeStyle(TShapeDrawerStyle v) override { Style = v; }
    double pShapeHeight() const override { return fmmHeight; }
    double pShapeWidth() const override { return fmmWidth; }
    void SetShapeHeight(double v) override { fmmHeight = v; }
    void SetShapeWidth(double v) override { fmmWidth = v; }

    // Also the logical size of the shape; one device pixel larger, rounded up, on a viewport
    // with CorelHint.
    void Prepare(TViewport& VP) override;
    // The shape's logical box centred on P.
    TRect GetLgBox(TPoint P) const;

    TShapeDrawerStyle Style = sdsDOT;
    // Valid while prepared.
    int32_t lgWidth = 0;
    int32_t lgHeight = 0;

private:
    double fmmWidth = 0;
    double fmmHeight = 0;
};

} // namespace corvane
