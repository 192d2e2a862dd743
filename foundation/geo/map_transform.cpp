/*
 * Implements the shared parts of TGeneralTransform. Scale and resolution set logEarthRadius, and
 * with the false-centre offsets XOff and YOff it links Cartesian, screen and DIB coordinates.
 * Cart2Scr subtracts the offsets and multiplies by logEarthRadius, and Scr2Cart undoes this. Box,
 * edge and move operations are built from the per-point Geo2Scr, Scr2Geo, Geo2Cart and Cart2Geo of
 * the concrete transform. Control points are numbered from 1 in the public methods and stored from
 * 0 in fCP.
 */
#include "foundation/geo/map_transform.h"

#include "foundation/core/numeric.h"
#include "foundation/geo/plane_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

constexpr double kPi = std::numbers::pi;
// Tenths of a millimetre per kilometre on paper: the earth radius at scale 1:1.
constexpr double kLMPerKm = 1e7;

TPoint ClampedPoint(int64_t x, int64_t y) {
    // Clamping in 64 bits before narrowing keeps the cast from wrapping when the sum of a screen
    // point and an offset leaves the int32 range.
    return {static_cast<int32_t>(std::clamp<int64_t>(x, -kMaxGDICoord, kMaxGDICoord)),
            static_cast<int32_t>(std::clamp<int64_t>(y, -kMaxGDICoord, kMaxGDICoord))};
}

// The box of geo's four corners converted; false, leaving box as it was, when a corner does not
// convert.
template <typename Point, typename Box, typename Convert>
bool CornersBox(const TDoubleBox& geo, Box& box, Convert convert) {
    // All four corners are converted before box is touched, so a failure leaves it unchanged. The
    // result is taken by min and max because a projection can turn the box so that geo.P1 no
    // longer maps to a least corner.
    const TDoublePoint corners[4] = {geo.P1, {geo.P2.x, geo.P1.y}, {geo.P1.x, geo.P2.y}, geo.P2};
    Point p[4];
    for (int i = 0; i < 4; ++i)
        if (!convert(corners[i], p[i]))
            return false;
    box.P1 = box.P2 = p[0];
    for (const Point& q : p) {
        box.P1.x = std::min(box.P1.x, q.x);
        box.P1.y = std::min(box.P1.y, q.y);
        box.P2.x = std::max(box.P2.x, q.x);
        box.P2.y = std::max(box.P2.y, q.y);
    }
    return true;
}

} // namespace

EMapTransform::EMapTransform(const QString& message, const QString& detail)
    : Exception(message), m_detail(detail) {}

TGeneralTransform::TGeneralTransform() = default;

TGeneralTransform::~TGeneralTransform() = default;

void TGeneralTransform::ComputeLogEarthRadius() {
    // Worked example: fScale 1e6 and fResolution 2 give 1e7 / 1e6 * 2 = 20 times kEarthRadiusKm.
    logEarthRadius = kLMPerKm / fScale * kEarthRadiusKm * fResolution;
}

void TGeneralTransform::SetScale(double value) {
    // Scales below 1:1000 are raised to 1000, which bounds logEarthRadius for a given resolution.
    fScale = std::max(value, 1000.0);
    ComputeLogEarthRadius();
}

void TGeneralTransform::SetResolution(double value) {
    fResolution = value;
    ComputeLogEarthRadius();
}

bool TGeneralTransform::Geo2ScrBlock(const TDoublePoint* geo, TPoint* scr, int np) const {
    // Stops at the first point that fails. Earlier entries of scr are already written and later
    // ones are left as they were.
    for (int i = 0; i < np; ++i)
        if (!Geo2Scr(geo[i], scr[i]))
            return false;
    return true;
}

void TGeneralTransform::GetFalseCenterCart(double& x, double& y) const {
    x = XOff;
    y = YOff;
}

void TGeneralTransform::SetFalseCenterCart(double x, double y) {
    XOff = x;
    YOff = y;
}

