/*
 * Draws filled areas. TAreaDrawer turns its pattern settings into a brush, a hatch of one or two
 * line families, or a lattice of font symbols, and it strokes the border through an owned line
 * drawer. TShapeDrawer adds a fixed-size box centred on a point. Prepare must run before Select
 * and HatchRect, because it sets the brush, prepares the sub-drawers and fills the hatch caches
 * they read. HatchRect bounds every loop to the clip box, and HatchPath clips to a caller's path
 * before hatching. Full fill styles are streamed only from kFullFillStyleVersion on.
 */
#include "graphics/area_drawers.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/io/streamer.h"
#include "graphics/fill_patterns.h"
#include "graphics/font_drawers.h"
#include "graphics/line_drawer.h"
#include "graphics/viewport.h"
#include "platform/dc.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace corvane {

namespace {

constexpr int32_t kDefaultSeparation = 50;
constexpr int32_t kDefaultAngle2 = 9000;
constexpr int32_t kDefaultSymbol = 164;
// The painted "whole clip region".
constexpr int32_t kHugeCoord = 1073741823;
constexpr double kTriangularRowFactor = 0.8660254;
// The second modulus of the lattice jitter.
constexpr int64_t kJitterModulus = 2147483399;

// Rounds and clamps to the symmetric int32 range, so far-off hatch ends become drawable
// coordinates.
int32_t LogicalCoord(double v) {
    return ClampRound(v, -INT32_MAX, INT32_MAX);
}

// The logical size of one device pixel, at least 1: no hatch or lattice step is finer.
double DeviceStep(TViewport& VP) {
    const double px = std::abs(VP.Device2LogicalWidth(1.0));
    // A non-finite width falls back to 1; otherwise a pixel of 2.3 logical units gives 3.
    return std::isfinite(px) ? std::max(1.0, std::ceil(px)) : 1.0;
}

// A spacing rounded to whole logical units, never under one device pixel.
double StepOf(TViewport& VP, double logical) {
    // Negative and non-finite values become 0, so the device step decides. The result is at least
    // 1, so the hatch and lattice loops always advance.
    const double r = std::isfinite(logical) ? double(ClampRound(logical, 0, INT32_MAX)) : 0;
    return std::max(r, DeviceStep(VP));
}

// The offsets of one symbol of a random lattice; the seed moves on.
void Jitter(int64_t& seed, int32_t range, int32_t& dx, int32_t& dy) {
    // Two chained multiplicative steps under different moduli: the first gives dy and the second
    // dx, each as the state's fraction of its modulus scaled by range. The seed ends at the second
    // state, so the next symbol differs.
    const int64_t s1 = seed * kRandomMultiplier % LehmerModulus;
    dy = Round32(double(s1) / double(LehmerModulus) * range);
    const int64_t s2 = s1 * kRandomMultiplier % kJitterModulus;
    dx = Round32(double(s2) / double(kJitterModulus) * range);
    seed = s2;
}

} // namespace

TLineHatchCache MakeLineHatchCache(TViewport& VP, int32_t Angle, int32_t lmSeparation) {
    TLineHatchCache c;
    // Angles are in hundredths of a degree: 3000 is 30 degrees.
    const double a = DegToRad(Angle / 100.0);
    // Absolute values keep both steps positive; Over90 records the mirrored slope instead.
    c.SinA = std::abs(std::sin(a));
    c.CosA = std::abs(std::cos(a));
    c.Over90 = Angle > 9000;
    // A family with perpendicular spacing d crosses an axis every d divided by the trig value. At
    // 30 degrees, if 50 lm maps to 50 logical units, cx is 58 and cy is 100.
    const auto step = [&](double trig) { return StepOf(VP, LmToLogical(VP, lmSeparation / trig)); };
    // Angles within 45 degrees of 0 or 180 are hatched by stepping along x; the others are hatched
    // by stepping along y.
    if (Angle <= 4500 || Angle >= 13500) {
        c.Over45 = false;
        // Zero marks lines parallel to an axis; the other step is then left unset, and HatchFamily
        // does not read it.
        c.Zero = c.SinA <= 1e-6;
        c.cx = step(c.CosA);
        if (!c.Zero)
            c.cy = step(c.SinA);
    } else {
        c.Over45 = true;
        c.Zero = c.CosA <= 1e-6;
        c.cy = step(c.SinA);
        if (!c.Zero)
            c.cx = step(c.CosA);
    }
    return c;
}

