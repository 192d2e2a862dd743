#pragma once

#include "foundation/core/points.h"

#include <QString>

#include <array>
#include <span>
#include <vector>

namespace corvane {

struct TEllipsoid {
    QString Name;
    double a = 0;     // semi-major axis, metres
    double f = 0;     // flattening
    double UserF = 0; // the flattening argument as given: inverse, direct, or 0 for a sphere
    double e2 = 0;    // first eccentricity squared
    double b = 0;     // semi-minor axis
    double ep2 = 0;   // second eccentricity squared
    int EPSGCode = 0;
};

// A seven-parameter shift in geocentric coordinates; rotations in radians, s1 = 1 + ppm * 1e-6.
struct TDatumShift {
    double tx = 0, ty = 0, tz = 0;
    double rx = 0, ry = 0, rz = 0;
    double s1 = 1;
};

struct TDatum {
    QString Name;
    TEllipsoid Ellips;
    TDatumShift Shift;    // from this datum to WGS 84
    TDatumShift InvShift; // from WGS 84 to this datum
};

struct TGeocentricPoint {
    double X = 0, Y = 0, Z = 0;
};

inline constexpr int kEllipsoidCount = 24;

// F is an inverse flattening (above 1), a flattening, or 0 for a sphere.
void MakeEllipsoid(TEllipsoid& e, const QString& name, double a, double f, int epsg);
// p holds tx, ty, tz in metres, optionally followed by rx, ry, rz in arc-seconds and the scale
// difference in ppm; fewer than three parameters raise EConvertError.
void MakeDatum(TDatum& d, const QString& name, int ellipsIndex, std::span<const double> p);

// The process-wide tables, filled at first use: 24 ellipsoids, and the datums with WGS84 first.
const std::array<TEllipsoid, kEllipsoidCount>& EllipsoidTable();
const std::vector<TDatum>& DatumList();
// An added datum stays for the life of the process.
void AddDatum(const TDatum& d);

// p holds longitude and latitude in radians; the height is 0.
bool GeodeticToGeocentric(TDoublePoint p, const TEllipsoid& e, TGeocentricPoint& xyz);
bool GeocentricToGeodetic(TDoublePoint& p, const TEllipsoid& e, const TGeocentricPoint& xyz);
// The small-angle seven-parameter transform.
void HelmertTransform(const TDatumShift& s, TGeocentricPoint& xyz);
// Through geocentric coordinates and WGS 84.
bool TransformDatum(const TDatum& fromDatum, const TDatum& toDatum, TDoublePoint& p);

} // namespace corvane
