#pragma once

#include "foundation/points.h"

#include <QString>

#include <vector>

namespace corvane {

// A raster position tied to a geographic one (radians).
struct TControlPoint {
    QString Name;
    TDoublePoint DIBCoord;
    TDoublePoint GeoCoord;

    friend bool operator==(const TControlPoint&, const TControlPoint&) = default;
};
using TArrayOfControlPoint = std::vector<TControlPoint>;

} // namespace corvane
