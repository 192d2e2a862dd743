/*
 * Builds a repeatable test map of small coloured squares for the map view tests.
 */
#pragma once

#include "foundation/core/numeric.h"
#include "graphics/drawable.h"
#include "graphics/drawer_square.h"
#include "maps/map.h"

#include <memory>
#include <random>

namespace corvane::testing {

// The default map (1:1,000,000 about 19.5 E, 52 N) with one area layer of Count small squares
// scattered over about a degree around the centre, in four colours.
inline std::unique_ptr<TMap> SquaresMap(int Count, unsigned Seed = 7) {
    auto map = std::make_unique<TMap>();
    map->OpenDefault();
    auto layer = std::make_unique<TMapLayer>();
    layer->SetImType(litAREA);
    // Gives each of four auto drawers its own fill colour, varying with r, and a shared line
    // colour. Objects later pick one of them by i % 4.
    for (int r = 0; r < 4; ++r) {
        TDrawer* d = layer->AutoDrawers().GetItem(0, r);
        d->SetFillColor(RGBColor(60 * r, 200 - 40 * r, 90 + 30 * r));
        d->SetLineColor(RGBColor(20, 20, 60));
    }
    // The fixed seed, 7 by default, yields the same squares on every run, so expected pixels and
    // counts stay stable.
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> lon(19.0, 20.0), lat(51.65, 52.35);
    // Each square is 0.006 degrees on a side. Its ring repeats the first corner to close the
    // outline, and coordinates are converted to radians.
    const double side = 0.006;
    for (int i = 0; i < Count; ++i) {
        const double x = lon(rng), y = lat(rng);
        const TDoublePoint ring[5] = {{DegToRad(x), DegToRad(y)},
                                      {DegToRad(x + side), DegToRad(y)},
                                      {DegToRad(x + side), DegToRad(y + side)},
                                      {DegToRad(x), DegToRad(y + side)},
                                      {DegToRad(x), DegToRad(y)}};
        auto o = std::make_unique<TDrawablePoly>();
        o->SetFromCoordPoints(5, ring, kImArea);
        layer->AddObj(std::move(o));
        // Uses i as the index of the object just added, cycling its drawer through 0..3.
        layer->ObjAssignAutoDrawer(i, i % 4);
    }
    map->AddLayer(std::move(layer));
    return map;
}

} // namespace corvane::testing
