/*
 * Exercises TPolynomialTransform, which maps bitmap pixel coordinates to geographic ones through
 * polynomials fitted to control points. A transform is configured with SetOrder, SetControlPoints,
 * SetResolution and SetScale, and only Setup fits it. Before a successful Setup every conversion
 * fails, and a failed Setup throws EMapTransform carrying the fitting error text. Control points
 * come from AffineGeo, an exact affine map, so a degree-1 fit has no residual and the forward and
 * inverse errors can be checked against zero. The last test writes the general record at several
 * stream versions and reads it into a fresh transform.
 */
#include "foundation/geo/polynomial_transform.h"

#include "foundation/bytes_stream.h"
#include "foundation/geo/plane_geometry.h"
#include "foundation/io/streamer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

// An affine raster of a bottom-up bitmap: 1e-5 radians per pixel, slightly skewed, origin at
// (0.3, 0.9).
TDoublePoint AffineGeo(const TDoublePoint& dib) {
    return {0.3 + 1e-5 * dib.x + 2e-7 * dib.y, 0.9 + 1e-5 * dib.y};
}

// Each point pairs a pixel position with its exact geographic image, so any fit of order 1 or more
// matches the points exactly.
TArrayOfControlPoint AffinePoints(std::initializer_list<TDoublePoint> dibs) {
    TArrayOfControlPoint cps;
    for (const TDoublePoint& d : dibs)
        cps.push_back({QStringLiteral("cp"), d, AffineGeo(d)});
    return cps;
}

// Turns Setup's exception into its message; an empty result means Setup succeeded.
QString SetupError(TPolynomialTransform& t) {
    try {
        t.Setup();
    } catch (const EMapTransform& e) {
        return e.Message();
    }
    return QString();
}

TEST(PolynomialTransform, NothingConvertsBeforeSetup) {
    TPolynomialTransform t;
    EXPECT_TRUE(t.ShowCP);
    EXPECT_TRUE(t.AutoLoadCP);
    // Before any fit the reference scale is 1.
    EXPECT_EQ(t.ReferenceScale(), 1);
    t.SetResolution(1);
    t.SetScale(10000);
    TPoint scr;
    TDoublePoint geo, cart;
    EXPECT_FALSE(t.Geo2Scr({0.3, 0.9}, scr));
    EXPECT_FALSE(t.Scr2Geo(geo, {0, 0}));
    // Geo2Cart reports by an int: 0 here for failure, and 1 on success further on.
    EXPECT_EQ(t.Geo2Cart({0.3, 0.9}, cart), 0);
    EXPECT_FALSE(t.Cart2Geo(geo, {0, 0}));
    EXPECT_FALSE(t.IsOK());
}

TEST(PolynomialTransform, SetupRefusesWhatCannotBeFitted) {
    TPolynomialTransform t;
    EXPECT_EQ(SetupError(t), QStringLiteral("Brak punktów kontrolnych"));
    // Five points fail under the default order, which the message shows to be 2, since degree 2
    // needs six.
    t.SetControlPoints(AffinePoints({{0, 0}, {100, 0}, {0, 100}, {100, 100}, {50, 20}}));
    EXPECT_EQ(SetupError(t),
              QStringLiteral("Dla wielomianu 2 stopnia potrzeba co najmniej 6 punktów"));
    // Order 1 needs three points, but these three lie on the line x = y in the pixel plane.
    t.SetOrder(1);
    t.SetControlPoints(AffinePoints({{0, 0}, {100, 100}, {200, 200}}));
    EXPECT_EQ(SetupError(t), QStringLiteral("Współliniowe współrzędne płaskie punktów"));
    EXPECT_FALSE(t.IsOK());
    // Order 5 also fails Setup; only the presence of some text is checked, and the transform stays
    // unusable.
    t.SetOrder(5);
    EXPECT_FALSE(SetupError(t).isEmpty());
    EXPECT_FALSE(t.IsOK());
}

TEST(PolynomialTransform, ThreePointsOfAnAffineRaster) {
    TPolynomialTransform t;
    t.SetOrder(1);
    t.SetControlPoints(AffinePoints({{0, 0}, {1000, 0}, {0, 800}}));
    t.SetResolution(1);
    t.SetScale(50000);
    t.Setup();
    ASSERT_TRUE(t.IsOK());
    // Three points fix order 1 exactly, so the average forward errors are zero and the inverse
    // ones carry only rounding.
    EXPECT_NEAR(t.XAvgErr, 0, 1e-15);
    EXPECT_NEAR(t.YAvgErr, 0, 1e-15);
    EXPECT_NEAR(t.XAvgInvErr, 0, 1e-9);
    EXPECT_NEAR(t.YAvgInvErr, 0, 1e-9);

    // 100 pixels of the raster at its origin, in centimetres on the ground.
    const double reference =
        6371.007 * 100000 * GreatCircleAngle(AffineGeo({-50, 0}), AffineGeo({50, 0}));
    EXPECT_NEAR(t.ReferenceScale(), reference, 1e-6);
    // The scale factor is the reference scale divided by the scale set, 50000.
    EXPECT_DOUBLE_EQ(t.ScaleFactor(), reference / 50000);
    double x, y;
    // GetTrueCenter returns the geographic position of pixel (0, 0), which AffineGeo puts at (0.3,
    // 0.9).
    ASSERT_TRUE(t.GetTrueCenter(x, y));
    EXPECT_NEAR(x, 0.3, 1e-15);
    EXPECT_NEAR(y, 0.9, 1e-15);

    // Logical points go to geographic coordinates and back to the same integer point, including
    // negative ones and points far off the raster, so the error vector is zero.
    for (TPoint start : {TPoint{0, 0}, TPoint{1234, -567}, TPoint{-3000, 4000}}) {
        TDoublePoint geo;
        ASSERT_TRUE(t.Scr2Geo(geo, start));
        TPoint back;
        ASSERT_TRUE(t.Geo2Scr(geo, back));
        EXPECT_EQ(back, start);
        EXPECT_EQ(t.S2G2SErrorVector(start), (TPoint{0, 0}));
    }
    // Plane coordinates are logical ones over the earth radius in logical units.
    TDoublePoint cart, scr, geo;
    ASSERT_EQ(t.Geo2Cart(AffineGeo({10, 20}), cart), 1);
    ASSERT_TRUE(t.Geo2ScrDouble(AffineGeo({10, 20}), scr));
    EXPECT_NEAR(cart.x * t.LogEarthRadius(), scr.x, 1e-9);
    ASSERT_TRUE(t.Cart2Geo(geo, cart));
    EXPECT_NEAR(geo.x, AffineGeo({10, 20}).x, 1e-3 / t.LogEarthRadius() * 1e3);
    // A logical point far off the raster leaves the globe.
    EXPECT_FALSE(t.Scr2Geo(geo, {kMaxGDICoord, kMaxGDICoord}));
    EXPECT_TRUE(t.Verify({{17, 51}, {18, 52}}));
}

