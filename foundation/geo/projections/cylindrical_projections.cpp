/*
 * Converts between geographic radians (x longitude, y latitude) and the plane of a unit sphere for
 * the equidistant cylindrical, Mercator, oblique Mercator, transverse Mercator and Miller
 * projections. Each constructor calls Setup, which caches values derived from the centre f0, l0,
 * so Setup must run again whenever these change. Geo2Cart returns 1 for a normal point, 2 when it
 * moved the point onto a limit, and 0 when it cannot project it. Cart2Geo returns false for plane
 * points that fall off the globe, and each inverse maps the plane origin straight to (l0, f0).
 */
#include "foundation/core/numeric.h"
#include "foundation/geo/projections/projection_math.h"
#include "foundation/geo/projections/projections.h"

namespace corvane {

using namespace projection_math;

namespace {

// A clamped projection answers 2 for points moved onto its limit.
constexpr double kMercatorALimit = 0.9999999;
// Rounding must not push the image of a limit latitude out of the inverse's domain.
constexpr double kLimitSlack = 1e-12;

// ½ ln((1 + sin φ) / (1 − sin φ)): the Mercator ordinate of a latitude.
double MercatorOrdinate(double phi) {
    // This is infinite at ±90°, which is why Mercator cuts at FILIMIT; at 85° it gives about
    // 3.131.
    return std::atanh(std::sin(phi));
}

// Clamps v to ±limit, noting the clamp in result.
void ClampToLimit(double& v, double limit, int& result) {
    // A value exactly at the limit passes untouched. result is only ever raised to 2 and never
    // reset, so after a chain of clamps it is 2 if any of them fired.
    if (std::abs(v) > limit) {
        v = std::copysign(limit, v);
        result = 2;
    }
}

} // namespace

TCylEqDProjection::TCylEqDProjection() {
    Setup();
}

void TCylEqDProjection::Setup() {
    CosF0 = std::cos(f0);
}

int TCylEqDProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    // Scale is true along parallel f0 because the longitude difference shrinks by cos f0. For
    // example, with f0 = 60° a point 10° east of l0 gets x = 0.1745 × 0.5 ≈ 0.0873. This
    // projection never clamps.
    cart = {(geo.x - l0) * CosF0, geo.y - f0};
    return 1;
}

bool TCylEqDProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    // The origin returns the exact centre without going through the division by CosF0.
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const TDoublePoint g{l0 + cart.x / CosF0, f0 + cart.y};
    // The negated comparison also rejects a NaN latitude.
    if (!LongitudeInRange(g.x) || !(std::abs(g.y) <= kHalfPi))
        return false;
    geo = g;
    return true;
}

TMercatorProjection::TMercatorProjection() {
    Setup();
}

void TMercatorProjection::Setup() {
    FILIMIT = DegToRad(85);
    // f0 is kept within ±85° so that YOffset stays finite.
    f0 = std::clamp(f0, -FILIMIT, FILIMIT);
    CartFiLimitNorth = MercatorOrdinate(FILIMIT);
    CartFiLimitSouth = MercatorOrdinate(-FILIMIT);
    // Subtracting YOffset puts parallel f0 at y = 0, which matches the origin shortcut in
    // Cart2Geo.
    YOffset = MercatorOrdinate(f0);
}

int TMercatorProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    cart.x = geo.x - l0;
    if (std::abs(geo.y) <= FILIMIT) {
        cart.y = MercatorOrdinate(geo.y) - YOffset;
        return 1;
    }
    // A point beyond ±85° is pinned to the precomputed limit ordinate of its hemisphere and
    // reported as 2.
    cart.y = (geo.y > 0 ? CartFiLimitNorth : CartFiLimitSouth) - YOffset;
    return 2;
}

bool TMercatorProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const double lon = l0 + cart.x;
    // This inverts atanh(sin φ). For example, cart.y + YOffset = 0 gives π/2 − 2·π/4 = 0.
    const double lat = kHalfPi - 2 * std::atan(std::exp(-(cart.y + YOffset)));
    if (!LongitudeInRange(lon) || !(std::abs(lat) <= FILIMIT + kLimitSlack))
        return false;
    // Latitudes admitted by the slack are brought back to exactly ±85°.
    geo = {lon, std::clamp(lat, -FILIMIT, FILIMIT)};
    return true;
}

TMercatorObliqueProjection::TMercatorObliqueProjection() {
    Setup();
}

void TMercatorObliqueProjection::Setup() {
    // Because Azim is fixed at π/2, SinFp reduces to cos f0: on the equator SinFp = 1 and CosFp =
    // 0.
    Azim = kHalfPi;
    // sin φp and cos φp of φp = arcsin(cos f0 sin Azim), without the detour through the angle,
    // so that on the equator the pole is exactly the north pole.
    SinFp = std::clamp(std::cos(f0) * std::sin(Azim), -1.0, 1.0);
    CosFp = std::sqrt(1 - SinFp * SinFp);
}

int TMercatorObliqueProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    const double dl = geo.x - l0;
    const double cosDl = std::cos(dl), sinDl = std::sin(dl);
    // Only an exactly zero cosine stops here. cart is then left untouched and the point is
    // reported as not convertible.
    if (cosDl == 0)
        return 0;
    int result = 1;
    double a = SinFp * std::sin(geo.y) - CosFp * std::cos(geo.y) * sinDl;
    // Clamping before atanh keeps y finite, at about 8.4 at most; the clamp to π/2 below then
    // catches any |a| above tanh(π/2) ≈ 0.917.
    ClampToLimit(a, kMercatorALimit, result);
    // atan2 with cosDl as its second argument lets x cover (−π, π] before it is clamped to ±π/2.
    cart.x = std::atan2(std::tan(geo.y) * CosFp + SinFp * sinDl, cosDl);
    cart.y = std::atanh(a);
    ClampToLimit(cart.y, kHalfPi, result);
    ClampToLimit(cart.x, kHalfPi, result);
    return result;
}

bool TMercatorObliqueProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    // This window mirrors the forward clamps, and the negated test also rejects NaN.
    if (!(std::abs(cart.x) <= kHalfPi && std::abs(cart.y) <= kHalfPi))
        return false;
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const double coshY = std::cosh(cart.y), sinhY = std::sinh(cart.y);
    const double cosX = std::cos(cart.x), sinX = std::sin(cart.x);
    if (cosX == 0)
        return false;
    geo.y = SafeAsin(SinFp * (sinhY / coshY) + CosFp * sinX / coshY);
    // The offset is taken with atan, not atan2, so the longitude stays within ±π/2 of l0 and is
    // not folded.
    geo.x = l0 + std::atan((SinFp * sinX - CosFp * sinhY) / cosX);
    return true;
}

TMercatorTransProjection::TMercatorTransProjection() {
    Setup();
}

// Nothing is cached here; f0 is read directly by both directions.
void TMercatorTransProjection::Setup() {}

int TMercatorTransProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    const double dl = geo.x - l0;
    const double cosDl = std::cos(dl);
    if (cosDl == 0)
        return 0;
    int result = 1;
    double b = std::cos(geo.y) * std::sin(dl);
    // The clamp keeps atanh finite; any |b| above tanh(π/4) ≈ 0.656 then ends on the x limit.
    ClampToLimit(b, kMercatorALimit, result);
    cart.x = std::atanh(b);
    cart.y = std::atan2(std::tan(geo.y), cosDl) - f0;
    ClampToLimit(cart.y, kHalfPi, result);
    ClampToLimit(cart.x, kPi / 4, result);
    return result;
}

bool TMercatorTransProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    if (!(std::abs(cart.x) <= kPi / 4 && std::abs(cart.y) <= kHalfPi))
        return false;
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const double d = cart.y + f0;
    const double cosD = std::cos(d);
    if (cosD == 0)
        return false;
    // atan2 can move the longitude up to ±π from l0, so the result is folded back into [−π, π].
    geo.x = FoldLongitude(l0 + std::atan2(std::sinh(cart.x), cosD));
    geo.y = SafeAsin(std::sin(d) / std::cosh(cart.x));
    return true;
}

TMillerProjection::TMillerProjection() {
    Setup();
}

namespace {

double MillerOrdinate(double phi) {
    // The argument is Mercator's of 0.8φ, scaled by 1.25, so it stays finite at the poles: at 90°
    // it is 1.25 × atanh(sin 72°) ≈ 2.304. No clamping is needed.
    return 1.25 * std::atanh(std::sin(0.8 * phi));
}

} // namespace

void TMillerProjection::Setup() {
    YOffset = MillerOrdinate(f0);
}

int TMillerProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    cart = {geo.x - l0, MillerOrdinate(geo.y) - YOffset};
    return 1;
}

bool TMillerProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const double lon = l0 + cart.x;
    // This inverts MillerOrdinate. For example, cart.y + YOffset = 0 gives 5π/8 − 2.5·π/4 = 0.
    // Beyond ±2.304 the latitude passes ±π/2 and is rejected below.
    const double lat = 5 * kPi / 8 - 2.5 * std::atan(std::exp(-0.8 * (cart.y + YOffset)));
    if (!LongitudeInRange(lon) || !(std::abs(lat) <= kHalfPi))
        return false;
    geo = {lon, lat};
    return true;
}

} // namespace corvane
