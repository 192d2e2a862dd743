/*
 * Turns a line style into pens for one viewport. Prepare builds the plain pen and, for a contoured
 * line, a 32-entry table that gives each direction a shade and a pen. Select puts the plain pen in
 * the DC only when the line is not contoured; a contoured line fetches a pen per segment through
 * GetContourPen. Widths go through LmToLogical with the viewport, so the pens belong to the
 * viewport they were made for.
 */
#include "graphics/line_drawer.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "graphics/gdi_routines.h"
#include "graphics/viewport.h"
#include "platform/dc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

constexpr double kPi = std::numbers::pi;
// The light comes from 315 degrees; the brightest direction is square to it.
constexpr double kLightDirectionDeg = 315;

// fmod keeps the sign of a, so a negative remainder is lifted by one turn into [0, 2pi).
double ReducedBelow2Pi(double a) {
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
}

// Into (-pi, pi].
double Folded(double a) {
    a = std::remainder(a, 2 * kPi);
    return a == -kPi ? kPi : a;
}

} // namespace

TLineDrawer::TLineDrawer(TColorRef AColor, bool ATransparency, int32_t AStyle, double AmmWidth)
    : TDrawer(AColor, ATransparency), fStyle(AStyle), fMmWidth(AmmWidth) {}

std::unique_ptr<TLineDrawer> TLineDrawer::CreateDefault() {
    return std::make_unique<TLineDrawer>(kBlack, false, psSolid, 0.0);
}

TDrawerClass TLineDrawer::Class() {
    static const TDrawerClassInfo info{
        "TLineDrawer", 0x1F8, int32_t(TDrawerDiskSignature::ddsLineDrawer),
        CreateDrawerOf<TLineDrawer>, CreateDefaultDrawerOf<TLineDrawer>};
    return &info;
}

void TLineDrawer::CopyContents(TDrawer& Dest) const {
    TDrawer::CopyContents(Dest);
    if (auto* d = dynamic_cast<TLineDrawer*>(&Dest)) {
        d->fStyle = fStyle;
        d->fMmWidth = fMmWidth;
        d->fShadeColor = fShadeColor;
        d->fContoured = fContoured;
        d->Contour = Contour;
    }
}

TPen TLineDrawer::MakePen(const TViewport& VP, TColorRef c) const {
    // A zero width gives a width-0 pen in the set style, even for psNull. A NaN or non-positive
    // logical width also ends at 0.
    if (fMmWidth == 0.0)
        return TPen{fStyle, 0, c};
    if (fStyle == psNull)
        return NullPen();
    // LmToLogical receives ten times the millimetre width.
    const double width = LmToLogical(VP, fMmWidth * 10);
    return TPen{fStyle, width > 0 ? ClampRound(width, 0, INT32_MAX) : 0, c};
}

void TLineDrawer::ComputeContour(const TViewport& VP) {
    // 405 degrees reduces to 45; half of the pi/16 step is added, and 32 such steps make one turn.
    const double a1 = ReducedBelow2Pi(DegToRad(kLightDirectionDeg + 90)) + kPi / 32;
    for (int32_t k = 0; k < kContourSize; ++k) {
        TContourRecord& e = Contour[k];
        const double a = ReducedBelow2Pi(a1 + k * kPi / 16);
        // 0 for the start direction, 1 for the opposite one, the same on either side.
        const double f = std::abs(Folded(a - a1)) / kPi;
        e.Color = BlendColors(fColor, fShadeColor, f);
        AngleQuadrant(a, e.Q, e.T);
    }
    // Quadrant 0 ranks first, then the smallest T. The rotation puts that entry at slot 0, because
    // GetContourPen starts quadrant Q at slot 8 * Q.
    const auto first = std::min_element(Contour.begin(), Contour.end(),
                                        [](const TContourRecord& x, const TContourRecord& y) {
                                            if ((x.Q == 0) != (y.Q == 0))
                                                return x.Q == 0;
                                            return x.T < y.T;
                                        });
    std::rotate(Contour.begin(), first, Contour.end());
    for (TContourRecord& e : Contour)
        e.Pen = MakePen(VP, e.Color);
}

void TLineDrawer::Prepare(TViewport& VP) {
    Pen = MakePen(VP, fColor);
    if (fContoured)
        ComputeContour(VP);
    Prepared = true;
}

void TLineDrawer::UnPrepare(TViewport& VP) {
    VP.DC->SelectPen(BlackPen());
    Prepared = false;
}

void TLineDrawer::Select(TViewport& VP) {
    TDrawer::Select(VP);
    if (!fContoured)
        VP.DC->SelectPen(Pen);
}

void TLineDrawer::SwitchToNullPen(TViewport& VP) {
    VP.DC->SelectPen(NullPen());
}

void TLineDrawer::SwitchToNormalPen(TViewport& VP) {
    VP.DC->SelectPen(Pen);
}

const TPen& TLineDrawer::GetContourPen(int32_t Q, double T) const {
    // Maps any Q, negative included, into 0..3; -1 becomes 3.
    Q = ((Q % 4) + 4) % 4;
    int32_t i = 8 * Q;
    // Walks forward, wrapping, while the entry stays in quadrant Q and its T lies below T; a NaN T
    // stops at once.
    for (int32_t steps = 0; steps < kContourSize; ++steps) {
        if (Contour[i].Q != Q || !(T > Contour[i].T))
            break;
        i = (i + 1) % kContourSize;
    }
    return Contour[i].Pen;
}

} // namespace corvane
