#pragma once

#include "foundation/geo/control_points.h"
#include "foundation/core/errors.h"
#include "foundation/core/points.h"

#include <QString>

namespace corvane {

class TStreamer;

// Raised by a transform's set-up; the message is for the user, the detail for the curious.
class EMapTransform : public Exception {
public:
    EMapTransform(const QString& message, const QString& detail = QString());
    const QString& Detail() const { return m_detail; }
    QString ClassName() const override { return QStringLiteral("EMapTransform"); }

private:
    QString m_detail;
};

// The coordinate transform of a map: geographic coordinates (longitude and latitude in radians),
// plane (cartesian) coordinates in earth radii, logical units of the drawing surface (tenths of a
// millimetre on paper times the resolution, y upward) and raster pixel coordinates (DIB).
// Conversions to logical units round halves to even and clamp to ±kMaxGDICoord.
class TGeneralTransform {
public:
    TGeneralTransform();
    TGeneralTransform(const TGeneralTransform&) = delete;
    TGeneralTransform& operator=(const TGeneralTransform&) = delete;
    virtual ~TGeneralTransform();

    // The false centre: the plane coordinates that map to logical (0, 0).
    double XOff = 0;
    double YOff = 0;
    // Load the control points from CPFileName when a record is read.
    bool AutoLoadCP = true;
    QString CPFileName;
    bool ShowCP = false;

    // The scale denominator, at least 1000 once set.
    virtual void SetScale(double value);
    // Logical units per tenth of a millimetre.
    virtual void SetResolution(double value);
    // The general record: scale, KFactor, false centre, control-point file and flags, and the
    // control-point block.
    virtual void SaveToStreamer(TStreamer& s);
    virtual void SetTrueCenter(double x, double y) = 0;
    virtual bool GetTrueCenter(double& x, double& y) const = 0;
    virtual bool Geo2Scr(const TDoublePoint& geo, TPoint& scr) const = 0;
    virtual bool Geo2ScrDouble(const TDoublePoint& geo, TDoublePoint& scr) const = 0;
    // Points after the first failure are left as they were; true for np < 1.
    virtual bool Geo2ScrBlock(const TDoublePoint* geo, TPoint* scr, int np) const;
    virtual bool Scr2Geo(TDoublePoint& geo, const TPoint& scr) const = 0;
    // 1 converted, 0 not convertible, 2 converted but outside the visible part.
    virtual int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const = 0;
    virtual bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const = 0;

    double Scale() const { return fScale; }
    double Resolution() const { return fResolution; }
    double KFactor() const { return fKFactor; }
    void SetKFactor(double value) { fKFactor = value; }
    // The earth radius in logical units at the current scale and resolution.
    double LogEarthRadius() const { return logEarthRadius; }
    int Order() const { return fOrder; }
    void SetOrder(int value) { fOrder = value; }

    void GetFalseCenterCart(double& x, double& y) const;
    void SetFalseCenterCart(double x, double y);
    // The false centre in tenths of a millimetre.
    void GetFalseCenterLM(double& x, double& y) const;
    void SetFalseCenterLM(double x, double y);
    void Cart2Scr(const TDoublePoint& cart, TDoublePoint& scr) const;
    void Scr2Cart(TDoublePoint& cart, const TDoublePoint& scr) const;
    // A length on paper (tenths of a millimetre) in plane units.
    double LM2Cart(double x) const;

    bool Scr2GeoBlock(TDoublePoint* geo, const TPoint* scr, int np) const;
    bool Geo2ScrBox(const TDoubleBox& geo, TIntBox& scr) const;
    bool Geo2CartBox(const TDoubleBox& geo, TDoubleBox& cart) const;
    // The geographic extent of a logical box; the whole globe when its samples do not convert.
    TDoubleBox Scr2GeoBox(const TIntBox& scr) const;
    // geoLimits in degrees; true only when the four side midpoints convert normally and east lies
    // east of west and north north of south on the plane.
    bool GeoBox2CartLimits(const TDoubleBox& geoLimits, T4LimitsCoordBox& box4) const;
    // Half the geographic span of ±scrSize (in tenths of a millimetre) around atPoint.
    bool LocalGeoSize(TPoint scrSize, const TDoublePoint& atPoint, TDoublePoint& geoSize) const;
    // Shifts the points by a logical vector on the plane; the result is the last conversion's.
    bool MovePoints(TDoublePoint* geo, int np, TPoint scrVector) const;
    // Appends the geographic images of noSteps points from scr1 towards scr2 (scr2 itself only
    // with includeEnd).
    bool GetSheetEdge(const TDoublePoint& scr1, const TDoublePoint& scr2, int noSteps,
                      bool includeEnd, TArrayOfCoordPoint& geo) const;
    // The outline of a sheet rectangle: top, right, bottom, left, closed.
    bool GetSheetEdges(const TDoublePoint& leftTop, double width, double height, int noSteps,
                       TArrayOfCoordPoint& geo) const;
    TPoint DIB2Logical(const TDoublePoint& d) const;
    TDoublePoint Logical2DIB(const TPoint& p) const;
    // Logical point through geographic and back, less the start; (0, 0) when either fails.
    TPoint S2G2SErrorVector(const TPoint& scr) const;
    // Scale, control-point flags, shared projection parameters and true centre.
    void CopyParams(TGeneralTransform& dest) const;
    // The parameters only a transform of the same kind understands.
    virtual void CopyKindParams(TGeneralTransform& /*dest*/) const {}

    int NoCP() const { return static_cast<int>(fCP.size()); }
    TArrayOfControlPoint GetControlPoints() const { return fCP; }
    void SetControlPoints(const TArrayOfControlPoint& value) { fCP = value; }
    // n counts from 1; an n outside 1..NoCP raises EMapTransform.
    TControlPoint GetCP(int n) const;
    void SetCP(int n, const TControlPoint& value);
    void OffsetCP(int n, double dibX, double dibY);
    void ClearControlPoints() { fCP.clear(); }
    TControlPoint& AddControlPoint();
    void DeleteControlPoint(int n);
    void WriteControlPoints(TStreamer& s) const;
    void ReadControlPoints(TStreamer& s);
    // Replaces the control points and the order with the block at the start of CPFileName (read
    // with stream version 0); a name that opens no regular file raises EFOpenError.
    void LoadControlPoints();

    // Reads the general record in the layout of the stream's version; the resolution becomes 1
    // and the control points come from CPFileName when AutoLoadCP is set and a name is given.
    void xLoadFromStreamer(TStreamer& s);

protected:
    // Recomputes logEarthRadius from the scale and the resolution.
    void ComputeLogEarthRadius();
    TControlPoint& CPRef(int n);

    TArrayOfControlPoint fCP;
    int fOrder = 2;
    double transientScaleFactor = 1.0;
    double fScale = 0;
    double fResolution = -1.0;
    double logEarthRadius = 0;
    double fKFactor = 1.0;
};

} // namespace corvane
