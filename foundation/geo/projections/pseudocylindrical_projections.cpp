#include "foundation/core/numeric.h"
#include "foundation/geo/projections/projection_math.h"
#include "foundation/geo/projections/projections.h"

namespace corvane {

using namespace projection_math;

namespace {

// The last Newton correction of the Mollweide angle, in radians.
constexpr double kMollweideTolerance = 1e-12;
constexpr int kMollweideMaxSteps = 100;

// e − sin e without the cancellation that ruins it for small e.
double EMinusSinE(double e) {
    if (e >= 0.25)
        return e - std::sin(e);
    const double e2 = e * e;
    double term = e * e2 / 6, sum = 0;
    for (int k = 4; k <= 16; k += 2) {
        sum += term;
        term *= -e2 / (k * (k + 1));
    }
    return sum;
}

} // namespace

// Solving 2θ + sin 2θ = π sin φ for u = 2θ by Newton's method stalls near the poles, where the
// derivative 1 + cos u vanishes and the equation's two sides cancel. The distance e = π − 2|θ|
// from the pole instead solves e − sin e = π (1 − sin |φ|), whose right-hand side is computed
// without cancellation as π cos²φ / (1 + sin |φ|); starting from the small-angle solution
// ∛(6 · right-hand side), which lies below the root of this convex equation, the iteration
// converges monotonically from the first step on.
double TMollweideProjection::AuxiliaryAngle(double phi) {
    if (std::isnan(phi))
        return phi;
    if (std::abs(phi) >= kHalfPi)
        return std::copysign(kHalfPi, phi);
    const double s = std::abs(std::sin(phi)), c = std::cos(phi);
    const double rhs = kPi * c * c / (1 + s);
    if (rhs == 0)
        return std::copysign(kHalfPi, phi);
    double e = std::min(std::cbrt(6 * rhs), kPi);
    for (int step = 0; step < kMollweideMaxSteps; ++step) {
        const double half = std::sin(e / 2);
        const double slope = 2 * half * half;
        if (slope == 0)
            break;
        const double correction = (EMinusSinE(e) - rhs) / slope;
        e = std::clamp(e - correction, 0.0, kPi);
        if (std::abs(correction) <= kMollweideTolerance)
            break;
    }
    return std::copysign((kPi - e) / 2, phi);
}

TMollweideProjection::TMollweideProjection() {
    Setup();
}

void TMollweideProjection::Setup() {
    MAGIC1 = std::sqrt(8.0) / kPi;
    SQRT2 = std::sqrt(2.0);
    SQRT8 = std::sqrt(8.0);
    YOffset = SQRT2 * std::sin(AuxiliaryAngle(f0));
}

int TMollweideProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    const double theta = AuxiliaryAngle(geo.y);
    cart = {MAGIC1 * (geo.x - l0) * std::cos(theta), SQRT2 * std::sin(theta) - YOffset};
    return 1;
}

bool TMollweideProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    const double s = (cart.y + YOffset) / SQRT2;
    // |s| = 1 is a pole, which the forward conversion reaches.
    if (!(std::abs(s) <= 1))
        return false;
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const double theta = std::asin(s);
    const double cosTheta = std::cos(theta);
    const double lon = cosTheta == 0 ? l0 : l0 + kPi * cart.x / (SQRT8 * cosTheta);
    if (!LongitudeInRange(lon))
        return false;
    geo = {lon, SafeAsin((2 * theta + std::sin(2 * theta)) / kPi)};
    return true;
}

TSinusoidalProjection::TSinusoidalProjection() {
    Setup();
}

void TSinusoidalProjection::Setup() {
    FILIMIT = DegToRad(90);
    f0 = std::clamp(f0, -FILIMIT, FILIMIT);
    SinFiLimit = std::sin(FILIMIT);
    YOffset = f0;
}

int TSinusoidalProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    cart = {(geo.x - l0) * std::cos(geo.y), geo.y - YOffset};
    return 1;
}

bool TSinusoidalProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    const double lat = cart.y + YOffset;
    const double cosLat = std::cos(lat);
    const double lon = cosLat == 0 ? l0 : l0 + cart.x / cosLat;
    if (!LongitudeInRange(lon) || !(std::abs(lat) <= FILIMIT))
        return false;
    geo = {lon, lat};
    return true;
}

} // namespace corvane
