/*
 * Maps between geographic coordinates and logical screen points through polynomial fits to a
 * raster's control points. Setup fits a forward pair from raster pixels to geographic coordinates
 * and an inverse pair back, records the mean residuals, and derives the reference scale and true
 * centre. Until Setup succeeds, both readiness flags stay false and the screen conversions fail.
 * Screen points are raster pixels times the resolution and the transient scale factor, shifted by
 * offsets multiplied by logEarthRadius. Plane coordinates pass through the inherited
 * screen-to-plane conversions.
 */
#include "foundation/geo/polynomial_transform.h"

#include "foundation/core/numeric.h"
#include "foundation/geo/plane_geometry.h"

#include <cmath>
#include <vector>

namespace corvane {

namespace {

// Centimetres per kilometre: the reference scale is the ground length of 100 raster pixels.
constexpr double kCmPerKm = 100000;

// Each axis goes through ClampRound within ±kMaxGDICoord, so a point far off the fit still gives a
// bounded integer point.
TPoint RoundLogical(const TDoublePoint& scr) {
    return {ClampRound(scr.x, -kMaxGDICoord, kMaxGDICoord),
            ClampRound(scr.y, -kMaxGDICoord, kMaxGDICoord)};
}

bool IsFinite(const TDoublePoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

TPolynomialTransform::TPolynomialTransform() {
    ShowCP = true;
    AutoLoadCP = true;
}

void TPolynomialTransform::SetScale(double value) {
    TGeneralTransform::SetScale(value);
    // This is recomputed on every scale change, so the factor is the reference scale over the
    // display scale. Example: reference 5000 and scale 10000 give 0.5. Setup calls this only after
    // it sets fReferenceScale.
    transientScaleFactor = fReferenceScale / fScale;
}

void TPolynomialTransform::SetTrueCenter(double x, double y) {
    DummyTrueCenter = {x, y};
}

bool TPolynomialTransform::GetTrueCenter(double& x, double& y) const {
    x = DummyTrueCenter.x;
    y = DummyTrueCenter.y;
    return true;
}

void TPolynomialTransform::DIB2Geo(TDoublePoint& g, const TDoublePoint& d) const {
    PolyEval(d, g, fOrder, PSize, XPolynomial, YPolynomial);
}

void TPolynomialTransform::Geo2DIB(const TDoublePoint& g, TDoublePoint& d) const {
    PolyEval(g, d, InvOrder, InvPSize, XInvPolynomial, YInvPolynomial);
}

bool TPolynomialTransform::Geo2ScrDouble(const TDoublePoint& geo, TDoublePoint& scr) const {
    if (!InverseOK)
        return false;
    TDoublePoint d;
    Geo2DIB(geo, d);
    // k is logical units per raster pixel, and the offsets are multiplied by logEarthRadius before
    // they shift the point.
    const double k = fResolution * transientScaleFactor;
    scr = {d.x * k - XOff * logEarthRadius, d.y * k - YOff * logEarthRadius};
    // NaN or infinity from a diverging polynomial is reported as failure instead of reaching
    // RoundLogical.
    return IsFinite(scr);
}

bool TPolynomialTransform::Geo2Scr(const TDoublePoint& geo, TPoint& scr) const {
    TDoublePoint d;
    if (!Geo2ScrDouble(geo, d))
        return false;
    scr = RoundLogical(d);
    return true;
}

bool TPolynomialTransform::Scr2Geo(TDoublePoint& geo, const TPoint& scr) const {
    if (!ForwardOK)
        return false;
    const double k = fResolution * transientScaleFactor;
    // This exactly inverts the linear step of Geo2ScrDouble. A zero k yields non-finite values,
    // which the check below rejects.
    const TDoublePoint d{(scr.x + XOff * logEarthRadius) / k, (scr.y + YOff * logEarthRadius) / k};
    if (!IsFinite(d))
        return false;
    // g0 is the forward fit's answer. The inverse and forward fits are then applied once more, and
    // the drift of that round trip is taken away from g0. Example: g0.x = 0.5000 and round.x =
    // 0.5002 give geo.x = 0.4998.
    TDoublePoint g0, dib, round;
    DIB2Geo(g0, d);
    Geo2DIB(g0, dib);
    DIB2Geo(round, dib);
    // One step against the disagreement of the two fits.
    geo = {g0.x - (round.x - g0.x), g0.y - (round.y - g0.y)};
    return IsGeoCoordValid(geo.x, geo.y);
}

int TPolynomialTransform::Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const {
    TDoublePoint scr;
    if (!Geo2ScrDouble(geo, scr))
        return 0;
    Scr2Cart(cart, scr);
    return 1;
}

bool TPolynomialTransform::Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const {
    TDoublePoint scr;
    Cart2Scr(cart, scr);
    if (!IsFinite(scr))
        return false;
    // The plane point is rounded to a whole logical unit before the inverse, so the answer is only
    // as fine as one screen unit.
    return Scr2Geo(geo, RoundLogical(scr));
}

void TPolynomialTransform::Setup() {
    // The flags are cleared first, so a throw below leaves IsOK false and makes the screen
    // conversions fail.
    ForwardOK = InverseOK = false;
    const int n = NoCP();
    if (n == 0)
        throw EMapTransform(QStringLiteral("Brak punktów kontrolnych"));
    PSize = PolyTermCount(fOrder);
    // An order without polynomials would fit nothing and answer (0, 0) everywhere.
    if (PSize == 0)
        throw EMapTransform(QStringLiteral("Stopień wielomianu musi wynosić od 1 do 4"));
    if (n < PSize)
        throw EMapTransform(
            QStringLiteral("Dla wielomianu %1 stopnia potrzeba co najmniej %2 punktów")
                .arg(fOrder)
                .arg(PSize));
    // The inverse pair always uses the forward order.
    InvertedMethod = 1;
    InvOrder = fOrder;
    InvPSize = PolyTermCount(InvOrder);

    std::vector<TDoublePoint> dib(n), geo(n);
    std::vector<double> geoX(n), geoY(n), dibX(n), dibY(n);
    for (int i = 0; i < n; ++i) {
        dib[i] = fCP[i].DIBCoord;
        geo[i] = fCP[i].GeoCoord;
        geoX[i] = geo[i].x;
        geoY[i] = geo[i].y;
        dibX[i] = dib[i].x;
        dibY[i] = dib[i].y;
    }
    // PolyFit leaves error empty on success. The lambda turns its text into the exception, so one
    // failing fit stops the remaining fits and leaves both flags false.
    QString error;
    const auto fit = [&](const std::vector<TDoublePoint>& src, const std::vector<double>& values,
                         int order, int terms, TPolynomial& coef) {
        PolyFit(n, src.data(), values.data(), order, terms, coef, error);
        if (!error.isEmpty())
            throw EMapTransform(error);
    };
    fit(dib, geoX, fOrder, PSize, XPolynomial);
    fit(dib, geoY, fOrder, PSize, YPolynomial);
    fit(geo, dibX, InvOrder, InvPSize, XInvPolynomial);
    fit(geo, dibY, InvOrder, InvPSize, YInvPolynomial);
    // The flags are set only once all four fits have succeeded.
    ForwardOK = InverseOK = true;

    XAvgErr = YAvgErr = XAvgInvErr = YAvgInvErr = 0;
    // Each control point is compared with its own fitted image, forward in geographic units and
    // inverse in pixels.
    for (int i = 0; i < n; ++i) {
        TDoublePoint g, d;
        DIB2Geo(g, dib[i]);
        Geo2DIB(geo[i], d);
        XAvgErr += std::abs(geo[i].x - g.x);
        YAvgErr += std::abs(geo[i].y - g.y);
        XAvgInvErr += std::abs(dib[i].x - d.x);
        YAvgInvErr += std::abs(dib[i].y - d.y);
    }
    XAvgErr /= n;
    YAvgErr /= n;
    XAvgInvErr /= n;
    YAvgInvErr /= n;

    // This is the ground length, in centimetres, of 100 pixels along the raster x axis centred on
    // pixel (0, 0). SetScale must follow so that the scale factor picks up the new value.
    TDoublePoint west, east, origin;
    DIB2Geo(west, {-50, 0});
    DIB2Geo(east, {50, 0});
    fReferenceScale = kEarthRadiusKm * kCmPerKm * GreatCircleAngle(west, east);
    SetScale(fScale);
    // The true centre is the geographic point of raster pixel (0, 0).
    DIB2Geo(origin, {0, 0});
    SetTrueCenter(origin.x, origin.y);
}

bool TPolynomialTransform::Verify(const TDoubleBox& geoLimits) const {
    TDoublePoint g;
    TPoint back;
    // Verify fails unless the logical origin converts to a valid geographic point and back. The
    // computed limits are discarded; only whether GeoBox2CartLimits succeeds is returned.
    if (!Scr2Geo(g, {0, 0}) || !IsGeoCoordValid(g.x, g.y) || !Geo2Scr(g, back))
        return false;
    T4LimitsCoordBox box4;
    return GeoBox2CartLimits(geoLimits, box4);
}

} // namespace corvane
