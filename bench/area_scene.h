#pragma once

// The scene of the drawing benchmarks: 100,000 areas of 50 nodes (5 million nodes) spread over a
// 2000 x 2000 raster at 96 dpi, through an equal-area azimuthal projection at 1 : 900 000 around
// 52 N, 20 E (the 2000 pixels span about 4 degrees of latitude). The areas are irregular closed
// star rings 2 to 7 pixels in radius: as large as a coverage of that many patches filling the
// view would make them, together about the raster's size.
#include "foundation/geo/projections/projections.h"
#include "graphics/viewport.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace corvane::bench {

constexpr int kObjects = 100000;
constexpr int kNodes = 50;
constexpr int kSide = 2000;
constexpr double kScale = 900000;
constexpr double kCentreLon = 20, kCentreLat = 52;

inline double Rad(double deg) {
    return deg * std::numbers::pi / 180;
}

// The page and the map's transform, centred on the view.
struct TSceneMap {
    std::unique_ptr<TBitmapViewport> VP;
    TAzimEqALambertProjection Proj;
    TSceneMap() {
        VP = TBitmapViewport::CreatePx(kSide, kSide, 96, 24);
        VP->SetMapping(mmAnisotropic, kSide / 2, kSide / 2);
        VP->SetZoom(1.0);
        Proj.SetupF0L0(Rad(kCentreLat), Rad(kCentreLon));
        Proj.SetScale(kScale);
        Proj.SetResolution(VP->Resolution());
    }
};

inline TSceneMap& SceneMap() {
    static TSceneMap map;
    return map;
}

// f(i, ring) for each area i in order, the ring's kNodes points in radians, closed.
template <typename F> void ForEachSceneRing(F f) {
    std::mt19937 rng(15);
    std::uniform_real_distribution<double> lon(kCentreLon - 3.1, kCentreLon + 3.1),
        lat(kCentreLat - 1.9, kCentreLat + 1.9), radius(2, 7), wobble(0.6, 1.0);
    // A pixel is about 0.00214 degrees of latitude at this scale.
    const double pixel = 0.2646e-3 * kScale / 111195.0;
    std::vector<TDoublePoint> ring(kNodes);
    for (int i = 0; i < kObjects; ++i) {
        const double x = lon(rng), y = lat(rng), r = radius(rng) * pixel;
        const double k = 1 / std::cos(Rad(y));
        for (int n = 0; n + 1 < kNodes; ++n) {
            const double a = 2 * std::numbers::pi * n / (kNodes - 1), d = r * wobble(rng);
            ring[size_t(n)] = {Rad(x + d * k * std::cos(a)), Rad(y + d * std::sin(a))};
        }
        ring.back() = ring.front();
        f(i, ring);
    }
}

} // namespace corvane::bench
