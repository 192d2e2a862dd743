/*
 * Holds the ellipsoid and datum tables and moves longitude and latitude between datums. A point
 * becomes geocentric on its datum's ellipsoid and is shifted to WGS 84 by that datum's Helmert
 * parameters. It is then shifted out by the target's inverse parameters and turned back into
 * longitude and latitude on the target ellipsoid. The ellipsoid table is built at the first call
 * to EllipsoidTable. The datum list is built at first use, copying ellipsoids from that table, and
 * it grows through AddDatum.
 */
#include "foundation/geo/geodesy.h"

#include "foundation/core/errors.h"

#include <cmath>
#include <numbers>

namespace corvane {

namespace {

struct TEllipsoidRow {
    const char* name;
    double a;
    double inverseF;
    int epsg;
};

// Published EPSG values.
constexpr TEllipsoidRow kEllipsoidRows[kEllipsoidCount] = {
    {"WGS 84", 6378137.0, 298.257223563, 7030},
    {"Airy 1830", 6377563.396, 299.3249646, 7001},
    {"Airy Modified 1849", 6377340.189, 299.3249646, 7002},
    {"Australian National Spheroid", 6378160.0, 298.25, 7003},
    {"Bessel 1841", 6377397.155, 299.1528128, 7004},
    {"Bessel Modified", 6377492.018, 299.1528128, 7005},
    {"Clarke 1866", 6378206.4, 294.978698213898, 7008},
    {"Clarke 1880 (Arc)", 6378249.145, 293.4663077, 7013},
    {"Clarke 1880 (Benoit)", 6378300.789, 293.466315538981, 7010},
    {"Clarke 1880 (IGN)", 6378249.2, 293.466021293627, 7011},
    {"Clarke 1880 (RGS)", 6378249.145, 293.465, 7012},
    {"Clarke 1880 (SGA 1922)", 6378249.2, 293.46598, 7014},
    {"Everest 1830 (1937 Adjustment)", 6377276.345, 300.8017, 7015},
    {"Everest 1830 (1967 Definition)", 6377298.556, 300.8017, 7016},
    {"Everest 1830 Modified", 6377304.063, 300.8017, 7018},
    {"GEM 10C", 6378137.0, 298.257223563, 7031},
    {"GRS 1980", 6378137.0, 298.257222101, 7019},
    {"GRS 1980 Authalic Sphere", 6371007.0, 0, 7048},
    {"Helmert 1906", 6378200.0, 298.3, 7020},
    {"Indonesian National Spheroid", 6378160.0, 298.247, 7021},
    {"International 1924 (Hayford)", 6378388.0, 297.0, 7022},
    {"Krassowsky 1940", 6378245.0, 298.3, 7024},
    {"War Office (McCaw 1924)", 6378300.0, 296.0, 7029},
    {"WGS 72", 6378135.0, 298.26, 7043},
};

constexpr double kArcSecond = std::numbers::pi / 180.0 / 3600.0;

std::array<TEllipsoid, kEllipsoidCount> BuildEllipsoidTable() {
    std::array<TEllipsoid, kEllipsoidCount> table;
    for (int i = 0; i < kEllipsoidCount; ++i) {
        const TEllipsoidRow& row = kEllipsoidRows[i];
        // Rows give inverse flattenings, which MakeEllipsoid inverts because they are above 1. The
        // authalic sphere's 0 gives f = 0.
        MakeEllipsoid(table[i], QString::fromLatin1(row.name), row.a, row.inverseF, row.epsg);
    }
    return table;
}

// Function-local static behind both DatumList and AddDatum. The ellipsoid indexes are positions in
// kEllipsoidRows: 0 is WGS 84, 21 is Krassowsky 1940 and 20 is International 1924.
std::vector<TDatum>& Datums() {
    static std::vector<TDatum> datums = [] {
        std::vector<TDatum> list;
        // One d is reused for every datum. MakeDatum assigns the name, the ellipsoid and both
        // shifts in full, so nothing carries over from the previous datum.
        TDatum d;
        const double wgs84[] = {0, 0, 0};
        MakeDatum(d, QStringLiteral("WGS84"), 0, wgs84);
        list.push_back(d);
        const double spkB[] = {23.0, -124.0, -82.0};
        MakeDatum(d, QStringLiteral("SPK-B"), 21, spkB);
        list.push_back(d);
        const double spkB7[] = {33.4297,  -146.5746, -76.2865,  -0.35867,
                                -0.05283, 0.84354,   -0.8407728};
        MakeDatum(d, QStringLiteral("SPK-B-7"), 21, spkB7);
        list.push_back(d);
        const double eurM[] = {-87.0, -98.0, -121.0};
        MakeDatum(d, QStringLiteral("EUR-M"), 20, eurM);
        list.push_back(d);
        return list;
    }();
    return datums;
}

double PrimeVerticalRadius(const TEllipsoid& e, double sinPhi) {
    // N = a / sqrt(1 - e2 sin² φ). At the equator sinPhi is 0, so N = a, and on a sphere N = a at
    // every latitude.
    return e.a / std::sqrt(1 - e.e2 * sinPhi * sinPhi);
}

} // namespace

void MakeEllipsoid(TEllipsoid& e, const QString& name, double a, double f, int epsg) {
    e.Name = name;
    e.a = a;
    e.EPSGCode = epsg;
    e.UserF = f < 0 ? 1 / f : f;
    // A value above 1 is taken as an inverse flattening. For example, 298.257223563 gives f ≈
    // 0.0033528107. A value of 0 gives a sphere with e2 = ep2 = 0 and b = a.
    e.f = f > 1 ? 1 / f : f;
    e.e2 = 2 * e.f - e.f * e.f;
    e.b = a - e.f * a;
    e.ep2 = (a * a - e.b * e.b) / (e.b * e.b);
}

void MakeDatum(TDatum& d, const QString& name, int ellipsIndex, std::span<const double> p) {
    if (p.size() < 3)
        throw EConvertError(QStringLiteral("A datum needs at least three shift parameters"));
    // Checked before indexing EllipsoidTable, so an out-of-range index throws instead of reading
    // outside the array.
    if (ellipsIndex < 0 || ellipsIndex >= kEllipsoidCount)
        throw EConvertError(QStringLiteral("No ellipsoid %1").arg(ellipsIndex));
    d.Name = name;
    d.Ellips = EllipsoidTable()[ellipsIndex];
    // With only three parameters the shift is a pure translation with s1 = 1, and its inverse just
    // negates the translation.
    d.Shift = TDatumShift{p[0], p[1], p[2], 0, 0, 0, 1};
    d.InvShift = TDatumShift{-p[0], -p[1], -p[2], 0, 0, 0, 1};
    if (p.size() >= 7) {
        d.Shift.rx = p[3] * kArcSecond;
        d.Shift.ry = p[4] * kArcSecond;
        d.Shift.rz = p[5] * kArcSecond;
        // Arc-seconds become radians and ppm becomes a factor. For example, -0.8407728 ppm gives
        // s1 = 0.9999991592272. The inverse negates the rotations and the ppm term.
        d.Shift.s1 = 1 + p[6] * 1e-6;
        d.InvShift.rx = -d.Shift.rx;
        d.InvShift.ry = -d.Shift.ry;
        d.InvShift.rz = -d.Shift.rz;
        d.InvShift.s1 = 1 - p[6] * 1e-6;
    }
}

const std::array<TEllipsoid, kEllipsoidCount>& EllipsoidTable() {
    // A function-local static is initialised once, and C++ makes that first initialisation
    // thread-safe.
    static const std::array<TEllipsoid, kEllipsoidCount> table = BuildEllipsoidTable();
    return table;
}

const std::vector<TDatum>& DatumList() {
    return Datums();
}

void AddDatum(const TDatum& d) {
    Datums().push_back(d);
}

bool GeodeticToGeocentric(TDoublePoint p, const TEllipsoid& e, TGeocentricPoint& xyz) {
    const double sinPhi = std::sin(p.y), cosPhi = std::cos(p.y);
    const double n = PrimeVerticalRadius(e, sinPhi);
    xyz.X = n * cosPhi * std::cos(p.x);
    xyz.Y = n * cosPhi * std::sin(p.x);
    xyz.Z = n * (1 - e.e2) * sinPhi;
    return true;
}

bool GeocentricToGeodetic(TDoublePoint& p, const TEllipsoid& e, const TGeocentricPoint& xyz) {
    const double rho = std::hypot(xyz.X, xyz.Y);
    p.x = std::atan2(xyz.Y, xyz.X);
    // Starts from atan(Z a / (rho b)) and refines with five fixed passes of phi = atan((Z + e2 N
    // sin phi) / rho). Height is not computed, matching the zero height used by
    // GeodeticToGeocentric.
    double phi = std::atan(xyz.Z * e.a / (rho * e.b));
    for (int i = 0; i < 5; ++i) {
        const double sinPhi = std::sin(phi);
        phi = std::atan((xyz.Z + e.e2 * PrimeVerticalRadius(e, sinPhi) * sinPhi) / rho);
    }
    p.y = phi;
    return true;
}

void HelmertTransform(const TDatumShift& s, TGeocentricPoint& xyz) {
    const TGeocentricPoint in = xyz;
    // Each output is the translation plus the scaled input plus rotation cross terms. This form
    // holds for rotations of a few arc-seconds given in radians.
    xyz.X = s.tx + s.s1 * in.X - s.rz * in.Y + s.ry * in.Z;
    xyz.Y = s.ty + s.rz * in.X + s.s1 * in.Y - s.rx * in.Z;
    xyz.Z = s.tz - s.ry * in.X + s.rx * in.Y + s.s1 * in.Z;
}

bool TransformDatum(const TDatum& fromDatum, const TDatum& toDatum, TDoublePoint& p) {
    TGeocentricPoint xyz;
    GeodeticToGeocentric(p, fromDatum.Ellips, xyz);
    // The datum's own shift leads into WGS 84, and the target's inverse shift leads out of it. For
    // the WGS84 datum both shifts are the identity.
    HelmertTransform(fromDatum.Shift, xyz);
    HelmertTransform(toDatum.InvShift, xyz);
    return GeocentricToGeodetic(p, toDatum.Ellips, xyz);
}

} // namespace corvane
