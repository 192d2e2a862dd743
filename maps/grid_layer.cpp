/*
 * Builds a graticule layer's objects from its TCoordGridInfo. StartValue finds the first grid
 * longitude and latitude, and CountGrid counts meridians, parallels and their pieces from there.
 * GridRefusal rejects any setting that is not finite or that would exceed the object or node
 * limits. Generate then rebuilds the layer from those same counts: each piece is a polyline one
 * step long, split by the rounded granularity, with points in radians and drawn with the automatic
 * drawer (0, 0). The eight grid values are streamed after the base header in one fixed order.
 */
#include "maps/grid_layer.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/io/streamer.h"
#include "graphics/drawable.h"
#include "graphics/drawer_square.h"
#include "graphics/geom_object.h"
#include "maps/legend_group.h"

#include <cmath>
#include <vector>

namespace corvane {

namespace {

// Positions within this of a limit still count as reaching it.
constexpr double kTolerance = 0.0001;

// How many of Start + i x Step (i = 0, 1, ...) pass Test, counting at most Cap + 1; Step > 0.
template <class TTest> int64_t CountSteps(double Start, double Step, int64_t Cap, TTest Test) {
    // Returning Cap + 1 when the run goes on lets the caller see that the limit was passed without
    // walking an unbounded range.
    int64_t n = 0;
    while (n <= Cap && Test(Start + double(n) * Step))
        ++n;
    return n;
}

// Each count is capped at cap + 1, so Objects() stays far inside int64 even when every count hits
// the cap.
struct TGridCounts {
    int64_t Meridians = 0;      // longitudes that carry meridian pieces
    int64_t MeridianPieces = 0; // pieces along each of them
    int64_t Parallels = 0;
    int64_t ParallelPieces = 0;
    int64_t Objects() const { return Meridians * MeridianPieces + Parallels * ParallelPieces; }
};

// With the defaults (0.5° steps, 13..26 by 48..56): 27 meridians of 16 pieces and 17 parallels of
// 26 pieces, so 874 objects. Line positions may reach a limit within kTolerance, but pieces must
// start strictly below it.
TGridCounts CountGrid(const TCoordGridInfo& g, double x0, double y0, int64_t cap) {
    TGridCounts c;
    c.Meridians = CountSteps(x0, g.XStep, cap, [&](double x) { return x - g.ELimit < kTolerance; });
    c.MeridianPieces = CountSteps(y0, g.YStep, cap, [&](double y) { return y < g.NLimit; });
    c.Parallels = CountSteps(y0, g.YStep, cap, [&](double y) { return y - g.NLimit < kTolerance; });
    c.ParallelPieces = CountSteps(x0, g.XStep, cap, [&](double x) { return x < g.ELimit; });
    return c;
}

// The magnitude check comes before rounding, which keeps the later (Round(gran) + 1) node
// arithmetic bounded.
bool GranularityUsable(double gran) {
    return std::isfinite(gran) && gran <= double(TCoordGridMapLayer::kMaxGridNodes) &&
           Round(gran) >= 1;
}

} // namespace

TCoordGridMapLayer::TCoordGridMapLayer() {
    fImType = litGRID;
    fAutoDrawers->SetDrawerClass(GetDefaultDrawerClass());
    fManualDrawers->SetDrawerClass(GetDefaultDrawerClass());
    fAct.Mode = lemNONE;
    fCanBeCloned = true;
}

std::unique_ptr<TMapLayer> TCoordGridMapLayer::NewOfSameClass() const {
    return std::make_unique<TCoordGridMapLayer>();
}

QString TCoordGridMapLayer::GetDisplayName() const {
    return fName.isEmpty() ? QStringLiteral("Siatka") : fName;
}

// The order of the eight values must match LoadHeaderFromStreamer exactly.
void TCoordGridMapLayer::SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const {
    TMapLayer::SaveHeaderToStreamer(S, SaveDrawers);
    for (double v :
         {GI.XStep, GI.YStep, GI.XGran, GI.YGran, GI.WLimit, GI.ELimit, GI.SLimit, GI.NLimit})
        S.WriteDoubleLegacy(v);
}

void TCoordGridMapLayer::LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) {
    TMapLayer::LoadHeaderFromStreamer(S, LoadDrawers);
    for (double* v : {&GI.XStep, &GI.YStep, &GI.XGran, &GI.YGran, &GI.WLimit, &GI.ELimit,
                      &GI.SLimit, &GI.NLimit})
        *v = S.ReadDoubleLegacy();
}

// The tolerance is measured in steps. For Limit 13.2 and Step 0.5, q = 26.4, so the result is 27 ×
// 0.5 = 13.5. For Limit -13.2, floor gives -27 and the fraction is 0.6, so the result is -13.
double TCoordGridMapLayer::StartValue(double Limit, double Step) {
    const double q = Limit / Step;
    const double whole = std::floor(q);
    if (q - whole < kTolerance)
        return Limit;
    return (whole + 1) * Step;
}