void TGeneralTransform::GetFalseCenterLM(double& x, double& y) const {
    // The LM form is the offset times logEarthRadius over fResolution. SetFalseCenterLM applies
    // the exact inverse, so a get after a set returns the same pair.
    x = XOff * logEarthRadius / fResolution;
    y = YOff * logEarthRadius / fResolution;
}

void TGeneralTransform::SetFalseCenterLM(double x, double y) {
    XOff = x / logEarthRadius * fResolution;
    YOff = y / logEarthRadius * fResolution;
}

void TGeneralTransform::Cart2Scr(const TDoublePoint& cart, TDoublePoint& scr) const {
    scr.x = logEarthRadius * (cart.x - XOff);
    scr.y = logEarthRadius * (cart.y - YOff);
}

void TGeneralTransform::Scr2Cart(TDoublePoint& cart, const TDoublePoint& scr) const {
    cart.x = scr.x / logEarthRadius + XOff;
    cart.y = scr.y / logEarthRadius + YOff;
}

double TGeneralTransform::LM2Cart(double x) const {
    return x / logEarthRadius * fResolution;
}

bool TGeneralTransform::Scr2GeoBlock(TDoublePoint* geo, const TPoint* scr, int np) const {
    for (int i = 0; i < np; ++i)
        if (!Scr2Geo(geo[i], scr[i]))
            return false;
    return true;
}

bool TGeneralTransform::Geo2ScrBox(const TDoubleBox& geo, TIntBox& scr) const {
    return CornersBox<TPoint>(geo, scr,
                              [this](const TDoublePoint& g, TPoint& p) { return Geo2Scr(g, p); });
}

bool TGeneralTransform::Geo2CartBox(const TDoubleBox& geo, TDoubleBox& cart) const {
    return CornersBox<TDoublePoint>(
        geo, cart, [this](const TDoublePoint& g, TDoublePoint& p) { return Geo2Cart(g, p) == 1; });
}

TDoubleBox TGeneralTransform::Scr2GeoBox(const TIntBox& scr) const {
    // The corners may come in either order and are normalised first. The rectangle is sampled at
    // its four corners and four edge midpoints, because a curved projection can bulge between
    // corners.
    const int32_t x1 = std::min(scr.P1.x, scr.P2.x), x2 = std::max(scr.P1.x, scr.P2.x);
    const int32_t y1 = std::min(scr.P1.y, scr.P2.y), y2 = std::max(scr.P1.y, scr.P2.y);
    const int32_t xm = RoundedMidpoint(x1, x2), ym = RoundedMidpoint(y1, y2);
    // Rows top, middle, bottom; left and right of each row at even and odd places of pairs.
    enum { LT, MT, RT, LM, RM, LB, MB, RB };
    const TPoint samples[8] = {{x1, y2}, {xm, y2}, {x2, y2}, {x1, ym},
                               {x2, ym}, {x1, y1}, {xm, y1}, {x2, y1}};
    TDoublePoint g[8];
    if (!Scr2GeoBlock(g, samples, 8))
        return {{-kPi, -kPi / 2}, {kPi, kPi / 2}};

    double minLat = g[0].y, maxLat = g[0].y, minLon = g[0].x, maxLon = g[0].x;
    for (const TDoublePoint& p : g) {
        minLat = std::min(minLat, p.y);
        maxLat = std::max(maxLat, p.y);
        minLon = std::min(minLon, p.x);
        maxLon = std::max(maxLon, p.x);
    }
    // If a pole's screen position falls inside the rectangle, every longitude is visible. The
    // latitude range then runs from the sampled extreme up to that pole.
    const auto poleInside = [&](double lat) {
        TPoint p;
        return Geo2Scr({0, lat}, p) && p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2;
    };
    if (poleInside(kPi / 2))
        return {{-kPi, minLat}, {kPi, kPi / 2}};
    if (poleInside(-kPi / 2))
        return {{-kPi, -kPi / 2}, {kPi, maxLat}};
    // A left sample east of zero with its right partner west of zero means that row crosses the ±π
    // meridian. The sampled longitude extremes would then be wrong, so the full range is used.
    const bool straddles = (g[LT].x > 0 && g[RT].x < 0) || (g[LM].x > 0 && g[RM].x < 0) ||
                           (g[LB].x > 0 && g[RB].x < 0);
    if (straddles) {
        minLon = -kPi;
        maxLon = kPi;
    }
    return {{minLon, minLat}, {maxLon, maxLat}};
}