// The plain constructor owns fresh sub-drawers with their own defaults; the full constructor
// starts them from each class's CreateDefault.
TAreaDrawer::TAreaDrawer()
    : fBorder(std::make_unique<TLineDrawer>()), fSymbolDrawer(std::make_unique<TSymbolDrawer>()),
      fLineDrawer1(std::make_unique<TLineDrawer>()), fLineDrawer2(std::make_unique<TLineDrawer>()) {
}

TAreaDrawer::TAreaDrawer(TColorRef AColor, bool ATransparency, int32_t APattern,
                         const QString& ABitmapName, TColorRef ABorderColor, int32_t ABorderStyle,
                         double ABorderWidth)
    : TDrawer(AColor, ATransparency), fBorder(std::make_unique<TLineDrawer>(
                                          ABorderColor, ATransparency, ABorderStyle, ABorderWidth)),
      fPattern(APattern), fSymbolDrawer(TSymbolDrawer::CreateDefault()),
      fLineDrawer1(TLineDrawer::CreateDefault()), fLineDrawer2(TLineDrawer::CreateDefault()),
      fBitmapName(ABitmapName), fBackColor(kWhite) {}

TAreaDrawer::~TAreaDrawer() = default;

std::unique_ptr<TAreaDrawer> TAreaDrawer::CreateDefault() {
    auto d = std::make_unique<TAreaDrawer>(kWhite, false, kPatternSolid, QString(), kBlack, psSolid,
                                           0.0);
    d->fSymbolDrawer->SetSymbol(kDefaultSymbol);
    d->fSeparation1 = kDefaultSeparation;
    d->fSeparation2 = kDefaultSeparation;
    d->fAngle1 = 0;
    d->fAngle2 = kDefaultAngle2;
    // The lattice symbol starts in the fill colour; Prepare sets it again from fColor.
    d->fSymbolDrawer->SetColor(d->fColor);
    return d;
}

TDrawerClass TAreaDrawer::Class() {
    // One static record holds the class name, a number, the disk signature and both factories;
    // every call returns the same pointer.
    static const TDrawerClassInfo info{
        "TAreaDrawer", 0xF1F8, int32_t(TDrawerDiskSignature::ddsAreaDrawer),
        CreateDrawerOf<TAreaDrawer>, CreateDefaultDrawerOf<TAreaDrawer>};
    return &info;
}

void TAreaDrawer::CopyContents(TDrawer& Dest) const {
    TDrawer::CopyContents(Dest);
    // A destination of another class keeps only the base fields.
    auto* d = dynamic_cast<TAreaDrawer*>(&Dest);
    if (!d)
        return;
    d->SetFillStyle(pFillStyle());
    d->fBitmapName = fBitmapName;
    d->fBackColor = fBackColor;
    d->fPattern = fPattern;
    d->fSeparation1 = fSeparation1;
    d->fSeparation2 = fSeparation2;
    d->fLattice = fLattice;
    // Sub-drawers are copied into the destination's own instances, not shared.
    fSymbolDrawer->CopyContents(*d->fSymbolDrawer);
    fLineDrawer1->CopyContents(*d->fLineDrawer1);
    fLineDrawer2->CopyContents(*d->fLineDrawer2);
    d->fAngle1 = fAngle1;
    d->fAngle2 = fAngle2;
    d->fDoubleLineHatch = fDoubleLineHatch;
    // The caches are copied too, so a clone of a prepared drawer keeps its hatch geometry.
    d->Cache1 = Cache1;
    d->Cache2 = Cache2;
    fBorder->CopyContents(*d->fBorder);
}

