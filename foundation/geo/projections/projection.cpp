/*
 * Holds the shared machinery of TProjection and TF0L0Projection. This includes turning plane
 * points into logical units and back, the degree-text form of angular parameters, and getters that
 * read names, parameter counts and flags from the class's projection-table row. Forward conversion
 * calls the subclass's Geo2Cart, subtracts the false centre XOff, YOff, multiplies by
 * logEarthRadius and rounds into ±kMaxGDICoord; Scr2Geo reverses this through Scr2Cart and
 * Cart2Geo. Setting a centre goes through degree texts and the parameter setters before Setup
 * refreshes the cached values.
 */
#include "foundation/geo/projections/projection.h"

#include "foundation/text/locale_service.h"
#include "foundation/text/number_text.h"
#include "foundation/core/numeric.h"
#include "foundation/geo/plane_geometry.h"
#include "foundation/geo/projections/projection_table.h"

#include <cmath>

namespace corvane {

namespace {

// Logical coordinates of a plane point; false for a plane point that is no number.
bool CartToLogical(double logEarthRadius, double xOff, double yOff, const TDoublePoint& cart,
                   TDoublePoint& scr) {
    scr.x = logEarthRadius * (cart.x - xOff);
    scr.y = logEarthRadius * (cart.y - yOff);
    // Projections can yield infinite or NaN plane values near their singular points, and these are
    // refused here.
    return std::isfinite(scr.x) && std::isfinite(scr.y);
}

TPoint RoundLogical(const TDoublePoint& scr) {
    // Far-off points are pinned to ±kMaxGDICoord, so they still give a TPoint.
    return {ClampRound(scr.x, -kMaxGDICoord, kMaxGDICoord),
            ClampRound(scr.y, -kMaxGDICoord, kMaxGDICoord)};
}

} // namespace

QString CentralParallelName() {
    return QStringLiteral("Środkowy równoleżnik");
}

QString CentralMeridianName() {
    return QStringLiteral("Środkowy południk");
}

QString ParamRadianText(double radians) {
    // For example, π/4 radians is written as the text of 45 degrees.
    return FloatToStrDot(RadToDeg(radians));
}

// Texts are written with '.'; older maps hold them in the locale of the machine that saved them,
// which the separator fix-up reads as before.
bool TryStr2ParamRadian(const QString& s, double& radians) {
    double degrees;
    // The '.' form is tried first; only when that fails is the text reparsed in the locale after
    // the separator fix-up.
    if (!TryStrToFloatDot(s, degrees) && !LocaleTryStrToFloat(FixDecimalSeparator(s), degrees))
        return false;
    radians = DegToRad(degrees);
    return true;
}

double Str2ParamRadian(const QString& s) {
    double radians;
    if (!TryStr2ParamRadian(s, radians))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return radians;
}

TProjection::TProjection() {
    // The first datum's ellipsoid is the default. Its axis is divided by 1000 into the kilometres
    // that EllipsParams documents and that the kEarthRadiusKm divisions expect.
    fEllipsParams = DatumList().front().Ellips;
    fEllipsParams.a /= 1000;
}

void TProjection::SetScale(double value) {
    TGeneralTransform::SetScale(value);
    // The factor is applied after the inherited setter, so it acts on the radius that setter
    // leaves.
    logEarthRadius *= fKFactor;
}

void TProjection::SetResolution(double value) {
    TGeneralTransform::SetResolution(value);
    logEarthRadius *= fKFactor;
}

void TProjection::SetTrueCenter(double x, double y) {
    // Index 0 means the class has no such parameter, so that coordinate is not stored.
    if (GetCentralXParamIndex() != 0)
        SetParam(GetCentralXParamIndex(), ParamRadianText(x));
    if (GetCentralYParamIndex() != 0)
        SetParam(GetCentralYParamIndex(), ParamRadianText(y));
    // The ellipsoid is handed over again because Setup reads it.
    if (IsEllipsoidal())
        SetEllipsParams(fEllipsParams.a / kEarthRadiusKm, fEllipsParams.UserF);
    Setup();
}

bool TProjection::GetTrueCenter(double& x, double& y) const {
    const int ix = GetCentralXParamIndex(), iy = GetCentralYParamIndex();
    if (ix == 0 || iy == 0)
        return false;
    // Temporaries are used so that x and y stay unchanged when either text fails to parse.
    double rx, ry;
    if (!TryStr2ParamRadian(GetParam(ix), rx) || !TryStr2ParamRadian(GetParam(iy), ry))
        return false;
    x = rx;
    y = ry;
    return true;
}

bool TProjection::Geo2Scr(const TDoublePoint& geo, TPoint& scr) const {
    TDoublePoint d;
    if (!Geo2ScrDouble(geo, d))
        return false;
    scr = RoundLogical(d);
    return true;
}

bool TProjection::Geo2ScrDouble(const TDoublePoint& geo, TDoublePoint& scr) const {
    TDoublePoint cart;
    // Both clamped points (2) and unconvertible ones (0) are refused.
    if (Geo2Cart(geo, cart) != 1)
        return false;
    return CartToLogical(logEarthRadius, XOff, YOff, cart, scr);
}

bool TProjection::Geo2ScrBlock(const TDoublePoint* geo, TPoint* scr, int np) const {
    bool anyVisible = false;
    for (int i = 0; i < np; ++i) {
        TDoublePoint cart, d;
        const int r = Geo2Cart(geo[i], cart);
        // Only 0 aborts the block. Clamped points (2) are still stored but do not count as
        // visible: results 2, 2, 1 give true, 2, 2, 2 give false, and np = 0 gives true.
        if (r == 0 || !CartToLogical(logEarthRadius, XOff, YOff, cart, d))
            return false;
        scr[i] = RoundLogical(d);
        anyVisible = anyVisible || r == 1;
    }
    return np < 1 || anyVisible;
}

bool TProjection::Scr2Geo(TDoublePoint& geo, const TPoint& scr) const {
    TDoublePoint cart;
    // The integer logical point is widened to doubles before Scr2Cart.
    Scr2Cart(cart, {static_cast<double>(scr.x), static_cast<double>(scr.y)});
    return Cart2Geo(geo, cart);
}

// These are the defaults for classes without parameters: empty texts, ignored setters, and
// SetEllipsParams doing nothing for spherical classes.
QString TProjection::GetParam(int) const {
    return QString();
}

void TProjection::SetParam(int, const QString&) {}

QString TProjection::GetParamName(int) const {
    return QString();
}

void TProjection::SetEllipsParams(double, double) {}

TProjectionClass TProjection::Class() const {
    // ProjectionIndex must name a row of the table; nothing here checks the range.
    return &ProjectionTable()[ProjectionIndex()];
}

QString TProjection::GetShortName() const {
    return QString::fromUtf16(Class()->ShortName);
}

QString TProjection::GetLongName() const {
    return QString::fromUtf16(Class()->LongName);
}

int TProjection::GetNoParams() const {
    return Class()->NoParams;
}

int TProjection::GetCentralXParamIndex() const {
    return Class()->CentralXParamIndex;
}

int TProjection::GetCentralYParamIndex() const {
    return Class()->CentralYParamIndex;
}

int TProjection::GetGeoTIFFCode() const {
    return Class()->GeoTIFFCode;
}

bool TProjection::IsEllipsoidal() const {
    return Class()->IsEllipsoidal;
}

int TProjection::Geo2CartBlock(const TDoublePoint* geo, TDoublePoint* cart, int np) const {
    // r starts at 1, so an empty block returns 1.
    int r = 1;
    for (int i = 0; i < np && r == 1; ++i)
        r = Geo2Cart(geo[i], cart[i]);
    return r;
}

bool TProjection::Cart2GeoBlock(TDoublePoint* geo, const TDoublePoint* cart, int np) const {
    // Entries before the first failing point have already been written.
    for (int i = 0; i < np; ++i)
        if (!Cart2Geo(geo[i], cart[i]))
            return false;
    return true;
}

QString TF0L0Projection::GetParam(int n) const {
    switch (n) {
    case 1:
        return ParamRadianText(f0);
    case 2:
        return ParamRadianText(l0);
    default:
        return QString();
    }
}

void TF0L0Projection::SetParam(int n, const QString& value) {
    // The value is stored without calling Setup. If Str2ParamRadian throws, the old value stays.
    if (n == 1)
        f0 = Str2ParamRadian(value);
    else if (n == 2)
        l0 = Str2ParamRadian(value);
}

QString TF0L0Projection::GetParamName(int n) const {
    switch (n) {
    case 1:
        return CentralParallelName();
    case 2:
        return CentralMeridianName();
    default:
        return QString();
    }
}

void TF0L0Projection::SetupF0L0(double af0, double al0) {
    f0 = af0;
    l0 = al0;
    Setup();
}

void TProjection::CopyKindParams(TGeneralTransform& dest) const {
    // A destination that is not a projection is left alone.
    auto* to = dynamic_cast<TProjection*>(&dest);
    if (!to)
        return;
    // Parameters are matched by number only, up to the smaller count; the destination's Setup is
    // not called here.
    const int n = std::min(GetNoParams(), to->GetNoParams());
    for (int i = 1; i <= n; ++i)
        to->SetParam(i, GetParam(i));
    to->EllipsParams() = EllipsParams();
}

} // namespace corvane
