/*
 * Checks the map projections against reference values taken from PROJ. Each table is turned into a
 * projection by MakeProjection from its short name and parameters. Its rows go through Geo2Cart or
 * Cart2Geo and then back the other way, with tolerances picked by projection and latitude. A
 * second table checks the result codes of refused points and of points put on a limit. Further
 * tests check that every registered projection maps its centre to the plane origin and that
 * Mollweide's auxiliary angle solves its equation; where a proj executable is found, a grid of
 * points per table is compared with proj run as a child process.
 */
#include "foundation/text/number_text.h"
#include "foundation/core/numeric.h"
#include "foundation/geo/plane_geometry.h"
#include "foundation/geo/projections/projection_table.h"
#include "foundation/geo/projections/projections.h"
#include "support/tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace corvane {
namespace {

// Gives exact limit values in kLimitRows and the bounds of the Mollweide latitude sweep.
constexpr double kPi = std::numbers::pi;

// The projections are tested as tables in the manner of PROJ's .gie files: each table names a
// projection with its parameters (degrees) and the PROJ operation that is the same projection
// (on the unit sphere; for Gauss-Krüger on the WGS 84 ellipsoid in metres, divided by 6371007 m;
// a false northing y_0 stands for the projections that put the central parallel at y = 0), then
// forward rows (accept longitude, latitude in degrees; expect x, y in earth radii) and inverse
// rows (accept x, y; expect longitude, latitude). Every row also runs as a round trip. The
// expected values were printed by tests/foundation/geo/projections/gie/make_projection_rows.py from PROJ 9.1's
// `proj -f %.15f` (Debian proj-bin). The oblique Hammer has no PROJ operation of its own: it is
// Lambert's azimuthal projection of the halved longitude difference with x doubled, and its rows
// were made that way (HalveLongitude). The failure and limit cases follow in their own table.
enum TGieDirection { kFwd, kInv };

// For kFwd rows A1, A2 are longitude and latitude in degrees and E1, E2 the plane point in earth
// radii; for kInv rows the two pairs swap roles.
struct TGieRow {
    TGieDirection Dir;
    double A1, A2; // accept
    double E1, E2; // expect
};

// F0 is the central latitude, L0 the central longitude and Df the third parameter, which
// MakeProjection passes only to projections that take three. In the Albers tables Df is the gap
// between PROJ's standard parallels, which lie evenly about F0: 45 with 20 gives 35 and 55.
struct TGieTable {
    const char* ShortName;
    double F0, L0, Df;
    // RunProj splits this on spaces into proj's arguments, and failure traces print it; "laea"
    // here under the name Hammer marks the table whose longitude is halved.
    const char* Operation;
    std::vector<TGieRow> Rows;
};

// Each short name must be one CreateProjection knows, since the test asserts it comes back from
// GetShortName. The polar AzimEqALambert table and the oblique Hammer table, which has only
// forward rows, add aspects beside the usual ones.
const std::vector<TGieTable> kGieTables = {
    {"CylEqD",
     30,
     20,
     0,
     "+proj=eqc +R=1 +lat_ts=30 +lat_0=30 +lon_0=20",
     {
         {kFwd, 25, 35, 0.075574973509759, 0.087266462599716},
         {kFwd, -150, -60, -2.56954909933181, -1.5707963267949},
         {kFwd, 170, 89, 2.26724920529277, 1.02974425867665},
         {kInv, 0.3, -0.2, 39.8478402351845, 18.5408440973835},
         {kInv, -2.5, 1.0, -145.398668626538, 87.2957795130823},
     }},
    {"Stereo",
     52,
     19,
     0,
     "+proj=stere +R=1 +lat_0=52 +lon_0=19 +k_0=1",
     {
         {kFwd, 21, 52.5, 0.021248297645587, 0.009019963617202},
         {kFwd, 0, 40, -0.255473186460787, -0.179286183875813},
         {kFwd, 100, 10, 1.57943601318581, -0.023530007089237},
         {kInv, 0.1, -0.05, 27.7047855672135, 48.7999081487254},
         {kInv, -1.2, 1.5, -114.387867917472, 30.8055737324037},
     }},
    {"AzimEqALambert",
     52,
     19,
     0,
     "+proj=laea +R=1 +lat_0=52 +lon_0=19",
     {
         {kFwd, 21, 52.5, 0.02124688251782, 0.009019362891384},
         {kFwd, -40, 10, -0.99170296013063, -0.343959831900671},
         {kFwd, 100, 10, 1.23947197363808, -0.018465315519675},
         {kInv, 0.1, -0.05, 27.7174777484382, 48.794419377643},
         {kInv, -0.9, 0.8, -95.9311204761087, 37.5863194926825},
     }},
    {"AzimEqALambert",
     90,
     0,
     0,
     "+proj=laea +R=1 +lat_0=90 +lon_0=0",
     {
         {kFwd, 45, 60, 0.366025403784439, -0.366025403784439},
         {kFwd, -120, 10, -1.11334079845284, 0.642787609686539},
         {kInv, 0.3, -0.4, 36.869897645844, 61.0449756281402},
     }},
    {"AzimEqD",
     -30,
     140,
     0,
     "+proj=aeqd +R=1 +lat_0=-30 +lon_0=140",
     {
         {kFwd, 150, -35, 0.142939757267637, -0.093834691384633},
         {kFwd, 100, 10, -0.744006142307259, 0.62008559134971},
         {kFwd, -170, -70, 0.296400190870227, -0.796284158360369},
         {kInv, 0.2, 0.3, 151.555639529891, -12.3354949435873},
         {kInv, -1.0, -1.1, 26.1855243886794, -42.8891614293511},
     }},
    {"ConEqAAlbers",
     45,
     -96,
     20,
     "+proj=aea +R=1 +lat_1=35 +lat_2=55 +lat_0=45 +lon_0=-96",
     {
         {kFwd, -90, 40, 0.079310947022452, -0.085549605750527},
         {kFwd, -120, 60, -0.212067509949457, 0.293831856650492},
         {kFwd, -70, 20, 0.444819416706615, -0.360367863179098},
         {kInv, 0.1, -0.1, -88.5414461604255, 39.0869053182146},
         {kInv, -0.4, 0.3, -138.708520763052, 55.9956771178852},
     }},
    {"ConEqAAlbers",
     -30,
     25,
     10,
     "+proj=aea +R=1 +lat_1=-35 +lat_2=-25 +lat_0=-30 +lon_0=25",
     {
         {kFwd, 30, -20, 0.082839616642235, 0.172540854873186},
         {kFwd, 10, -45, -0.191479960882609, -0.272000762471179},
         {kInv, 0.05, 0.1, 28.1385720466416, -24.2433916902226},
         {kInv, -0.2, -0.3, 9.03831725173186, -46.5890442017857},
     }},
    {"GaussKruger",
     0,
     19,
     0,
     "+proj=tmerc +ellps=WGS84 +lat_0=0 +lon_0=19 +k_0=1 +units=m",
     {
         {kFwd, 21, 52, 0.0215584923414175, 0.904917057237022},
         {kFwd, 19, 52, 0, 0.904620501909732},
         {kFwd, 15, 49.5, -0.0454731101333319, 0.862176186526709},
         {kFwd, 23.5, -30, 0.0681859355458388, -0.522469081289321},
         {kInv, 0.01, 0.9, 19.9221720007541, 51.731812761496},
         {kInv, -0.03, 0.5, 17.0429577971805, 28.7713936585129},
     }},
    {"Hammer",
     0,
     10,
     0,
     "+proj=hammer +R=1 +lon_0=10",
     {
         {kFwd, 30, 40, 0.284056070791378, 0.686305342898234},
         {kFwd, -150, -70, -0.925592787442427, -1.29113792784926},
         {kFwd, -165, 0, -2.76605222312908, 0},
         {kInv, 0.5, 0.4, 40.5775558007898, 22.8746184469701},
         {kInv, -2.0, -0.5, -121.328658646343, -24.4927501671347},
     }},
    {"Hammer",
     40,
     0,
     0,
     "+proj=laea +R=1 +lat_0=40 +lon_0=0",
     {
         {kFwd, 15, 50, 0.16862124875, 0.178048811959662},
         {kFwd, -40, -10, -0.753799890255138, -0.814471466999494},
         {kFwd, 120, 60, 0.926301502012276, 0.537706575959531},
     }},
    {"Mercator",
     40,
     -60,
     0,
     "+proj=merc +R=1 +lon_0=-60 +y_0=-0.762909652066611",
     {
         {kFwd, -50, 45, 0.174532925199433, 0.118463934952932},
         {kFwd, 100, -80, 2.79252680319093, -3.19915570578249},
         {kFwd, -60, 85, 0, 2.36839167940503},
         {kInv, 0.4, -0.3, -37.0816881947671, 25.6233148471676},
         {kInv, -2.0, 1.2, -174.591559026165, 74.0103009466171},
     }},
    {"MercatorOblique",
     30,
     20,
     0,
     "+proj=ob_tran +o_proj=merc +o_lat_p=60 +o_lon_p=90 +lon_0=110 +R=1",
     {
         {kFwd, 25, 35, 0.403739790308836, 0.498624692308815},
         {kFwd, 10, 20, 0.032077879098332, 0.39747463149482},
         {kFwd, 30, -10, 0.063096225308108, -0.240416136195644},
         {kInv, 0.4, 0.5, 24.7601476467079, 34.9510901056899},
         {kInv, -0.2, -0.3, 18.8430633765543, -20.3228973536933},
     }},
    {"MercatorTrans",
     10,
     30,
     0,
     "+proj=tmerc +R=1 +lat_0=10 +lon_0=30 +k_0=1",
     {
         {kFwd, 35, 20, 0.082083463946054, 0.1757600483822},
         {kFwd, 10, -40, -0.268257433338373, -0.903439971628687},
         {kFwd, 30, 80, 0, 1.22173047639603},
         {kInv, 0.3, 0.2, 48.1182218182235, 20.4855242332472},
         {kInv, -0.5, -1.0, -7.53632861123666, -40.6692810642439},
     }},
    {"Miller",
     20,
     0,
     0,
     "+proj=mill +R=1 +lon_0=0 +y_0=-0.353693164292585",
     {
         {kFwd, 30, 50, 0.523598775598299, 0.599943900790678},
         {kFwd, -170, -80, -2.96705972839036, -2.18607857992158},
         {kInv, 1.0, 0.5, 57.2957795130823, 45.5015934164612},
         {kInv, -3.0, -1.9, -171.887338539247, -72.0378308733916},
     }},
    {"Mollweide",
     0,
     0,
     0,
     "+proj=moll +R=1 +lon_0=0",
     {
         {kFwd, 180, 0, 2.82842712474619, 0},
         {kFwd, 45, 60, 0.457584665760421, 1.07817674554949},
         {kFwd, -100, -89.99, -0.005183032998912, -1.41420586913534},
         {kFwd, 10, 89.9999, 2.4057897092e-05, 1.41421354579803},
         {kInv, 1.5, 1.0, 135, 54.9159630078082},
         {kInv, -0.1, -1.4, -44.9999999999996, -87.1838140630598},
     }},
    {"Mollweide",
     45,
     10,
     0,
     "+proj=moll +R=1 +lon_0=10 +y_0=-0.837273472103882",
     {
         {kFwd, 20, 50, 0.119256326135753, 0.083602319088852},
         {kFwd, -150, -30, -2.29987836358689, -1.40857721864926},
         {kInv, 0.5, 0.2, 56.8124690948061, 57.3079117032259},
         {kInv, -1.0, -1.5, -62.0393488593506, -35.0326135534154},
     }},
    {"Ortho",
     52,
     19,
     0,
     "+proj=ortho +R=1 +lat_0=52 +lon_0=19",
     {
         {kFwd, 21, 52.5, 0.0212454674843, 0.009018762205575},
         {kFwd, -20, 30, -0.545007445768716, -0.222522678132488},
         {kFwd, 90, 40, 0.724309250703628, 0.199209941798856},
         {kInv, 0.3, -0.2, 41.2896273031143, 37.7252163206812},
         {kInv, -0.6, 0.7, -98.5617719678555, 47.4051805173861},
     }},
    {"Sinusoidal",
     10,
     -30,
     0,
     "+proj=sinu +R=1 +lon_0=-30 +y_0=-0.17453292519943295",
     {
         {kFwd, -20, 30, 0.151149947019518, 0.349065850398866},
         {kFwd, 120, -70, 0.895406641376374, -1.39626340159546},
         {kInv, 0.5, 0.3, 2.20650806155694, 27.1887338539247},
         {kInv, -1.2, -1.2, -162.55250911804, -58.7549354156988},
     }},
};

// Forward rows in earth radii; inverse rows in degrees.
constexpr double kForwardTolerance = 1e-12;
// 1e-10 degrees is about 11 µm on the ground at 111 km per degree.
constexpr double kInverseTolerance = 1e-10;
// PROJ's exact transverse Mercator against the classic series, which is off by 3 mm 4.5° from
// the central meridian; 1e-9 radii are 6 mm.
constexpr double kGaussKrugerTolerance = 1e-9;
// PROJ stops its Mollweide iteration at 1e-7, which shows near the poles.
constexpr double kMollweideNearPoleTolerance = 1e-9;

// Parameter 1 is the central latitude and 2 the central longitude, both passed as text; Setup
// comes last, once every parameter is set, before any Geo2Cart or Cart2Geo.
std::unique_ptr<TProjection> MakeProjection(const char* shortName, double f0, double l0,
                                            double df) {
    std::unique_ptr<TProjection> p = CreateProjection(QString::fromLatin1(shortName));
    p->SetParam(1, FloatToStrDot(f0));
    p->SetParam(2, FloatToStrDot(l0));
    // Projections with fewer than three parameters get no Df at all, so the same call serves every
    // table.
    if (p->GetNoParams() >= 3)
        p->SetParam(3, FloatToStrDot(df));
    p->Setup();
    return p;
}

// True only for the second Hammer table, whose reference operation is laea: the grid test then
// feeds proj half the longitude offset and doubles proj's x.
bool HalvesLongitude(const TGieTable& t) {
    return QByteArray(t.Operation).contains("laea") && QByteArray(t.ShortName) == "Hammer";
}

// The series are good to a centimetre: 1e-7 degrees. Mollweide's ordinate is √2 sin θ, which
// near a pole holds the latitude to a few millimetres.
double InverseTolerance(const TGieTable& t, double lat) {
    if (QByteArray(t.ShortName) == "GaussKruger")
        return 1e-7;
    // The caller passes the row's latitude in degrees, the accepted one for forward rows and the
    // expected one for inverse rows, so both Mollweide tables loosen above 89° north or south.
    if (QByteArray(t.ShortName) == "Mollweide" && std::abs(lat) > 89)
        return 1e-8;
    return kInverseTolerance;
}

// Same choice as InverseTolerance, in earth radii instead of degrees, keyed on the same latitude.
double ForwardTolerance(const TGieTable& t, double lat) {
    if (QByteArray(t.ShortName) == "GaussKruger")
        return kGaussKrugerTolerance;
    if (QByteArray(t.ShortName) == "Mollweide" && std::abs(lat) > 89)
        return kMollweideNearPoleTolerance;
    return kForwardTolerance;
}

// Every table is built once and all its rows run on that one projection object.
TEST(ProjectionsGie, ForwardInverseAndRoundTripRowsAgreeWithProj) {
    for (const TGieTable& t : kGieTables) {
        const auto p = MakeProjection(t.ShortName, t.F0, t.L0, t.Df);
        // A short name that came back different would mean the rows test some other projection, so
        // the whole test stops here.
        ASSERT_EQ(p->GetShortName(), QString::fromLatin1(t.ShortName));
        for (const TGieRow& r : t.Rows) {
            // Failure messages carry the operation and the accepted coordinates of the row.
            SCOPED_TRACE(::testing::Message() << t.Operation << " row " << r.A1 << " " << r.A2);
            if (r.Dir == kFwd) {
                // TDoublePoint carries longitude in x and latitude in y, in radians on the
                // geographic side.
                const TDoublePoint geo{DegToRad(r.A1), DegToRad(r.A2)};
                TDoublePoint cart;
                // Every table row is an ordinary point, so Geo2Cart must return 1; the codes 0 and
                // 2 are left to kLimitRows.
                ASSERT_EQ(p->Geo2Cart(geo, cart), 1);
                EXPECT_NEAR(cart.x, r.E1, ForwardTolerance(t, r.A2));
                EXPECT_NEAR(cart.y, r.E2, ForwardTolerance(t, r.A2));
                TDoublePoint back;
                // The round trip must come back to the accepted point; the longitude difference is
                // weighted by the cosine of latitude, so at 60° an error of 2e-10° counts as
                // 1e-10°.
                ASSERT_TRUE(p->Cart2Geo(back, cart));
                // A longitude is compared on the ground, where it shrinks towards the poles.
                EXPECT_NEAR((RadToDeg(back.x) - r.A1) * std::cos(geo.y), 0,
                            InverseTolerance(t, r.A2));
                EXPECT_NEAR(RadToDeg(back.y), r.A2, InverseTolerance(t, r.A2));
            } else {
                TDoublePoint geo;
                // The accepted plane point goes in directly, in earth radii.
                ASSERT_TRUE(p->Cart2Geo(geo, {r.A1, r.A2}));
                // Both inverse checks pick the tolerance by the expected latitude E2; the
                // longitude here is compared in plain degrees, without the cosine weight of the
                // forward round trip.
                EXPECT_NEAR(RadToDeg(geo.x), r.E1, InverseTolerance(t, r.E2));
                EXPECT_NEAR(RadToDeg(geo.y), r.E2, InverseTolerance(t, r.E2));
                TDoublePoint cart;
                // The computed geographic point is projected again and must land on the accepted
                // plane point.
                ASSERT_EQ(p->Geo2Cart(geo, cart), 1);
                EXPECT_NEAR(cart.x, r.A1, ForwardTolerance(t, r.E2));
                EXPECT_NEAR(cart.y, r.A2, ForwardTolerance(t, r.E2));
            }
        }
    }
}

// Failure and limit cases, from the projections' own rules (PROJ refuses most of these points
// instead of moving them onto a limit). Forward rows give the result code and, for 1 and 2, the
// plane point; inverse rows that expect failure leave the expected point at NaN.
struct TLimitRow {
    // Each row names its own projection and centre; the test always passes 0 for the third
    // parameter.
    const char* ShortName;
    double F0, L0;
    TGieDirection Dir;
    double A1, A2;
    int Result; // forward: the Geo2Cart result; inverse: 1 converted, 0 refused
    // Plane point in earth radii for forward rows, longitude and latitude in degrees for inverse
    // rows.
    double E1, E2;
};

// Fills E1, E2 of refused rows; the test reads them only when a forward result is nonzero or an
// inverse result is 1, so NaN never reaches a comparison.
const double kNaN = std::nan("");
// The unit-sphere Mercator ordinate of latitude 85°, about 3.131: the Mercator rows expect ±89° to
// give ±kL85, and an inverse y of 3.2, beyond it, to be refused.
const double kL85 = std::atanh(std::sin(DegToRad(85)));

// For the azimuthal projections centred on (0, 0), a point 120° away comes back with result 2 at
// the radius of a point 90° away: 2 tan 45° = 2 for Stereo, 2 sin 45° = √2 for Lambert and π/2 for
// the equidistant one, while the antipode at 180° gives 0. Mollweide's plane is the ellipse x²/8 +
// y²/2 ≤ 1, so (2.8, 1) lies outside: 0.98 + 0.5 > 1.
const std::vector<TLimitRow> kLimitRows = {
    {"CylEqD", 0, 0, kFwd, 90, 45, 1, kPi / 2, kPi / 4},
    {"CylEqD", 0, 0, kInv, 4, 0, 0, kNaN, kNaN},
    {"CylEqD", 0, 0, kInv, 0, 1.6, 0, kNaN, kNaN},
    {"Stereo", 0, 0, kFwd, 180, 0, 0, kNaN, kNaN},
    {"Stereo", 0, 0, kFwd, 120, 0, 2, 2, 0},
    {"Stereo", 0, 0, kFwd, 0, -150, 2, 0, -2},
    {"Stereo", 0, 0, kInv, 2.1, 0, 0, kNaN, kNaN},
    {"AzimEqALambert", 0, 0, kFwd, 180, 0, 0, kNaN, kNaN},
    {"AzimEqALambert", 0, 0, kFwd, 120, 0, 2, std::sqrt(2.0), 0},
    {"AzimEqALambert", 0, 0, kInv, 1.5, 0, 0, kNaN, kNaN},
    {"AzimEqD", 0, 0, kFwd, 180, 0, 0, kNaN, kNaN},
    {"AzimEqD", 0, 0, kFwd, -120, 0, 2, -kPi / 2, 0},
    {"AzimEqD", 0, 0, kFwd, 0, 90, 1, 0, kPi / 2},
    {"AzimEqD", 0, 0, kInv, 0, kPi / 2, 1, 0, 90},
    {"AzimEqD", 0, 0, kInv, 1.6, 0, 0, kNaN, kNaN},
    {"ConEqAAlbers", 0, 10, kFwd, 10, 0, 0, kNaN, kNaN},
    {"ConEqAAlbers", 0, 10, kFwd, 20, 30, 0, kNaN, kNaN},
    {"ConEqAAlbers", 0, 10, kInv, 0, 0, 0, kNaN, kNaN},
    {"GaussKruger", 0, 19, kFwd, 31, 0, 2, kPi / 16, 0},
    {"GaussKruger", 0, 19, kInv, 0.2, 0.1, 0, kNaN, kNaN},
    {"Hammer", 0, 0, kInv, 2.9, 0, 0, kNaN, kNaN},
    {"Hammer", 0, 0, kInv, 0, 2.1, 0, kNaN, kNaN},
    {"Mercator", 0, 0, kFwd, 10, 89, 2, DegToRad(10), kL85},
    {"Mercator", 0, 0, kFwd, 10, -89, 2, DegToRad(10), -kL85},
    {"Mercator", 0, 0, kInv, 0, 3.2, 0, kNaN, kNaN},
    {"Mercator", 0, 0, kInv, 3.2, 0.1, 0, kNaN, kNaN},
    {"MercatorOblique", 0, 0, kFwd, 100, 0, 2, kPi / 2, 0},
    {"MercatorOblique", 0, 0, kFwd, 10, 89.99999, 2, DegToRad(10), kPi / 2},
    {"MercatorOblique", 0, 0, kInv, 1.6, 0, 0, kNaN, kNaN},
    {"MercatorTrans", 0, 0, kFwd, 90, 0, 2, kPi / 4, 0},
    {"MercatorTrans", 0, 0, kInv, 0.8, 0, 0, kNaN, kNaN},
    {"MercatorTrans", 0, 0, kInv, 0, 1.6, 0, kNaN, kNaN},
    {"Miller", 0, 0, kInv, 4, 0, 0, kNaN, kNaN},
    {"Miller", 0, 0, kInv, 0, 2.4, 0, kNaN, kNaN},
    {"Mollweide", 0, 0, kFwd, 0, 90, 1, 0, std::sqrt(2.0)},
    {"Mollweide", 0, 0, kInv, 0, std::sqrt(2.0), 1, 0, 90},
    {"Mollweide", 0, 0, kInv, 0, 1.5, 0, kNaN, kNaN},
    {"Mollweide", 0, 0, kInv, 2.8, 1, 0, kNaN, kNaN},
    {"Ortho", 0, 0, kFwd, 0, -135, 2, 0, -1},
    {"Ortho", 0, 0, kInv, 0.8, 0.7, 0, kNaN, kNaN},
    {"Sinusoidal", 0, 0, kInv, 3.5, 0, 0, kNaN, kNaN},
    {"Sinusoidal", 0, 0, kInv, 0, 1.6, 0, kNaN, kNaN},
};

// Each row builds its own projection, so no state carries from one row to the next.
TEST(ProjectionsGie, FailureAndLimitRows) {
    for (const TLimitRow& r : kLimitRows) {
        SCOPED_TRACE(::testing::Message() << r.ShortName << " " << (r.Dir == kFwd ? "fwd " : "inv ")
                                        << r.A1 << " " << r.A2);
        const auto p = MakeProjection(r.ShortName, r.F0, r.L0, 0);
        if (r.Dir == kFwd) {
            TDoublePoint cart;
            // The exact code is asserted, so a row expecting 2 fails if the point is converted as
            // ordinary (1) or refused (0).
            ASSERT_EQ(p->Geo2Cart({DegToRad(r.A1), DegToRad(r.A2)}, cart), r.Result);
            // Results 1 and 2 both carry a plane point, compared to 1e-12 radii.
            if (r.Result != 0) {
                EXPECT_NEAR(cart.x, r.E1, 1e-12);
                EXPECT_NEAR(cart.y, r.E2, 1e-12);
            }
        } else {
            TDoublePoint geo;
            // Cart2Geo reports only success or failure, so Result 1 stands for success and 0 for
            // refusal.
            ASSERT_EQ(p->Cart2Geo(geo, {r.A1, r.A2}), r.Result == 1);
            if (r.Result == 1) {
                EXPECT_NEAR(RadToDeg(geo.x), r.E1, 1e-9);
                EXPECT_NEAR(RadToDeg(geo.y), r.E2, 1e-9);
            }
        }
    }
}

// Runs over every entry of ProjectionTable, so a projection added there is checked without a new
// table; each gets central latitude 35, longitude -20 and third parameter 10.
TEST(ProjectionsGie, EveryProjectionMapsItsCentreToTheOrigin) {
    for (const TProjectionClassInfo& row : ProjectionTable()) {
        // The table holds the short name as UTF-16, while MakeProjection takes Latin-1 text.
        const QByteArray name = QString::fromUtf16(row.ShortName).toLatin1();
        // The oblique Mercator is centred on (l0, f0) only on the equator.
        const double f0 = name == "MercatorOblique" ? 0 : 35;
        const auto p = MakeProjection(name.constData(), f0, -20, 10);
        SCOPED_TRACE(name.constData());
        TDoublePoint cart;
        ASSERT_EQ(p->Geo2Cart({DegToRad(-20), DegToRad(f0)}, cart), 1);
        // The centre must map to the origin within 1e-15 radii, which leaves room only for
        // rounding.
        EXPECT_NEAR(cart.x, 0, 1e-15);
        EXPECT_NEAR(cart.y, 0, 1e-15);
        TDoublePoint geo;
        ASSERT_TRUE(p->Cart2Geo(geo, {0, 0}));
        // EXPECT_EQ, not EXPECT_NEAR: the origin must give back the centre bit for bit.
        EXPECT_EQ(geo.x, DegToRad(-20));
        EXPECT_EQ(geo.y, DegToRad(f0));
    }
}

// Latitudes run from 60° to within 1e-5° of either pole at longitude 150°, and only the worst
// error over all of them is checked.
TEST(ProjectionsGie, MollweideRoundTripsNearThePoles) {
    const auto p = MakeProjection("Mollweide", 0, 0, 0);
    double worst = 0;
    for (double lat : {60.0, 80.0, 85.0, 89.0, 89.9, 89.99, 89.999, 89.9999, 89.99999}) {
        for (double sign : {1.0, -1.0}) {
            const TDoublePoint geo{DegToRad(150), sign * DegToRad(lat)};
            TDoublePoint cart, back;
            ASSERT_EQ(p->Geo2Cart(geo, cart), 1);
            ASSERT_TRUE(p->Cart2Geo(back, cart));
            // The latitude error and the longitude error weighted by the cosine of latitude, as in
            // the table test, both in radians.
            worst = std::max(
                {worst, std::abs(back.y - geo.y), std::abs(back.x - geo.x) * std::cos(geo.y)});
        }
    }
    // 1e-9 radians is 6 mm on the ground; stopping at 1° left kilometres.
    EXPECT_LT(worst, 1e-9);
    // Steps φ by 0.001 radians upward from -π/2; each auxiliary angle θ must satisfy 2θ + sin 2θ =
    // π sin φ to 1e-13, e.g. φ = 0 needs θ = 0. The last φ is 3141 steps up, about 0.0006 short of
    // π/2.
    for (double phi = -kPi / 2; phi <= kPi / 2; phi += 0.001) {
        const double theta = TMollweideProjection::AuxiliaryAngle(phi);
        EXPECT_NEAR(2 * theta + std::sin(2 * theta), kPi * std::sin(phi), 1e-13) << phi;
    }
}

// The points of the PROJ operation's output; NaN where PROJ refuses a point.
std::vector<TDoublePoint> RunProj(const QString& exe, const char* operation,
                                  const std::vector<TDoublePoint>& input) {
    // proj reads longitude and latitude in degrees from standard input and writes x and y; -f
    // %.15f asks for 15 decimals, matching the tables' precision.
    QStringList args{QStringLiteral("-f"), QStringLiteral("%.15f")};
    args += QString::fromLatin1(operation).split(u' ');
    QProcess proc;
    proc.start(exe, args);
    // An empty result makes the caller's size assertion fail for the table.
    if (!proc.waitForStarted())
        return {};
    QByteArray text;
    for (const TDoublePoint& p : input)
        text += QByteArray::number(p.x, 'f', 15) + ' ' + QByteArray::number(p.y, 'f', 15) + '\n';
    proc.write(text);
    // Closing the write channel gives proj the end of its input, so it finishes and
    // waitForFinished can return.
    proc.closeWriteChannel();
    // Qt's default wait here is 30 seconds.
    proc.waitForFinished();
    std::vector<TDoublePoint> out;
    // The final newline leaves an empty piece, dropped by the field count check below.
    for (const QByteArray& line : proc.readAllStandardOutput().split('\n')) {
        // simplified turns proj's tabs and repeated spaces into single spaces, so split yields the
        // two fields.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        bool okX, okY;
        const double x = fields[0].toDouble(&okX), y = fields[1].toDouble(&okY);
        // A line whose fields do not both parse, as when proj refuses a point, still yields one
        // NaN entry, keeping output i paired with input point i.
        out.push_back(okX && okY ? TDoublePoint{x, y} : TDoublePoint{kNaN, kNaN});
    }
    return out;
}

TEST(ProjectionsGie, GridsAgreeWithProjWhenInstalled) {
    CORVANE_REQUIRE_TOOL(exe, "proj");
    for (const TGieTable& t : kGieTables) {
        const bool gaussKruger = QByteArray(t.ShortName) == "GaussKruger";
        // Gauss-Krüger's reference is in metres, converted to earth radii through kEarthRadiusKm.
        const double scale = gaussKruger ? kEarthRadiusKm * 1000 : 1;
        const auto p = MakeProjection(t.ShortName, t.F0, t.L0, t.Df);
        std::vector<TDoublePoint> geo, projInput;
        // The series of Gauss-Krüger serve a zone a few degrees wide.
        const double span = gaussKruger ? 4.5 : 170;
        // With span 170 the longitude offsets are -170, -136, …, 170, eleven of them, and
        // latitudes -84 to 84 by 12 are fifteen, so such a table has 165 points.
        for (double dl = -span; dl <= span; dl += span / 5) {
            for (double lat = -84; lat <= 84; lat += 12) {
                geo.push_back({t.L0 + dl, lat});
                // geo keeps the full offset for the projection under test, while a halved table
                // gives proj only half of it.
                projInput.push_back({HalvesLongitude(t) ? t.L0 + dl / 2 : t.L0 + dl, lat});
            }
        }
        const std::vector<TDoublePoint> expected = RunProj(exe, t.Operation, projInput);
        // RunProj keeps one entry per output line, so equal sizes show that proj answered every
        // input point.
        ASSERT_EQ(expected.size(), geo.size()) << t.Operation;
        int compared = 0;
        for (size_t i = 0; i < geo.size(); ++i) {
            TDoublePoint cart;
            // Points the projection under test does not convert with result 1, or that proj
            // refuses, are left out of the comparison.
            if (p->Geo2Cart({DegToRad(geo[i].x), DegToRad(geo[i].y)}, cart) != 1 ||
                std::isnan(expected[i].x))
                continue;
            // Undoes the halving: the oblique Hammer's x is twice Lambert's.
            const double ex = expected[i].x / scale * (HalvesLongitude(t) ? 2 : 1);
            const double ey = expected[i].y / scale;
            // The tolerance grows with the distance from the origin: 2 radii out it is three times
            // the base.
            const double tolerance = ForwardTolerance(t, geo[i].y) * (1 + std::hypot(ex, ey));
            EXPECT_NEAR(cart.x, ex, tolerance)
                << t.Operation << " at " << geo[i].x << " " << geo[i].y;
            EXPECT_NEAR(cart.y, ey, tolerance)
                << t.Operation << " at " << geo[i].x << " " << geo[i].y;
            ++compared;
        }
        // More than ten points must be compared, so a table whose points are nearly all skipped
        // still fails.
        EXPECT_GT(compared, 10) << t.Operation;
    }
}

} // namespace
} // namespace corvane