int32_t TAreaDrawer::DrawnPattern() const {
    // Values at or above kPatternHatch and below kFillPatternCount are kept; all other values are
    // drawn as kPatternNone.
    return fPattern >= kPatternHatch && fPattern < kFillPatternCount ? fPattern : kPatternNone;
}

void TAreaDrawer::SetTransparency(bool v) {
    TDrawer::SetTransparency(v);
    fBorder->SetTransparency(v);
}

// All the line properties belong to the border drawer.
TColorRef TAreaDrawer::pLineColor() const {
    return fBorder->pLineColor();
}
void TAreaDrawer::SetLineColor(TColorRef v) {
    fBorder->SetLineColor(v);
}
double TAreaDrawer::pLineWidth() const {
    return fBorder->pLineWidth();
}
void TAreaDrawer::SetLineWidth(double v) {
    fBorder->SetLineWidth(v);
}
int32_t TAreaDrawer::pLineStyle() const {
    return fBorder->pLineStyle();
}
void TAreaDrawer::SetLineStyle(int32_t v) {
    fBorder->SetLineStyle(v);
}
bool TAreaDrawer::pLineContoured() const {
    return fBorder->pLineContoured();
}
void TAreaDrawer::SetLineContoured(bool v) {
    fBorder->SetLineContoured(v);
}
TColorRef TAreaDrawer::pLineShadeColor() const {
    return fBorder->pLineShadeColor();
}
void TAreaDrawer::SetLineShadeColor(TColorRef v) {
    fBorder->SetLineShadeColor(v);
}

// Gathers the pattern and hatch settings, including the symbol's font and both lines' width and
// style, into one value; SetFillStyle reads the same fields back.
TAreaFillStyle TAreaDrawer::pFillStyle() const {
    TAreaFillStyle fs;
    fs.Pattern = fPattern;
    TAreaFillHatch& h = fs.Hatch;
    h.lmSeparation1 = fSeparation1;
    h.Lattice = fLattice;
    h.Symbol.Character = fSymbolDrawer->pSymbol();
    h.Symbol.Face = fSymbolDrawer->pFontFace();
    h.Symbol.PtSize = fSymbolDrawer->pFontSize();
    h.Symbol.Styles = fSymbolDrawer->pFontStyles();
    h.Symbol.Charset = fSymbolDrawer->pFontCharset();
    h.Angle1 = fAngle1;
    h.Angle2 = fAngle2;
    h.lmSeparation2 = fSeparation2;
    h.Line1 = TAreaFillLine{fLineDrawer1->mmWidth(), fLineDrawer1->Style()};
    h.Line2 = TAreaFillLine{fLineDrawer2->mmWidth(), fLineDrawer2->Style()};
    h.DoubleLine = fDoubleLineHatch;
    return fs;
}

void TAreaDrawer::SetFillStyle(const TAreaFillStyle& v) {
    fPattern = v.Pattern;
    const TAreaFillHatch& h = v.Hatch;
    fSeparation1 = h.lmSeparation1;
    fLattice = h.Lattice;
    fSymbolDrawer->SetSymbol(h.Symbol.Character);
    fSymbolDrawer->SetFontFace(h.Symbol.Face);
    fSymbolDrawer->SetFontSize(h.Symbol.PtSize);
    fSymbolDrawer->SetFontStyles(h.Symbol.Styles);
    fSymbolDrawer->SetFontCharset(h.Symbol.Charset);
    fAngle1 = h.Angle1;
    fAngle2 = h.Angle2;
    fSeparation2 = h.lmSeparation2;
    fLineDrawer1->SetMmWidth(h.Line1.xWidth);
    fLineDrawer1->SetStyle(h.Line1.xStyle);
    fLineDrawer2->SetMmWidth(h.Line2.xWidth);
    fLineDrawer2->SetStyle(h.Line2.xStyle);
    fDoubleLineHatch = h.DoubleLine;
}

