#pragma once

#include "foundation/graph/graph.h"

namespace corvane {

// No connection: the weight of unjoined patches and of a missing path.
constexpr double kNoConnection = kUnreachedDistance;
// An edge that the mobility rules block; a path across one weighs at least this.
constexpr double kBlockedEdge = 1e30;

} // namespace corvane
