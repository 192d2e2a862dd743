/*
 * Measures and spatial tests run over an object's node array. Edges are walked with
 * SubTraversalInit and SubTraversalNextNode, which flag the bridges between parts and a line's
 * connector edges, so most tests skip those edges. A point-in-area test casts the parallel through
 * the point and counts sorted edge crossings by the even-odd rule. Intersects combines those tests
 * with box checks and edge crossings for each pair of object kinds. Length comes from great-circle
 * angles, while area and gravity centre first project the nodes to a plane, by default with an
 * equal-area projection centred by OwnProjectionCenter; GravityCenter can then pull its result
 * back inside the area.
 */
#include "foundation/core/arrays.h"
#include "foundation/geo/plane_geometry.h"
#include "foundation/geo/projections/projections.h"
#include "graphics/geom_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace corvane {

namespace {

double PlaneDistance(const TDoublePoint& a, const TDoublePoint& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Comparing squared distances orders points the same way as comparing distances, without taking a
// square root.
double SquaredDistance(const TDoublePoint& a, const TDoublePoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

constexpr double kPi = std::numbers::pi;

// Where the visible edges of an area cross the parallel y, west to east; an edge counts from its
// lower end up to but not including its upper one.
std::vector<double> SortedCrossings(const TGeomObject& g, double y) {
    const TDoublePoint* pts = g.cPoint();
    std::vector<double> crossings;
    TSubTraversalStruct walk;
    g.SubTraversalInit(walk);
    // The walk advances once per edge before any check, so skipped edges still step it. Edges
    // flagged invisible, which are part bridges and a line's connector edges, never count.
    for (int i = 1; i < g.NP(); ++i) {
        g.SubTraversalNextNode(walk);
        if (walk.IsInvisible)
            continue;
        const TDoublePoint& a = pts[i - 1];
        const TDoublePoint& b = pts[i];
        // Horizontal edges are skipped: under the half-open rule they never cross a parallel, and
        // they would divide by zero below.
        if (b.y == a.y)
            continue;
        // The half-open rule counts a vertex once when the boundary passes straight through it,
        // and zero or two times at a peak or trough, which keeps the parity right. For example, an
        // edge from y=0 to y=2 counts at y=0 but not at y=2.
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y))
            crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    // Sorting is needed because callers read the pairs (0,1), (2,3) and so on as stretches inside
    // the area.
    if (crossings.size() > 1)
        SortDoubles(crossings.data(), static_cast<int>(crossings.size()) - 1, true);
    return crossings;
}

// Beyond the box by more than a hundredth of its width or height.
bool FarOutsideBox(const TDoublePoint& p, const TDoubleBox& b) {
    // For example, a box 2 wide gets a margin of 0.02 on each side.
    const double mx = (b.P2.x - b.P1.x) / 100;
    const double my = (b.P2.y - b.P1.y) / 100;
    return p.x < b.P1.x - mx || p.x > b.P2.x + mx || p.y < b.P1.y - my || p.y > b.P2.y + my;
}

// Widens the stretch to the widest one inside the area along the parallel y, its middle at,
// when that one is wider than width.
void WidenToStretchAlong(const TGeomObject& g, double y, double& width, TDoublePoint& at) {
    const std::vector<double> xs = SortedCrossings(g, y);
    // By the even-odd rule, consecutive pairs of crossings bound the inside stretches, and a
    // trailing unpaired crossing is ignored. Only a strictly wider stretch replaces the current
    // one, so the first of several equal widths stays.
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        if (xs[k + 1] - xs[k] > width) {
            width = xs[k + 1] - xs[k];
            at = {(xs[k] + xs[k + 1]) / 2, y};
        }
    }
}

// The object's own equal-area projection; its centre.
TDoublePoint SetupOwnProjection(const TGeomObject& g, TAzimEqALambertProjection& proj) {
    const TDoublePoint c = g.OwnProjectionCenter();
    proj.SetupF0L0(c.y, c.x);
    return c;
}

} // namespace