bool TGeneralTransform::GeoBox2CartLimits(const TDoubleBox& geoLimits,
                                          T4LimitsCoordBox& box4) const {
    // geoLimits is in degrees. Each side is converted at its midpoint, and the four results fill
    // West, South, East and North.
    const TDoubleBox b = CoordBoxDegToRad(geoLimits);
    const double midLon = (b.P1.x + b.P2.x) / 2, midLat = (b.P1.y + b.P2.y) / 2;
    const bool converted =
        Geo2Cart({b.P1.x, midLat}, box4.West) == 1 && Geo2Cart({midLon, b.P1.y}, box4.South) == 1 &&
        Geo2Cart({b.P2.x, midLat}, box4.East) == 1 && Geo2Cart({midLon, b.P2.y}, box4.North) == 1;
    // Also false when the converted limits are inverted, for example when West ends up east of
    // East.
    return converted && box4.East.x > box4.West.x && box4.North.y > box4.South.y;
}

bool TGeneralTransform::LocalGeoSize(TPoint scrSize, const TDoublePoint& atPoint,
                                     TDoublePoint& geoSize) const {
    TPoint p;
    if (!Geo2Scr(atPoint, p))
        return false;
    // The screen size is multiplied by fResolution and clamped. The four probes lie one such step
    // to each side of the point's screen position.
    const int64_t dx = ClampRound(scrSize.x * fResolution, -kMaxGDICoord, kMaxGDICoord);
    const int64_t dy = ClampRound(scrSize.y * fResolution, -kMaxGDICoord, kMaxGDICoord);
    TDoublePoint west, east, south, north;
    if (!Scr2Geo(west, ClampedPoint(p.x - dx, p.y)) ||
        !Scr2Geo(east, ClampedPoint(p.x + dx, p.y)) ||
        !Scr2Geo(south, ClampedPoint(p.x, p.y - dy)) ||
        !Scr2Geo(north, ClampedPoint(p.x, p.y + dy)))
        return false;
    // The probes span two steps, so the span is halved. For example, east.x - west.x = 0.02 gives
    // 0.01.
    geoSize.x = std::abs(east.x - west.x) / 2;
    geoSize.y = std::abs(north.y - south.y) / 2;
    return true;
}

bool TGeneralTransform::MovePoints(TDoublePoint* geo, int np, TPoint scrVector) const {
    bool result = true;
    for (int i = 0; i < np; ++i) {
        TDoublePoint cart;
        // Each point is moved on its own. A point that fails is left as it was and the loop
        // continues, and the value returned is that of the last point.
        result = Geo2Cart(geo[i], cart) == 1;
        if (!result)
            continue;
        // scrVector is in screen units, and dividing by logEarthRadius turns it into Cartesian
        // units as Scr2Cart does.
        cart.x += scrVector.x / logEarthRadius;
        cart.y += scrVector.y / logEarthRadius;
        result = Cart2Geo(geo[i], cart);
    }
    return result;
}

bool TGeneralTransform::GetSheetEdge(const TDoublePoint& scr1, const TDoublePoint& scr2,
                                     int noSteps, bool includeEnd, TArrayOfCoordPoint& geo) const {
    // noSteps points run from scr1 toward scr2, and scr2 itself is added when includeEnd is set.
    // For example, noSteps 4 gives t = 0, 0.25, 0.5, 0.75 and then 1. Points are appended to geo,
    // and those added before a failure stay there.
    const int count = noSteps + (includeEnd ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        TDoublePoint scr = scr2;
        if (i < noSteps) {
            const double t = static_cast<double>(i) / noSteps;
            scr = {scr1.x + (scr2.x - scr1.x) * t, scr1.y + (scr2.y - scr1.y) * t};
        }
        TDoublePoint cart, g;
        Scr2Cart(cart, scr);
        if (!Cart2Geo(g, cart))
            return false;
        geo.push_back(g);
    }
    return true;
}

