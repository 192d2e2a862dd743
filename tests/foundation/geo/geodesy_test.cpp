/*
 * Checks the ellipsoid and datum tables, the conversion between geodetic and geocentric
 * coordinates, and datum shifts, which are compared with PROJ's cs2cs tool run as a child process.
 * Points given to the geodesy functions are (longitude, latitude) in radians; cs2cs reads and
 * writes degrees, so the comparison converts both ways. The table tests read entries by position,
 * so they depend on the order of EllipsoidTable and DatumList.
 */
#include "foundation/geo/geodesy.h"

#include "foundation/core/errors.h"
#include "foundation/core/numeric.h"
#include "support/tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace corvane {
namespace {

// Finds a datum by a linear search of DatumList and throws runtime_error when no name matches, so
// a misspelt name in a test fails it rather than giving a dangling reference.
const TDatum& DatumNamed(const QString& name) {
    for (const TDatum& d : DatumList())
        if (d.Name == name)
            return d;
    throw std::runtime_error("no datum " + name.toStdString());
}

TEST(Geodesy, EllipsoidTable) {
    const auto& table = EllipsoidTable();
    // The checks below read entries by index, so they depend on the table holding exactly these 24
    // entries in this order.
    ASSERT_EQ(table.size(), 24u);
    const TEllipsoid& wgs = table[0];
    EXPECT_EQ(wgs.Name, QStringLiteral("WGS 84"));
    EXPECT_EQ(wgs.EPSGCode, 7030);
    // e2, b and ep2 are derived from a and f; the tolerances ask for agreement to nearly the last
    // digit of a double.
    EXPECT_NEAR(wgs.e2, 0.00669437999014132, 1e-17);
    EXPECT_NEAR(wgs.b, 6356752.31424518, 1e-8);
    EXPECT_NEAR(wgs.ep2, 0.00673949674227643, 1e-16);
    EXPECT_EQ(table[17].Name, QStringLiteral("GRS 1980 Authalic Sphere"));
    // With f = 0 the semi-minor axis b = a(1 - f) equals a.
    EXPECT_EQ(table[17].f, 0);
    EXPECT_EQ(table[17].b, 6371007.0);
    EXPECT_EQ(table[21].Name, QStringLiteral("Krassowsky 1940"));
    EXPECT_EQ(table[21].EPSGCode, 7024);
    EXPECT_EQ(table[23].Name, QStringLiteral("WGS 72"));
    EXPECT_EQ(table[23].a, 6378135.0);
}

TEST(Geodesy, FlatteningMayBeGivenEitherWay) {
    TEllipsoid inverse, direct;
    // The same flattening given as 298.257223563 or as its reciprocal yields the same f, e2 and b,
    // while UserF keeps the value exactly as passed.
    MakeEllipsoid(inverse, QStringLiteral("x"), 6378137.0, 298.257223563, 1);
    MakeEllipsoid(direct, QStringLiteral("x"), 6378137.0, 1 / 298.257223563, 1);
    EXPECT_DOUBLE_EQ(inverse.f, direct.f);
    EXPECT_DOUBLE_EQ(inverse.e2, direct.e2);
    EXPECT_DOUBLE_EQ(inverse.b, direct.b);
    EXPECT_EQ(inverse.UserF, 298.257223563);
    EXPECT_EQ(direct.UserF, 1 / 298.257223563);
}

TEST(Geodesy, DatumList) {
    const auto& list = DatumList();
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0].Name, QStringLiteral("WGS84"));
    EXPECT_EQ(list[1].Name, QStringLiteral("SPK-B"));
    EXPECT_EQ(list[1].Ellips.Name, QStringLiteral("Krassowsky 1940"));
    // The inverse shift negates the translation; a three-parameter datum keeps the scale s1 at 1.
    EXPECT_EQ(list[1].Shift.ty, -124.0);
    EXPECT_EQ(list[1].InvShift.ty, 124.0);
    EXPECT_EQ(list[1].Shift.s1, 1.0);
    const TDatum& seven = list[2];
    EXPECT_EQ(seven.Name, QStringLiteral("SPK-B-7"));
    // The rotation is given in arc seconds and stored in radians: 0.84354 / 3600 gives degrees,
    // times pi / 180 gives radians. The scale 1 - 0.8407728e-6 matches the -0.8407728 ppm in the
    // PROJ definition below, and the inverse flips its sign.
    EXPECT_DOUBLE_EQ(seven.Shift.rz, 0.84354 / 3600 * std::numbers::pi / 180);
    EXPECT_DOUBLE_EQ(seven.InvShift.rz, -seven.Shift.rz);
    EXPECT_DOUBLE_EQ(seven.Shift.s1, 1 - 0.8407728e-6);
    EXPECT_DOUBLE_EQ(seven.InvShift.s1, 1 + 0.8407728e-6);
    EXPECT_EQ(list[3].Name, QStringLiteral("EUR-M"));
    EXPECT_EQ(list[3].Ellips.EPSGCode, 7022);

    TDatum tooFew;
    const double two[] = {1, 2};
    // Two parameters are neither a three- nor a seven-parameter shift, so MakeDatum throws
    // EConvertError.
    EXPECT_THROW(MakeDatum(tooFew, QStringLiteral("bad"), 0, two), EConvertError);
}