TDoublePoint TGeomObject::AbstractPosition() const {
    // A single node is its own position; anything else, a blank object included, reports its box
    // centre rather than a weighted centre.
    return m_header.NP == 1 ? cPoint()[0] : cBoxCenter();
}

void TGeomObject::iOffset(TPoint o) {
    // In screen state the storage holds 8-byte integer points from its start.
    char* bytes = reinterpret_cast<char*>(cPoint());
    for (int i = 0; i < m_header.NP; ++i) {
        TPoint p;
        // memcpy reads and writes the integer points without treating the double array as TPoint
        // objects.
        std::memcpy(&p, bytes + 8 * i, 8);
        p.x += o.x;
        p.y += o.y;
        std::memcpy(bytes + 8 * i, &p, 8);
    }
    // The box is shifted as four 32-bit integers, and only when there are two or more nodes.
    if (m_header.NP >= 2) {
        int32_t rect[4];
        std::memcpy(rect, static_cast<const void*>(&m_header.Box), sizeof rect);
        rect[0] += o.x;
        rect[1] += o.y;
        rect[2] += o.x;
        rect[3] += o.y;
        std::memcpy(static_cast<void*>(&m_header.Box), rect, sizeof rect);
    }
}

void TGeomObject::ExpandGeoBox(TDoubleBox& box) const {
    const TDoublePoint* pts = cPoint();
    for (int i = 0; i < m_header.NP; ++i)
        ExpandCoordBox(box, pts[i]);
}

void TGeomObject::ExpandOutlayers(TOutlayers& outlayers) const {
    const TDoublePoint* pts = cPoint();
    for (int i = 0; i < m_header.NP; ++i)
        UpdateOutlayers(outlayers, pts[i]);
}