QString TCoordGridMapLayer::GridRefusal() const {
    // The negated comparisons also catch NaN. Steps are checked first because StartValue divides
    // by them.
    if (!(GI.XStep > 0) || !(GI.YStep > 0) || !std::isfinite(GI.XStep) || !std::isfinite(GI.YStep))
        return QStringLiteral("krok siatki musi być dodatnią liczbą");
    if (!GranularityUsable(GI.XGran) || !GranularityUsable(GI.YGran))
        return QStringLiteral("podział siatki musi wynosić od 1 do %1").arg(kMaxGridNodes);
    for (double limit : {GI.WLimit, GI.ELimit, GI.SLimit, GI.NLimit})
        if (!std::isfinite(limit))
            return QStringLiteral("granice siatki muszą być liczbami");
    // Limits reversed (ELimit below WLimit) give zero counts, which is not refused: Generate then
    // simply empties the layer.
    const TGridCounts c = CountGrid(GI, StartValue(GI.WLimit, GI.XStep),
                                    StartValue(GI.SLimit, GI.YStep), kMaxGridObjects);
    if (c.Objects() > kMaxGridObjects)
        return QStringLiteral("siatka miałaby więcej niż %1 obiektów").arg(kMaxGridObjects);
    // This runs only after the object check, so each product of counts is at most 1e6 and the
    // multiplication by at most 16e6 + 1 cannot overflow.
    const int64_t nodes = c.Meridians * c.MeridianPieces * (Round(GI.XGran) + 1) +
                          c.Parallels * c.ParallelPieces * (Round(GI.YGran) + 1);
    if (nodes > kMaxGridNodes)
        return QStringLiteral("siatka miałaby więcej niż %1 węzłów").arg(kMaxGridNodes);
    return QString();
}

void TCoordGridMapLayer::Generate() {
    const QString refusal = GridRefusal();
    if (!refusal.isEmpty()) {
        ErrorReport << QStringLiteral("Warstwa ") + GetDisplayName() + QStringLiteral(": ") +
                           refusal;
        return;
    }
    // The selection is emptied before the objects it may hold are destroyed.
    SelectionClear();
    DestroyAndRemoveAll();
    const double x0 = StartValue(GI.WLimit, GI.XStep);
    const double y0 = StartValue(GI.SLimit, GI.YStep);
    const TGridCounts c = CountGrid(GI, x0, y0, kMaxGridObjects);
    // The int conversion is valid because GridRefusal has already held Objects() to 1e6.
    SetCapacity(int(c.Objects()));
    TDrawer* drawer = fAutoDrawers->GetItem(0, 0);
    std::vector<TDoublePoint> points;
    // Reuses one point buffer: a piece of n segments gets n + 1 points, for example 6 points from
    // 48° to 48.5° with the defaults.
    auto addPiece = [&](int n, auto pointAt) {
        points.resize(size_t(n) + 1);
        for (int i = 0; i <= n; ++i)
            points[size_t(i)] = pointAt(i);
        auto o = std::make_unique<TDrawablePoly>();
        o->SetFromCoordPoints(n + 1, points.data(), kImLine);
        o->SetDrawersOne(drawer);
        AddObj(std::move(o));
    };
    // Positions are always start + index x step, so that no error adds up along a line.
    const int nMeridian = int(Round(GI.XGran));
    // The pieces check skips the outer loop entirely when no meridian piece starts below NLimit.
    for (int64_t k = 0; k < c.Meridians && c.MeridianPieces > 0; ++k) {
        const double x = x0 + double(k) * GI.XStep;
        for (int64_t m = 0; m < c.MeridianPieces; ++m) {
            const double y = y0 + double(m) * GI.YStep;
            addPiece(nMeridian, [&](int i) {
                return TDoublePoint{DegToRad(x), DegToRad(y + i * (GI.YStep / GI.XGran))};
            });
        }
    }
    const int nParallel = int(Round(GI.YGran));
    for (int64_t k = 0; k < c.Parallels && c.ParallelPieces > 0; ++k) {
        const double y = y0 + double(k) * GI.YStep;
        for (int64_t m = 0; m < c.ParallelPieces; ++m) {
            const double x = x0 + double(m) * GI.XStep;
            addPiece(nParallel, [&](int i) {
                return TDoublePoint{DegToRad(x + i * (GI.XStep / GI.YGran)), DegToRad(y)};
            });
        }
    }
}

void TCoordGridMapLayer::ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows) {
    AD.push_back(fAutoDrawers->GetItem(0, 0));
    if (NoRows)
        *NoRows = 1;
}

// Null: the grid has no legend group.
std::unique_ptr<TLegendGroup> TCoordGridMapLayer::MakeLegendGroup(TViewport&, int32_t&, int32_t&) {
    return nullptr;
}

} // namespace corvane
