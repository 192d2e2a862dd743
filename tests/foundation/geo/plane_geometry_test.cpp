#include "foundation/geo/plane_geometry.h"

#include "foundation/core/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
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
