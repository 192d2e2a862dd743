// A map layer drawn as the map view draws it: the drawing benchmarks' scene (100,000 areas of 50
// nodes, 5 million nodes, onto a 2000 x 2000 raster) held by one area layer in eight automatic
// drawer rows, each object drawn through the layer's one reused working copy, the break function
// asked every 8 objects. drawable_bench draws the same scene without the layer.
#include "graphics/drawable.h"
#include "graphics/drawer_square.h"
#include "maps/map_layer.h"
#include "platform/surfaces.h"

#include "area_scene.h"
#include "offscreen_app.h"
#include "time_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace corvane;
using namespace corvane::bench;

namespace {

constexpr int kRows = 8;

TMapLayer& Layer() {
    static TMapLayer* layer = [] {
        auto* l = new TMapLayer;
        l->SetImType(litAREA);
        for (int r = 0; r < kRows; ++r) {
            TDrawer* d = l->AutoDrawers().GetItem(0, r);
            d->SetFillColor(RGBColor(30 * r, 200 - 20 * r, 120));
            d->SetLineColor(RGBColor(20, 20, 60));
        }
        ForEachSceneRing([&](int i, const std::vector<TDoublePoint>& ring) {
            auto o = std::make_unique<TDrawablePoly>();
            o->SetFromCoordPoints(kNodes, ring.data(), kImArea);
            l->AddObj(std::move(o));
            l->ObjAssignAutoDrawer(i, i % kRows);
        });
        return l;
    }();
    return *layer;
}

void BM_LayerDraw(benchmark::State& state) {
    TSceneMap& m = SceneMap();
    TMapLayer& layer = Layer();
    const TRect visible = m.VP->lgBoundsRect();
    int asked = 0;
    const TLayerDrawBreakFunc breakFunc = [&] {
        ++asked;
        return false;
    };
    for (auto _ : state) {
        asked = 0;
        layer.Draw(*m.VP, m.Proj, visible, breakFunc, false, false);
        benchmark::DoNotOptimize(m.VP->Bitmap->Pixel(kSide / 2, kSide / 2));
    }
    state.counters["breakAsked"] = asked;
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

BENCHMARK(BM_LayerDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

} // namespace

int main(int argc, char** argv) {
    bench::TOffscreenApp<> app(argc, argv);
    std::printf("A layer of %d areas of %d nodes in %d drawer rows onto %d x %d pixels\n", kObjects,
                kNodes, kRows, kSide, kSide);
    Layer();
    TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Times.count("BM_LayerDraw"))
        std::printf("BM_LayerDraw %8.0f ms a pass (target 1500), %9.0f objects/s\n",
                    reporter.Times["BM_LayerDraw"],
                    kObjects / (reporter.Times["BM_LayerDraw"] / 1e3));
    return 0;
}
