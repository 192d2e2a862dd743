/*
 * Checks the graticule layer: how the steps, node counts per piece and limits in GI become
 * meridian and parallel line pieces, how bad settings are refused, how the record keeps the grid
 * and how the lines are drawn. Generate is the one call that builds pieces from GI, and it
 * replaces whatever the layer held. Pieces are read back as polylines through Piece. InDegrees
 * converts them because nodes are held in radians while GI is in degrees.
 */
#include "foundation/core/numeric.h"
#include "foundation/geo/projections/projections.h"
#include "graphics/drawable.h"
#include "graphics/drawer_square.h"
#include "graphics/line_drawer.h"
#include "kind_fixtures.h"
#include "layer_fixtures.h"
#include "maps/grid_layer.h"
#include "maps/legend_group.h"
#include "platform/surfaces.h"
#include "support/gui_app.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The reference dynamic_cast throws std::bad_cast when object i is not a polyline, so a wrong
// object type fails the test instead of being misread.
const TDrawablePoly& Piece(const TMapLayer& l, int i) {
    return dynamic_cast<const TDrawablePoly&>(*l.Obj(i));
}

TDoublePoint InDegrees(const TDoublePoint& p) {
    return {RadToDeg(p.x), RadToDeg(p.y)};
}

// The default display name shows only until a name is set. The legend flag stays false even after
// being set, and no legend group is made. One auto-drawer row holding a line drawer is still
// exposed for styling the lines.
TEST(GridLayer, NewLayerIsAnUnnamedGraticuleOutsideTheLegend) {
    TCoordGridMapLayer g;
    EXPECT_EQ(g.DisplayName(), QStringLiteral("Siatka"));
    g.SetName(QStringLiteral("Południki"));
    EXPECT_EQ(g.DisplayName(), QStringLiteral("Południki"));
    EXPECT_EQ(g.ImType(), litGRID);
    EXPECT_EQ(g.Act().Mode, lemNONE);
    EXPECT_TRUE(g.CanBeCloned());
    EXPECT_EQ(g.ObjCount(), 0) << "nothing is generated at creation";
    g.SetVisibleInLegend(true);
    EXPECT_FALSE(g.VisibleInLegend());
    int32_t w = 0, h = 0;
    TRecordedPage page;
    EXPECT_EQ(g.MakeLegendGroup(page.VP, w, h), nullptr);
    TArrayOfDrawer ad;
    int rows = 0;
    g.ExposeAutoDrawers(ad, &rows);
    ASSERT_EQ(ad.size(), 1u);
    EXPECT_EQ(rows, 1);
    EXPECT_NE(dynamic_cast<TLineDrawer*>(ad[0]), nullptr);
}

TEST(GridLayer, DefaultGridIsMeridiansThenParallelsOfSixPointLines) {
    TCoordGridMapLayer g;
    // Every piece spans one step and has six nodes. The first and last pieces checked below put
    // meridians every 0.5 degree from 13 to 26 E (27 lines of 16 pieces over 48 to 56 N) and
    // parallels every 0.5 degree from 48 to 56 N (17 lines of 26 pieces).
    g.Generate();
    // 27 meridians of 16 pieces, then 17 parallels of 26 pieces.
    ASSERT_EQ(g.ObjCount(), 27 * 16 + 17 * 26);
    EXPECT_EQ(g.ObjCount(), 874);
    TDrawer* drawer = g.AutoDrawers().GetItem(0, 0);
    for (int i = 0; i < g.ObjCount(); ++i) {
        const TDrawablePoly& p = Piece(g, i);
        ASSERT_EQ(p.NP(), 6) << i;
        ASSERT_TRUE(p.IsLine());
        // All pieces point at the same row-0 auto drawer.
        ASSERT_EQ(p.Drawer(), drawer);
    }
    const TDrawablePoly& first = Piece(g, 0);
    // Piece 0 is the western meridian's southern piece, so meridians come west to east and each
    // runs south to north.
    EXPECT_NEAR(InDegrees(first.cPoint()[0]).x, 13.0, 1e-12);
    EXPECT_NEAR(InDegrees(first.cPoint()[0]).y, 48.0, 1e-12);
    EXPECT_NEAR(InDegrees(first.cPoint()[5]).y, 48.5, 1e-12);
    const TDrawablePoly& lastMeridian = Piece(g, 27 * 16 - 1);
    EXPECT_NEAR(InDegrees(lastMeridian.cPoint()[0]).x, 26.0, 1e-12);
    EXPECT_NEAR(InDegrees(lastMeridian.cPoint()[0]).y, 55.5, 1e-12);
    EXPECT_NEAR(InDegrees(lastMeridian.cPoint()[5]).y, 56.0, 1e-12);
    // Index 873 is the final object: parallels follow all 432 meridian pieces, and this one is the
    // northern parallel's eastern piece.
    const TDrawablePoly& lastParallel = Piece(g, 873);
    EXPECT_NEAR(InDegrees(lastParallel.cPoint()[0]).y, 56.0, 1e-12);
    EXPECT_NEAR(InDegrees(lastParallel.cPoint()[0]).x, 25.5, 1e-12);
    EXPECT_NEAR(InDegrees(lastParallel.cPoint()[5]).x, 26.0, 1e-12);

    // Generating again replaces the objects and clears the selection.
    g.SelectionSelectAll();
    // With east equal to west and north equal to south, no piece starts inside the limits. The
    // selection made above must not outlive the objects it pointed at.
    g.GI.ELimit = 13.0;
    g.GI.NLimit = 48.0;
    g.Generate();
    EXPECT_EQ(g.SelectionCount(), 0);
    EXPECT_EQ(g.ObjCount(), 0) << "no piece starts below the north or east limit";
}

