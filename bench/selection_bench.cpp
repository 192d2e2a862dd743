// Selection in a layer of 100,000 areas: selecting by 100,000 keys given in shuffled order, and
// one mouse click, which tests every object from the topmost down to the lowest.
#include "foundation/core/rounding.h"
#include "foundation/geo/projections/projections.h"
#include "graphics/hit_stru.h"
#include "graphics/viewport.h"
#include "maps/map_layer.h"

#include "offscreen_app.h"
#include "time_reporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

using namespace corvane;

namespace {

constexpr int kObjects = 100000;
constexpr int kSide = 1000;    // objects per row
constexpr double kStep = 0.01; // degrees between neighbours
constexpr double kTargetKeysSeconds = 0.5;
constexpr double kTargetClickMs = 20;

double Rad(double deg) {
    return deg * std::numbers::pi / 180;
}

// Squares of 0.008 degrees in rows of kSide, each keyed by a number that the objects hold in
// shuffled order.
TMapLayer& Layer() {
    static TMapLayer* layer = [] {
        auto* l = new TMapLayer;
        l->SetImType(litAREA);
        std::vector<int32_t> ids(kObjects);
        for (int i = 0; i < kObjects; ++i)
            ids[size_t(i)] = i;
        std::shuffle(ids.begin(), ids.end(), std::mt19937(5));
        for (int i = 0; i < kObjects; ++i) {
            const double x = (i % kSide) * kStep, y = (i / kSide) * kStep, s = 0.008;
            const TArrayOfCoordPoint ring{{Rad(x), Rad(y)},
                                          {Rad(x), Rad(y + s)},
                                          {Rad(x + s), Rad(y + s)},
                                          {Rad(x + s), Rad(y)},
                                          {Rad(x), Rad(y)}};
            l->NewObj(ring)->SetId({TVariant(ids[size_t(i)])});
        }
        return l;
    }();
    return *layer;
}

void BM_SelectByKeys(benchmark::State& state) {
    TMapLayer& l = Layer();
    TArrayOfArrayOfVariant keys;
    for (int i = 0; i < kObjects; ++i)
        keys.push_back({TVariant(int32_t(i))});
    std::shuffle(keys.begin(), keys.end(), std::mt19937(9));
    for (auto _ : state) {
        const int n = l.SelectionSelectByKeys(keys);
        if (n != kObjects)
            state.SkipWithError("not every object selected");
    }
    l.SelectionClear();
}

// A click on the lowest object: every object above it is asked first.
void BM_ClickOnTheLowestObject(benchmark::State& state) {
    TMapLayer& l = Layer();
    auto vp = TBitmapViewport::CreatePx(800, 600, 96, 24);
    vp->SetMapping(mmAnisotropic, 400, 300);
    vp->SetZoom(1.0);
    TCylEqDProjection proj;
    proj.SetupF0L0(0, 0);
    // At 1 : 100 000 a degree is some 4200 pixels: the squares, 34 pixels wide, hold the click.
    proj.SetScale(1e5);
    proj.SetResolution(vp->Resolution());
    TPoint p;
    proj.Geo2Scr({Rad(0.004), Rad(0.004)}, p);
    const int32_t h = Round32(vp->GetNodeLgHalfSize(NodeMarkSize));
    THitStru hit;
    hit.VP = vp.get();
    hit.logRect = {p.x - h, p.y + h, p.x + h, p.y - h};
    hit.logCoordPoint = {double(p.x), double(p.y)};
    hit.GeoBox = proj.Scr2GeoBox(TIntBox{TPoint{p.x - h, p.y + h}, TPoint{p.x + h, p.y - h}});
    const TDoublePoint g1 = hit.GeoBox.P1, g2 = hit.GeoBox.P2;
    hit.AsGeoPolyline = {g1, TDoublePoint{g1.x, g2.y}, g2, TDoublePoint{g2.x, g1.y}, g1};
    for (auto _ : state) {
        l.SelectionClear();
        if (!l.HitTest(proj, hit, false, false, false, false) || l.Selection0() != l.Obj(0))
            state.SkipWithError("the lowest object was not hit");
    }
    l.SelectionClear();
}

BENCHMARK(BM_SelectByKeys)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ClickOnTheLowestObject)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    bench::TOffscreenApp<> app(argc, argv);
    std::printf("%d areas of 5 nodes in one layer; %d keys in shuffled order\n", kObjects,
                kObjects);
    bench::TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.Times;
    if (t.count("BM_SelectByKeys"))
        std::printf("select by keys: %.3f s (target below %.1f s)\n", t.at("BM_SelectByKeys") / 1e3,
                    kTargetKeysSeconds);
    if (t.count("BM_ClickOnTheLowestObject"))
        std::printf("one click: %.2f ms (target below %.0f ms)\n",
                    t.at("BM_ClickOnTheLowestObject"), kTargetClickMs);
    return 0;
}
