/*
 * Azimuthal projections of the unit sphere centred on (l0, f0): stereographic, Lambert equal-area,
 * equidistant and orthographic, plus Hammer, which runs the equal-area formulas on a halved
 * longitude difference. Each Setup caches the sine and cosine of f0 for both directions. Forward
 * conversions scale the TAzimuthalTerms components by a factor k of the angular distance c.
 * Inverse conversions bound the plane radius, recover c from it and hand the rest to
 * AzimuthalInverse. Forward results are 1 on the near side, 2 when a point is moved onto the outer
 * circle and 0 when it has no place.
 */
#include "foundation/geo/projections/projection_math.h"
#include "foundation/geo/projections/projections.h"

namespace corvane {

using namespace projection_math;

namespace {

// The cosine of the angular distance of (lon, lat) from (l0, f0), and the azimuthal plane point
// of the scale factor k.
struct TAzimuthalTerms {
    // cos c, where c is the angular distance from the centre: 1 at the centre, -1 at the antipode.
    double cosc;
    double cosPhiSinDl;
    double cosF0SinPhiLessSinF0CosPhiCosDl;

    TAzimuthalTerms(const TDoublePoint& geo, double l0, double sinF0, double cosF0) {
        const double dl = geo.x - l0;
        const double sinPhi = std::sin(geo.y), cosPhi = std::cos(geo.y);
        const double cosDl = std::cos(dl);
        cosc = sinF0 * sinPhi + cosF0 * cosPhi * cosDl;
        cosPhiSinDl = cosPhi * std::sin(dl);
        cosF0SinPhiLessSinF0CosPhiCosDl = cosF0 * sinPhi - sinF0 * cosPhi * cosDl;
    }

    // The two components have length sin c, so the plane radius is k sin c.
    TDoublePoint Scaled(double k) const {
        return {k * cosPhiSinDl, k * cosF0SinPhiLessSinF0CosPhiCosDl};
    }
};

// 1 on the near side of the horizon; beyond it the point goes onto the horizon circle (2), or
// does not convert when it has no direction from the centre (0).
int HorizonResult(double cosc, double horizonCosc, TDoublePoint& cart, double horizonRadius) {
    // A horizon cosine of 0 marks points 90° from the centre.
    if (cosc >= horizonCosc)
        return 1;
    return ScaleToRadius(cart, horizonRadius) ? 2 : 0;
}

} // namespace

TStereoProjection::TStereoProjection() {
    Setup();
}

void TStereoProjection::Setup() {
    HorizonCC = 0;
    SinF0 = std::sin(f0);
    CosF0 = std::cos(f0);
}

int TStereoProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    const TAzimuthalTerms t(geo, l0, SinF0, CosF0);
    // At the antipode 1 + cos c is 0 and k would be infinite.
    if (t.cosc <= -1)
        return 0;
    // k = 2 / (1 + cos c) gives radius 2 at c = 90°, the radius HorizonResult is given.
    cart = t.Scaled(2 / (1 + t.cosc));
    return HorizonResult(t.cosc, HorizonCC, cart, 2);
}

bool TStereoProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const double rho = std::hypot(cart.x, cart.y);
    if (!(rho <= 2))
        return false;
    // rho = 2 gives c = 2 atan 1 = 90°, the horizon.
    AzimuthalInverse(cart.x, cart.y, rho, 2 * std::atan(rho / 2), SinF0, CosF0, l0, geo);
    return true;
}

TAzimEqALambertProjection::TAzimEqALambertProjection() {
    Setup();
}

void TAzimEqALambertProjection::Setup() {
    // sqrt(2 / (1 + cos c)) · sin c at cos c = 0 is sqrt 2, the plane radius of the 90° horizon.
    HorizonRadius = std::sqrt(2.0 / (0 + 1));
    SinF0 = std::sin(f0);
    CosF0 = std::cos(f0);
}

int TAzimEqALambertProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    const TAzimuthalTerms t(geo, l0, SinF0, CosF0);
    if (t.cosc <= -1)
        return 0;
    cart = t.Scaled(std::sqrt(2 / (1 + t.cosc)));
    return HorizonResult(t.cosc, 0, cart, HorizonRadius);
}