TEST(Geodesy, GeocentricRoundTrip) {
    const TDoublePoint points[] = {{0, 0}, {0.3, 0.9}, {-2.5, -1.2}, {3.1, 1.5}, {1, -0.01}};
    for (const TEllipsoid& e : EllipsoidTable()) {
        for (const TDoublePoint p : points) {
            TGeocentricPoint xyz;
            // The round trip must come back within 1e-12 radians for every ellipsoid in the table.
            ASSERT_TRUE(GeodeticToGeocentric(p, e, xyz));
            TDoublePoint back;
            ASSERT_TRUE(GeocentricToGeodetic(back, e, xyz));
            EXPECT_NEAR(back.x, p.x, 1e-12) << e.Name.toStdString();
            EXPECT_NEAR(back.y, p.y, 1e-12) << e.Name.toStdString();
        }
    }
}

TEST(Geodesy, ThreeParameterShiftIsATranslation) {
    const TDatum& wgs = DatumNamed(QStringLiteral("WGS84"));
    TDoublePoint p{0.34, 0.91};
    ASSERT_TRUE(TransformDatum(wgs, wgs, p));
    EXPECT_NEAR(p.x, 0.34, 1e-14);
    EXPECT_NEAR(p.y, 0.91, 1e-14);

    TGeocentricPoint xyz{1000, 2000, 3000};
    // SPK-B's translation (23, -124, -82) is simply added: 1000 + 23, 2000 - 124 and 3000 - 82
    // come out exactly.
    HelmertTransform(DatumNamed(QStringLiteral("SPK-B")).Shift, xyz);
    EXPECT_EQ(xyz.X, 1023);
    EXPECT_EQ(xyz.Y, 1876);
    EXPECT_EQ(xyz.Z, 2918);
}

// Datum, its PROJ definition.
struct TProjDatum {
    // Matches a name in DatumList, so DatumNamed can find the corresponding datum.
    const char* name;
    // Split on single spaces into separate cs2cs arguments.
    const char* proj;
};
const TProjDatum kProjDatums[] = {
    {"WGS84", "+proj=longlat +ellps=WGS84 +towgs84=0,0,0"},
    {"SPK-B", "+proj=longlat +ellps=krass +towgs84=23,-124,-82"},
    {"SPK-B-7", "+proj=longlat +ellps=krass "
                "+towgs84=33.4297,-146.5746,-76.2865,-0.35867,-0.05283,0.84354,-0.8407728"},
    {"EUR-M", "+proj=longlat +ellps=intl +towgs84=-87,-98,-121"},
};

// The (longitude, latitude) pairs in degrees that cs2cs gives for the input lines.
std::vector<TDoublePoint> RunCs2cs(const QString& exe, const char* from, const char* to,
                                   const std::vector<TDoublePoint>& degrees) {
    // Makes cs2cs print its output with 12 decimals.
    QStringList args{QStringLiteral("-f"), QStringLiteral("%.12f")};
    args += QString::fromLatin1(from).split(u' ');
    args += QStringLiteral("+to");
    args += QString::fromLatin1(to).split(u' ');
    QProcess proc;
    proc.start(exe, args);
    // An empty result makes the size assertion in the caller fail.
    if (!proc.waitForStarted())
        return {};
    QByteArray input;
    for (const TDoublePoint& p : degrees)
        input += QByteArray::number(p.x, 'f', 12) + ' ' + QByteArray::number(p.y, 'f', 12) + '\n';
    proc.write(input);
    // Closing stdin lets cs2cs reach the end of its input and exit, so waitForFinished can return.
    proc.closeWriteChannel();
    proc.waitForFinished();
    std::vector<TDoublePoint> out;
    for (const QByteArray& line : proc.readAllStandardOutput().split('\n')) {
        // simplified collapses tabs and runs of spaces into single spaces. Any third field, the
        // height, is ignored, and lines with fewer than two fields, such as the empty one after
        // the last newline, are skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2)
            out.push_back({fields[0].toDouble(), fields[1].toDouble()});
    }
    return out;
}

TEST(Geodesy, DatumShiftsAgreeWithProj) {
    CORVANE_REQUIRE_TOOL(exe, "cs2cs");
    const std::vector<TDoublePoint> degrees{{19.5, 52.1}, {14.1, 49.0},   {24.2, 54.8},
                                            {-3.7, 40.4}, {120.0, -33.0}, {0, 0}};
    // Every ordered pair is run, including each datum to itself: 16 cs2cs runs over the same six
    // points.
    for (const TProjDatum& from : kProjDatums) {
        for (const TProjDatum& to : kProjDatums) {
            const std::vector<TDoublePoint> expected = RunCs2cs(exe, from.proj, to.proj, degrees);
            ASSERT_EQ(expected.size(), degrees.size()) << from.name << " -> " << to.name;
            for (size_t i = 0; i < degrees.size(); ++i) {
                TDoublePoint p{DegToRad(degrees[i].x), DegToRad(degrees[i].y)};
                ASSERT_TRUE(TransformDatum(DatumNamed(QString::fromLatin1(from.name)),
                                           DatumNamed(QString::fromLatin1(to.name)), p));
                // 2e-8 degrees is about two millimetres: the shift drops the height and inverts to
                // first order.
                EXPECT_NEAR(RadToDeg(p.x), expected[i].x, 2e-8) << from.name << " -> " << to.name;
                EXPECT_NEAR(RadToDeg(p.y), expected[i].y, 2e-8) << from.name << " -> " << to.name;
            }
        }
    }
}

} // namespace
} // namespace corvane
