#include "foundation/geo/plane_geometry.h"

#include "foundation/core/errors.h"
#include "foundation/core/numeric.h"
#include "foundation/core/quick_sort.h"
#include "foundation/core/rounding.h"
#include "foundation/geo/box_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace corvane {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
// Slack on the segment parameters, so that a crossing at an end point is not lost to rounding.
constexpr double kParamSlack = 1e-12;
// Largest sine of the angle between two vectors that still counts as one line.
constexpr double kCollinearSine = 1e-12;
// How far beyond its box, for its size, a segment may meet another: far more than the slack on
// the parameters. Without it, rounding on nearly parallel segments can put the crossing of their
// lines within both, however far apart they lie along them.
constexpr double kReachSlack = 1e-9;
// Rings up to this size are asked about points one by one, however often.
constexpr int kSmallRing = 32;

// The box within which a segment can meet another, widened by slack times its size.
TDoubleBox Reach(TDoublePoint a, TDoublePoint b, double slack) {
    const double m = slack * (std::abs(b.x - a.x) + std::abs(b.y - a.y));
    return {{std::min(a.x, b.x) - m, std::min(a.y, b.y) - m},
            {std::max(a.x, b.x) + m, std::max(a.y, b.y) + m}};
}

// The box within which segment a - b can meet another: SegmentIntersection's first test, and the
// box an index holds for the segment, so that a search through the index finds exactly the
// segments that pass that test.
TDoubleBox SegmentReach(TDoublePoint a, TDoublePoint b) {
    return Reach(a, b, kReachSlack);
}

// The searches for crossings try the pairs of segments in turn, as the loops do, until they have
// tried as many as building an index of the segments' reaches costs a few times over: a search
// that ends early costs what the loops cost, one that goes on soon pays for the index.
class TPlainBudget {
public:
    // Building the index costs about as much as trying this many pairs for each segment in it.
    static constexpr int64_t kIndexCostInPairs = 3;

    explicit TPlainBudget(int64_t segments) : m_left(4 * kIndexCostInPairs * segments) {}
    // Whether the loops may go on to try pairs more.
    bool Take(int64_t pairs) {
        if (m_left <= 0)
            return false;
        m_left -= pairs;
        return true;
    }

private:
    int64_t m_left;
};

// The least j, first <= j < last, whose segment from nodes[j - 1] to nodes[j] is within reach of
// segment a - b and for which meets(j) holds, trying each in turn; last when there is none.
template <class Meets>
int LeastInTurn(TDoublePoint a, TDoublePoint b, int first, int last, const TDoublePoint* nodes,
                Meets&& meets) {
    const TDoubleBox reach = SegmentReach(a, b);
    for (int j = first; j < last; ++j)
        if (!BoxesApart(reach, SegmentReach(nodes[j - 1], nodes[j])) && meets(j))
            return j;
    return last;
}

// An index of the reaches of segments that finds, for one segment after another, the least item
// in a range whose segment meets it. Where most segments of the range were within reach of the
// one before, the index saves nothing and the items are tried in turn.
class TSegmentSearch {
public:
    // Items that follow each other along chains that start at item 0 and at chainStarts, each
    // with the reach of its segment.
    TSegmentSearch(std::vector<TDoubleBox> reaches, const std::vector<int>& chainStarts)
        : m_index(std::move(reaches), chainStarts) {}

    // The least item, first <= item < last, whose reach is not apart from reach and for which
    // meets(item), the test of the segments themselves, holds; last when there is none.
    template <class Meets> int Least(const TDoubleBox& reach, int first, int last, Meets&& meets) {
        int least = last;
        int64_t near = 0;
        if (m_inTurn) {
            for (int item = first; item < least; ++item) {
                const bool apart = BoxesApart(reach, m_index.Box(item));
                near += apart ? 0 : 1;
                // The segments seldom meet: tested first, they spare the comparison of the
                // reaches a branch that the processor could not foresee.
                if (meets(item) && !apart)
                    least = item;
            }
        } else {
            m_index.Search(reach, first, least, [&](int item) {
                ++near;
                if (meets(item))
                    least = item;
            });
        }
        m_inTurn = 4 * near > 3 * int64_t{last - first};
        return least;
    }

private:
    TBoxIndex m_index;
    bool m_inTurn = false;
};

