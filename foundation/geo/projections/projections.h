#pragma once

#include "foundation/geo/projections/projection.h"

namespace corvane {

// The fourteen projections. All but Gauss-Krüger project the unit sphere; geographic input is
// longitude and latitude in radians, Δλ is the longitude less l0, taken as it is (not folded
// into ±π). Geo2Cart answers 1 for a point converted normally, 0 for one that cannot be
// converted, 2 for one beyond the projection's limit that was moved onto the limit; Cart2Geo is
// false outside the projection's domain.

class TCylEqDProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 0;
    TCylEqDProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

private:
    double CosF0 = 1;
};

class TStereoProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 1;
    TStereoProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

private:
    double HorizonCC = 0;
    double SinF0 = 0;
    double CosF0 = 1;
};

class TAzimEqALambertProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 2;
    TAzimEqALambertProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

private:
    double SinF0 = 0;
    double CosF0 = 1;
    double HorizonRadius = 0;
};

class TAzimEqDProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 3;
    TAzimEqDProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

private:
    double SinF0 = 0;
    double CosF0 = 1;
};

// Albers equal-area conic with its standard parallels df apart around f0; a central parallel of
// 0 converts nothing.
class TConEqAAlbersProjection : public TProjection {
public:
    static constexpr int kIndex = 4;
    TConEqAAlbersProjection();
    int ProjectionIndex() const override { return kIndex; }
    QString GetParam(int n) const override;
    void SetParam(int n, const QString& value) override;
    QString GetParamName(int n) const override;
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

    double F0() const { return f0; }
    double L0() const { return l0; }
    double Df() const { return df; }

private:
    double f0 = 0;
    double l0 = 0;
    double df = 0;
    bool IsLambertCyl = true;
    double C = 0;
    double NN = 0;
    double ro0 = 0;
};

// The ellipsoidal transverse Mercator with scale 1 on the central meridian, in earth radii of
// kEarthRadiusKm; SetEllipsParams must come before the first Setup.
class TGaussKrugerProjection : public TF0L0Projection {
public:
    struct TEllipsData {
        double Alpha = 0; // semi-major axis in earth radii
        double UserF = 0; // inverse flattening (a flattening below 1 is taken as it is)
        double f = 0;
        double b = 0;
        double e2 = 0;
        double ep2 = 0;
    };

    static constexpr int kIndex = 5;
    TGaussKrugerProjection();
    int ProjectionIndex() const override { return kIndex; }
    void SetEllipsParams(double alphaFactor, double userF) override;
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

    const TEllipsData& EData() const { return fEData; }
    // The meridian arc from the equator to phi, in earth radii.
    double MeridianArc(double phi) const;

private:
    TEllipsData fEData;
    double CoefM0 = 0, CoefM1 = 0, CoefM2 = 0, CoefM3 = 0;
    double M0 = 0;
    double RectLatDenom = 0;
    double FootParam1 = 0, FootParam2 = 0, FootParam3 = 0, FootParam4 = 0;
};

// Hammer's equal-area projection in the oblique form centred on (l0, f0).
class THammerProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 6;
    THammerProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

private:
    double SinF0 = 0;
    double CosF0 = 1;
};

// Mercator, cut at 85° of latitude, with f0 at y = 0.
class TMercatorProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 7;
    TMercatorProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

private:
    double FILIMIT = 0;
    double CartFiLimitNorth = 0;
    double CartFiLimitSouth = 0;
    double YOffset = 0;
};

// Spherical oblique Mercator whose central line runs through (l0, f0) due east.
class TMercatorObliqueProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 8;
    TMercatorObliqueProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

private:
    double Azim = 0;
    double SinFp = 0;
    double CosFp = 1;
};

// Spherical transverse Mercator.
class TMercatorTransProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 9;
    TMercatorTransProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;
};

class TMillerProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 10;
    TMillerProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

private:
    double YOffset = 0;
};

class TMollweideProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 11;
    TMollweideProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

    // The auxiliary angle θ of latitude phi: 2θ + sin 2θ = π sin phi.
    static double AuxiliaryAngle(double phi);

private:
    double MAGIC1 = 0;
    double SQRT2 = 0;
    double SQRT8 = 0;
    double YOffset = 0;
};

class TOrthoProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 12;
    TOrthoProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

private:
    double SinF0 = 0;
    double CosF0 = 1;
};

class TSinusoidalProjection : public TF0L0Projection {
public:
    static constexpr int kIndex = 13;
    TSinusoidalProjection();
    int ProjectionIndex() const override { return kIndex; }
    void Setup() override;
    int Geo2Cart(const TDoublePoint& geo, TDoublePoint& cart) const override;
    bool Cart2Geo(TDoublePoint& geo, const TDoublePoint& cart) const override;

private:
    double FILIMIT = 0;
    double SinFiLimit = 0;
    double YOffset = 0;
};

} // namespace corvane
