#pragma once

#include "foundation/core/points.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::projection_math {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kHalfPi = std::numbers::pi / 2;

// Rounding may carry a sine or cosine a hair beyond ±1.
inline double SafeAsin(double s) {
    return std::asin(std::clamp(s, -1.0, 1.0));
}

// A longitude brought into [-π, π].
inline double FoldLongitude(double lon) {
    return std::abs(lon) > kPi ? std::remainder(lon, 2 * kPi) : lon;
}

inline bool LongitudeInRange(double lon) {
    return lon >= -kPi && lon <= kPi;
}

// (x, y) moved along its direction onto the circle of the radius; false for the origin, which
// has no direction.
inline bool ScaleToRadius(TDoublePoint& p, double radius) {
    const double r = std::hypot(p.x, p.y);
    if (!(r > 0))
        return false;
    p.x *= radius / r;
    p.y *= radius / r;
    return true;
}

// The inverse shared by the azimuthal projections: the plane point (x, y) at distance rho from
// the centre lies at the angular distance c from (l0, f0).
inline void AzimuthalInverse(double x, double y, double rho, double c, double sinF0, double cosF0,
                             double l0, TDoublePoint& geo) {
    const double sinC = std::sin(c), cosC = std::cos(c);
    geo.x = FoldLongitude(l0 + std::atan2(x * sinC, rho * cosF0 * cosC - y * sinF0 * sinC));
    geo.y = SafeAsin(cosC * sinF0 + y * sinC * cosF0 / rho);
}

} // namespace corvane::projection_math