// The least segment j of a polyline, from node j to j + 1, in a range, that meets a given one: in
// turn while the plain budget lasts, then through an index of the reaches.
class TPolylineSearch {
public:
    TPolylineSearch(int n, const TDoublePoint* pts) : m_n(n), m_pts(pts), m_plain(n - 1) {}

    // The least j, first <= j < n, whose segment is within reach of segment a - b and for which
    // meets(j), the test of the segments themselves, holds; n when there is none.
    template <class Meets> int Least(TDoublePoint a, TDoublePoint b, int first, Meets&& meets) {
        if (!m_search && m_plain.Take(m_n - first))
            return LeastInTurn(a, b, first, m_n, m_pts, meets);
        if (!m_search) {
            std::vector<TDoubleBox> reaches;
            reaches.reserve(static_cast<size_t>(std::max(m_n - 1, 0)));
            for (int k = 0; k + 1 < m_n; ++k)
                reaches.push_back(SegmentReach(m_pts[k], m_pts[k + 1]));
            m_search.emplace(std::move(reaches), std::vector<int>());
        }
        // Item k is segment k + 1.
        return 1 + m_search->Least(SegmentReach(a, b), first - 1, m_n - 1,
                                   [&](int k) { return meets(k + 1); });
    }

private:
    int m_n;
    const TDoublePoint* m_pts;
    TPlainBudget m_plain;
    std::optional<TSegmentSearch> m_search;
};

// Where the horizontal line through p crosses segment a - b, counting from its lower end up to but
// not including its upper one. One function for the ray tests here, so that all give the same
// bits.
bool RayCrossing(TDoublePoint p, TDoublePoint a, TDoublePoint b, double& x) {
    const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    if (y1 == y2)
        return false;
    const bool straddles = y1 < y2 ? (y1 <= p.y && p.y < y2) : (y2 <= p.y && p.y < y1);
    if (!straddles)
        return false;
    x = x2 - (y2 - p.y) * (x2 - x1) / (y2 - y1);
    return true;
}

double Cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// Whether c lies on the line through a and b (any point does when a equals b).
bool OnLine(TDoublePoint a, TDoublePoint b, TDoublePoint c) {
    const double ux = b.x - a.x, uy = b.y - a.y;
    const double vx = c.x - a.x, vy = c.y - a.y;
    return std::abs(Cross(ux, uy, vx, vy)) <=
           kCollinearSine * std::hypot(ux, uy) * std::hypot(vx, vy);
}

bool InSegmentBox(TDoublePoint p, TDoublePoint a, TDoublePoint b) {
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

double SquaredDistance(TDoublePoint a, TDoublePoint b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

double Distance(TDoublePoint a, TDoublePoint b) {
    return std::sqrt(SquaredDistance(a, b));
}

// p moved by d along the line towards the target (p itself when they coincide).
TPoint MoveTowards(TPoint p, double tx, double ty, double d) {
    const double dx = tx - p.x, dy = ty - p.y;
    const double len = std::hypot(dx, dy);
    if (len == 0)
        return p;
    return {Round32(p.x + d * dx / len), Round32(p.y + d * dy / len)};
}

double Direction(TDoublePoint from, TDoublePoint to) {
    return Azimuth(to.x - from.x, to.y - from.y);
}

// Crossings of the ray test; the first 256 need no allocation.
class TCrossingList {
public:
    void Add(double x) {
        if (m_count < static_cast<int>(m_fixed.size())) {
            m_fixed[m_count] = x;
        } else {
            if (m_more.empty())
                m_more.assign(m_fixed.begin(), m_fixed.end());
            m_more.push_back(x);
        }
        ++m_count;
    }
    int Count() const { return m_count; }
    double* Data() { return m_more.empty() ? m_fixed.data() : m_more.data(); }

private:
    std::array<double, 256> m_fixed;
    std::vector<double> m_more;
    int m_count = 0;
};

} // namespace

bool RectsOverlap(const TRect& a, const TRect& b) {
    return std::max(a.Left, b.Left) <= std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) <= std::min(a.Bottom, b.Bottom);
}

