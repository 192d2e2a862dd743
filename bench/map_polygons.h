#pragma once

// Random octagons of the map benchmarks: count closed rings of nine nodes with centres spread
// evenly over a box of degrees and radii between rMin and rMax degrees, appended to an area layer.
#include "graphics/drawable.h"
#include "maps/map_layer.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace corvane::bench {

inline constexpr int kPolygonNodes = 9;

inline void AddRandomPolygons(TMapLayer& Layer, int count, const TDoubleBox& degrees, double rMin,
                              double rMax, std::mt19937& rng) {
    std::uniform_real_distribution<double> lon(degrees.P1.x, degrees.P2.x),
        lat(degrees.P1.y, degrees.P2.y), radius(rMin, rMax);
    constexpr double rad = std::numbers::pi / 180;
    std::vector<TDoublePoint> ring(kPolygonNodes);
    for (int i = 0; i < count; ++i) {
        const double x = lon(rng), y = lat(rng), r = radius(rng);
        for (int n = 0; n + 1 < kPolygonNodes; ++n) {
            const double a = 2 * std::numbers::pi * n / (kPolygonNodes - 1);
            ring[size_t(n)] = {(x + r * std::cos(a)) * rad, (y + r * std::sin(a)) * rad};
        }
        ring.back() = ring.front();
        auto o = std::make_unique<TDrawablePoly>();
        o->SetFromCoordPoints(kPolygonNodes, ring.data(), kImArea);
        Layer.AddObj(std::move(o));
    }
}

} // namespace corvane::bench
