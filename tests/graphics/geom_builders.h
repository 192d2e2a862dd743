#pragma once

#include "foundation/core/numeric.h"
#include "graphics/geom_object.h"

#include <memory>
#include <vector>

namespace corvane {

// An object of the type from nodes given in degrees.
inline std::unique_ptr<TGeomObject> GeomDeg(int imType, const std::vector<TDoublePoint>& degrees) {
    std::vector<TDoublePoint> rad;
    for (const TDoublePoint& p : degrees)
        rad.push_back({DegToRad(p.x), DegToRad(p.y)});
    return TGeomObject::CreateFromCoordPoints(static_cast<int>(rad.size()), rad.data(), imType);
}

// The same with the nodes taken as they are.
inline std::unique_ptr<TGeomObject> Geom(int imType, const std::vector<TDoublePoint>& nodes) {
    return TGeomObject::CreateFromCoordPoints(static_cast<int>(nodes.size()), nodes.data(), imType);
}

inline std::vector<TDoublePoint> Nodes(const TGeomObject& g) {
    return {g.cPoint(), g.cPoint() + g.NP()};
}

inline std::vector<int32_t> PartCounts(const TGeomObject& g) {
    return {g.Sub(), g.Sub() + g.NoSub()};
}

} // namespace corvane