void TGeomObject::MoveTo(TDoublePoint geoCenter) {
    // A single node is kept in both box corners, so moving the box moves the node; with no nodes,
    // only the box changes.
    if (m_header.NP < 2) {
        m_header.Box.P1 = m_header.Box.P2 = geoCenter;
        return;
    }
    // Every node and both box corners shift by the same offset from the current box centre, so the
    // box stays right without being recomputed. For example, a box (0,0)-(2,2) moved to (5,5)
    // shifts everything by (4,4).
    const TDoublePoint c = cBoxCenter();
    const double dx = geoCenter.x - c.x, dy = geoCenter.y - c.y;
    TDoublePoint* pts = cPoint();
    for (int i = 0; i < m_header.NP; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    m_header.Box.P1.x += dx;
    m_header.Box.P1.y += dy;
    m_header.Box.P2.x += dx;
    m_header.Box.P2.y += dy;
}

TDoublePoint TGeomObject::cMidLineCenter() const {
    const int np = m_header.NP;
    const TDoublePoint* pts = cPoint();
    if (np < 2)
        return pts[0];
    // The total includes every consecutive segment, those joining parts as well, and the result is
    // the point at half of it.
    double total = 0;
    for (int i = 0; i + 1 < np; ++i)
        total += PlaneDistance(pts[i], pts[i + 1]);
    // All nodes coincide, so there is no segment to interpolate on.
    if (total == 0)
        return pts[0];
    const double half = total / 2;
    double sum = 0;
    for (int k = 0; k + 1 < np; ++k) {
        const double len = PlaneDistance(pts[k], pts[k + 1]);
        sum += len;
        // The len > 0 test skips zero-length segments, so t never divides by zero.
        if (sum >= half && len > 0) {
            // t is the share of this segment lying past the half point, so the result sits that
            // far back from pts[k+1]. For nodes (0,0),(4,0),(4,2) the total is 6 and half is 3;
            // the first segment brings the sum to 4, t is 0.25 and the result is (3,0).
            const double t = (sum - half) / len;
            return {t * pts[k].x + (1 - t) * pts[k + 1].x, t * pts[k].y + (1 - t) * pts[k + 1].y};
        }
    }
    // This is reached only if rounding keeps the sum below half.
    return pts[np - 1];
}

bool TGeomObject::HasAnyNodeInBox(const TDoubleBox& b) const {
    const TDoublePoint* pts = cPoint();
    for (int i = 0; i < m_header.NP; ++i)
        if (PointInBox(pts[i], b))
            return true;
    return false;
}

bool TGeomObject::HasAllNodesInBox(const TDoubleBox& b) const {
    const TDoublePoint* pts = cPoint();
    // With no nodes this returns true, while HasAnyNodeInBox returns false.
    for (int i = 0; i < m_header.NP; ++i)
        if (!PointInBox(pts[i], b))
            return false;
    return true;
}

bool TGeomObject::HasPointInside(const TDoublePoint& p, bool boxRejection) const {
    if (!IsArea())
        return false;
    // Box rejection is a cheap early exit, and it holds only while the stored box covers the
    // nodes.
    if (boxRejection && !PointInBox(p, m_header.Box))
        return false;
    const std::vector<double> crossings = SortedCrossings(*this, p.y);
    // A point west of the first crossing or east of the last cannot be inside.
    if (crossings.empty() || p.x < crossings.front() || p.x > crossings.back())
        return false;
    // An odd count of crossings strictly west of the point means inside. With crossings at 0 and
    // 10, x=0 has 0 below and counts as outside, while x=10 has 1 below and counts as inside.
    int below = 0;
    while (below < static_cast<int>(crossings.size()) && crossings[below] < p.x)
        ++below;
    return below % 2 == 1;
}

bool TGeomObject::HasAnyPointInside(int noPoints, const TDoublePoint* p, bool boxRejection) const {
    for (int i = 0; i < noPoints; ++i)
        if (HasPointInside(p[i], boxRejection))
            return true;
    return false;
}

bool TGeomObject::HasAllPointsInside(int noPoints, const TDoublePoint* p, bool boxRejection) const {
    for (int i = 0; i < noPoints; ++i)
        if (!HasPointInside(p[i], boxRejection))
            return false;
    return true;
}

int TGeomObject::CrossesPolyline(const TDoublePoint* p, int noPoints) const {
    const TDoublePoint* pts = cPoint();
    TSubTraversalStruct walk;
    SubTraversalInit(walk);
    // Returns the 1-based number of the start node of this object's first visible edge for which
    // SegmentIntersection reports a positive result with a segment of the given points, or 0 when
    // there is none. Only this object's hidden edges are skipped; every consecutive pair of the
    // given points is tested, so the work grows as NP times noPoints.
    for (int i = 1; i < m_header.NP; ++i) {
        SubTraversalNextNode(walk);
        if (walk.IsInvisible)
            continue;
        const TSegment mine{pts[i - 1], pts[i]};
        for (int j = 0; j + 1 < noPoints; ++j) {
            TDoublePoint at;
            if (SegmentIntersection(mine, {p[j], p[j + 1]}, at) > 0)
                return i;
        }
    }
    return 0;
}

bool TGeomObject::Intersects(const TGeomObject& mask, bool inclusive) const {
    if (IsBlank() || mask.IsBlank())
        return false;
    const TGeomObject& o = *this;
    const TGeomObject& m = mask;
    // The lambdas defer the edge-crossing tests, the costliest checks, until a case needs them.
    const bool overlap = BoxesOverlap(o.cBox(), m.cBox());
    const auto oCrossesM = [&] { return o.CrossesPolyline(m.cPoint(), m.NP()) != 0; };
    const auto mCrossesO = [&] { return m.CrossesPolyline(o.cPoint(), o.NP()) != 0; };
    // A point object intersects only an area mask that holds at least one of its nodes.
    if (o.IsPoint()) {
        return m.IsArea() && m.HasAnyPointInside(o.NP(), o.cPoint(), true);
    }
    if (o.IsLine()) {
        if (m.IsLine())
            return overlap && oCrossesM();
        if (m.IsArea()) {
            // Inclusive means contained: the line's box lies inside the mask's box, every node
            // lies inside the mask, and no edge crosses the mask's border.
            if (inclusive)
                return BoxInsideBox(o.cBox(), m.cBox()) &&
                       m.HasAllPointsInside(o.NP(), o.cPoint(), true) && !oCrossesM();
            // Otherwise a crossing is enough, or, for a line lying wholly inside the mask, its
            // first node being inside.
            return overlap && (oCrossesM() || m.HasPointInside(o.cPoint()[0], true));
        }
        return false;
    }
    if (o.IsArea()) {
        if (m.IsPoint())
            return o.HasAnyPointInside(m.NP(), m.cPoint(), true);
        if (m.IsLine())
            return overlap && (mCrossesO() || o.HasPointInside(m.cPoint()[0], true));
        if (m.IsArea()) {
            // For two areas, containment checks only the nodes and boxes, with no crossing test.
            if (inclusive)
                return BoxInsideBox(o.cBox(), m.cBox()) &&
                       m.HasAllPointsInside(o.NP(), o.cPoint(), true);
            // Without crossings, one area lies wholly inside the other or they are apart, so
            // testing the first node of each against the other settles it.
            return overlap && (mCrossesO() || o.HasPointInside(m.cPoint()[0], true) ||
                               m.HasPointInside(o.cPoint()[0], true));
        }
    }
    // Any other combination of kinds reports false.
    return false;
}

double TGeomObject::LineLength() const {
    const TDoublePoint* pts = cPoint();
    double angle = 0;
    TSubTraversalStruct walk;
    SubTraversalInit(walk);
    for (int i = 1; i < m_header.NP; ++i) {
        SubTraversalNextNode(walk);
        // Edges joining parts are left out, and the summed angle times kEarthRadiusKm gives
        // kilometres.
        if (!walk.IsBridge)
            angle += GreatCircleAngle(pts[i - 1], pts[i]);
    }
    return angle * kEarthRadiusKm;
}

double TGeomObject::Area(const TF0L0Projection& proj) const {
    const int np = m_header.NP;
    // Fewer than three nodes enclose nothing, and a failed projection also gives 0.
    if (np < 3)
        return 0;
    std::vector<TDoublePoint> cart(static_cast<size_t>(np));
    if (proj.Geo2CartBlock(cPoint(), cart.data(), np) != 1)
        return 0;
    double sum = 0;
    // The shoelace sum runs over each part's own consecutive nodes, so no edge joins two parts;
    // First is 1-based.
    for (const TPartSpan& part : PartSpans()) {
        const TDoublePoint* c = cart.data() + (part.First - 1);
        for (int j = 0; j + 1 < part.Count; ++j)
            sum += c[j].x * c[j + 1].y - c[j + 1].x * c[j].y;
    }
    // The sign is flipped so that clockwise rings count as positive. For example, the unit square
    // (0,0),(0,1),(1,1),(1,0),(0,0) sums to -2, giving 1 times the squared radius. Rings wound the
    // other way subtract.
    return -(sum / 2) * kEarthRadiusKm * kEarthRadiusKm;
}

double TGeomObject::Area() const {
    TAzimEqALambertProjection proj;
    SetupOwnProjection(*this, proj);
    return Area(proj);
}

TDoublePoint TGeomObject::GetGravityCenter(const TDoublePoint* cart) const {
    const int np = m_header.NP;
    if (np == 1)
        return cart[0];
    TSubTraversalStruct walk;
    SubTraversalInit(walk);
    // A line's centre is the plain mean of its nodes, not weighted by segment length. Nodes
    // flagged as bridges, which for a line are its connector nodes, are left out.
    if (IsLine()) {
        double sx = 0, sy = 0;
        int count = 0;
        for (int i = 1; i <= np; ++i) {
            SubTraversalNextNode(walk);
            if (walk.IsBridge)
                continue;
            sx += cart[i - 1].x;
            sy += cart[i - 1].y;
            ++count;
        }
        return count > 0 ? TDoublePoint{sx / count, sy / count} : TDoublePoint{0, 0};
    }
    // For an area, Green's theorem is applied over each visible edge: a gathers the signed area,
    // and cx and cy gather the first moments, each integrated exactly along the straight edge in
    // dy. The sign of a cancels in the ratio, and a zero area returns the origin.
    double a = 0, cx = 0, cy = 0;
    for (int i = 1; i < np; ++i) {
        SubTraversalNextNode(walk);
        if (walk.IsBridge)
            continue;
        const TDoublePoint& p = cart[i - 1];
        const TDoublePoint& q = cart[i];
        const double d = q.y - p.y;
        a += (p.x + q.x) / 2 * d;
        cx += (p.x * p.x + p.x * q.x + q.x * q.x) / 6 * d;
        cy += (p.x * q.y + p.y * q.x + 2 * (q.x * q.y + p.x * p.y)) / 6 * d;
    }
    if (a == 0)
        return {0, 0};
    return {cx / a, cy / a};
}

TDoublePoint TGeomObject::OwnProjectionCenter() const {
    const TDoublePoint centre = cBoxCenter();
    const TDoubleBox& b = m_header.Box;
    // Only an object with two or more nodes whose box spans longitude 0 may lie across ±π. Such a
    // box then runs the long way round, so its centre would be wrong.
    if (m_header.NP < 2 || !(b.P1.x < 0 && b.P2.x > 0))
        return centre;
    // A file's edges are straight in longitude, so a part covers the longitudes between its own
    // extremes. The object lies across ±180° only when no part covers Greenwich and the gap the
    // parts leave around ±180° is narrower than the one around Greenwich.
    constexpr double inf = std::numeric_limits<double>::infinity();
    double westOfEast = inf, eastOfEast = -inf; // the parts east of Greenwich
    double westOfWest = inf, eastOfWest = -inf; // the parts west of it
    // False when the stretch covers Greenwich.
    const auto take = [&](double west, double east) {
        if (west < 0 && east > 0)
            return false;
        if (west >= 0) {
            westOfEast = std::min(westOfEast, west);
            eastOfEast = std::max(eastOfEast, east);
        } else {
            westOfWest = std::min(westOfWest, west);
            eastOfWest = std::max(eastOfWest, east);
        }
        return true;
    };
    const TDoublePoint* pts = cPoint();
    if (IsPoint()) {
        // No edges join points: each covers its own longitude only.
        for (int i = 0; i < m_header.NP; ++i)
            take(pts[i].x, pts[i].x);
    } else {
        for (const TNodesChain& part : SubsAsChains()) {
            double west = inf, east = -inf;
            for (int i = part.Start; i <= part.Finish; ++i) {
                west = std::min(west, pts[i - 1].x);
                east = std::max(east, pts[i - 1].x);
            }
            if (!take(west, east))
                return centre;
        }
    }
    // Longitudes run from -π to π. For example, in degrees, parts over 160..170 and -175..-165
    // leave a gap of 325 around Greenwich and 15 around the date line.
    const double gapAtGreenwich = westOfEast - eastOfWest;
    const double gapAtDateLine = (kPi - eastOfEast) + (westOfWest + kPi);
    if (!(gapAtDateLine < gapAtGreenwich))
        return centre;
    // The middle of the parts read eastwards from the westmost one east of Greenwich.
    const double east = eastOfWest + 2 * kPi;
    const double x = (westOfEast + east) / 2;
    return {x > kPi ? x - 2 * kPi : x, centre.y};
}

TDoublePoint TGeomObject::GravityCenter(const TF0L0Projection& proj, bool innerCorrection) const {
    // The plain box centre serves as the fallback when the projection fails.
    return GravityCenter(proj, innerCorrection, cBoxCenter());
}

TDoublePoint TGeomObject::GravityCenter(const TF0L0Projection& proj, bool innerCorrection,
                                        TDoublePoint fallback) const {
    const int np = m_header.NP;
    // Nothing to average: the object is where it stands.
    if (np < 2)
        return AbstractPosition();
    std::vector<TDoublePoint> cart(static_cast<size_t>(np));
    // A failed projection of the nodes gives the fallback, and so does a failed inverse of the
    // centre below.
    if (proj.Geo2CartBlock(cPoint(), cart.data(), np) != 1)
        return fallback;
    const TDoublePoint c = GetGravityCenter(cart.data());
    TDoublePoint result;
    if (!proj.Cart2Geo(result, c))
        result = fallback;
    // For a line, HasPointInside is always false, so the correction snaps its centre onto the
    // nearest point of the line.
    if (!innerCorrection || HasPointInside(result, true))
        return result;

    // This finds the nearest point on any visible edge to the planar centre; if there are no such
    // edges, the centre itself stays.
    TDoublePoint best = c;
    double bestD2 = std::numeric_limits<double>::infinity();
    TSubTraversalStruct walk;
    SubTraversalInit(walk);
    for (int i = 1; i < np; ++i) {
        SubTraversalNextNode(walk);
        if (walk.IsBridge)
            continue;
        const TDoublePoint q = ClosestPointLine(c, {cart[i - 1], cart[i]});
        const double d2 = SquaredDistance(q, c);
        if (d2 < bestD2) {
            bestD2 = d2;
            best = q;
        }
    }
    TDoublePoint corrected;
    // If that point cannot be mapped back, the uncorrected result is kept.
    if (!proj.Cart2Geo(corrected, best))
        corrected = result;
    // The projection draws the object's edges straight, while they are straight in longitude
    // and latitude: along a large object's long edges the two lie far apart, and the nearest edge
    // in the projection may lie far off the object. The middle of the object's widest stretch
    // along the parallel through its middle lies in it.
    if (!IsArea() || !FarOutsideBox(corrected, m_header.Box))
        return corrected;
    const double middle = cBoxCenter().y;
    double width = 0;
    WidenToStretchAlong(*this, middle, width, corrected);
    // width stays 0 when the parallel meets no inside stretch.
    if (width > 0)
        return corrected;
    // That parallel may miss the area, as between two bands one above the other. The parallel
    // through the middle of a part's own latitudes crosses the part: the widest stretch along
    // those of the tallest few parts (a few keep this linear in the nodes), the first of equal
    // ones.
    struct TParallel {
        double height, y;
    };
    std::vector<TParallel> parallels;
    const TDoublePoint* pts = cPoint();
    for (const TPartSpan& part : PartSpans()) {
        double south = std::numeric_limits<double>::infinity(), north = -south;
        for (int i = part.First; i < part.First + part.Count; ++i) {
            south = std::min(south, pts[i - 1].y);
            north = std::max(north, pts[i - 1].y);
        }
        const double y = (south + north) / 2;
        // Flat parts and non-finite latitudes give no usable parallel.
        if (north > south && std::isfinite(y))
            parallels.push_back({north - south, y});
    }
    // Width carries over from the middle parallel and across the tried ones, so only a stretch
    // wider than any found so far moves the point.
    std::stable_sort(parallels.begin(), parallels.end(),
                     [](const TParallel& a, const TParallel& b) { return a.height > b.height; });
    constexpr size_t kParallelsTried = 16;
    parallels.resize(std::min(parallels.size(), kParallelsTried));
    for (const TParallel& p : parallels)
        WidenToStretchAlong(*this, p.y, width, corrected);
    // If no parallel finds a stretch, the far-off point from the nearest edge is returned.
    return corrected;
}

TDoublePoint TGeomObject::GravityCenter(bool innerCorrection) const {
    if (m_header.NP < 2)
        return AbstractPosition();
    // The object's own projection centre, already adjusted for the date line, doubles as the
    // fallback.
    TAzimEqALambertProjection proj;
    const TDoublePoint centre = SetupOwnProjection(*this, proj);
    return GravityCenter(proj, innerCorrection, centre);
}

} // namespace corvane
