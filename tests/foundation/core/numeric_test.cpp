/*
 * Checks the numeric helpers: azimuth and quadrant of a direction, half-to-even rounding with
 * clamping, byte-order reversal, bit flags, unit conversions and a four-parameter logistic curve.
 * The conversions that cannot take NaN must throw EConvertError.
 */
#include "foundation/core/numeric.h"

#include "foundation/core/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

TEST(Azimuth, ClockwiseFromNorth) {
    struct Case {
        // Azimuth runs clockwise from +y in [0, 2π); the zero vector gives 0.
        double dx, dy, expected;
    };
    const Case cases[] = {
        {1, 1, M_PI / 4},
        {1, -1, 3 * M_PI / 4},
        {-1, -1, 5 * M_PI / 4},
        {-1, 1, 7 * M_PI / 4},
        {0, 0, 0},
        {0, -2, M_PI},
        {0, 3, 0},
        {2, 0, M_PI / 2},
        {-2, 0, 3 * M_PI / 2},
        {1, std::sqrt(3.0), M_PI / 6},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Azimuth(c.dx, c.dy), c.expected, 1e-15) << c.dx << ", " << c.dy;
}

TEST(Quadrants, PointAndAngle) {
    struct Case {
        double x, y;
        int q;
        double t;
    };
    // q counts quadrants clockwise from +y and t is the tangent within it: (1, 2) is quadrant 0
    // with t = 1/2, (2, -1) quadrant 1 with t = 1/2; the origin gives 0 and 0.
    const Case cases[] = {{0, 2, 0, 0},    {1, 2, 0, 0.5},  {2, 0, 1, 0},
                          {2, -1, 1, 0.5}, {0, -2, 2, 0},   {-1, -2, 2, 0.5},
                          {-2, 0, 3, 0},   {-2, 1, 3, 0.5}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        int32_t q = -1;
        double t = -1;
        PointQuadrant(c.x, c.y, q, t);
        EXPECT_EQ(q, c.q) << c.x << ", " << c.y;
        EXPECT_DOUBLE_EQ(t, c.t) << c.x << ", " << c.y;
    }

    int32_t q = 0;
    double t = 0;
    // 3π/4 is quadrant 1 with π/4 left over, whose tangent is 1.
    AngleQuadrant(M_PI / 2 + M_PI / 4, q, t);
    EXPECT_EQ(q, 1);
    EXPECT_NEAR(t, 1, 1e-15);
    // 4π + 0.1 wraps back to quadrant 0.
    AngleQuadrant(4 * M_PI + 0.1, q, t);
    EXPECT_EQ(q, 0);
    EXPECT_NEAR(t, std::tan(0.1), 1e-12);
    // A negative angle gives quadrant -1 and a negative remainder, tan(-0.1).
    AngleQuadrant(-M_PI / 2 - 0.1, q, t);
    EXPECT_EQ(q, -1);
    EXPECT_NEAR(t, std::tan(-0.1), 1e-12);
    EXPECT_THROW(AngleQuadrant(std::numeric_limits<double>::quiet_NaN(), q, t), EConvertError);
}

TEST(IntegerRoutines, HalvesGoToEven) {
    // 1.5 and 2.5 both go to 2, and -1.5 to -2.
    EXPECT_EQ(RoundedMidpoint(1, 2), 2);
    EXPECT_EQ(RoundedMidpoint(2, 3), 2);
    EXPECT_EQ(RoundedMidpoint(-3, 0), -2);
    // The midpoint of the largest int with itself stays in range.
    EXPECT_EQ(RoundedMidpoint(2147483647, 2147483647), 2147483647);
    // 2.5 rounds down to 2 and 3.5 up to 4; infinities and huge values clamp to the bounds.
    EXPECT_EQ(ClampRound(2.5, 0, 10), 2);
    EXPECT_EQ(ClampRound(3.5, 0, 10), 4);
    EXPECT_EQ(ClampRound(1e300, 0, 10), 10);
    EXPECT_EQ(ClampRound(-std::numeric_limits<double>::infinity(), -4, 10), -4);
    EXPECT_THROW(ClampRound(std::numeric_limits<double>::quiet_NaN(), 0, 10), EConvertError);
}

TEST(ByteOrder, Reversal) {
    EXPECT_EQ(SwapByteOrder32(0x11223344u), 0x44332211u);
    // 0x0A270000 reversed is 0x0000270A, 9994.
    EXPECT_EQ(SwapByteOrderInt(0x0A270000), 9994);
    EXPECT_EQ(SwapByteOrder16(0xABCD), 0xCDAB);
}

TEST(Flags, SetAndTest) {
    int32_t f = 0x5;
    EXPECT_TRUE(AllFlagsSet(f, 0x5));
    EXPECT_FALSE(AllFlagsSet(f, 0x7));
    EXPECT_TRUE(AnyFlagSet(f, 0x6));
    EXPECT_FALSE(AnyFlagSet(f, 0x8));
    SetFlags(f, 0x3, true);
    EXPECT_EQ(f, 0x7);
    SetFlags(f, 0x6, false);
    EXPECT_EQ(f, 0x1);
}

TEST(Units, AnglesAndPoints) {
    EXPECT_DOUBLE_EQ(DegToRad(180), M_PI);
    EXPECT_DOUBLE_EQ(RadToDeg(M_PI), 180);
    EXPECT_DOUBLE_EQ(Pt2LM(10), 35.277777780000004);
}

TEST(Logistic, MidpointAndLimits) {
    const TLogit4Params p{2, 10, 50, 8};
    // At 50 the curve is halfway between its limits, (2 + 10)/2; it nears 10 at 0 and 2 at 500.
    EXPECT_DOUBLE_EQ(Logit4(50, p), 6);
    EXPECT_NEAR(Logit4(0, p), 10, 1e-2);
    EXPECT_NEAR(Logit4(500, p), 2, 1e-12);
    EXPECT_DOUBLE_EQ(LogisticStep(0), 0.5);
    // At 0 the blend weighs 4 and 8 equally, giving 6.
    EXPECT_DOUBLE_EQ(LogisticBlend(0, 4, 8), 6);
}

} // namespace
} // namespace corvane
