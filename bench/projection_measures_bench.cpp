/*
 * Times the forward and inverse transforms of three projections over a million random geographic
 * points, and the area and centroid of 100,000 star-shaped patches. Both point sets are built
 * once, with fixed seeds, on first use, and every benchmark of a kind shares them. The inverse
 * benchmarks project the points first, outside the timed loop, and then time only the way back.
 * Items processed count points or patches per iteration.
 */
#include "foundation/core/numeric.h"
#include "foundation/geo/plane_geometry.h"
#include "foundation/geo/projections/projection_table.h"
#include "foundation/geo/projections/projections.h"
#include "graphics/geom_object.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace corvane;

namespace {

constexpr int kPoints = 1000000;
constexpr int kPatches = 100000;
constexpr int kPatchNodes = 50;

// Points over central Europe, around the centre of the projections below.
const std::vector<TDoublePoint>& GeoPoints() {
    // Coordinates are in radians, drawn from 15–23° east and 49–55° north, with seed 1 so every
    // run uses the same points.
    static const std::vector<TDoublePoint> points = [] {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> lon(DegToRad(15), DegToRad(23));
        std::uniform_real_distribution<double> lat(DegToRad(49), DegToRad(55));
        std::vector<TDoublePoint> p(kPoints);
        for (TDoublePoint& q : p)
            q = {lon(rng), lat(rng)};
        return p;
    }();
    return points;
}

std::unique_ptr<TProjection> Centred(const char* name) {
    auto p = CreateProjection(QString::fromLatin1(name));
    // 19° east and 52° north is the middle of the point box.
    p->SetTrueCenter(DegToRad(19), DegToRad(52));
    return p;
}

void BM_Forward(benchmark::State& state, const char* name) {
    const auto p = Centred(name);
    const std::vector<TDoublePoint>& geo = GeoPoints();
    std::vector<TDoublePoint> cart(geo.size());
    for (auto _ : state) {
        for (size_t i = 0; i < geo.size(); ++i)
            benchmark::DoNotOptimize(p->Geo2Cart(geo[i], cart[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(geo.size()));
}

void BM_Inverse(benchmark::State& state, const char* name) {
    const auto p = Centred(name);
    const std::vector<TDoublePoint>& geo = GeoPoints();
    std::vector<TDoublePoint> cart(geo.size()), back(geo.size());
    // The Cartesian input is made before timing starts, so only Cart2Geo is measured. It writes
    // into its first argument.
    for (size_t i = 0; i < geo.size(); ++i)
        p->Geo2Cart(geo[i], cart[i]);
    for (auto _ : state) {
        for (size_t i = 0; i < cart.size(); ++i)
            benchmark::DoNotOptimize(p->Cart2Geo(back[i], cart[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cart.size()));
}

// Each capture registers its own benchmark, named like BM_Forward/AzimEqALambert.
BENCHMARK_CAPTURE(BM_Forward, AzimEqALambert, "AzimEqALambert")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Inverse, AzimEqALambert, "AzimEqALambert")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Forward, GaussKruger, "GaussKruger")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Inverse, GaussKruger, "GaussKruger")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Forward, Mollweide, "Mollweide")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Inverse, Mollweide, "Mollweide")->Unit(benchmark::kMillisecond);

// Clockwise star-shaped rings of 50 nodes (49 and the closing one), about a kilometre across,
// scattered over central Europe: the patches of a coverage.
const std::vector<std::unique_ptr<TGeomObject>>& Patches() {
    static const std::vector<std::unique_ptr<TGeomObject>> patches = [] {
        std::mt19937 rng(2);
        std::uniform_real_distribution<double> lon(DegToRad(15), DegToRad(23));
        std::uniform_real_distribution<double> lat(DegToRad(49), DegToRad(55));
        std::uniform_real_distribution<double> radius(0.3, 1.0);
        // One kilometre as an angle in radians on the sphere. Each node's radius, 0.3 to 1.0 km,
        // is drawn separately, which gives the star shape.
        const double km = 1 / kEarthRadiusKm;
        std::vector<std::unique_ptr<TGeomObject>> list;
        list.reserve(kPatches);
        std::vector<TDoublePoint> ring(kPatchNodes);
        for (int k = 0; k < kPatches; ++k) {
            const TDoublePoint c{lon(rng), lat(rng)};
            for (int i = 0; i + 1 < kPatchNodes; ++i) {
                const double a = -2 * std::numbers::pi * i / (kPatchNodes - 1);
                const double r = radius(rng) * km;
                // The east-west offset is divided by cos(latitude) so it spans the same distance.
                // At 52°, cos is about 0.616, so the longitude offset grows about 1.62 times.
                ring[size_t(i)] = {c.x + r * std::cos(a) / std::cos(c.y), c.y + r * std::sin(a)};
            }
            ring.back() = ring.front();
            list.push_back(TGeomObject::CreateFromCoordPoints(kPatchNodes, ring.data(), kImArea));
        }
        return list;
    }();
    return patches;
}

// What the coverage asks of every patch: its area and its centroid moved inside.
void BM_AreaAndGravityCenter(benchmark::State& state) {
    const auto& patches = Patches();
    for (auto _ : state) {
        double total = 0;
        for (const auto& g : patches) {
            total += g->Area();
            benchmark::DoNotOptimize(g->GravityCenter(true));
        }
        // Passing the sum keeps the Area calls from being optimised away.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPatches);
}
BENCHMARK(BM_AreaAndGravityCenter)->Unit(benchmark::kMillisecond);

} // namespace

// Provides main, which initialises the benchmark library and runs every benchmark registered
// above.
BENCHMARK_MAIN();
