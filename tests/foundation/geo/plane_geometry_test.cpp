#include "foundation/geo/plane_geometry.h"

#include "foundation/core/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace corvane {
namespace {

using Points = std::vector<TDoublePoint>;

TEST(PlaneGeometry, BoxTests) {
    EXPECT_TRUE(RectsOverlap({0, 0, 5, 5}, {5, 5, 9, 9}));
    EXPECT_FALSE(RectsOverlap({0, 0, 5, 5}, {6, 0, 9, 5}));
    const TDoubleBox unit{{0, 0}, {1, 1}};
    EXPECT_TRUE(BoxesOverlap(unit, {{1, 1}, {2, 2}}));
    EXPECT_FALSE(BoxesOverlap(unit, {{1.5, 0}, {2, 1}}));
    EXPECT_TRUE(BoxInsideBox({{0.1, 0.1}, {0.9, 0.9}}, unit));
    EXPECT_FALSE(BoxInsideBox({{0, 0.1}, {0.9, 0.9}}, unit));
    EXPECT_TRUE(PointInBox({1, 0}, unit));
    EXPECT_FALSE(PointInBox({1, -0.001}, unit));
}

TEST(PlaneGeometry, SegmentIntersectionTable) {
    struct Case {
        TSegment s1, s2;
        int expected;
        TDoublePoint p;
    };
    const Case cases[] = {
        {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, 1, {1, 1}},
        // Parallel on one line, touching at an end point.
        {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, 2, {1, 0}},
        // Collinear and overlapping.
        {{{0, 0}, {3, 0}}, {{1, 0}, {2, 0}}, 2, {1, 0}},
        {{{1, 0}, {2, 0}}, {{0, 0}, {3, 0}}, 2, {1, 0}},
        // Collinear with a gap.
        {{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}, 0, {}},
        // Parallel, apart, with overlapping boxes: no intersection.
        {{{0, 0}, {2, 2}}, {{0, 1}, {2, 3}}, 0, {}},
        {{{0, 0}, {2, 0}}, {{0, 1e-9}, {2, 1e-9}}, 0, {}},
        // Crossing exactly at an end point.
        {{{0, 0}, {2, 0}}, {{2, -1}, {2, 1}}, 1, {2, 0}},
        // The lines cross but the segments do not.
        {{{0, 0}, {1, 0}}, {{2, -1}, {2, 1}}, 0, {}},
        // A degenerate segment on the other one, and off it.
        {{{1, 1}, {1, 1}}, {{0, 0}, {2, 2}}, 2, {1, 1}},
        {{{1, 0}, {1, 0}}, {{0, 0}, {2, 2}}, 0, {}},
    };
    for (const Case& c : cases) {
        TDoublePoint p{-99, -99};
        const int r = SegmentIntersection(c.s1, c.s2, p);
        EXPECT_EQ(r, c.expected) << c.s1.A.x << "," << c.s1.A.y << " " << c.s2.A.x << ","
                                 << c.s2.A.y;
        if (r > 0 && c.expected > 0) {
            EXPECT_NEAR(p.x, c.p.x, 1e-12);
            EXPECT_NEAR(p.y, c.p.y, 1e-12);
        }
    }
}

TEST(PlaneGeometry, SegmentsApartOnOneLineNeverCross) {
    // Four points along one straight line, two segments apart on it: rounding on segments so
    // nearly parallel put both parameters of the crossing of their lines in range.
    const TSegment ab{{0.00044259843834271173, 0.03996760623920248},
                      {-0.3846428664128842, 0.22833511708731385}};
    const TSegment cd{{-2.8866349438047596, 1.4522037457359738},
                      {-3.5155543894133787, 1.7598445198146278}};
    TDoublePoint p;
    EXPECT_EQ(SegmentIntersection(ab, cd, p), 0);
    EXPECT_EQ(SegmentIntersection(cd, ab, p), 0);
    // A straight edge with nodes along it does not cross itself.
    const Points triangle{ab.A, ab.B, cd.A, cd.B, {0, 2}, ab.A};
    int index = 0;
    EXPECT_FALSE(PolylineSelfCrosses(6, triangle.data(), index));
    // Nor one reached through a tangle of long strokes, near which the segments are tried in turn.
    Points tangle;
    for (int k = 0; k <= 20; ++k) {
        tangle.push_back({-6 + k * 0.05, 3});
        if (k < 20)
            tangle.push_back({-5 + k * 0.05, 4});
    }
    tangle.insert(tangle.end(), {ab.A, ab.B, cd.A, cd.B});
    EXPECT_FALSE(PolylineSelfCrosses(int(tangle.size()), tangle.data(), index));
}

TEST(PlaneGeometry, PolylineCrossings) {
    const Points a{{0, 0}, {4, 0}, {4, 4}};
    const Points b{{-1, 2}, {1, 2}, {5, 2}, {5, 3}};
    int index = 0;
    EXPECT_TRUE(PolylinesCross(3, a.data(), 4, b.data(), index));
    EXPECT_EQ(index, 2);
    const Points far{{10, 10}, {11, 11}};
    EXPECT_FALSE(PolylinesCross(3, a.data(), 2, far.data(), index));

    struct Case {
        Points pts;
        bool crosses;
        int index;
    };
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, false, 0},
        {{{0, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}, true, 3},
        {{{0, 0}, {2, 0}, {2, 2}, {1, -1}}, true, 3},
        // Doubling back onto the node before.
        {{{0, 0}, {1, 0}, {0, 0}}, true, 1},
        // A repeated segment shares both ends.
        {{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 0}}, true, 4},
        {{{0, 0}, {1, 0}, {2, 1}}, false, 0},
    };
    for (const Case& c : cases) {
        index = 0;
        EXPECT_EQ(PolylineSelfCrosses(int(c.pts.size()), c.pts.data(), index), c.crosses);
        if (c.crosses) {
            EXPECT_EQ(index, c.index);
        }
    }
}