bool BoxesOverlap(const TDoubleBox& a, const TDoubleBox& b) {
    return std::max(a.P1.x, b.P1.x) <= std::min(a.P2.x, b.P2.x) &&
           std::max(a.P1.y, b.P1.y) <= std::min(a.P2.y, b.P2.y);
}

bool BoxInsideBox(const TDoubleBox& a, const TDoubleBox& b) {
    return a.P1.x > b.P1.x && a.P2.x < b.P2.x && a.P1.y > b.P1.y && a.P2.y < b.P2.y;
}

bool PointInBox(TDoublePoint p, const TDoubleBox& b) {
    return b.P1.x <= p.x && p.x <= b.P2.x && b.P1.y <= p.y && p.y <= b.P2.y;
}

namespace {

// SegmentIntersection of segments whose reaches are not apart.
[[gnu::always_inline]] inline int SegmentsMeet(const TSegment& s1, const TSegment& s2,
                                               TDoublePoint& p) {
    const TDoublePoint a = s1.A, b = s1.B, c = s2.A, dd = s2.B;
    const double d = (dd.x - c.x) * (b.y - a.y) - (dd.y - c.y) * (b.x - a.x);
    if (d == 0) {
        // Parallel segments meet only when they lie on one line.
        if (!OnLine(a, b, c) || !OnLine(c, dd, a))
            return 0;
        for (const TDoublePoint& e : {c, dd}) {
            if (InSegmentBox(e, a, b)) {
                p = e;
                return 2;
            }
        }
        for (const TDoublePoint& e : {a, b}) {
            if (InSegmentBox(e, c, dd)) {
                p = e;
                return 2;
            }
        }
        return 0;
    }
    const auto outside = [](double v) { return v < -kParamSlack || v > 1 + kParamSlack; };
    const double t = ((dd.x - c.x) * (c.y - a.y) - (dd.y - c.y) * (c.x - a.x)) / d;
    const double u = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / d;
    if (outside(t) | outside(u))
        return 0;
    p = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    return 1;
}

} // namespace

int SegmentIntersection(const TSegment& s1, const TSegment& s2, TDoublePoint& p) {
    if (BoxesApart(SegmentReach(s1.A, s1.B), SegmentReach(s2.A, s2.B)))
        return 0;
    return SegmentsMeet(s1, s2, p);
}

bool PolylinesCross(int n1, const TDoublePoint* pts1, int n2, const TDoublePoint* pts2,
                    int& index) {
    TDoublePoint p;
    // Through reach of each other, whether the segments meet.
    const auto meets = [&](int i, int j) {
        return SegmentsMeet({pts1[i - 1], pts1[i]}, {pts2[j - 1], pts2[j]}, p) > 0;
    };
    TPolylineSearch search(n2, pts2);
    for (int i = 1; i <= n1 - 1; ++i) {
        const int found = search.Least(pts1[i - 1], pts1[i], 1, [&](int j) { return meets(i, j); });
        if (found < n2) {
            index = found;
            return true;
        }
    }
    return false;
}

bool PolylineSelfCrosses(int n, const TDoublePoint* pts, int& index) {
    const auto node = [pts](int k) { return pts[k - 1]; };
    TDoublePoint p;
    // Through reach of each other, a true crossing or a repeated segment; one shared end is a
    // joint.
    const auto meets = [&](int i, int j) {
        if (SegmentsMeet({node(i), node(i + 1)}, {node(j), node(j + 1)}, p) == 0)
            return false;
        const int shared = int(node(i).Equals(node(j))) + int(node(i).Equals(node(j + 1))) +
                           int(node(i + 1).Equals(node(j))) + int(node(i + 1).Equals(node(j + 1)));
        return shared == 0 || shared == 2;
    };
    TPolylineSearch search(n, pts);
    for (int i = 1; i <= n - 1; ++i) {
        if (i <= n - 2 && node(i).Equals(node(i + 2))) {
            index = i;
            return true;
        }
        const int found =
            search.Least(node(i), node(i + 1), i + 2, [&](int j) { return meets(i, j); });
        if (found < n) {
            index = found;
            return true;
        }
    }
    return false;
}

