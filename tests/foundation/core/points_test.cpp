/*
 * Checks the point and box helpers: integer boxes whose empty form depends on a flag, clamping to
 * ±2^27, double boxes that start empty and grow by points, degree–radian conversion, byte-wise
 * equality, the geographic range test, extreme-point tracking and point-array helpers.
 */
#include "foundation/core/points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

TEST(IntBox, EmptyBoxesHoldTheSentinelsInTheOrderOfTheFlag) {
    TIntBox up;
    EmptyIntBox(up, true);
    // The sentinels are ±2147483647, not the int minimum; with true, P1 holds the maxima, ready to
    // shrink to the smallest x and y.
    EXPECT_EQ(up, (TIntBox{{2147483647, 2147483647}, {-2147483647, -2147483647}}));
    TIntBox down;
    EmptyIntBox(down, false);
    // With false, only y is swapped: P1.y starts lowest and P2.y highest, so P1 collects the
    // largest y.
    EXPECT_EQ(down, (TIntBox{{2147483647, -2147483647}, {-2147483647, 2147483647}}));
}

TEST(IntBox, ScreenBoxesKeepTheirTopInP1) {
    TIntBox b;
    EmptyIntBox(b, false);
    ExtendIntBox(b, {10, 20}, false);
    EXPECT_EQ(b, (TIntBox{{10, 20}, {10, 20}}));
    // (5, 30) puts the smaller x but the larger y into P1.
    ExtendIntBox(b, {5, 30}, false);
    EXPECT_EQ(b, (TIntBox{{5, 30}, {10, 20}}));

    TIntBox up;
    EmptyIntBox(up, true);
    // Both corners of the box extend it: x from -1 and 3, y from 4 and 9.
    ExtendIntBoxByBox(up, TIntBox{{3, 4}, {-1, 9}}, true);
    EXPECT_EQ(up, (TIntBox{{-1, 4}, {3, 9}}));
    EXPECT_TRUE(SameIntBox(up, TIntBox{{-1, 4}, {3, 9}}));
    EXPECT_FALSE(SamePoint(up.P1, up.P2));
}

TEST(IntBox, GDIPointsAreClampedTo2Power27) {
    // 2^27 = 134,217,728 bounds each coordinate in both signs; values inside pass unchanged.
    EXPECT_EQ(ClampGDIPoint({200000000, -200000000}), (TPoint{134217728, -134217728}));
    EXPECT_EQ(ClampGDIPoint({-5, 7}), (TPoint{-5, 7}));
}

TEST(CoordBox, EmptyBoxBecomesThePointItIsExpandedBy) {
    TDoubleBox b = EmptyCoordBox();
    EXPECT_TRUE(IsCoordBoxEmpty(b));
    EXPECT_EQ(b.P1.x, std::numeric_limits<double>::max());
    EXPECT_EQ(b.P2.y, -std::numeric_limits<double>::max());
    // The first point replaces both sentinels, leaving a zero-size box at that point.
    ExpandCoordBox(b, {1, 2});
    EXPECT_FALSE(IsCoordBoxEmpty(b));
    EXPECT_EQ(b, (TDoubleBox{{1, 2}, {1, 2}}));
    ExpandCoordBox(b, {-1, 5});
    EXPECT_EQ(b, (TDoubleBox{{-1, 2}, {1, 5}}));
}

TEST(CoordBox, NormalizeOrdersEachPair) {
    // Each coordinate is ordered separately, so the result may mix corners.
    EXPECT_EQ(NormalizeCoordBox({{5, 1}, {2, 3}}), (TDoubleBox{{2, 1}, {5, 3}}));
    EXPECT_EQ(NormalizeCoordBox({{1, 7}, {2, 3}}), (TDoubleBox{{1, 3}, {2, 7}}));
}

TEST(CoordBox, DegreesAndRadiansRoundTrip) {
    const TDoubleBox deg{{-180, -90}, {90, 45}};
    const TDoubleBox rad = CoordBoxDegToRad(deg);
    EXPECT_DOUBLE_EQ(rad.P1.x, -M_PI);
    EXPECT_DOUBLE_EQ(rad.P2.y, M_PI / 4);
    const TDoubleBox back = CoordBoxRadToDeg(rad);
    EXPECT_DOUBLE_EQ(back.P1.x, -180);
    EXPECT_DOUBLE_EQ(back.P1.y, -90);
    EXPECT_DOUBLE_EQ(back.P2.x, 90);
    EXPECT_DOUBLE_EQ(back.P2.y, 45);
}

TEST(DoublePoint, EqualsComparesTheBytes) {
    EXPECT_TRUE((TDoublePoint{1, 2}).Equals({1, 2}));
    // Byte comparison: +0 and -0 differ, while two NaNs with the same bits are equal, unlike ==.
    EXPECT_FALSE((TDoublePoint{0.0, 2}).Equals({-0.0, 2}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE((TDoublePoint{nan, 1}).Equals({nan, 1}));
    EXPECT_TRUE((TDoubleBox{{1, 2}, {3, 4}}).Equals({{1, 2}, {3, 4}}));
    EXPECT_FALSE((TDoubleBox{{1, 2}, {3, 4}}).Equals({{1, 2}, {3, 5}}));
}

TEST(GeoCoord, ValidRangeIsClosed) {
    // Longitude ±π and latitude ±π/2 are inside; the bounds are inclusive.
    EXPECT_TRUE(IsGeoCoordValid(M_PI, -M_PI / 2));
    EXPECT_FALSE(IsGeoCoordValid(M_PI + 1e-9, 0));
    EXPECT_FALSE(IsGeoCoordValid(0, M_PI / 2 + 1e-9));
}

TEST(Outlayers, FirstPointMetAtAnExtremeKeepsIt) {
    TOutlayers o;
    UpdateOutlayers(o, {0, 0});
    EXPECT_TRUE(o.Initialized);
    UpdateOutlayers(o, {-1, 5});
    UpdateOutlayers(o, {-1, 7});
    UpdateOutlayers(o, {3, -2});
    UpdateOutlayers(o, {3, 7});
    // West keeps (-1, 5) over the tying (-1, 7), North keeps (-1, 7) over (3, 7), and (3, -2) is
    // both East and South; the starting (0, 0) is displaced on every side.
    EXPECT_EQ(o.West, (TDoublePoint{-1, 5}));
    EXPECT_EQ(o.North, (TDoublePoint{-1, 7}));
    EXPECT_EQ(o.East, (TDoublePoint{3, -2}));
    EXPECT_EQ(o.South, (TDoublePoint{3, -2}));
}

TEST(CoordPoints, AppendAndWiden) {
    TArrayOfCoordPoint dest{{1, 1}};
    AppendCoordPoints({{2, 2}, {3, 3}}, dest);
    ASSERT_EQ(dest.size(), 3u);
    EXPECT_EQ(dest[2], (TDoublePoint{3, 3}));
    // Floats widen to doubles exactly for these values.
    EXPECT_EQ(CoordPointFromSingles({0.5f, -2.25f}), (TDoublePoint{0.5, -2.25}));
}

} // namespace
} // namespace corvane
