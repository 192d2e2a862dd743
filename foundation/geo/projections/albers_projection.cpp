/*
 * Albers equal-area conic projection on the unit sphere. Its parameters are a central parallel f0,
 * a central meridian l0 and an opening df, with the two standard parallels placed symmetrically
 * about f0. Setup derives the cone constant and radius terms that both conversions read. It also
 * flags the degenerate cases, in which neither conversion converts.
 */
#include "foundation/geo/projections/projection_math.h"
#include "foundation/geo/projections/projections.h"

namespace corvane {

using namespace projection_math;

TConEqAAlbersProjection::TConEqAAlbersProjection() {
    Setup();
}

QString TConEqAAlbersProjection::GetParam(int n) const {
    switch (n) {
    case 1:
        return ParamRadianText(f0);
    case 2:
        return ParamRadianText(l0);
    case 3:
        return ParamRadianText(df);
    default:
        return QString();
    }
}

void TConEqAAlbersProjection::SetParam(int n, const QString& value) {
    switch (n) {
    case 1:
        f0 = Str2ParamRadian(value);
        break;
    case 2:
        l0 = Str2ParamRadian(value);
        break;
    case 3:
        // Empty text means df = 0, so both standard parallels fall on f0.
        df = value.trimmed().isEmpty() ? 0 : Str2ParamRadian(value);
        break;
    default:
        break;
    }
}

QString TConEqAAlbersProjection::GetParamName(int n) const {
    switch (n) {
    case 1:
        return CentralParallelName();
    case 2:
        return CentralMeridianName();
    case 3:
        return QStringLiteral("Odstęp sieczności");
    default:
        return QString();
    }
}

void TConEqAAlbersProjection::Setup() {
    // With f0 = 0 the remaining terms keep their old values and are not read.
    IsLambertCyl = f0 == 0;
    if (IsLambertCyl)
        return;
    const double phi1 = f0 - df / 2, phi2 = f0 + df / 2;
    NN = (std::sin(phi1) + std::sin(phi2)) / 2;
    // Standard parallels symmetric about the equator make a cylinder too.
    if (NN == 0) {
        IsLambertCyl = true;
        return;
    }
    // C and ro0 set the plane radius rho = sqrt(C - 2 NN sin phi) / NN. Example: f0 = 0.5 and df =
    // 0 give NN ≈ 0.4794, C ≈ 1.2298 and ro0 ≈ 1.8306 (cot 0.5), so the point (l0, f0) lands on
    // the plane origin.
    C = std::cos(phi1) * std::cos(phi1) + 2 * NN * std::sin(phi1);
    ro0 = std::sqrt(C - 2 * NN * std::sin(f0)) / NN;
}

int TConEqAAlbersProjection::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    if (IsLambertCyl)
        return 0;
    const double q = C - 2 * NN * std::sin(geo.y);
    // A negative q leaves no real radius for this latitude, so the point does not convert.
    if (q < 0)
        return 0;
    const double rho = std::sqrt(q) / NN;
    const double theta = NN * (geo.x - l0);
    cart = {rho * std::sin(theta), ro0 - rho * std::cos(theta)};
    return 1;
}

bool TConEqAAlbersProjection::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    if (IsLambertCyl)
        return false;
    if (cart.x == 0 && cart.y == 0) {
        geo = {l0, f0};
        return true;
    }
    const double r = ro0 - cart.y;
    if (r == 0)
        return false;
    const double rho = std::hypot(cart.x, r);
    // For a southern cone (NN < 0) both arguments are negated so that theta keeps the sign
    // Geo2Cart gave it.
    const double theta = NN > 0 ? std::atan2(cart.x, r) : std::atan2(-cart.x, -r);
    const double lon = l0 + theta / NN;
    const double s = (C - rho * rho * NN * NN) / (2 * NN);
    // The negated test also rejects a NaN s, and longitudes that unwind out of range are refused.
    if (!(std::abs(s) <= 1) || !LongitudeInRange(lon))
        return false;
    geo = {lon, std::asin(s)};
    return true;
}

} // namespace corvane