bool RingsCross(const TDoublePoint* pts, const std::vector<TNodeSpan>& rings, int& ring,
                int& index) {
    const int count = static_cast<int>(rings.size());
    if (count < 2)
        return false;
    const auto ringNodes = [&](int r) { return pts + rings[static_cast<size_t>(r)].First - 1; };
    const auto ringSize = [&](int r) { return rings[static_cast<size_t>(r)].Count; };
    // Item g of the index is segment g - firstItem[t] + 1 of ring t: items ascend in the order in
    // which the loops try the pairs.
    std::vector<int> firstItem(static_cast<size_t>(count) + 1, 0);
    for (int r = 0; r < count; ++r)
        firstItem[static_cast<size_t>(r) + 1] =
            firstItem[static_cast<size_t>(r)] + std::max(ringSize(r) - 1, 0);
    const int items = firstItem.back();
    TDoublePoint p;
    // The loops over the pairs s < t, then the segments i of s and j of t, while they may go on;
    // then the index takes over at segment i of ring s against ring t.
    TPlainBudget plain(items);
    int resumeS = count, resumeT = 0, resumeI = 0;
    for (int s = 0; s < count && resumeS == count; ++s) {
        const TDoublePoint* q = ringNodes(s);
        for (int t = s + 1; t < count && resumeS == count; ++t) {
            const TDoublePoint* u = ringNodes(t);
            for (int i = 1; i < ringSize(s); ++i) {
                if (!plain.Take(ringSize(t) - 1)) {
                    resumeS = s;
                    resumeT = t;
                    resumeI = i;
                    break;
                }
                const int j = LeastInTurn(q[i - 1], q[i], 1, ringSize(t), u, [&](int k) {
                    return SegmentsMeet({q[i - 1], q[i]}, {u[k - 1], u[k]}, p) > 0;
                });
                if (j < ringSize(t)) {
                    ring = t;
                    index = j;
                    return true;
                }
            }
        }
    }
    if (resumeS == count)
        return false;
    // Item g is the segment from node start[g] to the next.
    std::vector<TDoubleBox> reaches;
    std::vector<int> start;
    reaches.reserve(static_cast<size_t>(items));
    start.reserve(static_cast<size_t>(items));
    for (int r = 0; r < count; ++r) {
        const TDoublePoint* q = ringNodes(r);
        for (int k = 1; k < ringSize(r); ++k) {
            reaches.push_back(SegmentReach(q[k - 1], q[k]));
            start.push_back(static_cast<int>(q + k - 1 - pts));
        }
    }
    TSegmentSearch search(std::move(reaches),
                          std::vector<int>(firstItem.begin() + 1, firstItem.end() - 1));
    for (int s = resumeS; s + 1 < count; ++s) {
        // Where the loops would go on: from ring t, whose segments i < iFrom they have tried.
        const int tFrom = s == resumeS ? resumeT : s + 1;
        const int iFrom = s == resumeS ? resumeI : 1;
        // The first ring after s that crosses it, and there the first hit of ring s's segments.
        int firstRing = count, firstIndex = 0;
        int last = items; // the items of the rings before firstRing
        const TDoublePoint* q = ringNodes(s);
        for (int i = 1; i < ringSize(s); ++i) {
            const int from = firstItem[static_cast<size_t>(i < iFrom ? tFrom + 1 : tFrom)];
            const TSegment si{q[i - 1], q[i]};
            const int least = search.Least(SegmentReach(si.A, si.B), from, last, [&](int g) {
                const TDoublePoint* u = pts + start[static_cast<size_t>(g)];
                return SegmentsMeet(si, {u[0], u[1]}, p) > 0;
            });
            if (least < last) {
                firstRing =
                    static_cast<int>(std::upper_bound(firstItem.begin(), firstItem.end(), least) -
                                     firstItem.begin() - 1);
                firstIndex = least - firstItem[static_cast<size_t>(firstRing)] + 1;
                last = firstItem[static_cast<size_t>(firstRing)];
            }
        }
        if (firstRing < count) {
            ring = firstRing;
            index = firstIndex;
            return true;
        }
    }
    return false;
}

