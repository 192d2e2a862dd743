// Drawables as a map layer uses them: 100,000 areas of 50 nodes (5 million nodes) taken to a
// 2000 x 2000 raster through a map projection and drawn, and one click hit-tested against all
// of them, on one thread. The areas are as large as a coverage of that many patches filling the
// view would make them (together about the raster's size), and the same rings drawn straight
// through the device context show what the surface itself costs.
#include "foundation/geo/projections/projections.h"
#include "graphics/area_drawers.h"
#include "graphics/drawable.h"
#include "graphics/hit_stru.h"
#include "graphics/viewport.h"
#include "platform/surfaces.h"

#include "area_scene.h"
#include "offscreen_app.h"
#include "time_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace corvane;

namespace {

constexpr int kDrawers = 8;
using bench::kNodes;
using bench::kObjects;
using bench::kSide;
using TMap = bench::TSceneMap;

TMap& Map() {
    return bench::SceneMap();
}

std::vector<std::unique_ptr<TAreaDrawer>>& Drawers() {
    static std::vector<std::unique_ptr<TAreaDrawer>> drawers = [] {
        std::vector<std::unique_ptr<TAreaDrawer>> d;
        for (int i = 0; i < kDrawers; ++i)
            d.push_back(std::make_unique<TAreaDrawer>(RGBColor(30 * i, 200 - 20 * i, 120), false,
                                                      kPatternSolid, QString(),
                                                      RGBColor(20, 20, 60), psSolid, 0.0));
        return d;
    }();
    return drawers;
}

// The scene's rings, in eight drawers by turn.
const std::vector<std::unique_ptr<TDrawablePoly>>& Objects() {
    static const std::vector<std::unique_ptr<TDrawablePoly>> objects = [] {
        std::vector<std::unique_ptr<TDrawablePoly>> all;
        bench::ForEachSceneRing([&](int i, const std::vector<TDoublePoint>& ring) {
            auto o = std::make_unique<TDrawablePoly>();
            o->SetFromCoordPoints(kNodes, ring.data(), kImArea);
            o->SetDrawer(Drawers()[size_t(i % kDrawers)].get());
            all.push_back(std::move(o));
        });
        return all;
    }();
    return objects;
}

// As a layer draws: a copy of each object taken to the page and drawn.
void BM_DrawAsALayer(benchmark::State& state) {
    TMap& m = Map();
    const auto& objects = Objects();
    int drawn = 0;
    for (auto _ : state) {
        for (const auto& d : Drawers())
            d->Prepare(*m.VP);
        drawn = 0;
        for (const auto& o : objects) {
            const std::unique_ptr<TAbstractDrawable> copy = o->MakeClone();
            if (copy->TransformForDrawing(&m.Proj, m.VP.get())) {
                copy->Draw(m.VP.get());
                ++drawn;
            }
        }
        for (const auto& d : Drawers())
            d->UnPrepare(*m.VP);
    }
    state.counters["drawn"] = drawn;
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

// The same without the copies: the objects' geographic nodes are put back outside the timing.
void TransformAndMaybeDraw(benchmark::State& state, bool draw) {
    TMap& m = Map();
    const auto& objects = Objects();
    std::vector<std::unique_ptr<TDrawablePoly>> work(objects.size());
    for (auto& o : work)
        o = std::make_unique<TDrawablePoly>();
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i]->CopyContents(*work[i]);
        for (const auto& d : Drawers())
            d->Prepare(*m.VP);
        state.ResumeTiming();
        for (const auto& o : work)
            if (o->TransformForDrawing(&m.Proj, m.VP.get()) && draw)
                o->Draw(m.VP.get());
        state.PauseTiming();
        for (const auto& d : Drawers())
            d->UnPrepare(*m.VP);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

void BM_TransformAndDraw(benchmark::State& state) {
    TransformAndMaybeDraw(state, true);
}
void BM_TransformOnly(benchmark::State& state) {
    TransformAndMaybeDraw(state, false);
}

// The same rings already on the page, drawn straight through the device context in their
// drawers' style: what the surface costs without the drawables.
void BM_SurfaceOnly(benchmark::State& state) {
    TMap& m = Map();
    const auto& objects = Objects();
    std::vector<std::vector<TPoint>> rings;
    for (const auto& o : objects) {
        const std::unique_ptr<TAbstractDrawable> copy = o->MakeClone();
        auto& poly = static_cast<TDrawablePoly&>(*copy);
        poly.TransformForDrawing(&m.Proj, m.VP.get());
        rings.emplace_back(poly.iPoints().begin(), poly.iPoints().end());
    }
    for (auto _ : state) {
        for (const auto& d : Drawers())
            d->Prepare(*m.VP);
        for (size_t i = 0; i < rings.size(); ++i) {
            Drawers()[i % kDrawers]->Select(*m.VP);
            m.VP->DC->Polygon(rings[i]);
        }
        for (const auto& d : Drawers())
            d->UnPrepare(*m.VP);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

// One click near the centre of the view, 3 pixels each way, against every object.
THitStru Click() {
    TMap& m = Map();
    const int32_t half = int32_t(std::ceil(m.VP->Device2LogicalWidth(3)));
    const TPoint c{120, -340};
    THitStru hit;
    hit.logRect = {c.x - half, c.y - half, c.x + half, c.y + half};
    hit.logCoordPoint = {double(c.x), double(c.y)};
    m.Proj.Scr2Geo(hit.GeoBox.P1, {c.x - half, c.y - half});
    m.Proj.Scr2Geo(hit.GeoBox.P2, {c.x + half, c.y + half});
    const TDoubleBox& g = hit.GeoBox;
    hit.AsGeoPolyline = {g.P1, TDoublePoint{g.P2.x, g.P1.y}, g.P2, TDoublePoint{g.P1.x, g.P2.y},
                         g.P1};
    hit.VP = m.VP.get();
    return hit;
}

void BM_HitTestOneClick(benchmark::State& state) {
    TMap& m = Map();
    const auto& objects = Objects();
    const THitStru hit = Click();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& o : objects)
            hits += o->HitTest(&m.Proj, hit);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}

BENCHMARK(BM_DrawAsALayer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_TransformAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_TransformOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_SurfaceOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_HitTestOneClick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    bench::TOffscreenApp<> app(argc, argv);
    std::printf("%d areas of %d nodes through an azimuthal projection onto %d x %d pixels, "
                "filled and outlined; one click against all of them\n",
                kObjects, kNodes, kSide, kSide);
    Objects();
    bench::TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.Times;
    for (const char* name :
         {"BM_DrawAsALayer", "BM_TransformAndDraw", "BM_TransformOnly", "BM_SurfaceOnly"})
        if (t.count(name))
            std::printf("%-22s %8.0f ms a pass (target 1500), %9.0f objects/s\n", name, t.at(name),
                        kObjects / (t.at(name) / 1e3));
    if (t.count("BM_HitTestOneClick"))
        std::printf("%-22s %8.2f ms a click (target 20)\n", "BM_HitTestOneClick",
                    t.at("BM_HitTestOneClick"));
    return 0;
}
