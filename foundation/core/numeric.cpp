/*
 * Numeric helpers for byte reversal, rounding and clamping, angle conversion and direction, and a
 * logistic curve.
 */
#include "foundation/core/numeric.h"

#include "foundation/core/rounding.h"

#include <cmath>
#include <numbers>

namespace corvane {

uint32_t SwapByteOrder32(uint32_t v) {
    // Example: 0x11223344 becomes 0x44332211.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

int32_t SwapByteOrderInt(int32_t v) {
    return static_cast<int32_t>(SwapByteOrder32(static_cast<uint32_t>(v)));
}

uint16_t SwapByteOrder16(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

int32_t RoundedMidpoint(int32_t a, int32_t b) {
    // Adding as doubles avoids the int32 overflow that a + b could hit.
    return Round32((static_cast<double>(a) + static_cast<double>(b)) / 2.0);
}

int32_t ClampRound(double x, int32_t lo, int32_t hi) {
    // Out-of-range values return before Round32 is reached. A NaN fails both tests and is passed
    // on to Round32.
    if (x > hi)
        return hi;
    if (x < lo)
        return lo;
    return Round32(x);
}

double DegToRad(double x) {
    return x * std::numbers::pi / 180.0;
}

double RadToDeg(double x) {
    return x * 57.29577951308232;
}

double Pt2LM(double x) {
    return x * 3.5277777780000004;
}

double Azimuth(double dx, double dy) {
    constexpr double pi = std::numbers::pi;
    if (dx == 0)
        return dy >= 0 ? 0.0 : pi;
    if (dy == 0)
        return dx > 0 ? pi / 2 : 3 * pi / 2;
    // Example: dx = 1, dy = -1 gives atan(1) + pi/2 = 3*pi/4; (0, 0) gives 0.
    if (dx > 0)
        return dy > 0 ? std::atan(dx / dy) : std::atan(-dy / dx) + pi / 2;
    return dy < 0 ? std::atan(-dx / -dy) + pi : std::atan(dy / -dx) + 3 * pi / 2;
}

void PointQuadrant(double x, double y, int32_t& q, double& t) {
    if (x >= 0 && y > 0) {
        q = 0;
        t = x / y;
    } else if (x > 0 && y <= 0) {
        q = 1;
        t = -y / x;
    } else if (x <= 0 && y < 0) {
        q = 2;
        t = x / y;
    } else if (x < 0 && y >= 0) {
        q = 3;
        t = y / -x;
    } else {
        q = 0;
        t = 0;
    }
}

void AngleQuadrant(double angle, int32_t& q, double& t) {
    constexpr double halfPi = std::numbers::pi / 2;
    // Example: angle 7 gives q = 4 and t = tan(7 - 2*pi) before q wraps to 0. Angle -5 gives q =
    // -3, which % leaves negative.
    q = Trunc32(angle / halfPi);
    t = std::tan(angle - q * halfPi);
    if (q < 0 || q > 3)
        q %= 4;
}

double LogisticStep(double x) {
    // The result is 1/2 at x = 0, tends toward 1 as x falls and toward 0 as x rises.
    return 1.0 / (std::exp(x) + 1.0);
}

double LogisticBlend(double x, double a, double b) {
    return a + (b - a) * LogisticStep(x);
}

double Logit4(double x, const TLogit4Params& p) {
    // At x = c the step is 1/2, so the result is (a + b)/2.
    return LogisticBlend(p.d * (x - p.c) / p.c, p.a, p.b);
}

} // namespace corvane