TEST(GridLayer, StartsAtTheLimitNearAMultipleElseAtTheNextMultiple) {
    const struct {
        double Limit, Start;
    } cases[] = {{13.2, 13.5}, {13.00002, 13.00002}, {-10.3, -10.0}, {13.0, 13.0}, {0.0, 0.0}};
    for (const auto& c : cases) {
        // 13.00002 lies within tolerance of 13, so the limit itself is kept. 13.2 is not, so the
        // start moves up to the next multiple, 13.5. For -10.3 the start also moves up, to -10.0,
        // never below the limit.
        EXPECT_DOUBLE_EQ(TCoordGridMapLayer::StartValue(c.Limit, 0.5), c.Start) << c.Limit;
        TCoordGridMapLayer g;
        // Keeping east one degree past west keeps the grid small; the first meridian's x shows
        // Generate starts where StartValue says.
        g.GI.WLimit = c.Limit;
        g.GI.ELimit = c.Limit + 1;
        g.Generate();
        ASSERT_GT(g.ObjCount(), 0);
        EXPECT_NEAR(InDegrees(Piece(g, 0).cPoint()[0]).x, c.Start, 1e-12) << c.Limit;
    }
    // The row's last piece may pass the limit by up to one step; positions are start + i x step.
    TCoordGridMapLayer g;
    // Step 0.1 both ways, one division per piece (two nodes), limits 0 to 0.25 on both axes: 3
    // meridians of 3 pieces plus 3 parallels of 3 pieces. The third piece runs 0.2 to 0.3, past
    // 0.25.
    g.GI = {0.1, 0.1, 1, 1, 0, 0.25, 0, 0.25};
    g.Generate();
    // Meridians at 0, 0.1, 0.2 of pieces from 0, 0.1, 0.2; parallels likewise.
    ASSERT_EQ(g.ObjCount(), 18);
    EXPECT_EQ(InDegrees(Piece(g, 2).cPoint()[0]).y, 0.0 + 2 * 0.1);
    EXPECT_NEAR(InDegrees(Piece(g, 2).cPoint()[1]).y, 0.3, 1e-12);
}

TEST(GridLayer, GridThatCannotBeMadeLeavesTheLayerWithItsLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* What;
        TCoordGridInfo GI;
        const char* Line;
    } cases[] = {
        {"zero step", {0, 0.5, 5, 5, 13, 26, 48, 56}, "krok siatki musi być dodatnią liczbą"},
        {"negative step", {0.5, -1, 5, 5, 13, 26, 48, 56}, "krok siatki musi być dodatnią liczbą"},
        {"NaN step", {nan, 0.5, 5, 5, 13, 26, 48, 56}, "krok siatki musi być dodatnią liczbą"},
        {"infinite step", {inf, 0.5, 5, 5, 13, 26, 48, 56}, "krok siatki musi być dodatnią liczbą"},
        {"granularity 0.5 rounds to 0",
         {0.5, 0.5, 0.5, 5, 13, 26, 48, 56},
         "podział siatki musi wynosić od 1 do 16000000"},
        {"NaN granularity",
         {0.5, 0.5, 5, nan, 13, 26, 48, 56},
         "podział siatki musi wynosić od 1 do 16000000"},
        {"infinite limit", {0.5, 0.5, 5, 5, -inf, 26, 48, 56}, "granice siatki muszą być liczbami"},
        {"NaN limit", {0.5, 0.5, 5, 5, 13, 26, 48, nan}, "granice siatki muszą być liczbami"},
        {"too many objects",
         {1e-4, 1e-4, 1, 1, 13, 26, 48, 56},
         "siatka miałaby więcej niż 1000000 obiektów"},
        {"too many nodes",
         {0.5, 0.5, 1e6, 5, 13, 26, 48, 56},
         "siatka miałaby więcej niż 16000000 węzłów"},
    };
    // Each case holds one bad value. Granularity is rounded to a whole count before its range is
    // checked, so 0.5 fails. The totals are checked before building: a 1e-4 step over 13 by 8
    // degrees needs far over a million pieces, and a million divisions on each of 874 pieces far
    // over sixteen million nodes.
    for (const auto& c : cases) {
        TCoordGridMapLayer g;
        // Default pieces are built first so a refused Generate can be seen to leave them.
        g.Generate();
        g.GI = c.GI;
        g.Generate();
        EXPECT_EQ(g.ObjCount(), 874) << c.What << ": the layer stays as it was";
        // One line per refusal, prefixed with the layer's display name.
        ASSERT_EQ(g.ErrorReport.size(), 1) << c.What;
        EXPECT_EQ(g.ErrorReport[0], QStringLiteral("Warstwa Siatka: ") + QString::fromUtf8(c.Line))
            << c.What;
    }
    // A granularity of 1.5 rounds to 2 pieces, each a third of the step divided by 1.5.
    TCoordGridMapLayer g;
    // The node count uses granularity rounded to 2, giving three nodes, while the spacing uses the
    // unrounded 1.5, so node 1 sits at 1/1.5 ≈ 0.667.
    g.GI = {1, 1, 1.5, 1.5, 0, 1, 0, 1};
    g.Generate();
    ASSERT_GT(g.ObjCount(), 0);
    EXPECT_EQ(Piece(g, 0).NP(), 3);
    EXPECT_NEAR(InDegrees(Piece(g, 0).cPoint()[1]).y, 1 / 1.5, 1e-12);
    EXPECT_TRUE(g.ErrorReport.isEmpty());
}