void TAreaDrawer::Prepare(TViewport& VP) {
    // Hatches and lattices get a solid brush of fBackColor for their background and draw the
    // pattern itself in HatchRect; every other pattern is a single brush.
    switch (const int32_t p = DrawnPattern()) {
    case kPatternHatch:
        fLineDrawer1->SetColor(fColor);
        fLineDrawer1->Prepare(VP);
        // The hatch steps depend on the viewport's scale, so each Prepare recomputes them.
        Cache1 = MakeLineHatchCache(VP, fAngle1, fSeparation1);
        if (fDoubleLineHatch) {
            fLineDrawer2->SetColor(fColor);
            fLineDrawer2->Prepare(VP);
            Cache2 = MakeLineHatchCache(VP, fAngle2, fSeparation2);
        }
        Brush = SolidBrush(fBackColor);
        break;
    case kPatternLattice:
        fSymbolDrawer->SetColor(fColor);
        fSymbolDrawer->Prepare(VP);
        Brush = SolidBrush(fBackColor);
        break;
    case kPatternNone:
        Brush = NullBrush();
        break;
    case kPatternSolid:
        Brush = SolidBrush(fColor);
        break;
    default:
        Brush = FillPatternBrush(p);
        break;
    }
    // The border is prepared last and takes the area's Inverted setting.
    fBorder->Inverted = Inverted;
    fBorder->Prepare(VP);
    Prepared = true;
}

void TAreaDrawer::UnPrepare(TViewport& VP) {
    fBorder->UnPrepare(VP);
    // Hatches, lattices and solid fills made a brush of their own.
    if (Brush.Style == bsSolid)
        VP.DC->SelectBrush(BlackBrush());
    // Only sub-drawers in use are unprepared; a plain solid fill never prepared its hatch lines or
    // symbol.
    if (fLineDrawer1->InUse())
        fLineDrawer1->UnPrepare(VP);
    if (fLineDrawer2->InUse())
        fLineDrawer2->UnPrepare(VP);
    if (fSymbolDrawer->InUse())
        fSymbolDrawer->UnPrepare(VP);
    Prepared = false;
}

void TAreaDrawer::Select(TViewport& VP) {
    Dc& dc = *VP.DC;
    const int32_t p = DrawnPattern();
    // Hatch and lattice select only the background brush here. Their lines and symbols are
    // selected in HatchFamily and SymbolLattice, and no border pen is selected on this path.
    if (p == kPatternHatch || p == kPatternLattice) {
        dc.SelectBrush(Brush);
        return;
    }
    // The other fills also set the text and background colours and select the border's pen.
    dc.SetTextColor(fColor);
    dc.SetBkColor(fBackColor);
    dc.SelectBrush(Brush);
    fBorder->Select(VP);
}

void TAreaDrawer::SwitchToNullPen(TViewport& VP) {
    fBorder->SwitchToNullPen(VP);
}

void TAreaDrawer::SwitchToNormalPen(TViewport& VP) {
    fBorder->SwitchToNormalPen(VP);
}

void TAreaDrawer::HatchRect(TViewport& VP, const TRect& Rect) {
    Dc& dc = *VP.DC;
    // Lines outside what the context shows are never seen: the rectangle is cut to the clip
    // box, which keeps the number of lines finite whatever the caller passes.
    TRect visible;
    if (dc.GetClipBox(visible) == rkNull)
        return;
    // The clip box may arrive with Top above Bottom; after the swap Top is the smaller value, as
    // the intersection below needs.
    if (visible.Top > visible.Bottom)
        std::swap(visible.Top, visible.Bottom);
    const TRect r{std::max(Rect.Left, visible.Left), std::max(Rect.Top, visible.Top),
                  std::min(Rect.Right, visible.Right), std::min(Rect.Bottom, visible.Bottom)};
    if (r.Left > r.Right || r.Top > r.Bottom)
        return;
    // Unless the background is both white and transparent, the selected brush first paints the
    // whole clip region under the lines.
    if (!(fBackColor == kWhite && fTransparency))
        dc.Rectangle(-kHugeCoord, kHugeCoord, kHugeCoord, -kHugeCoord);
    const int32_t p = DrawnPattern();
    if (p == kPatternHatch) {
        HatchFamily(VP, Cache1, *fLineDrawer1, r);
        if (fDoubleLineHatch)
            HatchFamily(VP, Cache2, *fLineDrawer2, r);
    } else if (p == kPatternLattice) {
        SymbolLattice(VP, r);
    }
}