// The searches as pairwise loops, the answers the indexed searches must give.
bool PairwiseSelfCrosses(const Points& pts, int& index) {
    const int n = int(pts.size());
    const auto node = [&](int k) { return pts[size_t(k - 1)]; };
    TDoublePoint p;
    for (int i = 1; i <= n - 1; ++i) {
        if (i <= n - 2 && node(i).Equals(node(i + 2))) {
            index = i;
            return true;
        }
        for (int j = i + 2; j <= n - 1; ++j) {
            if (SegmentIntersection({node(i), node(i + 1)}, {node(j), node(j + 1)}, p) == 0)
                continue;
            const int shared = int(node(i).Equals(node(j))) + int(node(i).Equals(node(j + 1))) +
                               int(node(i + 1).Equals(node(j))) +
                               int(node(i + 1).Equals(node(j + 1)));
            if (shared == 0 || shared == 2) {
                index = j;
                return true;
            }
        }
    }
    return false;
}

bool PairwiseCross(int n1, const TDoublePoint* a, int n2, const TDoublePoint* b, int& index) {
    TDoublePoint p;
    for (int i = 1; i < n1; ++i) {
        for (int j = 1; j < n2; ++j) {
            if (SegmentIntersection({a[i - 1], a[i]}, {b[j - 1], b[j]}, p) > 0) {
                index = j;
                return true;
            }
        }
    }
    return false;
}

// Coordinates that meet often: small grid steps, points along a few long straight lines with
// steps no binary fraction gives, now and then a value far out, infinite or NaN.
class TAwkwardPoints {
public:
    explicit TAwkwardPoints(unsigned seed) : m_random(seed) {}

    TDoublePoint Next() {
        const int kind = Int(0, 99);
        if (kind < 40)
            return {Int(-6, 6) * 0.25, Int(-6, 6) * 0.25};
        if (kind < 80) {
            // Along the line through (0.1, 0.2) at an angle of 0.3 radians.
            const double s = Int(-200, 200) * 0.0137;
            return {0.1 + s * std::cos(0.3), 0.2 + s * std::sin(0.3)};
        }
        if (kind < 97)
            return {Real() * 2, Real() * 2};
        constexpr double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(), -1e300, 1e-310};
        return {special[Int(0, 3)], Int(-3, 3) * 0.5};
    }
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

private:
    double Real() { return std::uniform_real_distribution<double>(-1, 1)(m_random); }
    std::mt19937 m_random;
};

// Awkward points, or walks that seldom cross themselves: eastwards with a wobble, or along the
// long straight line; a rare awkward point makes them cross somewhere along the way.
Points Polyline(TAwkwardPoints& source, int n, int kind) {
    Points pts;
    double along = source.Int(-50, 50) * 0.01;
    for (int k = 0; k < n; ++k) {
        along += source.Int(1, 4) * 0.0137;
        if (kind == 0 || source.Int(0, 199) == 0)
            pts.push_back(source.Next());
        else if (kind == 1)
            pts.push_back({along, source.Int(-3, 3) * 0.01});
        else
            pts.push_back({0.1 + along * std::cos(0.3), 0.2 + along * std::sin(0.3)});
    }
    return pts;
}

