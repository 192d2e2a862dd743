#pragma once

#include "foundation/geo/map_transform.h"
#include "foundation/geo/polynomial.h"

namespace corvane {

// The transform of a map defined by a raster and its control points: a forward pair of
// polynomials maps raster pixels (DIB) to geographic coordinates, an inverse pair maps back; both
// are least-squares fits to the control points. Plane coordinates are logical coordinates over
// the earth radius in logical units, as for projections.
class TPolynomialTransform : public TGeneralTransform {
public:
    TPolynomialTransform();

    // The inherited setter, then the factor between raster pixels and logical units.
    void SetScale(double value) override;
    void SetTrueCenter(double x, double y) override;
    bool GetTrueCenter(double& x, double& y) const override;
    bool Geo2Scr(const TDoublePoint& geo, TPoint& scr) const override;
    bool Geo2ScrDouble(const TDoublePoint& geo, TDoublePoint& scr) const override;
    bool Scr2Geo(TDoublePoint& geo, const TPoint& scr) const override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

    // Fits both pairs to the control points; raises EMapTransform with the user's text when
    // there are none, too few, or they do not determine the polynomials.
    void Setup();
    bool IsOK() const { return ForwardOK && InverseOK; }
    void DIB2Geo(TDoublePoint& g, const TDoublePoint& d) const;
    void Geo2DIB(const TDoublePoint& g, TDoublePoint& d) const;
    // Scr2Geo of the logical origin and back, then GeoBox2CartLimits of the box in degrees.
    bool Verify(const TDoubleBox& geoLimits) const;

    double ScaleFactor() const { return transientScaleFactor; }
    double ReferenceScale() const { return fReferenceScale; }
    void SetReferenceScale(double value) { fReferenceScale = value; }
    // Mean absolute residuals at the control points: forward in radians, inverse in pixels.
    double XAvgErr = 0, YAvgErr = 0;
    double XAvgInvErr = 0, YAvgInvErr = 0;

private:
    int PSize = 0;
    int InvPSize = 0;
    TPolynomial XPolynomial{}, YPolynomial{};
    TPolynomial XInvPolynomial{}, YInvPolynomial{};
    int InvOrder = 0;
    bool ForwardOK = false;
    bool InverseOK = false;
    TDoublePoint DummyTrueCenter;
    double fReferenceScale = 1.0;
    int InvertedMethod = 0;
};

} // namespace corvane
