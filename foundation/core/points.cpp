/*
 * Point and box helpers: byte-exact equality and clamping to the drawing surface. Integer and
 * coordinate boxes start empty as inverted extremes and grow by points. Also converts between
 * degrees and radians and tracks a region's outermost points.
 */
#include "foundation/core/points.h"

#include "foundation/core/numeric.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numbers>

namespace corvane {

namespace {

constexpr double kMaxDouble = std::numeric_limits<double>::max();
// Low is set above high, so the first point extended into an empty box becomes both of its
// corners.
constexpr int32_t kEmptyLow = 2147483647;
constexpr int32_t kEmptyHigh = -2147483647;

} // namespace

bool TDoublePoint::Equals(const TDoublePoint& other) const {
    // TDoublePoint is two doubles, so memcmp compares just their bytes.
    return std::memcmp(this, &other, sizeof(TDoublePoint)) == 0;
}

bool TDoubleBox::Equals(const TDoubleBox& other) const {
    return std::memcmp(this, &other, sizeof(TDoubleBox)) == 0;
}

TPoint ClampGDIPoint(TPoint p) {
    return {std::clamp(p.x, -kMaxGDICoord, kMaxGDICoord),
            std::clamp(p.y, -kMaxGDICoord, kMaxGDICoord)};
}

bool SamePoint(const TPoint& a, const TPoint& b) {
    return a.x == b.x && a.y == b.y;
}

bool SameIntBox(const TIntBox& a, const TIntBox& b) {
    return SamePoint(a.P1, b.P1) && SamePoint(a.P2, b.P2);
}

void EmptyIntBox(TIntBox& b, bool yUp) {
    b.P1.x = kEmptyLow;
    b.P2.x = kEmptyHigh;
    // Without yUp the box keeps its top, the larger y, in P1.y.
    if (yUp) {
        b.P1.y = kEmptyLow;
        b.P2.y = kEmptyHigh;
    } else {
        b.P2.y = kEmptyLow;
        b.P1.y = kEmptyHigh;
    }
}

// Example: extending an empty box by (3, 5) gives P1 = P2 = (3, 5) either way. Without yUp, a
// later larger y goes into P1.y.
void ExtendIntBox(TIntBox& b, TPoint p, bool yUp) {
    b.P1.x = std::min(b.P1.x, p.x);
    b.P2.x = std::max(b.P2.x, p.x);
    if (yUp) {
        b.P1.y = std::min(b.P1.y, p.y);
        b.P2.y = std::max(b.P2.y, p.y);
    } else {
        b.P2.y = std::min(b.P2.y, p.y);
        b.P1.y = std::max(b.P1.y, p.y);
    }
}

void ExtendIntBoxByBox(TIntBox& b, const TIntBox& other, bool yUp) {
    // The two corners hold the other box's extremes, so extending by both covers it.
    ExtendIntBox(b, other.P1, yUp);
    ExtendIntBox(b, other.P2, yUp);
}

void AppendCoordPoints(const TArrayOfCoordPoint& src, TArrayOfCoordPoint& dest) {
    dest.insert(dest.end(), src.begin(), src.end());
}

TDoubleBox CoordBoxDegToRad(const TDoubleBox& b) {
    return {{DegToRad(b.P1.x), DegToRad(b.P1.y)}, {DegToRad(b.P2.x), DegToRad(b.P2.y)}};
}

TDoublePoint CoordPointRadToDeg(TDoublePoint p) {
    return {RadToDeg(p.x), RadToDeg(p.y)};
}

TDoubleBox CoordBoxRadToDeg(const TDoubleBox& b) {
    return {CoordPointRadToDeg(b.P1), CoordPointRadToDeg(b.P2)};
}

TDoubleBox NormalizeCoordBox(const TDoubleBox& b) {
    TDoubleBox r = b;
    if (r.P1.x > r.P2.x)
        std::swap(r.P1.x, r.P2.x);
    if (r.P1.y > r.P2.y)
        std::swap(r.P1.y, r.P2.y);
    return r;
}

bool IsGeoCoordValid(double lon, double lat) {
    constexpr double pi = std::numbers::pi;
    // The bounds are inclusive, and a NaN fails every test.
    return lon >= -pi && lon <= pi && lat >= -pi / 2 && lat <= pi / 2;
}

TDoubleBox EmptyCoordBox() {
    // Any ExpandCoordBox on this box replaces both corners with the point.
    return {{kMaxDouble, kMaxDouble}, {-kMaxDouble, -kMaxDouble}};
}

bool IsCoordBoxEmpty(const TDoubleBox& b) {
    // This is a value comparison, so a box that has taken even one point no longer counts as
    // empty.
    return b == EmptyCoordBox();
}

void UpdateOutlayers(TOutlayers& o, TDoublePoint p) {
    if (!o.Initialized) {
        // The first point becomes all four extremes at once.
        o.West = o.South = o.East = o.North = p;
        o.Initialized = true;
        return;
    }
    if (p.x < o.West.x)
        o.West = p;
    if (p.x > o.East.x)
        o.East = p;
    if (p.y < o.South.y)
        o.South = p;
    if (p.y > o.North.y)
        o.North = p;
}

TDoublePoint CoordPointFromSingles(TSinglePoint s) {
    // Widening float to double is exact.
    return {s.x, s.y};
}

} // namespace corvane