TEST(PlaneGeometry, IndexedSearchesAnswerAsThePairwiseLoops) {
    TAwkwardPoints source(20261214);
    int crossings = 0, deep = 0;
    for (int round = 0; round < 600; ++round) {
        const int n1 = source.Int(2, 300), n2 = source.Int(2, 300);
        const Points a = Polyline(source, n1, round % 3), b = Polyline(source, n2, round % 3);
        int expected = -1, index = -1;
        const bool self = PairwiseSelfCrosses(a, expected);
        ASSERT_EQ(PolylineSelfCrosses(n1, a.data(), index), self) << round;
        if (self) {
            EXPECT_EQ(index, expected) << round;
            ++crossings;
            deep += index > 32;
        }
        const bool across = PairwiseCross(n1, a.data(), n2, b.data(), expected);
        ASSERT_EQ(PolylinesCross(n1, a.data(), n2, b.data(), index), across) << round;
        if (across) {
            EXPECT_EQ(index, expected) << round;
        }
    }
    // The comparison is worth something only if many lines cross far along, and some not at all.
    EXPECT_GT(deep, 50);
    EXPECT_LT(crossings, 500);
}

TEST(PlaneGeometry, RingSetsAnswerAsThePairwiseLoops) {
    TAwkwardPoints source(4501);
    for (int round = 0; round < 200; ++round) {
        // Small rings scattered about, so that some cross; every other round they lie about a
        // large star-shaped ring, some starting on its nodes, so that it gets an index of its own.
        Points pts;
        std::vector<TNodeSpan> rings;
        const bool star = round % 2 == 0;
        if (star) {
            const int sides = 800;
            rings.push_back({1, sides + 1});
            for (int k = 0; k < sides; ++k) {
                const double angle = 2 * std::numbers::pi * k / sides;
                const double radius = source.Int(4, 8) * 0.25;
                pts.push_back(source.Int(0, 999) == 0 ? source.Next()
                                                      : TDoublePoint{radius * std::cos(angle),
                                                                     radius * std::sin(angle)});
            }
            pts.push_back(pts[0]);
        }
        const int count = star ? 100 : source.Int(1, 60);
        for (int r = 0; r < count; ++r) {
            const TDoublePoint at =
                star && r % 3 == 0 ? pts[size_t(source.Int(0, 799))] : source.Next();
            const double size = source.Int(1, 8) * 0.05;
            const int sides = source.Int(1, 6);
            rings.push_back({int(pts.size()) + 1, sides + 1});
            for (int k = 0; k < sides; ++k) {
                const double angle = -2 * std::numbers::pi * k / sides;
                // The first node is at itself.
                pts.push_back({at.x + size * (std::cos(angle) - 1), at.y + size * std::sin(angle)});
            }
            pts.push_back(pts[size_t(rings.back().First - 1)]);
        }
        const int all = int(rings.size());
        int ringFound = -1, index = -1, expectedRing = -1, expectedIndex = -1;
        for (int s = 0; s < all && expectedRing < 0; ++s) {
            for (int t = s + 1; t < all; ++t) {
                const TNodeSpan& u = rings[size_t(s)];
                const TNodeSpan& v = rings[size_t(t)];
                if (PairwiseCross(u.Count, &pts[size_t(u.First - 1)], v.Count,
                                  &pts[size_t(v.First - 1)], expectedIndex)) {
                    expectedRing = t;
                    break;
                }
            }
        }
        ASSERT_EQ(RingsCross(pts.data(), rings, ringFound, index), expectedRing >= 0) << round;
        if (expectedRing >= 0) {
            EXPECT_EQ(ringFound, expectedRing) << round;
            EXPECT_EQ(index, expectedIndex) << round;
        }
        std::vector<int> contained;
        for (size_t s = 0; s < rings.size(); ++s) {
            int c = 0;
            for (size_t t = 0; t < rings.size(); ++t)
                c += t != s && PointInPolygon(pts[size_t(rings[s].First - 1)], rings[t].Count,
                                              &pts[size_t(rings[t].First - 1)], nullptr);
            contained.push_back(c);
        }
        EXPECT_EQ(RingContainments(pts.data(), rings), contained) << round;
    }
}