bool TAzimEqALambertProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const double rho = std::hypot(cart.x, cart.y);
    if (!(rho <= HorizonRadius))
        return false;
    // The radius is 2 sin(c/2), so rho = sqrt 2 gives c = 90°.
    AzimuthalInverse(cart.x, cart.y, rho, 2 * SafeAsin(rho / 2), SinF0, CosF0, l0, geo);
    return true;
}

TAzimEqDProjection::TAzimEqDProjection() {
    Setup();
}

void TAzimEqDProjection::Setup() {
    SinF0 = std::sin(f0);
    CosF0 = std::cos(f0);
}

int TAzimEqDProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    const TAzimuthalTerms t(geo, l0, SinF0, CosF0);
    // At the centre c = 0, and c / sin c below would be 0 / 0.
    if (t.cosc >= 1) {
        cart = {0, 0};
        return 1;
    }
    // The antipode is the whole outer circle: it has no one place.
    if (t.cosc <= -1)
        return 0;
    const double c = std::acos(t.cosc);
    // k = c / sin c makes the plane radius equal to c itself. Beyond 90° the point is moved onto
    // the circle of radius pi/2.
    cart = t.Scaled(c / std::sin(c));
    if (c <= kHalfPi)
        return 1;
    return ScaleToRadius(cart, kHalfPi) ? 2 : 0;
}

bool TAzimEqDProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const double rho = std::hypot(cart.x, cart.y);
    if (!(rho <= kHalfPi))
        return false;
    const double c = rho;
    // s is the sine of the plane point's latitude.
    const double s = std::cos(c) * SinF0 + cart.y * std::sin(c) * CosF0 / rho;
    // The poles lie on the edge with s = 1 up to rounding, and convert like any point.
    if (std::abs(s) > 1 + 1e-12)
        return false;
    AzimuthalInverse(cart.x, cart.y, rho, c, SinF0, CosF0, l0, geo);
    return true;
}

TOrthoProjection::TOrthoProjection() {
    Setup();
}

void TOrthoProjection::Setup() {
    SinF0 = std::sin(f0);
    CosF0 = std::cos(f0);
}

int TOrthoProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    const TAzimuthalTerms t(geo, l0, SinF0, CosF0);
    // With k = 1 the radius is sin c, and the far hemisphere (cos c < 0) goes onto the unit
    // circle.
    cart = t.Scaled(1);
    return HorizonResult(t.cosc, 0, cart, 1);
}

bool TOrthoProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const double rho = std::hypot(cart.x, cart.y);
    if (!(rho <= 1))
        return false;
    // asin(rho) only recovers c up to 90°, the near side that Geo2Cart keeps.
    AzimuthalInverse(cart.x, cart.y, rho, std::asin(rho), SinF0, CosF0, l0, geo);
    return true;
}

THammerProjection::THammerProjection() {
    Setup();
}

void THammerProjection::Setup() {
    SinF0 = std::sin(f0);
    CosF0 = std::cos(f0);
}

int THammerProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    // Example: f0 = 0, latitude 0, longitude l0 + pi. The half difference is pi/2, so cos c = 0, k
    // = sqrt 2 and, after doubling, x ≈ 2.83 and y = 0: the map's edge.
    const TAzimuthalTerms t({l0 + (geo.x - l0) / 2, geo.y}, l0, SinF0, CosF0);
    if (t.cosc <= -1)
        return 0;
    cart = t.Scaled(std::sqrt(2 / (1 + t.cosc)));
    cart.x *= 2;
    return 1;
}

bool THammerProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    // x is halved back before the radius is taken, so the edge point above gives rho = sqrt 2.
    const double rho = std::sqrt(cart.x * cart.x / 4 + cart.y * cart.y);
    if (!(rho <= 2))
        return false;
    const double c = 2 * SafeAsin(rho / 2);
    const double sinC = std::sin(c), cosC = std::cos(c);
    // Doubling the atan2 undoes the halved longitude difference of Geo2Cart.
    const double lon =
        l0 + 2 * std::atan2(cart.x / 2 * sinC, rho * CosF0 * cosC - cart.y * SinF0 * sinC);
    if (!LongitudeInRange(lon))
        return false;
    geo = {lon, SafeAsin(cosC * SinF0 + cart.y * sinC * CosF0 / rho)};
    return true;
}

} // namespace corvane
