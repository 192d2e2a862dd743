// Hatched and lattice-filled areas: 20,000 polygons of 20 nodes each way on a 1920 x 1080 raster
// in the map's mapping, every one hatched inside its clip path and outlined as a map layer draws
// it; and the hatch again with its per-viewport cache made anew for every polygon.
#include "graphics/area_drawers.h"
#include "graphics/font_drawers.h"
#include "graphics/line_drawer.h"
#include "graphics/viewport.h"

#include "offscreen_app.h"
#include "time_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace corvane;

namespace {

constexpr int kPolygons = 20000;
constexpr int kNodes = 20;

// Irregular star-shaped rings spread over the view, in logical units of a 96-dpi viewport at
// zoom 1 (about 14 logical units a pixel), 10 to 60 pixels across.
const std::vector<std::vector<TPoint>>& Polygons() {
    static const std::vector<std::vector<TPoint>> polygons = [] {
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> cx(-960, 960), cy(-540, 540), radius(5, 30),
            wobble(0.6, 1.0);
        const double unitsPerPixel = 2 * std::pow(254.0 / 96, 2);
        std::vector<std::vector<TPoint>> all(kPolygons);
        for (auto& ring : all) {
            const double x = cx(rng), y = cy(rng), r = radius(rng);
            for (int k = 0; k <= kNodes; ++k) {
                const double a = 2 * M_PI * (k % kNodes) / kNodes, d = r * wobble(rng);
                ring.push_back(TPoint{int32_t((x + d * std::cos(a)) * unitsPerPixel),
                                      int32_t((y + d * std::sin(a)) * unitsPerPixel)});
            }
            ring.back() = ring.front();
        }
        return all;
    }();
    return polygons;
}

std::unique_ptr<TAreaDrawer> FillDrawer(int32_t pattern) {
    auto d = std::make_unique<TAreaDrawer>(RGBColor(0, 90, 160), false, pattern, QString(), kBlack,
                                           psSolid, 0.0);
    TAreaFillStyle fs = d->pFillStyle();
    fs.Hatch.Angle1 = 3000;
    fs.Hatch.lmSeparation1 = pattern == kPatternHatch ? 15 : 45;
    fs.Hatch.Lattice = aflRANDOM;
    fs.Hatch.Symbol.PtSize = 7;
    d->SetFillStyle(fs);
    d->SetFillBackColor(RGBColor(255, 250, 220));
    return d;
}

// One polygon as a layer draws an area with a hatch or lattice: the fill inside its clip path,
// then the border.
void DrawPolygons(benchmark::State& state, int32_t pattern, bool cacheAnew) {
    const auto& polygons = Polygons();
    auto vp = TBitmapViewport::CreatePx(1920, 1080, 96, 24);
    vp->SetMapping(mmAnisotropic, 960, 540);
    vp->SetZoom(1.0);
    auto d = FillDrawer(pattern);
    const TAreaFillStyle fs = d->pFillStyle();
    for (auto _ : state) {
        d->Prepare(*vp);
        for (const auto& ring : polygons) {
            if (cacheAnew)
                d->Cache1 = MakeLineHatchCache(*vp, fs.Hatch.Angle1, fs.Hatch.lmSeparation1);
            d->HatchPath(*vp, [&](Dc& dc) { dc.Polygon(ring); });
            d->Border().Select(*vp);
            vp->DC->Polyline(ring);
        }
        d->UnPrepare(*vp);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons);
}

void BM_HatchedPolygons(benchmark::State& state) {
    DrawPolygons(state, kPatternHatch, false);
}
void BM_HatchedPolygonsCacheOff(benchmark::State& state) {
    DrawPolygons(state, kPatternHatch, true);
}
void BM_LatticePolygons(benchmark::State& state) {
    DrawPolygons(state, kPatternLattice, false);
}

// What the cache saves each polygon: one family made anew.
void BM_MakeHatchCache(benchmark::State& state) {
    auto vp = TBitmapViewport::CreatePx(64, 64, 96, 24);
    vp->SetMapping(mmAnisotropic, 32, 32);
    vp->SetZoom(1.0);
    int32_t angle = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakeLineHatchCache(*vp, angle, 15));
        angle = (angle + 7) % 18000;
    }
}

BENCHMARK(BM_HatchedPolygons)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_HatchedPolygonsCacheOff)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LatticePolygons)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MakeHatchCache);

} // namespace

int main(int argc, char** argv) {
    bench::TOffscreenApp<> app(argc, argv);
    std::printf("%d polygons of %d nodes on 1920 x 1080, hatched (30 degrees, 1.5 mm) and filled "
                "with a random symbol lattice (4.5 mm)\n",
                kPolygons, kNodes);
    bench::TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.Times;
    for (const char* name :
         {"BM_HatchedPolygons", "BM_HatchedPolygonsCacheOff", "BM_LatticePolygons"})
        if (t.count(name))
            std::printf("%-28s %9.0f polygons/s\n", name, kPolygons / (t.at(name) / 1e3));
    return 0;
}