TEST(PlaneGeometry, RingContainmentsFollowTheRoundingOfTheRayTest) {
    // The crossing of the edge from v rounds one unit east of v, the ring's eastmost node, and
    // so PointInPolygon takes a point there to be inside.
    const TDoublePoint v{0.6631482736972486, 0.1589759733158318};
    const Points pts{v,
                     {-0.9780996775774511, 1.702401984239586},
                     {-0.9, -0.5},
                     v,
                     {0.6631482736972487, v.y},
                     {0.7, 0.5},
                     {0.8, 0.3},
                     {0.6631482736972487, v.y}};
    ASSERT_TRUE(PointInPolygon(pts[4], 4, pts.data(), nullptr));
    EXPECT_EQ(RingContainments(pts.data(), {{1, 4}, {5, 4}}), (std::vector<int>{0, 1}));
}

TEST(PlaneGeometry, ClosestPointLine) {
    const TSegment seg{{0, 0}, {2, 0}};
    EXPECT_EQ(ClosestPointLine({1, 5}, seg), (TDoublePoint{1, 0}));
    EXPECT_EQ(ClosestPointLine({-1, 1}, seg), (TDoublePoint{0, 0}));
    EXPECT_EQ(ClosestPointLine({3, 1}, seg), (TDoublePoint{2, 0}));
    EXPECT_EQ(ClosestPointLine({3, 1}, {{1, 1}, {1, 1}}), (TDoublePoint{1, 1}));
}

