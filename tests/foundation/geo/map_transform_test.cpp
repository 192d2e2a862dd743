/*
 * Exercises TProjection's conversions between geographic coordinates in radians, cartesian
 * projection coordinates, integer logical coordinates and raster (DIB) coordinates. Make builds a
 * projection by name with its true centre, resolution and scale. Scale, resolution and KFactor
 * together fix the logical earth radius that scales the cartesian plane, and the false centre
 * shifts the logical origin. The tests also cover block and box conversions, geographic extents,
 * copying of parameters and the 1-based control point list.
 */
#include "foundation/geo/map_transform.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/geo/projections/projection_table.h"
#include "foundation/geo/projections/projections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace corvane {
namespace {

// A projection at scale 1:10 000 000 and resolution 1: one radian is 6371.007 logical units.
std::unique_ptr<TProjection> Make(const char* name, double f0Deg, double l0Deg,
                                  double scale = 1e7) {
    auto p = CreateProjection(QString::fromLatin1(name));
    // SetTrueCenter takes longitude before latitude, the reverse of Make's parameters.
    p->SetTrueCenter(DegToRad(l0Deg), DegToRad(f0Deg));
    p->SetResolution(1);
    p->SetScale(scale);
    return p;
}

TEST(MapTransform, ScaleResolutionAndEarthRadius) {
    auto p = Make("CylEqD", 0, 0);
    // A scale of 500 reads back as 1000.
    p->SetScale(500);
    EXPECT_EQ(p->Scale(), 1000);
    p->SetScale(10000);
    // Units per radian are 6371007 × 10000 / scale × resolution: here 6371007 at 1:10 000, and
    // 6371.007 at Make's default of 1e7.
    EXPECT_DOUBLE_EQ(p->LogEarthRadius(), 6371007);
    // The false centre maps to logical (0, 0), so a point 0.001 east of it lands at 0.001 ×
    // 6371007 = 6371.007 units.
    p->SetFalseCenterCart(0.25, -0.5);
    TDoublePoint scr;
    p->Cart2Scr({0.25 + 0.001, -0.5}, scr);
    EXPECT_NEAR(scr.x, 6371.007, 1e-8);
    EXPECT_NEAR(scr.y, 0, 1e-8);
    TDoublePoint cart;
    p->Scr2Cart(cart, scr);
    EXPECT_NEAR(cart.x, 0.251, 1e-15);
    EXPECT_NEAR(p->LM2Cart(6371.007), 0.001, 1e-15);

    // A projection's KFactor scales the earth radius; the resolution multiplies it.
    p->SetKFactor(0.9996);
    p->SetScale(10000);
    EXPECT_DOUBLE_EQ(p->LogEarthRadius(), 6371007 * 0.9996);
    // Doubling the resolution doubles the radius, with the KFactor still applied.
    p->SetResolution(2);
    EXPECT_DOUBLE_EQ(p->LogEarthRadius(), 2 * 6371007 * 0.9996);

    double x, y;
    p->SetFalseCenterLM(100, 50);
    p->GetFalseCenterLM(x, y);
    EXPECT_NEAR(x, 100, 1e-9);
    EXPECT_NEAR(y, 50, 1e-9);
}

TEST(MapTransform, LogicalCoordinatesAreRoundedAndClampedTo2Power27) {
    auto p = Make("CylEqD", 0, 0, 1000); // 63 710 070 logical units per radian
    TPoint scr;
    // 3 radians × 63 710 070 is about 1.9e8, beyond 2^27 = 134 217 728, so both coordinates clamp
    // to ±kMaxGDICoord, with the sign kept.
    ASSERT_TRUE(p->Geo2Scr({3, -3}, scr));
    EXPECT_EQ(scr, (TPoint{kMaxGDICoord, -kMaxGDICoord}));
    TDoublePoint d;
    // The double version is not clamped.
    ASSERT_TRUE(p->Geo2ScrDouble({3, 0}, d));
    EXPECT_NEAR(d.x, 3 * 63710070.0, 1e-6);
    // 1e-6 × 63 710 070 = 63.71, which rounds to 64.
    ASSERT_TRUE(p->Geo2Scr({1e-6, -1e-6}, scr));
    EXPECT_EQ(scr, (TPoint{64, -64})); // 63.71 rounded
    // A point that does not convert has no logical coordinates, nor does a NaN.
    EXPECT_FALSE(p->Geo2Scr({std::nan(""), 0}, scr));
}

TEST(MapTransform, BlocksStopAtTheFirstFailureAndNeedOneVisiblePoint) {
    auto merc = Make("Mercator", 0, 0);
    const TDoublePoint mixed[2] = {{0, 0}, {0.1, DegToRad(89)}};
    TPoint scr[2] = {{7, 7}, {7, 7}};
    // The block succeeds although its second point lies at 89°, beyond Mercator's limit.
    EXPECT_TRUE(merc->Geo2ScrBlock(mixed, scr, 2));
    EXPECT_NE(scr[1], (TPoint{7, 7})) << "a point beyond the limit is still stored";
    const TDoublePoint beyond[2] = {{0, DegToRad(89)}, {0.1, DegToRad(-88)}};
    // With no point visible the block fails, while an empty block succeeds.
    EXPECT_FALSE(merc->Geo2ScrBlock(beyond, scr, 2));
    EXPECT_TRUE(merc->Geo2ScrBlock(beyond, scr, 0));

    auto stereo = Make("Stereo", 0, 0);
    const TDoublePoint withAntipode[3] = {{0, 0}, {std::numbers::pi, 0}, {0.1, 0}};
    TPoint out[3] = {{1, 1}, {1, 1}, {1, 1}};
    EXPECT_FALSE(stereo->Geo2ScrBlock(withAntipode, out, 3));
    // The block stopped at the antipode, so the third output keeps its old value.
    EXPECT_EQ(out[2], (TPoint{1, 1}));

    TDoublePoint cart[3];
    // The count is 0 for the block holding the antipode, but points 120° away on the far side
    // convert.
    EXPECT_EQ(stereo->Geo2CartBlock(withAntipode, cart, 3), 0);
    const TDoublePoint farSide[2] = {{0, 0}, {DegToRad(120), 0}};
    EXPECT_EQ(stereo->Geo2CartBlock(farSide, cart, 2), 2);
    EXPECT_EQ(stereo->Geo2CartBlock(farSide, cart, 1), 1);

    TDoublePoint geo[2];
    const TDoublePoint carts[2] = {{0.1, 0.1}, {3, 0}};
    // The cartesian point at x = 3 does not convert back, so the two-point block fails while the
    // first point alone succeeds.
    EXPECT_FALSE(stereo->Cart2GeoBlock(geo, carts, 2));
    EXPECT_TRUE(stereo->Cart2GeoBlock(geo, carts, 1));

    TPoint logical[2] = {{0, 0}, {6371, 0}};
    TDoublePoint back[2];
    // 6371 logical units are about one radian in the plane; 20000 is about 3.14 and fails.
    EXPECT_TRUE(stereo->Scr2GeoBlock(back, logical, 2));
    logical[1] = {20000, 0};
    EXPECT_FALSE(stereo->Scr2GeoBlock(back, logical, 2));
}

TEST(MapTransform, BoxesOfGeographicCorners) {
    auto p = Make("CylEqD", 0, 0);
    TIntBox scr;
    // 0.5 × 6371.007 = 3185.5035 rounds to 3186, and 0.25 × 6371.007 = 1592.75 rounds to 1593.
    ASSERT_TRUE(p->Geo2ScrBox({{-0.5, -0.25}, {0.5, 0.25}}, scr));
    EXPECT_EQ(scr, (TIntBox{{-3186, -1593}, {3186, 1593}}));
    TDoubleBox cart;
    // Corners given in reverse order come back ordered, P1 below P2.
    ASSERT_TRUE(p->Geo2CartBox({{0.5, 0.25}, {-0.5, -0.25}}, cart));
    EXPECT_EQ(cart, (TDoubleBox{{-0.5, -0.25}, {0.5, 0.25}}));
    auto merc = Make("Mercator", 0, 0);
    // A box reaching 88° north does not convert under Mercator.
    EXPECT_FALSE(merc->Geo2CartBox({{-0.5, 0}, {0.5, DegToRad(88)}}, cart));
}

TEST(MapTransform, GeographicExtentOfALogicalBox) {
    struct TCase {
        const char* what;
        const char* projection;
        double f0, l0;
        TIntBox box;
        bool wholeLongitude;
        double south, north; // NaN: not checked
    };
    // A NaN bound marks the latitude that a case leaves unchecked.
    const double any = std::nan("");
    const TCase cases[] = {
        {"around the north pole",
         "Stereo",
         90,
         0,
         {{-1000, -1000}, {1000, 1000}},
         true,
         any,
         std::numbers::pi / 2},
        {"around the south pole",
         "Stereo",
         -90,
         0,
         {{-1000, -1000}, {1000, 1000}},
         true,
         -std::numbers::pi / 2,
         any},
        {"across the 180th meridian", "Stereo", 0, 180, {{-500, -500}, {500, 500}}, true, any, any},
        {"beyond the horizon",
         "Stereo",
         0,
         0,
         {{20000, 20000}, {30000, 30000}},
         true,
         -std::numbers::pi / 2,
         std::numbers::pi / 2},
    };
    for (const TCase& c : cases) {
        auto p = Make(c.projection, c.f0, c.l0);
        const TDoubleBox g = p->Scr2GeoBox(c.box);
        if (c.wholeLongitude) {
            // A whole-longitude extent is exactly -pi to pi.
            EXPECT_EQ(g.P1.x, -std::numbers::pi) << c.what;
            EXPECT_EQ(g.P2.x, std::numbers::pi) << c.what;
        }
        if (!std::isnan(c.south)) {
            EXPECT_EQ(g.P1.y, c.south) << c.what;
        }
        if (!std::isnan(c.north)) {
            EXPECT_EQ(g.P2.y, c.north) << c.what;
        }
        EXPECT_LT(g.P1.y, g.P2.y) << c.what;
    }
    auto p = Make("CylEqD", 0, 0);
    // The corners are reversed, and the extent still comes back ordered: 6371 / 6371.007 radians
    // east and 3185 / 6371.007 north.
    const TDoubleBox g = p->Scr2GeoBox({{6371, 3185}, {0, 0}});
    EXPECT_DOUBLE_EQ(g.P1.x, 0);
    EXPECT_DOUBLE_EQ(g.P1.y, 0);
    EXPECT_DOUBLE_EQ(g.P2.x, 6371 / 6371.007);
    EXPECT_DOUBLE_EQ(g.P2.y, 3185 / 6371.007);
}

TEST(MapTransform, LimitsOfAGeographicBox) {
    auto p = Make("CylEqD", 0, 0);
    T4LimitsCoordBox b;
    // The box is given in degrees, while the limit points come back as cartesian coordinates in
    // radians. The southmost point lies on the central meridian, x = 0.
    ASSERT_TRUE(p->GeoBox2CartLimits({{-10, -5}, {10, 5}}, b));
    EXPECT_NEAR(b.West.x, DegToRad(-10), 1e-15);
    EXPECT_NEAR(b.North.y, DegToRad(5), 1e-15);
    EXPECT_EQ(b.South.x, 0);
    EXPECT_FALSE(p->GeoBox2CartLimits({{10, -5}, {-10, 5}}, b)) << "east is not east of west";
    EXPECT_FALSE(p->GeoBox2CartLimits({{-10, 5}, {10, -5}}, b)) << "north is not north of south";
    auto stereo = Make("Stereo", 0, 0);
    // Longitudes from -170° to 170° reach past the stereographic horizon from a centre at 0°.
    EXPECT_FALSE(stereo->GeoBox2CartLimits({{-170, -5}, {170, 5}}, b)) << "beyond the horizon";
}

TEST(MapTransform, LocalSizeSheetEdgesAndRasterUnits) {
    auto p = Make("CylEqD", 0, 0);
    p->SetResolution(2); // 12 742.014 logical units per radian
    TDoublePoint size;
    // At resolution 2 each component comes out as twice the logical size over 12 742.014: 20 and
    // 40 from 10 and 20.
    ASSERT_TRUE(p->LocalGeoSize({10, 20}, {0, 0}, size));
    EXPECT_NEAR(size.x, 20 / 12742.014, 1e-15);
    EXPECT_NEAR(size.y, 40 / 12742.014, 1e-15);
    EXPECT_FALSE(p->LocalGeoSize({10, 20}, {std::nan(""), 0}, size));

    TArrayOfCoordPoint edge;
    // Each of the four sides is cut into 4 steps, giving 16 points plus a repeat of the first. The
    // walk starts top left and goes clockwise: right top at 4, right bottom at 8, left bottom at
    // 12, and a quarter of the way up the left side at 13.
    ASSERT_TRUE(p->GetSheetEdges({0, 100}, 200, 100, 4, edge));
    ASSERT_EQ(edge.size(), 17u);
    const double r = 12742.014;
    EXPECT_NEAR(edge[0].x, 0, 1e-15);
    EXPECT_NEAR(edge[0].y, 100 / r, 1e-15);
    EXPECT_NEAR(edge[4].x, 200 / r, 1e-15); // right top
    EXPECT_NEAR(edge[8].y, 0, 1e-15);       // right bottom
    EXPECT_NEAR(edge[12].x, 0, 1e-15);      // left bottom
    EXPECT_NEAR(edge[13].y, 25 / r, 1e-15); // going up the left edge
    EXPECT_EQ(edge[16], edge[0]);

    p->SetFalseCenterCart(0.001, -0.002);
    const TPoint lg = p->DIB2Logical({100.4, -20});
    // Raster x 100.4 times resolution 2 is 200.8 units, less the false centre 0.001 × r, then
    // rounded.
    EXPECT_EQ(lg, (TPoint{Round32(200.8 - 0.001 * r), Round32(-40 + 0.002 * r)}));
    const TDoublePoint dib = p->Logical2DIB(lg);
    // The logical point was rounded to an integer, so the way back is only good to half a unit.
    EXPECT_NEAR(dib.x, 100.4, 0.5);
    EXPECT_NEAR(dib.y, -20, 0.5);
    // For this projection, logical to geographic and back again leaves no error.
    EXPECT_EQ(p->S2G2SErrorVector({1234, -567}), (TPoint{0, 0}));

    TDoublePoint moved[1] = {{0, 0}};
    // A logical offset of 100 moves the point 100 / r radians east.
    ASSERT_TRUE(p->MovePoints(moved, 1, {100, 0}));
    EXPECT_NEAR(moved[0].x, 100 / r, 1e-15);
}

TEST(MapTransform, CopyParamsCarriesScaleFlagsAndCentre) {
    auto from = Make("Stereo", 52, 19, 25000);
    from->ShowCP = true;
    from->AutoLoadCP = false;
    auto to = Make("Ortho", 0, 0);
    // The target takes the source's scale, its ShowCP and AutoLoadCP flags, and its centre.
    // Parameter 1 holds the latitude and parameter 2 the longitude, as text in degrees.
    from->CopyParams(*to);
    EXPECT_EQ(to->Scale(), 25000);
    EXPECT_TRUE(to->ShowCP);
    EXPECT_FALSE(to->AutoLoadCP);
    EXPECT_EQ(to->GetParam(1), QStringLiteral("52"));
    EXPECT_EQ(to->GetParam(2), QStringLiteral("19"));
    TDoublePoint cart;
    // The copied centre maps to the cartesian origin of the target projection.
    EXPECT_EQ(to->Geo2Cart({DegToRad(19), DegToRad(52)}, cart), 1);
    EXPECT_NEAR(cart.x, 0, 1e-15);
    EXPECT_NEAR(cart.y, 0, 1e-15);
}

TEST(MapTransform, ControlPointsCountFromOne) {
    auto p = Make("CylEqD", 0, 0);
    EXPECT_EQ(p->Order(), 2);
    EXPECT_EQ(p->NoCP(), 0);
    p->AddControlPoint().Name = QStringLiteral("A");
    TControlPoint& b = p->AddControlPoint();
    b.Name = QStringLiteral("B");
    b.DIBCoord = {10, 20};
    p->AddControlPoint().Name = QStringLiteral("C");
    // Offsets control point 2, B, by (1, -1): (10, 20) becomes (11, 19).
    p->OffsetCP(2, 1, -1);
    EXPECT_EQ(p->GetCP(2).DIBCoord, (TDoublePoint{11, 19}));
    // Deleting point 1, A, moves B to index 1.
    p->DeleteControlPoint(1);
    EXPECT_EQ(p->GetCP(1).Name, QStringLiteral("B"));
    EXPECT_EQ(p->NoCP(), 2);
    // After the deletion only 1 and 2 exist, and index 0 is out of range because indices start at
    // 1.
    EXPECT_THROW(p->GetCP(3), EMapTransform);
    EXPECT_THROW(p->DeleteControlPoint(0), EMapTransform);
    // SetCP takes a 1-based index, while GetControlPoints is a 0-based container, so [1] reads the
    // replaced point.
    p->SetCP(2, TControlPoint{QStringLiteral("D"), {1, 2}, {0.1, 0.2}});
    EXPECT_EQ(p->GetControlPoints()[1].Name, QStringLiteral("D"));
    p->ClearControlPoints();
    EXPECT_EQ(p->NoCP(), 0);
}

} // namespace
} // namespace corvane