bool TGeneralTransform::GetSheetEdges(const TDoublePoint& leftTop, double width, double height,
                                      int noSteps, TArrayOfCoordPoint& geo) const {
    const TDoublePoint rightTop{leftTop.x + width, leftTop.y};
    const TDoublePoint rightBottom{leftTop.x + width, leftTop.y - height};
    const TDoublePoint leftBottom{leftTop.x, leftTop.y - height};
    // Each edge leaves out its end point, so corners appear once, and only the last edge adds
    // leftTop to close the ring. That gives 4 * noSteps + 1 points. Bottom corners use leftTop.y -
    // height, so y grows upward.
    return GetSheetEdge(leftTop, rightTop, noSteps, false, geo) &&
           GetSheetEdge(rightTop, rightBottom, noSteps, false, geo) &&
           GetSheetEdge(rightBottom, leftBottom, noSteps, false, geo) &&
           GetSheetEdge(leftBottom, leftTop, noSteps, true, geo);
}

TPoint TGeneralTransform::DIB2Logical(const TDoublePoint& d) const {
    // The false centre is applied in screen units, offset times logEarthRadius, after scaling the
    // DIB point by resolution and transientScaleFactor.
    const double k = fResolution * transientScaleFactor;
    return {ClampRound(d.x * k - XOff * logEarthRadius, -kMaxGDICoord, kMaxGDICoord),
            ClampRound(d.y * k - YOff * logEarthRadius, -kMaxGDICoord, kMaxGDICoord)};
}

TDoublePoint TGeneralTransform::Logical2DIB(const TPoint& p) const {
    const double k = fResolution * transientScaleFactor;
    // Undoes DIB2Logical, apart from its rounding and clamping.
    return {(p.x + XOff * logEarthRadius) / k, (p.y + YOff * logEarthRadius) / k};
}

// Returns how far a screen point moves after going to geographic coordinates and back, which shows
// the error of the inverse projection. It is (0, 0) when either step fails.
TPoint TGeneralTransform::S2G2SErrorVector(const TPoint& scr) const {
    TDoublePoint geo;
    TPoint back;
    if (!Scr2Geo(geo, scr) || !Geo2Scr(geo, back))
        return {0, 0};
    return {back.x - scr.x, back.y - scr.y};
}

void TGeneralTransform::CopyParams(TGeneralTransform& dest) const {
    dest.SetScale(fScale);
    dest.ShowCP = ShowCP;
    dest.AutoLoadCP = AutoLoadCP;
    CopyKindParams(dest);
    double x, y;
    // The centre is copied only when GetTrueCenter reports one, and otherwise dest keeps its own.
    if (GetTrueCenter(x, y))
        dest.SetTrueCenter(x, y);
}

TControlPoint& TGeneralTransform::CPRef(int n) {
    // Public numbers run from 1 to NoCP(). Anything else, including 0, raises EMapTransform before
    // fCP is indexed.
    if (n < 1 || n > NoCP())
        throw EMapTransform(QStringLiteral("No control point %1").arg(n));
    return fCP[n - 1];
}

TControlPoint TGeneralTransform::GetCP(int n) const {
    // CPRef changes nothing, so the const_cast only reuses its range check. The result is returned
    // by value.
    return const_cast<TGeneralTransform*>(this)->CPRef(n);
}

void TGeneralTransform::SetCP(int n, const TControlPoint& value) {
    CPRef(n) = value;
}

void TGeneralTransform::OffsetCP(int n, double dibX, double dibY) {
    TControlPoint& cp = CPRef(n);
    cp.DIBCoord.x += dibX;
    cp.DIBCoord.y += dibY;
}

TControlPoint& TGeneralTransform::AddControlPoint() {
    fCP.emplace_back();
    return fCP.back();
}

void TGeneralTransform::DeleteControlPoint(int n) {
    // Called only for its range check, so erase is never given a position outside fCP.
    CPRef(n);
    fCP.erase(fCP.begin() + (n - 1));
}

} // namespace corvane
