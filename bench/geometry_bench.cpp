#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

using namespace corvane;

namespace {

constexpr int kNodes = 1000000;
constexpr int kObjects = 1000000;

// One closed ring of a million nodes around a circle.
std::unique_ptr<TGeomObject> BigRing() {
    std::vector<TDoublePoint> pts(kNodes);
    for (int i = 0; i < kNodes - 1; ++i) {
        const double a = 2 * M_PI * i / (kNodes - 1);
        pts[size_t(i)] = {0.3 + 0.01 * std::cos(a), 0.9 + 0.01 * std::sin(a)};
    }
    pts.back() = pts.front();
    return TGeomObject::CreateFromCoordPoints(kNodes, pts.data(), kImArea);
}

void BM_BlobSave(benchmark::State& state) {
    const auto g = BigRing();
    int64_t size = 0;
    for (auto _ : state) {
        QByteArray s;
        g->SaveGeometryBlob(s);
        benchmark::DoNotOptimize(s.data());
        size = s.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_BlobSave)->Unit(benchmark::kMillisecond);

void BM_BlobLoad(benchmark::State& state) {
    auto g = BigRing();
    QByteArray s;
    g->SaveGeometryBlob(s);
    TGeomObject back;
    for (auto _ : state) {
        back.LoadGeometryBlob(s);
        benchmark::DoNotOptimize(back.cPoint());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * s.size());
}
BENCHMARK(BM_BlobLoad)->Unit(benchmark::kMillisecond);

void BM_BlobValidate(benchmark::State& state) {
    auto g = BigRing();
    const TVariant v = g->AsVariantGeom();
    for (auto _ : state)
        benchmark::DoNotOptimize(IsValidGeometryBlob(v));
}
BENCHMARK(BM_BlobValidate)->Unit(benchmark::kMicrosecond);

// The topology check of the million-node ring, and of an area of many small rings apart: nothing
// crosses, so every edge and ring is looked at.
void BM_CheckTopoBigRing(benchmark::State& state) {
    const auto g = BigRing();
    for (auto _ : state)
        benchmark::DoNotOptimize(g->CheckTopo(nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}
BENCHMARK(BM_CheckTopoBigRing)->Unit(benchmark::kMillisecond);

void BM_CheckTopoManyRings(benchmark::State& state) {
    const int rings = static_cast<int>(state.range(0));
    const int perRow = static_cast<int>(std::ceil(std::sqrt(rings)));
    std::vector<TDoublePoint> pts;
    for (int k = 0; k < rings; ++k) {
        const double x = (k % perRow) * 2e-4, y = (k / perRow) * 2e-4, side = 1e-4;
        pts.insert(pts.end(), {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}});
    }
    const auto g = TGeomObject::CreateFromCoordPoints(int(pts.size()), pts.data(), kImArea);
    for (auto _ : state)
        benchmark::DoNotOptimize(g->CheckTopo(nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * rings);
}
BENCHMARK(BM_CheckTopoManyRings)->Arg(5000)->Arg(200000)->Unit(benchmark::kMillisecond);

// A million blank objects keyed by distinct integers in random order.
void FillShuffled(TMapObjectContainer& c, std::mt19937& rng) {
    std::vector<int32_t> keys(kObjects);
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (int32_t k : keys) {
        auto g = std::make_unique<TGeomObject>();
        g->SetId({TVariant(k)});
        c.AddObj(std::move(g));
    }
}

void BM_SortObjectsById(benchmark::State& state) {
    std::mt19937 rng(5);
    TMapObjectContainer c;
    FillShuffled(c, rng);
    TArrayOfInteger order(kObjects);
    TArrayOfInteger perm(kObjects);
    std::iota(perm.begin(), perm.end(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        std::shuffle(perm.begin(), perm.end(), rng);
        c.OrderByTemplate(perm);
        std::iota(order.begin(), order.end(), 0);
        state.ResumeTiming();
        c.SortObjectsById(order);
    }
}
BENCHMARK(BM_SortObjectsById)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindObjectById(benchmark::State& state) {
    std::mt19937 rng(7);
    TMapObjectContainer c;
    FillShuffled(c, rng);
    TArrayOfInteger order(kObjects);
    std::iota(order.begin(), order.end(), 0);
    c.SortObjectsById(order);
    std::uniform_int_distribution<int32_t> pick(0, kObjects - 1);
    std::vector<TArrayOfVariant> probes;
    for (int i = 0; i < 4096; ++i)
        probes.push_back({TVariant(pick(rng))});
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.FindObjectById(probes[i]));
        i = (i + 1) % probes.size();
    }
}
BENCHMARK(BM_FindObjectById)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