void TAreaDrawer::HatchFamily(TViewport& VP, const TLineHatchCache& C, TLineDrawer& L,
                              const TRect& Rect) {
    Dc& dc = *VP.DC;
    L.Select(VP);
    const double cx = C.cx, cy = C.cy;
    if (C.Over45) {
        // Rows snap to multiples of cy, so the lines sit on a grid fixed in logical space rather
        // than moving with the rectangle.
        double y0 = cy * std::floor(Rect.Top / cy), y1 = cy * std::ceil(Rect.Bottom / cy);
        double x0, x1, y, rise;
        if (C.Zero) {
            x0 = Rect.Left;
            x1 = Rect.Right;
            y = y0 - cy;
            rise = 0;
        } else {
            x0 = cx * std::floor(Rect.Left / cx);
            x1 = cx * std::ceil(Rect.Right / cx);
            // Starting n steps before y0, with rise equal to n steps, makes the first line end at
            // y0 on the far edge, so the corner is covered. For example, a snapped width of 300
            // with cx 100 gives n of 3.
            const double n = double(Round((x1 - x0) / cx));
            y = y0 - cy * n;
            rise = (x1 - x0) * cy / cx;
            // Over90 draws from x1 back to x0, which mirrors the slope.
            if (C.Over90)
                std::swap(x0, x1);
        }
        const int32_t lx0 = LogicalCoord(x0), lx1 = LogicalCoord(x1);
        for (; y <= y1; y += cy) {
            dc.MoveTo(lx0, LogicalCoord(y));
            dc.LineTo(lx1, LogicalCoord(y + rise));
        }
        return;
    }
    // The steep case mirrors the one above with the axes swapped: lines are stepped along x, and
    // each spans y0 to y1.
    double x0 = cx * std::floor(Rect.Left / cx), x1 = cx * std::ceil(Rect.Right / cx);
    double y0, y1, x, run;
    if (C.Zero) {
        y0 = Rect.Top;
        y1 = Rect.Bottom;
        x = x0 - cx;
        run = 0;
    } else {
        y0 = cy * std::floor(Rect.Top / cy);
        y1 = cy * std::ceil(Rect.Bottom / cy);
        // Example: Top 0 and Bottom 250 with cy 100 give y0 0, y1 300, n 3 and a run of three cx
        // steps, so the first line starts three steps left of x0 and ends at x0.
        const double n = double(Round((y1 - y0) / cy));
        x = x0 - cx * n;
        run = (y1 - y0) * cx / cy;
        if (C.Over90)
            std::swap(y0, y1);
    }
    const int32_t ly0 = LogicalCoord(y0), ly1 = LogicalCoord(y1);
    for (; x <= x1; x += cx) {
        dc.MoveTo(LogicalCoord(x), ly0);
        dc.LineTo(LogicalCoord(x + run), ly1);
    }
}