TDoublePoint ClosestPointLine(TDoublePoint p, const TSegment& seg) {
    const TDoublePoint a = seg.A, b = seg.B;
    if (a.Equals(b))
        return a;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    if (t < 0) {
        if (SquaredDistance(p, b) < SquaredDistance(p, a))
            throw Exception(QStringLiteral("ClosestPointLine error 1"));
        return a;
    }
    if (t > 1) {
        if (SquaredDistance(p, a) < SquaredDistance(p, b))
            throw Exception(QStringLiteral("ClosestPointLine error 2"));
        return b;
    }
    return {a.x + t * dx, a.y + t * dy};
}

double DoubleSignedArea(int n, const TDoublePoint* pts) {
    double sum = 0;
    for (int i = 0; i + 1 < n; ++i)
        sum += pts[i].x * pts[i + 1].y - pts[i + 1].x * pts[i].y;
    return sum;
}

bool PointInPolygon(TDoublePoint p, int n, const TDoublePoint* pts, const TDoubleBox* box) {
    if (box && !PointInBox(p, *box))
        return false;
    TCrossingList crossings;
    double x = 0;
    for (int i = 0; i + 1 < n; ++i)
        if (RayCrossing(p, pts[i], pts[i + 1], x))
            crossings.Add(x);
    const int count = crossings.Count();
    if (count == 0)
        return false;
    double* xs = crossings.Data();
    QuickSort(xs, 0, count - 1, [](double a, double b) { return a < b; });
    if (p.x < xs[0] || p.x > xs[count - 1])
        return false;
    // Crossings strictly left of p: an odd count means inside.
    const int left = static_cast<int>(std::lower_bound(xs, xs + count, p.x) - xs);
    return left % 2 == 1;
}

namespace {

// A ring whose ray crossings all lie within its box widened by RingReach: finite nodes of moderate
// size, and no rise so small that dividing by it magnifies the rounding of the crossing.
bool TameRing(int n, const TDoublePoint* pts) {
    constexpr double kLargest = 1e100, kSmallestRise = 1e-100;
    for (int i = 0; i < n; ++i) {
        if (!(std::abs(pts[i].x) <= kLargest && std::abs(pts[i].y) <= kLargest))
            return false;
        if (i > 0 && pts[i].y != pts[i - 1].y && std::abs(pts[i].y - pts[i - 1].y) < kSmallestRise)
            return false;
    }
    return true;
}

// The box a ray test may find a point of the ring in, for the index of the rings: its nodes' box,
// widened along x far beyond the few units of rounding of a crossing. NaN for a ring that is not
// tame, which every query finds.
TDoubleBox RingReach(int n, const TDoublePoint* pts) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (n < 1 || !TameRing(n, pts))
        return {{nan, nan}, {nan, nan}};
    TDoubleBox b = EmptyCoordBox();
    for (int i = 0; i < n; ++i)
        ExpandCoordBox(b, pts[i]);
    const double m =
        1e-12 * ((b.P2.x - b.P1.x) + std::max(std::abs(b.P1.x), std::abs(b.P2.x))) + 1e-200;
    b.P1.x -= m;
    b.P2.x += m;
    return b;
}

// PointInPolygon of many points against one large ring: the segments that the horizontal line
// through a point may cross come from an index of their boxes.
class TRingRays {
public:
    TRingRays(int n, const TDoublePoint* pts) : m_pts(pts), m_segments(Boxes(n, pts), {}) {}

