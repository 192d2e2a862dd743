#pragma once

#include "foundation/geo/geodesy.h"
#include "foundation/geo/map_transform.h"

#include <QString>

namespace corvane {

struct TProjectionClassInfo;
// A projection class is its row of the projection table.
using TProjectionClass = const TProjectionClassInfo*;

// The transform of a map drawn in a cartographic projection: geographic coordinates go through
// the projection's plane (a sphere of radius 1, so plane units are earth radii) and then through
// the general transform's linear map to logical units. Parameters are texts in degrees, numbered
// from 1.
class TProjection : public TGeneralTransform {
public:
    TProjection();

    // The inherited setters, then the earth radius times KFactor.
    void SetScale(double value) override;
    void SetResolution(double value) override;
    // The general record, then the short name, the parameter texts and the ellipsoid.
    void SaveToStreamer(TStreamer& s) override;
    // Radians into the central parameters, then Setup.
    void SetTrueCenter(double x, double y) override;
    bool GetTrueCenter(double& x, double& y) const override;
    // Only points that Geo2Cart converts normally (1) have logical coordinates.
    bool Geo2Scr(const TDoublePoint& geo, TPoint& scr) const override;
    bool Geo2ScrDouble(const TDoublePoint& geo, TDoublePoint& scr) const override;
    // Ends with false at a point that does not convert; false too when no point is visible.
    // Points outside the visible part are converted and stored.
    bool Geo2ScrBlock(const TDoublePoint* geo, TPoint* scr, int np) const override;
    bool Scr2Geo(TDoublePoint& geo, const TPoint& scr) const override;

    // The class's row in the projection table.
    void CopyKindParams(TGeneralTransform& dest) const override;
    virtual int ProjectionIndex() const = 0;
    virtual QString GetParam(int n) const;
    // A text that is not a number raises EConvertError.
    virtual void SetParam(int n, const QString& value);
    virtual QString GetParamName(int n) const;
    // Precomputes from the parameters; called after they change.
    virtual void Setup() = 0;
    // Ellipsoidal projections take the semi-major axis in earth radii and the flattening.
    virtual void SetEllipsParams(double alphaFactor, double userF);

    TProjectionClass Class() const;
    QString GetShortName() const;
    QString GetLongName() const;
    int GetNoParams() const;
    int GetCentralXParamIndex() const;
    int GetCentralYParamIndex() const;
    int GetGeoTIFFCode() const;
    bool IsEllipsoidal() const;
    bool IsGeoTIFFEnabled() const { return GetGeoTIFFCode() != 0; }

    // Stops at the first point that does not convert normally and returns its result (1 when
    // all do).
    int Geo2CartBlock(const TDoublePoint* geo, TDoublePoint* cart, int np) const;
    bool Cart2GeoBlock(TDoublePoint* geo, const TDoublePoint* cart, int np) const;

    // The ellipsoid of ellipsoidal projections, semi-major axis in kilometres.
    TEllipsoid& EllipsParams() { return fEllipsParams; }
    const TEllipsoid& EllipsParams() const { return fEllipsParams; }

protected:
    TEllipsoid fEllipsParams;
};

// A projection centred on the parallel f0 (parameter 1) and the meridian l0 (parameter 2).
class TF0L0Projection : public TProjection {
public:
    QString GetParam(int n) const override;
    void SetParam(int n, const QString& value) override;
    QString GetParamName(int n) const override;
    void SetupF0L0(double af0, double al0);

    double F0() const { return f0; }
    double L0() const { return l0; }

protected:
    double f0 = 0;
    double l0 = 0;
};

// An angle in radians as the text of its degrees, with '.' whatever the locale.
QString ParamRadianText(double radians);
// The text of a number of degrees, with '.' or the locale's separator, in radians; a text that is
// no number raises EConvertError.
double Str2ParamRadian(const QString& s);
bool TryStr2ParamRadian(const QString& s, double& radians);

// The parameter names of the central parallel and meridian.
QString CentralParallelName();
QString CentralMeridianName();

} // namespace corvane
