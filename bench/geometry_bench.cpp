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

// Well-formed areas whose edge boxes mostly meet, so that a search by boxes rules out few pairs.
using TShape = std::vector<TDoublePoint>;

// Clockwise, for an area of one part: the first node repeated at the end.
TShape Closed(TShape ring) {
    ring.push_back(ring.front());
    double turn = 0;
    for (size_t k = 0; k + 1 < ring.size(); ++k)
        turn += ring[k].x * ring[k + 1].y - ring[k + 1].x * ring[k].y;
    if (turn > 0)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

// A strip wound outwards as a diamond spiral, one node at each corner of each turn, on each side.
TShape DiamondSpiral(int nodes) {
    const int perSide = nodes / 2;
    const auto corner = [](int m, double r) {
        const TDoublePoint unit[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        return TDoublePoint{unit[m % 4].x * r, unit[m % 4].y * r};
    };
    TShape ring;
    for (int m = 0; m < perSide; ++m)
        ring.push_back(corner(m, 1 + m * 0.25));
    for (int m = perSide - 1; m >= 0; --m)
        ring.push_back(corner(m, 1.5 + m * 0.25));
    return Closed(std::move(ring));
}

// A zigzag of strokes each spanning the whole height and slanting across the whole width, nearly
// parallel, closed below.
TShape SlantedZigzag(int nodes) {
    const int strokes = (nodes - 3) / 2;
    const double step = 1.0 / strokes;
    TShape ring;
    for (int k = 0; k < strokes; ++k)
        ring.insert(ring.end(), {{k * step, 0}, {k * step + 1, 10}});
    ring.insert(ring.end(), {{1, 0}, {1, -1}, {-1, -1}});
    return Closed(std::move(ring));
}

// A comb whose teeth slant at 45 degrees, each as long as the comb is wide.
TShape SlantedComb(int nodes) {
    const int teeth = (nodes - 2) / 4;
    const double pitch = 1.0 / teeth, width = pitch / 2, rise = std::sqrt(0.5);
    TShape ring;
    for (int k = 0; k < teeth; ++k) {
        const double x = k * pitch;
        ring.insert(ring.end(),
                    {{x, 0}, {x + rise, rise}, {x + rise + width, rise}, {x + width, 0}});
    }
    ring.insert(ring.end(), {{1, -1}, {0, -1}});
    return Closed(std::move(ring));
}

// Thin parallelograms slanting across one box, side by side: one area of many parts.
TShape Parallelograms(int parts) {
    const double step = 0.1 / parts, width = step / 2;
    TShape all;
    for (int k = 0; k < parts; ++k) {
        const double x = k * step;
        const TShape ring = Closed({{x, 0}, {x + 1, 1}, {x + 1 + width, 1}, {x + width, 0}});
        all.insert(all.end(), ring.begin(), ring.end());
    }
    return all;
}

// Long thin spikes all round a small centre.
TShape Spikes(int spikes) {
    TShape ring;
    for (int k = 0; k < spikes; ++k) {
        const double a = 2 * M_PI * k / spikes, tip = a + M_PI / spikes;
        ring.insert(ring.end(),
                    {{0.01 * std::cos(a), 0.01 * std::sin(a)}, {std::cos(tip), std::sin(tip)}});
    }
    return Closed(std::move(ring));
}

void BM_CheckTopoDenseShape(benchmark::State& state, TShape (*make)(int), int size) {
    const TShape nodes = make(size);
    const auto g = TGeomObject::CreateFromCoordPoints(int(nodes.size()), nodes.data(), kImArea);
    if (g->CheckTopo(nullptr) != 0)
        state.SkipWithError("the shape is not well formed");
    for (auto _ : state)
        benchmark::DoNotOptimize(g->CheckTopo(nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(nodes.size()));
}
BENCHMARK_CAPTURE(BM_CheckTopoDenseShape, DiamondSpiral, DiamondSpiral, 10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckTopoDenseShape, SlantedZigzag, SlantedZigzag, 10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckTopoDenseShape, SlantedComb, SlantedComb, 10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckTopoDenseShape, Parallelograms, Parallelograms, 2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckTopoDenseShape, Spikes, Spikes, 8000)->Unit(benchmark::kMillisecond);

// The million-node ring whose segment i (counted from 1) is the first that the search of
// crossings, in its order, finds crossed: by a notch cut near the end of the ring, across it. The
// loops find it after trying about i million pairs; where that is few, the search must not spend
// more on an index.
void BM_CheckTopoBigRingCrossedAt(benchmark::State& state) {
    const auto i = static_cast<int>(state.range(0));
    std::vector<TDoublePoint> pts(kNodes);
    const auto around = [](double k, double radius) {
        const double a = 2 * M_PI * k / (kNodes - 1);
        return TDoublePoint{0.3 + radius * std::cos(a), 0.9 + radius * std::sin(a)};
    };
    for (int k = 0; k < kNodes - 1; ++k)
        pts[size_t(k)] = around(k, 0.01);
    pts[kNodes - 3] = around(i - 0.5, 0.0101);
    pts[kNodes - 2] = around(i - 0.5, 0.0099);
    pts.back() = pts.front();
    const auto g = TGeomObject::CreateFromCoordPoints(kNodes, pts.data(), kImArea);
    TArrayOfInteger signal;
    if (g->CheckTopo(&signal) != 5 || signal != TArrayOfInteger{kNodes - 2, kNodes - 1})
        state.SkipWithError("the notch is not the crossing found");
    for (auto _ : state)
        benchmark::DoNotOptimize(g->CheckTopo(nullptr));
}
BENCHMARK(BM_CheckTopoBigRingCrossedAt)
    ->Arg(1)
    ->Arg(12)
    ->Arg(13)
    ->Arg(14)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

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