    // As PointInPolygon without a box, for a tame ring.
    bool Inside(TDoublePoint p) const {
        constexpr double inf = std::numeric_limits<double>::infinity();
        int count = 0, left = 0;
        double first = inf, last = -inf, x = 0;
        m_segments.Search({{-inf, p.y}, {inf, p.y}}, 0, std::numeric_limits<int>::max(),
                          [&](int k) {
                              if (!RayCrossing(p, m_pts[k], m_pts[k + 1], x))
                                  return;
                              ++count;
                              left += x < p.x;
                              first = std::min(first, x);
                              last = std::max(last, x);
                          });
        return count > 0 && !(p.x < first || p.x > last) && left % 2 == 1;
    }

private:
    static std::vector<TDoubleBox> Boxes(int n, const TDoublePoint* pts) {
        std::vector<TDoubleBox> boxes;
        boxes.reserve(static_cast<size_t>(std::max(n - 1, 0)));
        for (int k = 0; k + 1 < n; ++k)
            boxes.push_back(Reach(pts[k], pts[k + 1], 0));
        return boxes;
    }

    const TDoublePoint* m_pts;
    TBoxIndex m_segments;
};

} // namespace

std::vector<int> RingContainments(const TDoublePoint* pts, const std::vector<TNodeSpan>& rings) {
    const size_t count = rings.size();
    std::vector<int> contained(count, 0);
    std::vector<TDoubleBox> reach;
    reach.reserve(count);
    for (const TNodeSpan& r : rings)
        reach.push_back(RingReach(r.Count, pts + r.First - 1));
    const TBoxIndex index(reach);
    // A ring asked about many points, at a cost of its size each, gets an index of its own.
    constexpr int64_t kRayIndexWork = 1 << 16;
    std::vector<int64_t> work(count, 0);
    std::vector<std::unique_ptr<TRingRays>> rays(count);
    for (size_t s = 0; s < count; ++s) {
        const TDoublePoint first = pts[rings[s].First - 1];
        index.Search({first, first}, 0, static_cast<int>(count), [&](int found) {
            const auto t = static_cast<size_t>(found);
            if (t == s)
                return;
            const TNodeSpan& r = rings[t];
            const TDoublePoint* nodes = pts + r.First - 1;
            work[t] += r.Count;
            if (!rays[t] && work[t] > kRayIndexWork && r.Count > kSmallRing &&
                !std::isnan(reach[t].P1.x))
                rays[t] = std::make_unique<TRingRays>(r.Count, nodes);
            if (rays[t] ? rays[t]->Inside(first) : PointInPolygon(first, r.Count, nodes, nullptr))
                ++contained[s];
        });
    }
    return contained;
}

void ReversePoints(TDoublePoint* pts, int first, int last) {
    if (first < last)
        std::reverse(pts + first - 1, pts + last);
}

TDoublePoint PolylineCenter(int n, const TDoublePoint* pts) {
    if (n < 2)
        return pts[0];
    double sx = 0, sy = 0, total = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const double len = Distance(pts[i], pts[i + 1]);
        sx += (pts[i].x + pts[i + 1].x) / 2 * len;
        sy += (pts[i].y + pts[i + 1].y) / 2 * len;
        total += len;
    }
    return {sx / total, sy / total};
}

TDoublePoint MeanPoint(int n, const TDoublePoint* pts) {
    double sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        sx += pts[i].x;
        sy += pts[i].y;
    }
    return {sx / n, sy / n};
}

TDoublePoint RotatePoint(TDoublePoint p, double sinA, double cosA, TDoublePoint c) {
    const double dx = p.x - c.x, dy = p.y - c.y;
    return {dx * cosA + dy * sinA + c.x, -dx * sinA + dy * cosA + c.y};
}

double GreatCircleAngle(TDoublePoint p1, TDoublePoint p2) {
    const double sLat = std::sin((p1.y - p2.y) / 2);
    const double sLon = std::sin((p1.x - p2.x) / 2);
    const double s = std::sqrt(sLat * sLat + std::cos(p2.y) * std::cos(p1.y) * sLon * sLon);
    return std::abs(s) < 1 ? 2 * std::asin(s) : kPi;
}

double AngleDiff(double a, double b) {
    const double d = std::abs(b - a);
    return d > kPi ? kTwoPi - d : d;
}

double SignedAngleDiff(double a, double b) {
    double d = b - a;
    if (d > kPi)
        d -= kTwoPi;
    else if (d < -kPi)
        d += kTwoPi;
    return d;
}

