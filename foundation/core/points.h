#pragma once

#include "platform/point.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace corvane {

// The coordinate point of the whole system; geographic points hold longitude in x and latitude in
// y, in radians.
struct TDoublePoint {
    double x = 0;
    double y = 0;

    void Create(double xx, double yy) {
        x = xx;
        y = yy;
    }
    // Compares the bytes: -0 differs from 0 and a NaN equals the same NaN.
    bool Equals(const TDoublePoint& other) const;
    friend bool operator==(const TDoublePoint&, const TDoublePoint&) = default;
};

// Normally the lower-left corner in P1 and the upper-right in P2.
struct TDoubleBox {
    TDoublePoint P1;
    TDoublePoint P2;

    bool Equals(const TDoubleBox& other) const;
    friend bool operator==(const TDoubleBox&, const TDoubleBox&) = default;
};

// A ring or polyline within a point array: Count nodes from node First (1-based).
struct TNodeSpan {
    int First;
    int Count;
};

// A box in screen or logical units.
struct TIntBox {
    TPoint P1;
    TPoint P2;

    friend bool operator==(const TIntBox&, const TIntBox&) = default;
};

struct TSinglePoint {
    float x = 0;
    float y = 0;
};

// Four boundary points of a region.
struct T4LimitsCoordBox {
    TDoublePoint West;
    TDoublePoint South;
    TDoublePoint East;
    TDoublePoint North;
};

// The westmost, southmost, eastmost and northmost points met so far.
struct TOutlayers {
    TDoublePoint West;
    TDoublePoint South;
    TDoublePoint East;
    TDoublePoint North;
    bool Initialized = false;
};

using TArrayOfDoublePoint = std::vector<TDoublePoint>;
using TArrayOfCoordPoint = std::vector<TDoublePoint>;
using TArrayOfPoint = std::vector<TPoint>;
using TArrayOfCoordBox = std::vector<TDoubleBox>;

inline void SwapCoordPoints(TDoublePoint& a, TDoublePoint& b) {
    std::swap(a, b);
}

// The range of logical coordinates that the drawing surface accepts: -2^27 .. 2^27.
inline constexpr int32_t kMaxGDICoord = 134217728;
TPoint ClampGDIPoint(TPoint p);

bool SamePoint(const TPoint& a, const TPoint& b);
bool SameIntBox(const TIntBox& a, const TIntBox& b);

// The empty integer box: x from 2147483647 down to -2147483647; y in the same order when yUp,
// reversed otherwise (screen boxes whose y grows downward keep their top in P1).
void EmptyIntBox(TIntBox& b, bool yUp);
void ExtendIntBox(TIntBox& b, TPoint p, bool yUp);
void ExtendIntBoxByBox(TIntBox& b, const TIntBox& other, bool yUp);

void AppendCoordPoints(const TArrayOfCoordPoint& src, TArrayOfCoordPoint& dest);
TDoubleBox CoordBoxDegToRad(const TDoubleBox& b);
TDoublePoint CoordPointRadToDeg(TDoublePoint p);
TDoubleBox CoordBoxRadToDeg(const TDoubleBox& b);
// A copy with x1 <= x2 and y1 <= y2.
TDoubleBox NormalizeCoordBox(const TDoubleBox& b);
bool IsGeoCoordValid(double lon, double lat);

// (MaxDouble, MaxDouble) - (-MaxDouble, -MaxDouble).
TDoubleBox EmptyCoordBox();
bool IsCoordBoxEmpty(const TDoubleBox& b);
// Inline: indexes of boxes build on it in their inner loops.
inline void ExpandCoordBox(TDoubleBox& b, TDoublePoint p) {
    b.P1.x = std::min(b.P1.x, p.x);
    b.P1.y = std::min(b.P1.y, p.y);
    b.P2.x = std::max(b.P2.x, p.x);
    b.P2.y = std::max(b.P2.y, p.y);
}
// The first point met at an extreme keeps it.
void UpdateOutlayers(TOutlayers& o, TDoublePoint p);
TDoublePoint CoordPointFromSingles(TSinglePoint s);

} // namespace corvane