void TAreaDrawer::SymbolLattice(TViewport& VP, const TRect& Rect) {
    Dc& dc = *VP.DC;
    const double step = StepOf(VP, LmToLogical(VP, fSeparation1));
    // Triangular lattices space their rows by kTriangularRowFactor of the column step, still never
    // under a device pixel.
    const double rowStep =
        fLattice == aflTRIANGULAR ? StepOf(VP, step * kTriangularRowFactor) : step;
    // Half a column step is both the shift of odd rows and the largest jitter.
    const int32_t half = int32_t(step) / 2;
    const double i0 = std::floor(Rect.Left / step), i1 = std::ceil(Rect.Right / step);
    const double j0 = std::floor(Rect.Top / rowStep), j1 = std::ceil(Rect.Bottom / rowStep);
    fSymbolDrawer->Select(VP);
    const QString ch = fSymbolDrawer->SymbolText();
    const TSize extent = dc.GetTextExtent(ch);
    // Each symbol is moved back by half its text width, and rows start half its height along y;
    // the text extent is measured once.
    const double evenX = i0 * step - extent.cx / 2;
    const double oddX = evenX + half;
    double y = j0 * rowStep + extent.cy / 2;
    // Triangular and random lattices shift odd rows by half a step. Oddness is judged on the
    // absolute row index, so separate rectangles agree on which rows shift.
    const bool shifted = fLattice == aflTRIANGULAR || fLattice == aflRANDOM;
    for (double j = j0; j <= j1; ++j, y += rowStep) {
        const bool odd = std::fmod(j, 2.0) != 0;
        double x = odd && shifted ? oddX : evenX;
        int64_t seed = 0;
        if (fLattice == aflRANDOM)
            seed = RandomTableEntry(int32_t(std::fmod(j - j0, 1024.0)));
        const int32_t ly = LogicalCoord(y);
        for (double i = i0; i <= i1; ++i, x += step) {
            int32_t dx = 0, dy = 0;
            if (fLattice == aflRANDOM)
                Jitter(seed, half, dx, dy);
            dc.TextOut(LogicalCoord(x + dx), LogicalCoord(ly + double(dy)), ch);
        }
    }
}

bool TAreaDrawer::HatchPath(TViewport& VP, const std::function<void(Dc&)>& Figures) {
    Dc& dc = *VP.DC;
    // The restorer runs on every exit, also when Figures throws: it drops any open path and
    // restores the context saved before the null pen was selected.
    struct TRestore {
        Dc& DC;
        int32_t Saved;
        ~TRestore() {
            DC.AbortPath();
            DC.RestoreDC(Saved);
        }
    } restore{dc, dc.SaveDC()};
    dc.SelectPen(NullPen());
    dc.BeginPath();
    Figures(dc);
    dc.EndPath();
    // Within the caller's clip: a sheet frame clips hatches as it clips everything else.
    if (!dc.SelectClipPath(rgnAnd))
        return false;
    // Once here, the clip is set; an empty clip still returns true, with nothing drawn.
    TRect box;
    if (dc.GetClipBox(box) == rkNull)
        return true;
    if (box.Top > box.Bottom)
        std::swap(box.Top, box.Bottom);
    // Select puts the background brush in place before HatchRect paints and hatches the clip box.
    Select(VP);
    HatchRect(VP, box);
    return true;
}

void TAreaDrawer::SaveFillStyle(TStreamer& S) const {
    // Older streams store only the base fill style.
    if (S.Version < kFullFillStyleVersion) {
        TDrawer::SaveFillStyle(S);
        return;
    }
    // The write order must match LoadFillStyle: pattern, separations, lattice, angles, the
    // double-line flag, then the symbol and the two line drawers.
    S.WriteInteger(fPattern);
    S.WriteInteger(fSeparation1);
    S.WriteInteger(fSeparation2);
    S.WriteInteger(fLattice);
    S.WriteInteger(fAngle1);
    S.WriteInteger(fAngle2);
    S.WriteInteger(fDoubleLineHatch ? 1 : 0);
    fSymbolDrawer->SaveToStreamer(S);
    fLineDrawer1->SaveToStreamer(S);
    fLineDrawer2->SaveToStreamer(S);
}

