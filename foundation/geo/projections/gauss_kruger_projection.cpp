/*
 * Gauss-Kruger series for an ellipsoid, with plane units in earth radii. The constructor stores
 * the semi-major axis as a multiple of the earth radius together with the flattening entry. Setup
 * then derives the flattening, the eccentricities, the meridian-arc coefficients, the arc M0 at f0
 * and the footpoint coefficients that both directions read, so SetEllipsParams must always be
 * followed by Setup. Geo2Cart clamps x to ±π/16 and y to ±π/2 and returns 2 when it does; Cart2Geo
 * rejects plane points outside that window.
 */
#include "foundation/geo/plane_geometry.h"
#include "foundation/geo/projections/projection_math.h"
#include "foundation/geo/projections/projections.h"

namespace corvane {

using namespace projection_math;

namespace {

// The plane is cut 1/32 of a great circle either side of the central meridian.
constexpr double kXLimit = kPi / 16;

} // namespace

TGaussKrugerProjection::TGaussKrugerProjection() {
    // fEllipsParams.a is in kilometres, so dividing by kEarthRadiusKm gives Alpha in earth radii.
    // This must run before Setup, which reads fEData.
    SetEllipsParams(fEllipsParams.a / kEarthRadiusKm, fEllipsParams.UserF);
    Setup();
}

void TGaussKrugerProjection::SetEllipsParams(double alphaFactor, double userF) {
    fEData.Alpha = alphaFactor;
    fEData.UserF = userF;
}

double TGaussKrugerProjection::MeridianArc(double phi) const {
    // This is the distance along a meridian from the equator to phi, in earth radii; it is zero at
    // phi = 0.
    return fEData.Alpha * (CoefM0 * phi - CoefM1 * std::sin(2 * phi) + CoefM2 * std::sin(4 * phi) -
                           CoefM3 * std::sin(6 * phi));
}

void TGaussKrugerProjection::Setup() {
    TEllipsData& d = fEData;
    // The ellipsoid table keeps an inverse flattening, or the flattening itself where it is
    // below 1, or 0 for a sphere.
    d.f = d.UserF > 1 ? 1 / d.UserF : (d.UserF > 0 && d.UserF < 1 ? d.UserF : 0);
    // On a sphere f = 0, so e2 and ep2 are 0, b equals Alpha and only CoefM0 = 1 is non-zero,
    // which makes MeridianArc reduce to Alpha·phi.
    d.e2 = 2 * d.f - d.f * d.f;
    d.b = d.Alpha - d.f * d.Alpha;
    d.ep2 = (d.Alpha * d.Alpha - d.b * d.b) / (d.b * d.b);
    const double e2 = d.e2, e4 = e2 * e2, e6 = e4 * e2;
    CoefM0 = 1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256;
    CoefM1 = 3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024;
    CoefM2 = 15 * e4 / 256 + 45 * e6 / 1024;
    CoefM3 = 35 * e6 / 3072;
    // Subtracting M0 in both directions puts parallel f0 on the central meridian at y = 0.
    M0 = MeridianArc(f0);
    // This is the arc length per radian of rectifying latitude; the inverse divides by it to
    // obtain mu.
    RectLatDenom = d.Alpha * CoefM0;
    const double root = std::sqrt(1 - e2);
    // On a sphere root = 1, so e1 and every FootParam are 0 and phi1 equals mu.
    const double e1 = (1 - root) / (1 + root);
    const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_3 * e1;
    FootParam1 = 3 * e1 / 2 - 27 * e1_3 / 32;
    FootParam2 = 21 * e1_2 / 16 - 55 * e1_4 / 32;
    FootParam3 = 151 * e1_3 / 96;
    FootParam4 = 1097 * e1_4 / 512;
}

int TGaussKrugerProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    const TEllipsData& d = fEData;
    const double phi = geo.y;
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi), t = std::tan(phi);
    const double n = d.Alpha / std::sqrt(1 - d.e2 * sinPhi * sinPhi);
    const double tt = t * t;
    const double c = d.ep2 * cosPhi * cosPhi;
    // a is the longitude difference scaled by cos φ; the series below are powers of a up to the
    // sixth.
    const double a = (geo.x - l0) * cosPhi;
    const double a2 = a * a, a3 = a2 * a, a4 = a3 * a, a5 = a4 * a, a6 = a5 * a;
    cart.x =
        n * (a + (1 - tt + c) * a3 / 6 + (5 - 18 * tt + tt * tt + 72 * c - 58 * d.ep2) * a5 / 120);
    cart.y = MeridianArc(phi) - M0 +
             n * t *
                 (a2 / 2 + (5 - tt + 9 * c + 4 * c * c) * a4 / 24 +
                  (61 - 58 * tt + tt * tt + 600 * c - 330 * d.ep2) * a6 / 720);
    int result = 1;
    // Points farther than π/16 from the central meridian are pinned to that limit.
    if (std::abs(cart.x) > kXLimit) {
        cart.x = std::copysign(kXLimit, cart.x);
        result = 2;
    }
    if (std::abs(cart.y) > kHalfPi) {
        cart.y = std::copysign(kHalfPi, cart.y);
        result = 2;
    }
    return result;
}

bool TGaussKrugerProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    if (!(std::abs(cart.x) <= kXLimit && std::abs(cart.y) <= kHalfPi))
        return false;
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const TEllipsData& d = fEData;
    // mu is the rectifying latitude of the arc M0 + y along the central meridian.
    const double mu = (M0 + cart.y) / RectLatDenom;
    // phi1 is the footpoint latitude: the latitude on the central meridian whose arc equals M0 +
    // y.
    const double phi1 = mu + FootParam1 * std::sin(2 * mu) + FootParam2 * std::sin(4 * mu) +
                        FootParam3 * std::sin(6 * mu) + FootParam4 * std::sin(8 * mu);
    const double sinPhi1 = std::sin(phi1), cosPhi1 = std::cos(phi1), tanPhi1 = std::tan(phi1);
    const double t1 = tanPhi1 * tanPhi1;
    const double c1 = d.ep2 * cosPhi1 * cosPhi1;
    const double w = 1 - d.e2 * sinPhi1 * sinPhi1;
    const double n1 = d.Alpha / std::sqrt(w);
    const double r1 = d.Alpha * (1 - d.e2) / (w * std::sqrt(w));
    // dd is the plane x divided by the footpoint's normal radius n1; both series below are powers
    // of dd.
    const double dd = cart.x / n1;
    const double d2 = dd * dd, d3 = d2 * dd, d4 = d3 * dd, d5 = d4 * dd, d6 = d5 * dd;
    const double lat =
        phi1 -
        (n1 * tanPhi1 / r1) *
            (d2 / 2 - (5 + 3 * t1 + 10 * c1 - 4 * c1 * c1 - 9 * d.ep2) * d4 / 24 +
             (61 + 90 * t1 + 298 * c1 + 45 * t1 * t1 - 252 * d.ep2 - 3 * c1 * c1) * d6 / 720);
    const double lon =
        l0 + (dd - (1 + 2 * t1 + c1) * d3 / 6 +
              (5 - 2 * c1 + 28 * t1 - 3 * c1 * c1 + 8 * d.ep2 + 24 * t1 * t1) * d5 / 120) /
                 cosPhi1;
    // Beyond a pole the series give no point of the globe.
    if (!(std::abs(lat) <= kHalfPi) || !std::isfinite(lon))
        return false;
    // The longitude series can leave [−π, π] at high latitudes, so it is folded back.
    geo = {FoldLongitude(lon), lat};
    return true;
}

} // namespace corvane