TEST(GridLayer, RecordsKeepTheGridInEitherFloatForm) {
    TCoordGridMapLayer g;
    g.SetName(QStringLiteral("Siatka 1°"));
    // Granularities 3 and 4 differ, and the last object, a parallel, has 4 + 1 = 5 nodes.
    g.GI = {1.25, 0.75, 3, 4, -10.5, 40.25, 35, 71.125};
    g.AutoDrawers().GetItem(0, 0)->SetLineColor(0x123456);
    g.Generate();
    const int n = g.ObjCount();
    int64_t sizes[2] = {};
    for (int v : {220, 221}) {
        auto bare = LayerStreamer(v);
        // Only the header, without objects, is measured, to compare the two float forms by size.
        g.SaveHeaderToStreamer(*bare, false);
        sizes[v - 220] = bare->Position();
        auto s = LayerStreamer(v);
        g.SaveHeaderToStreamer(*s, true);
        g.SaveObjectsToStreamer(*s);
        s->SetPosition(0);
        TCoordGridMapLayer back;
        // The drawer colour coming back shows the drawers travel in a header saved and loaded with
        // true.
        back.LoadHeaderFromStreamer(*s, true);
        EXPECT_EQ(back.GI, g.GI) << v;
        EXPECT_EQ(back.DisplayName(), g.DisplayName());
        EXPECT_EQ(back.AutoDrawers().GetItem(0, 0)->pLineColor(), 0x123456u);
        back.LoadObjectsFromStreamer(*s);
        // The objects come from the record, not from the limits.
        ASSERT_EQ(back.ObjCount(), n) << v;
        EXPECT_EQ(Piece(back, n - 1).NP(), 5);
        // Loaded objects are linked to the new layer's own drawer, not the source layer's.
        EXPECT_EQ(Piece(back, 0).Drawer(), back.AutoDrawers().GetItem(0, 0));
    }
    // Eight 10-byte values at 220, eight 8-byte values from 221 (and two for the offset).
    EXPECT_EQ(sizes[0] - sizes[1], 8 * 2 + 2 * 2);

    // The header cut three bytes short must throw EReadError rather than give a half-read grid.
    ExpectCutHeaderRefused(g);

    // A header duplicate is a grid with the same values and no objects.
    const auto dup = g.MakeHeaderDuplicate(nullptr);
    auto* grid = dynamic_cast<TCoordGridMapLayer*>(dup.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GI, g.GI);
    EXPECT_EQ(grid->ObjCount(), 0);
}

TEST(GridLayer, DrawsItsLinesOnTheMap) {
    EnsureGuiApp();
    auto vp = TBitmapViewport::CreatePx(320, 240, 96, 24);
    vp->SetMapping(mmAnisotropic, 160, 120);
    vp->SetZoom(1.0);
    TCylEqDProjection proj;
    // Centring the projection on 52 N 19.5 E puts the 19.5 E meridian (13 + 13 × 0.5) on the
    // middle column, 160.
    proj.SetupF0L0(DegToRad(52), DegToRad(19.5));
    proj.SetScale(2e7);
    proj.SetResolution(vp->Resolution());
    TCoordGridMapLayer g;
    g.AutoDrawers().GetItem(0, 0)->SetLineColor(0x0000FF);
    g.Generate();
    const TRect view = vp->lgBoundsRect();
    g.Draw(*vp, proj, view, {}, false, false);
    // The meridian of 19.5 E runs through the middle column from 48 N to 56 N.
    int red = 0;
    for (int y = 0; y < 240; ++y)
        red += vp->Bitmap->Pixel(160, y) == 0x0000FF;
    // Eight degrees of latitude at the expected scale give roughly 170 pixels of line colour.
    EXPECT_GT(red, 150);
    EXPECT_LT(red, 200) << "from 48 N to 56 N, about 21 pixels a degree";
    EXPECT_EQ(vp->Bitmap->Pixel(163, 121), kWhite) << "between meridians";
    EXPECT_EQ(vp->Bitmap->Pixel(5, 5), kWhite) << "beyond the limits";
    SavePicture(*vp->Bitmap, QStringLiteral("grid-layer"));
}

} // namespace
