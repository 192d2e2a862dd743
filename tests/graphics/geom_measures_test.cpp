#include "geom_builders.h"
#include "support/tools.h"

#include "foundation/geo/plane_geometry.h"
#include "foundation/geo/projections/projections.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace corvane {
namespace {

constexpr double kPi = std::numbers::pi;
// 1° of a great circle on the sphere of the geometry.
const double kDegreeKm = kEarthRadiusKm * kPi / 180;

// Clockwise (outer ring) and counter-clockwise (hole) squares of side d degrees at (x, y).
std::vector<TDoublePoint> ClockwiseSquare(double x, double y, double d) {
    return {{x, y}, {x, y + d}, {x + d, y + d}, {x + d, y}, {x, y}};
}
std::vector<TDoublePoint> CounterClockwiseSquare(double x, double y, double d) {
    return {{x, y}, {x + d, y}, {x + d, y + d}, {x, y + d}, {x, y}};
}
std::vector<TDoublePoint> Joined(std::vector<TDoublePoint> a, const std::vector<TDoublePoint>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(GeomMeasures, LineLengthOnTheSphere) {
    EXPECT_NEAR(GeomDeg(kImLine, {{0, 0}, {1, 0}})->LineLength(), 111.195, 1e-3);
    EXPECT_NEAR(GeomDeg(kImLine, {{0, 0}, {1, 0}})->LineLength(), kDegreeKm, 1e-9);
    // Two parts: the segment to the connector counts, the bridge to the next part does not.
    const auto two = GeomDeg(kImLine, {{0, 0}, {0, 2}, {0, 0}, {10, 0}, {10, 3}});
    ASSERT_EQ(two->NoSub(), 2);
    EXPECT_NEAR(two->LineLength(), (2 + 2 + 3) * kDegreeKm, 1e-9);
    // A ring with a hole: the bridge between the rings is not measured.
    const auto holed =
        GeomDeg(kImArea, Joined(ClockwiseSquare(0, 0, 4), CounterClockwiseSquare(1, 1, 1)));
    ASSERT_EQ(holed->NoSub(), 2);
    const double outer = GeomDeg(kImArea, ClockwiseSquare(0, 0, 4))->LineLength();
    const double hole = GeomDeg(kImArea, CounterClockwiseSquare(1, 1, 1))->LineLength();
    EXPECT_NEAR(holed->LineLength(), outer + hole, 1e-9);
    EXPECT_EQ(GeomDeg(kImPoint, {{3, 3}})->LineLength(), 0);
}

TEST(GeomMeasures, AreaSignFollowsTheTurnOfTheRings) {
    // The 1° cell at the equator: R² Δλ (sin 1° − sin 0°) on the sphere.
    const double cell = kEarthRadiusKm * kEarthRadiusKm * DegToRad(1) * std::sin(DegToRad(1));
    const double cw = GeomDeg(kImArea, ClockwiseSquare(0, 0, 1))->Area();
    EXPECT_NEAR(cw, 12364, 1);
    EXPECT_NEAR(cw, cell, cell * 1e-4);
    EXPECT_NEAR(GeomDeg(kImArea, CounterClockwiseSquare(0, 0, 1))->Area(), -cw, 1e-6);
    const double outer = GeomDeg(kImArea, ClockwiseSquare(0, 0, 4))->Area();
    const double hole = GeomDeg(kImArea, CounterClockwiseSquare(1, 1, 1))->Area();
    const auto holed =
        GeomDeg(kImArea, Joined(ClockwiseSquare(0, 0, 4), CounterClockwiseSquare(1, 1, 1)));
    // Each measure has its own projection, whose straight edges differ a little.
    EXPECT_NEAR(holed->Area(), outer + hole, holed->Area() * 1e-6);
    EXPECT_LT(hole, 0);
    EXPECT_EQ(GeomDeg(kImArea, {{0, 0}, {1, 1}})->Area(), 0);
    EXPECT_EQ(GeomDeg(kImArea, {})->Area(), 0);

    // Equal-area: the same cell near the pole is smaller by the cosine of its latitude.
    const double north = GeomDeg(kImArea, ClockwiseSquare(30, 80, 1))->Area();
    const double exact = kEarthRadiusKm * kEarthRadiusKm * DegToRad(1) *
                         (std::sin(DegToRad(81)) - std::sin(DegToRad(80)));
    EXPECT_NEAR(north, exact, exact * 1e-4);

    // A projection that cannot take every node gives 0.
    TAzimEqALambertProjection far;
    far.SetupF0L0(0, kPi);
    EXPECT_EQ(GeomDeg(kImArea, ClockwiseSquare(0, 0, 1))->Area(far), 0);
}

TEST(GeomMeasures, GravityCentres) {
    const auto square = GeomDeg(kImArea, ClockwiseSquare(10, 20, 2));
    const TDoublePoint c = square->GravityCenter(false);
    EXPECT_NEAR(RadToDeg(c.x), 11, 1e-9);
    EXPECT_NEAR(RadToDeg(c.y), 21, 0.01);

    // Fewer than two nodes: the object's own position.
    const auto point = GeomDeg(kImPoint, {{5, 6}});
    EXPECT_EQ(point->GravityCenter(true), point->cPoint()[0]);
    TGeomObject blank;
    EXPECT_EQ(blank.GravityCenter(false), blank.cBoxCenter());

    // A line: the mean of its nodes, connectors left out.
    const auto line = GeomDeg(kImLine, {{0, 0}, {0, 2}, {0, 0}, {4, 0}, {4, 2}});
    TAzimEqALambertProjection proj;
    proj.SetupF0L0(0, 0);
    std::vector<TDoublePoint> cart(5);
    ASSERT_EQ(proj.Geo2CartBlock(line->cPoint(), cart.data(), 5), 1);
    const TDoublePoint mean = line->GetGravityCenter(cart.data());
    EXPECT_NEAR(mean.x, (cart[0].x + cart[1].x + cart[3].x + cart[4].x) / 4, 1e-15);
    EXPECT_NEAR(mean.y, (cart[0].y + cart[1].y + cart[3].y + cart[4].y) / 4, 1e-15);
}

// A patch lying across ±180°, its parts on both sides as files keep them, against the same patch
// moved to be whole east of Greenwich.
TEST(GeomMeasures, AnAreaAcrossTheDateLineIsMeasuredWhereItLies) {
    struct TCase {
        const char* what;
        double west, east, south, north; // east beyond 180 is the part west of -180
    };
    const TCase cases[] = {
        {"mostly east of the line", 179, 180.5, -17, -16},
        {"mostly west of the line", 179.5, 181, -17, -16},
        {"wide and north", 100, 190, 60, 70},
        {"across the pole's side", 170, 200, -80, -60},
    };
    constexpr double kShift = 170; // takes the patch to 9° and beyond
    const auto rings = [](const TCase& c, double shift, bool split) {
        std::vector<TDoublePoint> nodes;
        const auto ring = [&](double w, double e) {
            for (const TDoublePoint& p : std::vector<TDoublePoint>{
                     {w, c.south}, {w, c.north}, {e, c.north}, {e, c.south}, {w, c.south}})
                nodes.push_back({p.x - shift, p.y});
        };
        if (split) {
            ring(c.west, 180);
            ring(-180 + shift, c.east - 360 + shift);
        } else {
            ring(c.west, 180);
            ring(180, c.east);
        }
        return nodes;
    };
    for (const TCase& c : cases) {
        const auto across = GeomDeg(kImArea, rings(c, 0, true));
        const auto moved = GeomDeg(kImArea, rings(c, kShift, false));
        ASSERT_EQ(across->NoSub(), 2) << c.what;
        ASSERT_LT(across->cBox().P1.x, 0) << c.what;

        EXPECT_NEAR(across->Area(), moved->Area(), moved->Area() * 1e-9) << c.what;
        // A small one against the spherical band between the meridians, R² Δλ (sin φ2 − sin φ1);
        // large ones have straight edges in the projection, not parallels.
        const double band = kEarthRadiusKm * kEarthRadiusKm * DegToRad(c.east - c.west) *
                            (std::sin(DegToRad(c.north)) - std::sin(DegToRad(c.south)));
        if (c.east - c.west < 2) {
            EXPECT_NEAR(across->Area(), band, band * 1e-4) << c.what;
        }

        for (const bool inner : {false, true}) {
            const TDoublePoint at = across->GravityCenter(inner);
            const TDoublePoint expected = moved->GravityCenter(inner);
            double lon = RadToDeg(expected.x) + kShift;
            if (lon > 180)
                lon -= 360;
            EXPECT_NEAR(RadToDeg(at.x), lon, 1e-7) << c.what;
            EXPECT_NEAR(at.y, expected.y, 1e-9) << c.what;
            EXPECT_TRUE(at.x > -kPi && at.x <= kPi) << c.what;
            EXPECT_TRUE(across->HasPointInside(at, true)) << c.what;
        }
    }

    // Objects that do not lie across the line keep their box centre.
    for (const auto& g :
         {GeomDeg(kImArea, ClockwiseSquare(-10, 0, 20)),
          GeomDeg(kImArea, ClockwiseSquare(-179, 0, 2)),
          GeomDeg(kImArea, Joined(ClockwiseSquare(-30, 0, 2), ClockwiseSquare(2, 0, 98))),
          GeomDeg(kImLine, {{-1, 0}, {1, 0}}), GeomDeg(kImPoint, {{180, 5}})})
        EXPECT_EQ(g->OwnProjectionCenter(), g->cBoxCenter());
    // A line's edges are straight in longitude too: from 179° to -179° it runs across Greenwich,
    // while the same ends as two parts meeting at ±180° lie across the line.
    const auto around = GeomDeg(kImLine, {{179, 0}, {-179, 0}});
    EXPECT_EQ(around->OwnProjectionCenter(), around->cBoxCenter());
    const auto parts = GeomDeg(kImLine, {{179, 0}, {180, 0}, {179, 0}, {-180, 0}, {-179, 0}});
    ASSERT_EQ(parts->NoSub(), 2);
    EXPECT_NEAR(std::abs(RadToDeg(parts->OwnProjectionCenter().x)), 180, 1e-12);
}

// A band wider than 180° across Greenwich drawn with its corners only: its edges run along the
// parallels the short way round, through Greenwich, so it is measured there, as its box says,
// even though its nodes alone span less the other way round.
TEST(GeomMeasures, AWideBandAcrossGreenwichIsMeasuredAroundGreenwich) {
    for (const double width : {190.0, 200.0, 220.0}) {
        const double w = -width / 2, e = width / 2;
        const auto band = GeomDeg(kImArea, {{w, 40}, {w, 50}, {e, 50}, {e, 40}, {w, 40}});
        const TDoublePoint centre = band->cBoxCenter();
        EXPECT_EQ(band->OwnProjectionCenter(), centre) << width;
        TAzimEqALambertProjection proj;
        proj.SetupF0L0(centre.y, centre.x);
        EXPECT_GT(band->Area(proj), 0) << width;
        EXPECT_EQ(band->Area(), band->Area(proj)) << width;
        const TDoublePoint at = band->GravityCenter(true);
        EXPECT_NEAR(at.x, 0, 1e-12) << width;
        EXPECT_TRUE(band->HasPointInside(at, true))
            << width << ": " << RadToDeg(at.x) << " " << RadToDeg(at.y);
    }
}

// No edges join the points of a cloud: it lies across ±180° by its nodes alone.
TEST(GeomMeasures, APointCloudIsMeasuredAmongItsPoints) {
    struct TCase {
        const char* what;
        std::vector<TDoublePoint> nodes;
        double lon; // of the projection's centre
    };
    const TCase cases[] = {
        {"across the line", {{179, 10}, {-179, 10}}, 180},
        {"across Greenwich", {{1, 10}, {-1, 10}}, 0},
        {"mostly east of the line", {{170, 10}, {179, 12}, {-178, 10}}, 176},
        {"wider east of Greenwich", {{-10, 10}, {100, 10}, {-100, 10}}, 0},
    };
    // Degrees east from a to b, in -180..180.
    const auto eastOf = [](double a, double b) { return std::remainder(b - a, 360.0); };
    for (const TCase& c : cases) {
        const auto cloud = GeomDeg(kImPoint, c.nodes);
        ASSERT_EQ(cloud->NP(), static_cast<int>(c.nodes.size())) << c.what;
        const TDoublePoint centre = cloud->OwnProjectionCenter();
        EXPECT_NEAR(eastOf(c.lon, RadToDeg(centre.x)), 0, 1e-9) << c.what;
        EXPECT_EQ(centre.y, cloud->cBoxCenter().y) << c.what;
        const TDoublePoint at = cloud->GravityCenter(true);
        EXPECT_LT(std::abs(eastOf(c.lon, RadToDeg(at.x))), 5)
            << c.what << ": " << RadToDeg(at.x) << " " << RadToDeg(at.y);
    }
}

// A centroid the correction puts far off an area's box goes to the middle of the area's widest
// stretch along a parallel: the one through the middle of the box when it meets the area, else
// those through the middles of the parts. Bands wider than 180° drawn with their corners only
// send it there.
TEST(GeomMeasures, ACentroidCorrectedFarOffTheBoxLiesInTheArea) {
    struct TRing {
        double west, east, south, north;
        bool hole;
    };
    struct TCase {
        const char* what;
        std::vector<TRing> rings;
        std::optional<TDoublePoint> at; // when one stretch is the widest
    };
    const TCase cases[] = {
        {"one band", {{-100, 100, 40, 50, false}}, TDoublePoint{0, 45}},
        {"a hole across the middle parallel",
         {{-100, 100, 40, 50, false}, {-50, 70, 42, 48, true}},
         TDoublePoint{-75, 45}},
        {"two equal bands apart", {{-100, 100, 20, 30, false}, {-100, 100, 60, 70, false}}, {}},
        {"a wider band north",
         {{-100, 100, 20, 30, false}, {-110, 110, 60, 70, false}},
         TDoublePoint{0, 65}},
    };
    for (const TCase& c : cases) {
        std::vector<TDoublePoint> nodes;
        for (const TRing& r : c.rings) {
            std::vector<TDoublePoint> ring{{r.west, r.south},
                                           {r.west, r.north},
                                           {r.east, r.north},
                                           {r.east, r.south},
                                           {r.west, r.south}};
            if (r.hole)
                std::reverse(ring.begin(), ring.end());
            nodes = Joined(nodes, ring);
        }
        const auto area = GeomDeg(kImArea, nodes);
        ASSERT_EQ(area->NoSub(), static_cast<int>(c.rings.size())) << c.what;
        ASSERT_EQ(area->CheckSubOrientation(nullptr), 0) << c.what;
        EXPECT_FALSE(area->HasPointInside(area->GravityCenter(false), true)) << c.what;
        const TDoublePoint at = area->GravityCenter(true);
        EXPECT_TRUE(area->HasPointInside(at, true))
            << c.what << ": " << RadToDeg(at.x) << " " << RadToDeg(at.y);
        if (c.at) {
            EXPECT_NEAR(RadToDeg(at.x), c.at->x, 1e-9) << c.what;
            EXPECT_NEAR(RadToDeg(at.y), c.at->y, 1e-9) << c.what;
        }
    }
}

TEST(GeomMeasures, InnerCorrectionMovesACentroidOutOfTheNotchOntoTheEdge) {
    // A C open to the east; its centroid (1.357, 1.5) lies in the notch, 0.357 from the notch's
    // west edge x = 1.
    const auto c =
        GeomDeg(kImArea, {{0, 0}, {0, 3}, {3, 3}, {3, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 0}, {0, 0}});
    const TDoublePoint plain = c->GravityCenter(false);
    EXPECT_NEAR(RadToDeg(plain.x), 1.357, 0.01);
    EXPECT_FALSE(c->HasPointInside(plain, true));
    const TDoublePoint corrected = c->GravityCenter(true);
    EXPECT_NEAR(RadToDeg(corrected.x), 1, 1e-3);
    EXPECT_NEAR(RadToDeg(corrected.y), 1.5, 0.01);
    // A centroid inside stays.
    const auto square = GeomDeg(kImArea, ClockwiseSquare(0, 0, 1));
    EXPECT_EQ(square->GravityCenter(true), square->GravityCenter(false));
    // For a line the correction puts the centroid on the line.
    const auto bent = GeomDeg(kImLine, {{0, 0}, {0, 1}, {1, 1}});
    const TDoublePoint onLine = bent->GravityCenter(true);
    EXPECT_NEAR(std::min(std::abs(onLine.x), std::abs(onLine.y - DegToRad(1))), 0, 1e-6);
}

TEST(GeomMeasures, PointInsideIsHalfOpen) {
    const auto square = Geom(kImArea, ClockwiseSquare(0, 0, 1));
    struct TCase {
        TDoublePoint p;
        bool inside;
    };
    const TCase cases[] = {
        {{0.5, 0.5}, true}, {{0.5, 0}, true},    {{1, 0.5}, true},     {{0.5, 1}, false},
        {{0, 0.5}, false},  {{1.5, 0.5}, false}, {{-0.1, 0.5}, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(square->HasPointInside(c.p, false), c.inside) << c.p.x << " " << c.p.y;
    EXPECT_FALSE(square->HasPointInside({0.5, 1.5}, true));
    EXPECT_FALSE(Geom(kImLine, ClockwiseSquare(0, 0, 1))->HasPointInside({0.5, 0.5}, false));

    // A comb of 200 notches open to the north: 402 crossings of the line y = 0.5.
    std::vector<TDoublePoint> comb{{0, 0}, {0, 1}};
    for (int t = 0; t < 200; ++t) {
        comb.push_back({2.0 * t + 1, 1});
        comb.push_back({2.0 * t + 1, 0.2});
        comb.push_back({2.0 * t + 2, 0.2});
        comb.push_back({2.0 * t + 2, 1});
    }
    comb.push_back({401, 1});
    comb.push_back({401, 0});
    comb.push_back({0, 0});
    const auto g = Geom(kImArea, comb);
    EXPECT_FALSE(g->HasPointInside({399.5, 0.5}, true)) << "in the last notch";
    EXPECT_TRUE(g->HasPointInside({398.5, 0.5}, true)) << "in the last tooth";
    EXPECT_TRUE(g->HasPointInside({399.5, 0.1}, true)) << "below the notches";

    const TDoublePoint pts[2] = {{0.5, 0.5}, {3, 3}};
    EXPECT_TRUE(square->HasAnyPointInside(2, pts, true));
    EXPECT_FALSE(square->HasAllPointsInside(2, pts, true));
    EXPECT_FALSE(square->HasAnyPointInside(0, pts, true));
    EXPECT_TRUE(square->HasAllPointsInside(0, pts, true));
}

TEST(GeomMeasures, CrossingsAndIntersections) {
    const auto area = Geom(kImArea, ClockwiseSquare(0, 0, 4));
    const auto crossing = Geom(kImLine, {{2, 2}, {6, 2}});
    const auto inner = Geom(kImLine, {{1, 1}, {3, 3}});
    const auto outside = Geom(kImLine, {{5, 5}, {6, 7}});
    const TDoublePoint across[2] = {{2, 2}, {6, 2}};
    EXPECT_EQ(area->CrossesPolyline(across, 2), 3); // the east edge, node 3 -> 4
    EXPECT_EQ(area->CrossesPolyline(across, 1), 0);

    struct TCase {
        const char* what;
        const TGeomObject* o;
        const TGeomObject* m;
        bool plain;
        bool inclusive;
    };
    const auto point = Geom(kImPoint, {{1, 1}});
    const auto farPoint = Geom(kImPoint, {{9, 9}});
    const auto small = Geom(kImArea, ClockwiseSquare(1, 1, 1));
    const auto overlapping = Geom(kImArea, ClockwiseSquare(3, 3, 4));
    const auto apart = Geom(kImArea, ClockwiseSquare(10, 10, 1));
    const auto otherLine = Geom(kImLine, {{5, 0}, {5, 4}});
    const TCase cases[] = {
        {"line across the edge", crossing.get(), area.get(), true, false},
        {"line inside", inner.get(), area.get(), true, true},
        {"line outside", outside.get(), area.get(), false, false},
        {"area with a line across", area.get(), crossing.get(), true, true},
        {"lines crossing", crossing.get(), otherLine.get(), true, true},
        {"lines apart", inner.get(), otherLine.get(), false, false},
        {"point in area", point.get(), area.get(), true, true},
        {"point outside", farPoint.get(), area.get(), false, false},
        {"area holding a point", area.get(), point.get(), true, true},
        {"point and line", point.get(), inner.get(), false, false},
        {"area inside area", small.get(), area.get(), true, true},
        {"area around area", area.get(), small.get(), true, false},
        {"overlapping areas", overlapping.get(), area.get(), true, false},
        {"areas apart", apart.get(), area.get(), false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.o->Intersects(*c.m, false), c.plain) << c.what;
        EXPECT_EQ(c.o->Intersects(*c.m, true), c.inclusive) << c.what << " (inclusive)";
    }
    TGeomObject blank;
    EXPECT_FALSE(area->Intersects(blank, false));
    EXPECT_FALSE(Geom(kImRect, ClockwiseSquare(0, 0, 1))->Intersects(*area, false));
}

TEST(GeomMeasures, PositionsAndBoxes) {
    const auto line = Geom(kImLine, {{0, 0}, {2, 0}, {2, 2}});
    EXPECT_EQ(line->AbstractPosition(), (TDoublePoint{1, 1}));
    EXPECT_EQ(line->cMidLineCenter(), (TDoublePoint{2, 0}));
    EXPECT_EQ(Geom(kImLine, {{0, 0}, {4, 0}, {4, 4}, {0, 4}})->cMidLineCenter(),
              (TDoublePoint{4, 2}));
    EXPECT_EQ(Geom(kImLine, {{1, 1}, {1, 1}})->cMidLineCenter(), (TDoublePoint{1, 1}));
    EXPECT_EQ(Geom(kImPoint, {{3, 4}})->AbstractPosition(), (TDoublePoint{3, 4}));

    EXPECT_TRUE(line->HasAnyNodeInBox({{1.5, -1}, {3, 0}}));
    EXPECT_FALSE(line->HasAllNodesInBox({{1.5, -1}, {3, 0}}));
    EXPECT_TRUE(line->HasAllNodesInBox({{0, 0}, {2, 2}}));
    TGeomObject blank;
    EXPECT_FALSE(blank.HasAnyNodeInBox({{0, 0}, {2, 2}}));
    EXPECT_TRUE(blank.HasAllNodesInBox({{0, 0}, {2, 2}}));

    TDoubleBox box = EmptyCoordBox();
    line->ExpandGeoBox(box);
    EXPECT_EQ(box, (TDoubleBox{{0, 0}, {2, 2}}));
    TOutlayers o;
    line->ExpandOutlayers(o);
    EXPECT_EQ(o.East, (TDoublePoint{2, 0}));
    EXPECT_EQ(o.North, (TDoublePoint{2, 2}));

    line->MoveTo({10, 10});
    EXPECT_EQ(Nodes(*line), (std::vector<TDoublePoint>{{9, 9}, {11, 9}, {11, 11}}));
    EXPECT_EQ(line->cBox(), (TDoubleBox{{9, 9}, {11, 11}}));
    auto point = Geom(kImPoint, {{3, 4}});
    point->MoveTo({-1, -2});
    EXPECT_EQ(point->cPoint()[0], (TDoublePoint{-1, -2}));
    EXPECT_EQ(point->cBox().P2, (TDoublePoint{-1, -2}));
}

TEST(GeomMeasures, OffsetInScreenState) {
    // In screen state the storage holds integer points from its start.
    auto g = Geom(kImLine, {{0, 0}, {0, 0}, {0, 0}});
    const TPoint screen[3] = {{1, 2}, {3, 4}, {5, 6}};
    std::memcpy(static_cast<void*>(g->cPoint()), screen, sizeof screen);
    const int32_t rect[4] = {1, 6, 5, 2};
    std::memcpy(static_cast<void*>(&g->cBox()), rect, sizeof rect);
    g->iOffset({10, -10});
    TPoint after[3];
    std::memcpy(after, static_cast<const void*>(g->cPoint()), sizeof after);
    EXPECT_EQ(after[0], (TPoint{11, -8}));
    EXPECT_EQ(after[2], (TPoint{15, -4}));
    int32_t box[4];
    std::memcpy(box, static_cast<const void*>(&g->cBox()), sizeof box);
    EXPECT_EQ(box[0], 11);
    EXPECT_EQ(box[1], -4);
    EXPECT_EQ(box[2], 15);
    EXPECT_EQ(box[3], -8);
}

// Polygons in degrees as WKT for shapely, and the same nodes for us: outer rings clockwise,
// holes counter-clockwise, one after the other.
struct TPolygonCase {
    const char* wkt;
    std::vector<TDoublePoint> nodes;
};

QString PolygonsScript() {
    return QStringLiteral(
        "import sys\n"
        "from shapely import wkt\n"
        "from shapely.ops import transform\n"
        "from pyproj import Geod, Transformer\n"
        "geod = Geod(a=6371007.0, b=6371007.0)\n"
        "for line in sys.stdin:\n"
        "    g = wkt.loads(line)\n"
        "    area, _ = geod.geometry_area_perimeter(g)\n"
        "    minx, miny, maxx, maxy = g.bounds\n"
        "    laea = '+proj=laea +R=6371007 +lat_0=%r +lon_0=%r' % ((miny + maxy) / 2, (minx + "
        "maxx) / 2)\n"
        "    fwd = Transformer.from_crs('+proj=longlat +R=6371007', laea, always_xy=True)\n"
        "    inv = Transformer.from_crs(laea, '+proj=longlat +R=6371007', always_xy=True)\n"
        "    c = transform(fwd.transform, g).centroid\n"
        "    lon, lat = inv.transform(c.x, c.y)\n"
        "    print('%.12f %.12f %.12f' % (abs(area) / 1e6, lon, lat))\n");
}

TEST(GeomMeasures, AreasAndCentroidsAgreeWithShapelyAndPyproj) {
    CORVANE_REQUIRE_PYTHON("shapely pyproj");
    const QString python = testing::FindTool(QStringLiteral("python3"));

    const std::vector<TPolygonCase> cases = {
        {"POLYGON((0 0,0 1,1 1,1 0,0 0))", ClockwiseSquare(0, 0, 1)},
        {"POLYGON((19.1 52.0,19.0 52.3,19.4 52.45,19.9 52.2,19.6 51.95,19.1 52.0))",
         {{19.1, 52.0}, {19.0, 52.3}, {19.4, 52.45}, {19.9, 52.2}, {19.6, 51.95}, {19.1, 52.0}}},
        {"POLYGON((-70 -40,-70 -39,-68 -39,-68 -40,-70 -40),"
         "(-69.5 -39.8,-68.5 -39.8,-68.5 -39.2,-69.5 -39.2,-69.5 -39.8))",
         {{-70, -40},
          {-70, -39},
          {-68, -39},
          {-68, -40},
          {-70, -40},
          {-69.5, -39.8},
          {-68.5, -39.8},
          {-68.5, -39.2},
          {-69.5, -39.2},
          {-69.5, -39.8}}},
        {"POLYGON((100 70.0,100.02 70.01,100.05 70.0,100.03 69.98,100 70.0))",
         {{100, 70.0}, {100.02, 70.01}, {100.05, 70.0}, {100.03, 69.98}, {100, 70.0}}},
        // Across ±180°: the second part lies west of -180 in the file, east of 180 for pyproj.
        {"MULTIPOLYGON(((179 -17,179 -16,180 -16,180 -17,179 -17)),"
         "((180 -17,180 -16,180.5 -16,180.5 -17,180 -17)))",
         Joined(ClockwiseSquare(179, -17, 1),
                {{-180, -17}, {-180, -16}, {-179.5, -16}, {-179.5, -17}, {-180, -17}})},
    };
    std::vector<std::unique_ptr<TGeomObject>> objects;
    for (const TPolygonCase& c : cases)
        objects.push_back(GeomDeg(kImArea, c.nodes));
    ASSERT_EQ(objects[2]->NoSub(), 2);

    QProcess proc;
    proc.start(python, {QStringLiteral("-c"), PolygonsScript()});
    ASSERT_TRUE(proc.waitForStarted());
    for (const TPolygonCase& c : cases)
        proc.write(QByteArray(c.wkt) + '\n');
    proc.closeWriteChannel();
    ASSERT_TRUE(proc.waitForFinished(60000));
    const QList<QByteArray> lines = proc.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), static_cast<int>(cases.size()))
        << proc.readAllStandardError().toStdString();
    for (size_t i = 0; i < cases.size(); ++i) {
        const QList<QByteArray> f = lines[int(i)].split(' ');
        const double area = f[0].toDouble(), lon = f[1].toDouble(), lat = f[2].toDouble();
        // Geodesic edges against straight edges in the projection: 1e-4 of a 1° square, far less
        // for small patches.
        EXPECT_NEAR(objects[i]->Area(), area, area * 1e-4) << cases[i].wkt;
        const TDoublePoint c = objects[i]->GravityCenter(false);
        EXPECT_NEAR(RadToDeg(c.x), lon, 1e-9) << cases[i].wkt;
        EXPECT_NEAR(RadToDeg(c.y), lat, 1e-9) << cases[i].wkt;
    }
}

} // namespace
} // namespace corvane
