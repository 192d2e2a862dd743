#pragma once

#include "foundation/core/points.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace corvane {

class TStreamer;

// A raster position tied to a geographic one (radians).
struct TControlPoint {
    QString Name;
    TDoublePoint DIBCoord;
    TDoublePoint GeoCoord;

    friend bool operator==(const TControlPoint&, const TControlPoint&) = default;
};
using TArrayOfControlPoint = std::vector<TControlPoint>;

// The block version written; below it the names are single-byte strings.
inline constexpr int32_t kControlPointBlockVersion = 102;

// The control-point block: version, polynomial order, count, then per point its name, DIB and
// geographic coordinates in the stream version's legacy doubles.
void WriteControlPointBlock(TStreamer& s, int32_t order, const TArrayOfControlPoint& points);
// A count that the remaining bytes cannot hold raises EReadError before anything is allocated.
void ReadControlPointBlock(TStreamer& s, int32_t& order, TArrayOfControlPoint& points);

} // namespace corvane