TEST(PolynomialTransform, ResidualsStartAfreshWithEverySetup) {
    TPolynomialTransform t;
    t.SetOrder(1);
    TArrayOfControlPoint cps = AffinePoints({{0, 0}, {1000, 0}, {0, 800}, {1000, 800}});
    // Shifting the fourth point's geographic x by 1e-4 leaves four points that no order-1 map
    // fits, so both average errors are positive.
    cps[3].GeoCoord.x += 1e-4;
    t.SetControlPoints(cps);
    t.Setup();
    EXPECT_GT(t.XAvgErr, 1e-6);
    EXPECT_GT(t.XAvgInvErr, 1);
    // With the shift removed, a second Setup reports zero errors, so the earlier residuals are not
    // kept.
    t.SetControlPoints(AffinePoints({{0, 0}, {1000, 0}, {0, 800}, {1000, 800}}));
    t.Setup();
    EXPECT_NEAR(t.XAvgErr, 0, 1e-15);
    EXPECT_NEAR(t.YAvgErr, 0, 1e-15);
    EXPECT_NEAR(t.XAvgInvErr, 0, 1e-9);
    EXPECT_NEAR(t.YAvgInvErr, 0, 1e-9);
}

TEST(PolynomialTransform, GeneralRecordRoundTrip) {
    TPolynomialTransform t;
    t.SetOrder(1);
    t.SetControlPoints(AffinePoints({{0, 0}, {1000, 0}, {0, 800}}));
    // Resolution 4 is set but reads back as 1 below, so resolution is not part of the record.
    t.SetResolution(4);
    t.SetScale(75000);
    t.SetFalseCenterCart(0.01, 0.02);
    t.AutoLoadCP = false;
    t.ShowCP = false;
    t.CPFileName = QStringLiteral("a/b.cp");
    // Version 221 is written by SaveToStreamer; for 204 and 112 the test writes the older layout
    // by hand.
    for (int32_t version : {221, 204, 112}) {
        auto stream = std::make_unique<TBytesStream>();
        TBytesStream* bytes = stream.get();
        TStreamer s(std::move(stream));
        s.Version = version;
        t.SaveToStreamer(s);
        if (version < 220) {
            // Before wide strings a map held the file name as a single-byte string.
            TStreamer rewrite(std::make_unique<TBytesStream>());
            rewrite.Version = version;
            // The older layout holds the scale, then from version 204 a second double equal to 1,
            // then the offsets, the file name in single-byte form, both flags as zero and the
            // control points.
            rewrite.WriteDoubleLegacy(75000);
            if (version >= 204)
                rewrite.WriteDoubleLegacy(1);
            rewrite.WriteDoubleLegacy(0.01);
            rewrite.WriteDoubleLegacy(0.02);
            rewrite.WriteANSIString(t.CPFileName);
            rewrite.WriteInteger(0);
            rewrite.WriteInteger(0);
            t.WriteControlPoints(rewrite);
            rewrite.SetPosition(0);
            TPolynomialTransform u;
            u.xLoadFromStreamer(rewrite);
            // The loader must consume exactly these bytes and no more.
            EXPECT_TRUE(rewrite.Eof()) << version;
            EXPECT_EQ(u.CPFileName, t.CPFileName);
            EXPECT_EQ(u.GetControlPoints(), t.GetControlPoints());
            continue;
        }
        s.SetPosition(0);
        TPolynomialTransform u;
        u.xLoadFromStreamer(s);
        EXPECT_TRUE(s.Eof());
        // The streamer's size matches the bytes held in the buffer.
        EXPECT_EQ(bytes->Bytes.size(), s.Size());
        EXPECT_EQ(u.Scale(), 75000);
        EXPECT_EQ(u.Resolution(), 1);
        EXPECT_EQ(u.XOff, 0.01);
        EXPECT_EQ(u.YOff, 0.02);
        EXPECT_EQ(u.CPFileName, t.CPFileName);
        EXPECT_FALSE(u.AutoLoadCP);
        EXPECT_FALSE(u.ShowCP);
        EXPECT_EQ(u.Order(), 1);
        EXPECT_EQ(u.GetControlPoints(), t.GetControlPoints());
        // The loaded order and control points are enough for Setup to succeed.
        u.Setup();
        EXPECT_TRUE(u.IsOK());
    }
}

} // namespace
} // namespace corvane
