#pragma once

#include "foundation/core/points.h"
#include "platform/rect.h"

#include <array>

namespace corvane {

class TViewport;

// The question every hit test answers.
struct THitStru {
    TRect logRect;                             // the pick rectangle, logical units
    TDoublePoint logCoordPoint;                // the pick point, logical units
    TDoubleBox GeoBox;                         // the pick rectangle on the sphere, radians
    std::array<TDoublePoint, 5> AsGeoPolyline; // GeoBox as a closed ring
    bool Strong = false;   // the object must lie wholly inside the pick rectangle
    bool Additive = false; // toggle the selection instead of replacing it
    bool Complete = false; // go on after the first hit
    TViewport* VP = nullptr;
};

} // namespace corvane