void TAreaDrawer::LoadFillStyle(TStreamer& S) {
    if (S.Version < kFullFillStyleVersion) {
        TDrawer::LoadFillStyle(S);
        // Old streams carry no sub-drawers, so fresh defaults replace whatever the drawer held.
        fSymbolDrawer = TSymbolDrawer::CreateDefault();
        fLineDrawer1 = TLineDrawer::CreateDefault();
        fLineDrawer2 = TLineDrawer::CreateDefault();
        return;
    }
    fPattern = S.ReadInteger();
    fSeparation1 = S.ReadInteger();
    fSeparation2 = S.ReadInteger();
    fLattice = TAreaFillLattice(S.ReadInteger());
    fAngle1 = S.ReadInteger();
    fAngle2 = S.ReadInteger();
    fDoubleLineHatch = S.ReadInteger() != 0;
    fSymbolDrawer->LoadFromStreamer(S);
    fLineDrawer1->LoadFromStreamer(S);
    fLineDrawer2->LoadFromStreamer(S);
}

TShapeDrawer::TShapeDrawer(TColorRef AColor, bool ATransparency, TShapeDrawerStyle AStyle,
                           double AmmWidth, double AmmHeight, int32_t APattern,
                           const QString& ABitmapName, TColorRef ABorderColor, int32_t ABorderStyle,
                           double ABorderWidth)
    : TAreaDrawer(AColor, ATransparency, APattern, ABitmapName, ABorderColor, ABorderStyle,
                  ABorderWidth),
      Style(AStyle), fmmWidth(AmmWidth), fmmHeight(AmmHeight) {}

std::unique_ptr<TShapeDrawer> TShapeDrawer::CreateDefault() {
    auto d = std::make_unique<TShapeDrawer>();
    // A default area drawer is copied in first, so the shape has its pattern, symbol and lines
    // before the shape's own defaults are set.
    TAreaDrawer::CreateDefault()->CopyContents(*d);
    d->Style = sdsCIRCLE;
    d->fmmWidth = 1.0;
    d->fmmHeight = 1.0;
    return d;
}

TDrawerClass TShapeDrawer::Class() {
    static const TDrawerClassInfo info{
        "TShapeDrawer", 0xE00F1F8, int32_t(TDrawerDiskSignature::ddsShapeDrawer),
        CreateDrawerOf<TShapeDrawer>, CreateDefaultDrawerOf<TShapeDrawer>};
    return &info;
}

void TShapeDrawer::CopyContents(TDrawer& Dest) const {
    TAreaDrawer::CopyContents(Dest);
    // Only a TShapeDrawer destination takes the style and sizes.
    if (auto* d = dynamic_cast<TShapeDrawer*>(&Dest)) {
        d->Style = Style;
        d->fmmWidth = fmmWidth;
        d->fmmHeight = fmmHeight;
    }
}

void TShapeDrawer::Prepare(TViewport& VP) {
    TAreaDrawer::Prepare(VP);
    // Sizes are millimetres times ten, in the lm units LmToLogical takes. When the viewport's hint
    // is set, each side is rounded up and grows by one pixel's width or height, rounded.
    if (VP.CorelHint()) {
        lgWidth = LogicalCoord(std::ceil(LmToLogical(VP, fmmWidth * 10)) +
                               double(Round(LmToLogical(VP, VP.lmPixelWidth))));
        lgHeight = LogicalCoord(std::ceil(LmToLogical(VP, fmmHeight * 10)) +
                                double(Round(LmToLogical(VP, VP.lmPixelHeight))));
    } else {
        lgWidth = LogicalCoord(LmToLogical(VP, fmmWidth * 10));
        lgHeight = LogicalCoord(LmToLogical(VP, fmmHeight * 10));
    }
}

TRect TShapeDrawer::GetLgBox(TPoint P) const {
    TRect r;
    // Halves round toward zero and the far edges add the full size, so the width stays exact:
    // width 5 at x 10 gives Left 8 and Right 13.
    r.Left = P.x - lgWidth / 2;
    r.Top = P.y - lgHeight / 2;
    r.Right = r.Left + lgWidth;
    r.Bottom = r.Top + lgHeight;
    return r;
}

} // namespace corvane