double AddAngles(double a, double b) {
    const double s = a + b;
    return s > kTwoPi ? s - kTwoPi : s;
}

double NormalizeAngle(double a) {
    const double turns = a / kTwoPi;
    double r = (turns - std::trunc(turns)) * kTwoPi;
    if (r < 0)
        r += kTwoPi;
    return r;
}

TPoint MovePointTowards(TPoint p1, TPoint p2, double d) {
    return MoveTowards(p1, p2.x, p2.y, d);
}

void OffsetSegment(TPoint p1, TPoint p2, double d, TPoint& q1, TPoint& q2) {
    const double dx = double(p2.x) - p1.x, dy = double(p2.y) - p1.y;
    q1 = MoveTowards(p1, p1.x + dy, p1.y - dx, d);
    q2 = MoveTowards(p2, p2.x + dy, p2.y - dx, d);
}

void PerpendicularPoints(TPoint p1, TPoint p2, double d, TPoint& q1, TPoint& q2) {
    const double dx = double(p2.x) - p1.x, dy = double(p2.y) - p1.y;
    q1 = MoveTowards(p2, p2.x - dy, p2.y + dx, d);
    q2 = MoveTowards(p2, p2.x + dy, p2.y - dx, d);
}

void ArrowHeadPoints(TPoint p1, TPoint p2, double halfAngle, double length, TPoint& q1,
                     TPoint& q2) {
    const TPoint q = MovePointTowards(p2, p1, std::cos(halfAngle) * length);
    PerpendicularPoints(p1, q, std::sin(halfAngle) * length, q1, q2);
}

namespace {

void RemoveNode(TDoublePoint* pts, int& n, int i) {
    std::copy(pts + i, pts + n, pts + i - 1);
    --n;
}

// The inner vertex that turns the most, when it turns by cuspAngle or more; 0 when none.
int FindCusp(const TDoublePoint* pts, int n, double cuspAngle) {
    const auto node = [pts](int k) { return pts[k - 1]; };
    int found = 0;
    double largest = 0;
    for (int i = 2; i <= n - 1; ++i) {
        const double turn =
            AngleDiff(Direction(node(i - 1), node(i)), Direction(node(i), node(i + 1)));
        if (turn >= cuspAngle && (found == 0 || turn >= largest)) {
            found = i;
            largest = turn;
        }
    }
    return found;
}

bool TurnsLeft(TDoublePoint a, TDoublePoint b) {
    return b.x * a.y - a.x * b.y > 0;
}

// The inner vertex of least weight, when that weight is flatAngle or less; 0 when none.
int FindFlat(const TDoublePoint* pts, int n, double flatAngle, double refLength, bool spherical) {
    const auto node = [pts](int k) { return pts[k - 1]; };
    const auto length = [spherical](TDoublePoint a, TDoublePoint b) {
        return spherical ? GreatCircleAngle(a, b) : Distance(a, b);
    };
    int found = 0;
    double smallest = 0;
    for (int i = 2; i <= n - 1; ++i) {
        double weight = std::abs(
            SignedAngleDiff(Direction(node(i - 1), node(i)), Direction(node(i), node(i + 1))));
        if (i > 2 && i < n - 1 &&
            TurnsLeft(node(i), node(i + 1)) != TurnsLeft(node(i - 1), node(i)))
            weight /= 2;
        if (refLength != 0)
            weight *=
                std::max(length(node(i - 1), node(i)), length(node(i), node(i + 1))) / refLength;
        if (weight <= flatAngle && (found == 0 || weight <= smallest)) {
            found = i;
            smallest = weight;
        }
    }
    return found;
}

} // namespace

void ReducePolyline(TDoublePoint* pts, int& n, double flatAngle, double cuspAngle, double refLength,
                    bool spherical) {
    while (n >= 3) {
        const int i = FindCusp(pts, n, cuspAngle);
        if (i == 0)
            break;
        RemoveNode(pts, n, i);
    }
    while (n >= 3) {
        const int i = FindFlat(pts, n, flatAngle, refLength, spherical);
        if (i == 0)
            break;
        RemoveNode(pts, n, i);
    }
}

} // namespace corvane