TEST(PlaneGeometry, AreaCentreAndMean) {
    const Points square{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    EXPECT_DOUBLE_EQ(DoubleSignedArea(5, square.data()), 2.0);
    Points clockwise = square;
    ReversePoints(clockwise.data(), 1, 5);
    EXPECT_DOUBLE_EQ(DoubleSignedArea(5, clockwise.data()), -2.0);
    EXPECT_EQ(clockwise[1], (TDoublePoint{0, 1}));

    const Points line{{0, 0}, {2, 0}, {2, 1}};
    const TDoublePoint c = PolylineCenter(3, line.data());
    EXPECT_DOUBLE_EQ(c.x, (1 * 2 + 2 * 1) / 3.0);
    EXPECT_DOUBLE_EQ(c.y, (0 * 2 + 0.5 * 1) / 3.0);
    EXPECT_EQ(PolylineCenter(1, line.data()), (TDoublePoint{0, 0}));
    EXPECT_EQ(MeanPoint(3, line.data()), (TDoublePoint{4 / 3.0, 1 / 3.0}));
}

TEST(PlaneGeometry, PointInPolygonTable) {
    const Points square{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    // A ring with a square hole, the hole after a bridge.
    const Points holed{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0},
                       {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}};
    struct Case {
        const Points* ring;
        TDoublePoint p;
        bool inside;
    };
    const Case cases[] = {
        {&square, {0.5, 0.5}, true}, {&square, {1.5, 0.5}, false}, {&square, {0, 0.5}, false},
        {&square, {1, 0.5}, true},   {&square, {0.5, 1}, false},   {&square, {0.5, 0}, true},
        {&holed, {0.5, 2}, true},    {&holed, {2, 2}, false},      {&holed, {3.5, 2}, true},
        {&holed, {-1, 2}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInPolygon(c.p, int(c.ring->size()), c.ring->data(), nullptr), c.inside)
            << c.p.x << "," << c.p.y;
    const TDoubleBox box{{0, 0}, {0.4, 1}};
    EXPECT_FALSE(PointInPolygon({0.5, 0.5}, 5, square.data(), &box));
}

TEST(PlaneGeometry, PointInPolygonHasNoCrossingLimit) {
    // A comb whose 400 teeth cross the line y = 0.5 800 times.
    Points comb{{0, 0}};
    const int teeth = 400;
    for (int t = 0; t < teeth; ++t) {
        comb.push_back({2.0 * t, 1});
        comb.push_back({2.0 * t + 1, 1});
        comb.push_back({2.0 * t + 1, 0.1});
        comb.push_back({2.0 * t + 2, 0.1});
    }
    comb.push_back({2.0 * teeth, 0});
    comb.push_back({0, 0});
    const int n = int(comb.size());
    EXPECT_TRUE(PointInPolygon({0.5, 0.5}, n, comb.data(), nullptr));
    EXPECT_FALSE(PointInPolygon({1.5, 0.5}, n, comb.data(), nullptr));
    EXPECT_TRUE(PointInPolygon({2 * 399 + 0.5, 0.5}, n, comb.data(), nullptr));
    EXPECT_FALSE(PointInPolygon({2 * 399 + 1.5, 0.5}, n, comb.data(), nullptr));
}

TEST(PlaneGeometry, AnglesTable) {
    EXPECT_NEAR(NormalizeAngle(-std::numbers::pi / 2), 3 * std::numbers::pi / 2, 1e-15);
    EXPECT_NEAR(NormalizeAngle(5 * std::numbers::pi), std::numbers::pi, 1e-14);
    EXPECT_EQ(NormalizeAngle(0), 0);
    EXPECT_NEAR(SignedAngleDiff(0.1, 2 * std::numbers::pi - 0.1), -0.2, 1e-15);
    EXPECT_NEAR(SignedAngleDiff(2 * std::numbers::pi - 0.1, 0.1), 0.2, 1e-15);
    EXPECT_NEAR(AngleDiff(0.1, 2 * std::numbers::pi - 0.1), 0.2, 1e-15);
    EXPECT_NEAR(AngleDiff(1, 2), 1, 1e-15);
    EXPECT_NEAR(AddAngles(6, 1), 7 - 2 * std::numbers::pi, 1e-15);
    EXPECT_EQ(AddAngles(1, 2), 3);

    EXPECT_DOUBLE_EQ(GreatCircleAngle({0, 0}, {std::numbers::pi, 0}), std::numbers::pi);
    EXPECT_NEAR(GreatCircleAngle({0, 0}, {0, std::numbers::pi / 2}), std::numbers::pi / 2, 1e-15);
    EXPECT_NEAR(GreatCircleAngle({1, 0.3}, {1.001, 0.3}) * kEarthRadiusKm,
                0.001 * std::cos(0.3) * kEarthRadiusKm, 1e-6);

    const TDoublePoint r = RotatePoint({2, 1}, 1, 0, {1, 1});
    EXPECT_NEAR(r.x, 1, 1e-15);
    EXPECT_NEAR(r.y, 0, 1e-15);
}

TEST(PlaneGeometry, IntegerOffsets) {
    EXPECT_EQ(MovePointTowards({0, 0}, {10, 0}, 3), (TPoint{3, 0}));
    EXPECT_EQ(MovePointTowards({0, 0}, {3, 4}, 5), (TPoint{3, 4}));
    EXPECT_EQ(MovePointTowards({0, 0}, {0, 0}, 5), (TPoint{0, 0}));
    // Halves round to even.
    EXPECT_EQ(MovePointTowards({0, 0}, {0, 10}, 2.5), (TPoint{0, 2}));

    TPoint q1, q2;
    OffsetSegment({0, 0}, {10, 0}, 2, q1, q2);
    EXPECT_EQ(q1, (TPoint{0, -2}));
    EXPECT_EQ(q2, (TPoint{10, -2}));
    PerpendicularPoints({0, 0}, {10, 0}, 3, q1, q2);
    EXPECT_EQ(q1, (TPoint{10, 3}));
    EXPECT_EQ(q2, (TPoint{10, -3}));
    ArrowHeadPoints({0, 0}, {100, 0}, std::numbers::pi / 6, 20, q1, q2);
    EXPECT_EQ(q1, (TPoint{83, 10}));
    EXPECT_EQ(q2, (TPoint{83, -10}));
}

TEST(PlaneGeometry, ReducePolyline) {
    // The spike at node 4 is a cusp; nothing weighs below a negative flat angle.
    const Points spike{{0, 0}, {1, 0}, {2, 0}, {2.1, 5}, {2.2, 0}, {3, 0}};
    Points reduced = spike;
    int n = 6;
    ReducePolyline(reduced.data(), n, -1, 2.5, 0, false);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(reduced[3], (TDoublePoint{2.2, 0}));
    // Then the straight run loses every inner node.
    reduced = spike;
    n = 6;
    ReducePolyline(reduced.data(), n, 0.01, 2.5, 0, false);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(reduced[1], (TDoublePoint{3, 0}));

    Points corner{{0, 0}, {1, 0}, {1, 1}};
    n = 3;
    ReducePolyline(corner.data(), n, 0.01, 3, 0, false);
    EXPECT_EQ(n, 3);

    // A longer reference length makes the same bend lighter.
    Points bend{{0, 0}, {1, 0}, {2, 0.05}};
    n = 3;
    ReducePolyline(bend.data(), n, 0.01, 3, 0, false);
    EXPECT_EQ(n, 3);
    n = 3;
    ReducePolyline(bend.data(), n, 0.01, 3, 100, false);
    EXPECT_EQ(n, 2);
}

} // namespace
} // namespace corvane
