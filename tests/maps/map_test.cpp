/*
 * Tests the map as a document: defaults, scale bounds and the scale pool, geographic limits, when
 * layers show, and the owned, 1-based layer list. It also covers clones finding their master,
 * duplicated layers, centring and pan positions, zooming to a layer, bookmarks and copies that
 * borrow objects. Most tests start from OpenDefault, which gives a known scale and centre to
 * compare against. Layers are built by a helper, handed to the map by unique_ptr, and then reached
 * through the pointers the map returns.
 */
#include "foundation/core/numeric.h"
#include "foundation/geo/map_transform.h"
#include "graphics/area_drawers.h"
#include "layer_fixtures.h"
#include "maps/cloned_layer.h"
#include "maps/data_source_layer.h"
#include "maps/map.h"
#include "maps/range_layer.h"
#include "maps/raster_layer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::testing;

namespace {

// An area-type range layer with only its name set.
std::unique_ptr<TRangeMapLayer> AreaLayer(const QString& name) {
    auto l = std::make_unique<TRangeMapLayer>();
    l->SetName(name);
    l->SetImType(litAREA);
    return l;
}

// A square of side degrees, its south-west corner at (lon, lat), as a closed ring in radians.
TArrayOfCoordPoint MapSquare(double lon, double lat, double side) {
    // The first corner is repeated to close the ring. MapSquare(20, 50, 1) spans 20 to 21 degrees
    // of longitude and 50 to 51 of latitude.
    const double x0 = DegToRad(lon), y0 = DegToRad(lat), d = DegToRad(side);
    return {{x0, y0}, {x0 + d, y0}, {x0 + d, y0 + d}, {x0, y0 + d}, {x0, y0}};
}

TEST(MapDocument, NewMapHasTheDocumentDefaults) {
    TMap m;
    EXPECT_EQ(m.Version(), 220);
    EXPECT_EQ(m.ScalePool().size(), 30u);
    EXPECT_EQ(m.ScalePool(), TMap::StandardScalePool());
    // The default limits are 14 to 24.5 degrees of longitude and 48.7 to 55 of latitude. The
    // aspect is width over height, 10.5 / 6.3.
    EXPECT_EQ(m.GeoLimits().P1, (TDoublePoint{14.0, 48.7}));
    EXPECT_EQ(m.GeoLimits().P2, (TDoublePoint{24.5, 55.0}));
    EXPECT_DOUBLE_EQ(m.GeoLimitsAspect(), 10.5 / 6.3);
    EXPECT_EQ(m.FrameRect(), (TIntBox{{-4000, -4000}, {4000, 4000}}));
    EXPECT_TRUE(m.FrameRectAuto());
    EXPECT_EQ(m.ScrollMode(), smFALSECENTER);
    EXPECT_EQ(m.BackColor, kWhite);
    EXPECT_EQ(m.NoLayers(), 0);
    ASSERT_NE(m.FrameDrawer, nullptr);
    ASSERT_NE(m.CPDrawer, nullptr);
    EXPECT_EQ(m.CPDrawer->pShapeStyle(), sdsCIRCLE);
    EXPECT_DOUBLE_EQ(m.CPDrawer->pShapeWidth(), 2.0);
}

TEST(MapDocument, OpenDefaultPlacesTheStereographicProjection) {
    TMap m;
    // OpenDefault sets scale 1:1,000,000 with the true centre at 19.5 E, 52 N.
    m.OpenDefault();
    EXPECT_DOUBLE_EQ(m.Scale(), 1000000);
    double x = 0, y = 0;
    ASSERT_TRUE(m.Projection().GetTrueCenter(x, y));
    EXPECT_NEAR(x, DegToRad(19.5), 1e-12);
    EXPECT_NEAR(y, DegToRad(52.0), 1e-12);
}

TEST(MapDocument, ScaleKeepsWithinTheMapLimitsAndTheTransformFloor) {
    TMap m;
    m.OpenDefault();
    // Without a MinScale, 500 is still raised to 1000. A MinScale of 10000 raises 5000, and a
    // MaxScale of 2000000 caps 9000000.
    m.SetScale(500);
    EXPECT_DOUBLE_EQ(m.Scale(), 1000);
    m.MinScale = 10000;
    m.SetScale(5000);
    EXPECT_DOUBLE_EQ(m.Scale(), 10000);
    m.MaxScale = 2000000;
    m.SetScale(9000000);
    EXPECT_DOUBLE_EQ(m.Scale(), 2000000);
}

TEST(MapDocument, GeoLimitsAreOrderedClampedAndWidened) {
    struct TCase {
        TDoubleBox In;
        TDoubleBox Out;
    };
    // A span narrower than 0.01 degrees is widened to 0.01 by moving P2. Corners beyond ±180 and
    // ±90 are clamped, swapped corners are put in order, and a sound box is kept.
    const TCase cases[] = {
        {{{10, 50}, {10.001, 50}}, {{10, 50}, {10.01, 50.01}}},
        {{{-200, -95}, {200, 95}}, {{-180, -90}, {180, 90}}},
        {{{30, 60}, {20, 40}}, {{20, 40}, {30, 60}}},
        {{{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
    };
    for (const TCase& c : cases) {
        TMap m;
        m.SetGeoLimits(c.In);
        EXPECT_DOUBLE_EQ(m.GeoLimits().P1.x, c.Out.P1.x);
        EXPECT_DOUBLE_EQ(m.GeoLimits().P1.y, c.Out.P1.y);
        EXPECT_NEAR(m.GeoLimits().P2.x, c.Out.P2.x, 1e-12);
        EXPECT_NEAR(m.GeoLimits().P2.y, c.Out.P2.y, 1e-12);
        EXPECT_DOUBLE_EQ(m.GeoLimitsAspect(), (m.GeoLimits().P2.x - m.GeoLimits().P1.x) /
                                                  (m.GeoLimits().P2.y - m.GeoLimits().P1.y));
    }
    TMap m;
    const TDoubleBox before = m.GeoLimits();
    // An empty box and a NaN corner are both ignored, leaving the previous limits.
    m.SetGeoLimits(EmptyCoordBox());
    m.SetGeoLimits({{NAN, 1}, {2, 3}});
    EXPECT_EQ(m.GeoLimits(), before);
}

TEST(MapDocument, PooledValueStepsThroughThePool) {
    const TArrayOfInteger pool = TMap::StandardScalePool();
    struct TCase {
        double Value;
        int Fact;
        int32_t Expected;
    };
    // 50000, 60000 and 75000 are neighbours in the pool. A value between two entries steps from
    // the lower one for 0 and -1 and from the upper one for +1. Values below the lowest entry
    // (10000), NaN included, give 10000. Above the top entry (7500000), +1 stays at the top and -2
    // gives 6000000. Steps past either end stop there.
    const TCase cases[] = {
        {60000, 1, 75000},  {60000, -1, 50000},    {55000, -1, 50000}, {55000, 1, 60000},
        {60000, 0, 60000},  {55000, 0, 50000},     {5000, 1, 10000},   {5000, -1, 10000},
        {5000, 3, 10000},   {7500000, 1, 7500000}, {9e9, 1, 7500000},  {9e9, -2, 6000000},
        {10000, -5, 10000}, {NAN, 1, 10000},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TMap::GetPooledValue(c.Value, pool, c.Fact), c.Expected)
            << c.Value << " by " << c.Fact;
    // With an empty pool the value comes back truncated.
    EXPECT_EQ(TMap::GetPooledValue(12345.6, {}, 1), 12345);
}

TEST(MapDocument, ScalesJoinThePoolOnceAndInOrder) {
    TMap m;
    // 999 is not added. 35000 is added once, at index 6, and the order stays sorted.
    m.InsertScaleToPool(999);
    EXPECT_EQ(m.ScalePool().size(), 30u);
    m.InsertScaleToPool(35000);
    m.InsertScaleToPool(35000);
    ASSERT_EQ(m.ScalePool().size(), 31u);
    EXPECT_EQ(m.ScalePool()[6], 35000);
    EXPECT_TRUE(std::is_sorted(m.ScalePool().begin(), m.ScalePool().end()));
    // A new pool is stored sorted.
    m.SetScalePool({300, 100, 200});
    EXPECT_EQ(m.ScalePool(), (TArrayOfInteger{100, 200, 300}));
}

TEST(MapDocument, LayerVisibilityFollowsFlagsAndScaleRange) {
    struct TCase {
        bool Visible, Printable, On;
        uint32_t Lo, Hi;
        double Scale;
        bool Shown, Printed;
    };
    // Visible drives the screen and Printable drives print. With the scale range on, the scale
    // must be at least Lo and at most Hi, and 0 leaves that end open; with both ends 0, though,
    // the layer is hidden. Hi may exceed the 32-bit signed range.
    const TCase cases[] = {
        {true, true, false, 0, 0, 50000, true, true},
        {false, true, false, 0, 0, 50000, false, true},
        {true, false, false, 0, 0, 50000, true, false},
        {true, true, true, 0, 0, 50000, false, false},
        {true, true, true, 25000, 0, 25000, true, true},
        {true, true, true, 25000, 0, 24999, false, false},
        {true, true, true, 0, 100000, 100000, true, true},
        {true, true, true, 0, 100000, 100001, false, false},
        {true, true, true, 20000, 4000000000u, 3999999999.0, true, true},
        {true, true, true, 20000, 40000, 50000, false, false},
    };
    for (const TCase& c : cases) {
        TMap m;
        m.OpenDefault();
        m.SetScale(c.Scale);
        TMapLayer* l = m.AddLayer(AreaLayer(QStringLiteral("a")));
        TLayerAct a = l->Act();
        a.Visible = c.Visible;
        a.Printable = c.Printable;
        a.ScaleVisibleOn = c.On;
        a.ScaleVisibleLo = c.Lo;
        a.ScaleVisibleHi = c.Hi;
        l->SetAct(a);
        SCOPED_TRACE(::testing::Message() << c.Lo << ".." << c.Hi << " at " << c.Scale);
        EXPECT_EQ(m.IsLayerVisible(1, false), c.Shown);
        EXPECT_EQ(m.IsLayerVisible(1, true), c.Printed);
    }
    TMap m;
    // A layer index on an empty map is not visible.
    EXPECT_FALSE(m.IsLayerVisible(1, false));
}

TEST(MapDocument, LayerListKeepsOwnershipAndOrder) {
    TMap m;
    TMapLayer* a = m.AddLayer(AreaLayer(QStringLiteral("#shp")));
    TMapLayer* b = m.AddLayer(AreaLayer(QStringLiteral("b")));
    auto c = AreaLayer(QStringLiteral("c"));
    TMapLayer* cp = c.get();
    // Inserting at 1 moves a and b down to 2 and 3.
    m.InsertLayer(std::move(c), 1);
    EXPECT_EQ(m.GetLayer(1), cp);
    EXPECT_EQ(cp->ParentMap(), &m);
    EXPECT_EQ(a->ParentMap(), &m);
    // Lookup ignores case, returns a 1-based index and returns 0 when the name is absent.
    EXPECT_EQ(m.LayerByName(QStringLiteral("#SHP")), 2);
    EXPECT_EQ(m.LayerByName(QStringLiteral("B")), 3);
    EXPECT_EQ(m.LayerByName(QStringLiteral("none")), 0);
    m.SwapLayers(1, 3);
    EXPECT_EQ(m.GetLayer(1), b);
    EXPECT_EQ(m.GetLayer(3), cp);
    // Index 4 is out of range, so nothing is swapped.
    m.SwapLayers(1, 4);
    EXPECT_EQ(m.GetLayer(1), b);
    // Deleting hands the layer back to the caller as its owner.
    std::unique_ptr<TMapLayer> taken = m.DeleteLayer(2);
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(m.NoLayers(), 2);
    EXPECT_EQ(m.DefaultRasterLayerIndex(), 0);
    EXPECT_EQ(m.DefaultRasterLayer(), nullptr);
    auto* raster = static_cast<TRasterMapLayer*>(m.AddLayer(std::make_unique<TRasterMapLayer>()));
    m.AddLayer(std::make_unique<TRasterMapLayer>());
    // With raster layers at 3 and 4, the first is the default.
    EXPECT_EQ(m.DefaultRasterLayerIndex(), 3);
    EXPECT_EQ(m.DefaultRasterLayer(), raster);
    m.DeleteLayer(4).reset();
    m.DeleteLayer(3).reset();
    // Index 0 and indices past the end give null from both DeleteLayer and GetLayer.
    EXPECT_EQ(m.DeleteLayer(0), nullptr);
    EXPECT_EQ(m.DeleteLayer(3), nullptr);
    EXPECT_EQ(m.GetLayer(0), nullptr);
    EXPECT_EQ(m.GetLayer(3), nullptr);
}

TEST(MapDocument, SetLayerKeepsTheSameLayerAndMovesClonesToTheNewOne) {
    TMap m;
    TMapLayer* master = m.AddLayer(AreaLayer(QStringLiteral("m")));
    auto clone = std::make_unique<TClonedMapLayer>();
    clone->SetMaster(master);
    auto* c = static_cast<TClonedMapLayer*>(m.AddLayer(std::move(clone)));
    EXPECT_TRUE(m.IsLayerClonedMaster(master));
    EXPECT_FALSE(m.IsLayerClonedMaster(c));

    // Passes the layer the map already holds. It stays layer 1 and the clone keeps it as master.
    m.SetLayer(1, std::unique_ptr<TMapLayer>(master));
    EXPECT_EQ(m.GetLayer(1), master);
    EXPECT_EQ(c->Master(), master);

    TMapLayer* next = AreaLayer(QStringLiteral("n")).release();
    // The replacement gets this map as parent and the clone now follows it.
    m.SetLayer(1, std::unique_ptr<TMapLayer>(next));
    EXPECT_EQ(m.GetLayer(1), next);
    EXPECT_EQ(next->ParentMap(), &m);
    EXPECT_EQ(c->Master(), next);
    // Clearing the slot leaves the clone without a master.
    m.SetLayer(1, nullptr);
    EXPECT_EQ(c->Master(), nullptr);
    // Index 7 is past the end, so nothing is added.
    m.SetLayer(7, AreaLayer(QStringLiteral("x")));
    EXPECT_EQ(m.NoLayers(), 2);
}

TEST(MapDocument, ClonesAreLinkedByTheirMastersPlace) {
    TMap m;
    TMapLayer* master = m.AddLayer(AreaLayer(QStringLiteral("m")));
    auto* c = static_cast<TClonedMapLayer*>(m.AddLayer(std::make_unique<TClonedMapLayer>()));
    c->SetMaster(master);
    // Fixup stores the master's 1-based index. After the pointer is cleared, Defixup finds the
    // master again from that index.
    m.FixupClonedMaster(*c);
    EXPECT_EQ(c->MasterIndex(), 1);
    c->SetMaster(nullptr);
    EXPECT_TRUE(m.DefixupClonedMaster(*c));
    EXPECT_EQ(c->Master(), master);
    // A layer that is not a clone passes unchanged.
    EXPECT_TRUE(m.DefixupClonedMaster(*master));
    // Index 0, the clone's own place 2, index 3 past the end, and -1 all fail. The report is
    // cleared each pass, so each failure shows as exactly one entry.
    for (int index : {0, 2, 3, -1}) {
        c->SetMasterIndex(index);
        m.ErrorReport.clear();
        EXPECT_FALSE(m.DefixupClonedMaster(*c)) << index;
        EXPECT_EQ(m.ErrorReport.size(), 1);
    }
}

TEST(MapDocument, DuplicateLayerCopiesTheLastLayersHeader) {
    TMap m;
    // With no layers there is no header to copy.
    EXPECT_EQ(m.AddDuplicateLayer(QStringLiteral("src"), QStringLiteral("d")), nullptr);
    auto l = AreaLayer(QStringLiteral("orig"));
    l->DataSourceName = QStringLiteral("first.dbf");
    l->NewObj(MapSquare(20, 50, 1));
    m.AddLayer(std::move(l));
    // An empty name keeps the last layer's name and type. The duplicate gets the given data source
    // but no objects.
    TMapLayer* d = m.AddDuplicateLayer(QStringLiteral("second.dbf"), QString());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(m.NoLayers(), 2);
    EXPECT_EQ(d->Name(), QStringLiteral("orig"));
    EXPECT_EQ(d->ImType(), litAREA);
    EXPECT_EQ(d->ObjCount(), 0);
    EXPECT_EQ(static_cast<TRangeMapLayer*>(d)->DataSourceName, QStringLiteral("second.dbf"));
    // A given name replaces the copied one.
    EXPECT_EQ(m.AddDuplicateLayer(QString(), QStringLiteral("third"))->Name(),
              QStringLiteral("third"));
}

TEST(MapDocument, ScrollModeAndCentres) {
    TMap m;
    m.OpenDefault();
    T4LimitsCoordBox b;
    ASSERT_TRUE(m.GetCartLimits(b));
    // The midpoint of the cartesian limits, used as the false centre.
    const double cx = (b.West.x + b.East.x) / 2, cy = (b.South.y + b.North.y) / 2;
    m.SetFalseCenterCart(cx, cy);
    double fx = 0, fy = 0;
    m.Projection().GetFalseCenterCart(fx, fy);
    EXPECT_DOUBLE_EQ(fx, cx);
    EXPECT_DOUBLE_EQ(fy, cy);
    m.SetScrollMode(smFALSECENTER);
    m.Projection().GetFalseCenterCart(fx, fy);
    EXPECT_DOUBLE_EQ(fx, cx);
    // True-centre mode resets the false centre to 0.
    m.SetScrollMode(smTRUECENTER);
    m.Projection().GetFalseCenterCart(fx, fy);
    EXPECT_DOUBLE_EQ(fx, 0);
    EXPECT_DOUBLE_EQ(fy, 0);

    // The true centre keeps within the limits.
    m.SetTrueCenter(DegToRad(40), DegToRad(10));
    double x = 0, y = 0;
    ASSERT_TRUE(m.Projection().GetTrueCenter(x, y));
    EXPECT_NEAR(x, DegToRad(24.5), 1e-12);
    EXPECT_NEAR(y, DegToRad(48.7), 1e-12);
    m.SetWhateverCenterGeo(DegToRad(20), DegToRad(50));
    TDoublePoint g;
    ASSERT_TRUE(m.GetWhateverCenterGeo(g));
    EXPECT_NEAR(g.x, DegToRad(20), 1e-12);
    EXPECT_NEAR(g.y, DegToRad(50), 1e-12);

    // The pan position is the centre's share of the limits scaled to 0..1000: (20-14)/10.5 gives
    // about 571.4 and (50-48.7)/6.3 about 206.3.
    double px = -1, py = -1;
    m.GetPanPos(0, 1000, px, py);
    EXPECT_NEAR(px, (20 - 14.0) / 10.5 * 1000, 1e-6);
    EXPECT_NEAR(py, (50 - 48.7) / 6.3 * 1000, 1e-6);

    // In false-centre mode the centre follows the false centre, kept within the plane limits.
    m.SetScrollMode(smFALSECENTER);
    m.SetTrueCenter(DegToRad(19.5), DegToRad(52));
    m.SetFalseCenterGeo(DegToRad(21), DegToRad(53));
    ASSERT_TRUE(m.GetWhateverCenterGeo(g));
    EXPECT_NEAR(g.x, DegToRad(21), 1e-9);
    EXPECT_NEAR(g.y, DegToRad(53), 1e-9);
    m.GetPanPos(0, 1000, px, py);
    // 21 E, 53 N lies past the middle of the limits, 19.25 E and 51.85 N, so both positions exceed
    // 500.
    EXPECT_GT(px, 500);
    EXPECT_GT(py, 500);
    // A far-off false centre is held at the plane limits, which puts the pan position at the east
    // end, 1000, and the south end, 0.
    m.SetFalseCenterCart(1e12, -1e12);
    m.GetPanPos(0, 1000, px, py);
    EXPECT_DOUBLE_EQ(px, 1000);
    EXPECT_DOUBLE_EQ(py, 0);
}

TEST(MapDocument, ZoomFrameToLayerFitsTheLayerIntoTheFrame) {
    // A wide, a tall and a square block are each zoomed into a 2000 by 2000 frame.
    for (const auto& [w, h] : {std::pair{2.0, 1.0}, std::pair{0.5, 3.0}, std::pair{8.0, 8.0}}) {
        TMap m;
        m.OpenDefault();
        m.SetScrollMode(smTRUECENTER);
        m.SetFrameRect(-1000, -1000, 1000, 1000);
        auto l = AreaLayer(QStringLiteral("a"));
        l->NewObj({{DegToRad(17), DegToRad(50)},
                   {DegToRad(17 + w), DegToRad(50)},
                   {DegToRad(17 + w), DegToRad(50 + h)},
                   {DegToRad(17), DegToRad(50 + h)},
                   {DegToRad(17), DegToRad(50)}});
        TMapLayer* layer = m.AddLayer(std::move(l));
        m.ZoomFrameToLayer(1);
        // The box starts inverted so that the first point expanded into it sets it.
        TRect box{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                  std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
        layer->ExpandScrBox(m.Projection(), box, false);
        // Dividing by the resolution returns to frame units.
        const double res = m.Projection().Resolution();
        const double bw = (double(box.Right) - box.Left) / res;
        const double bh = (double(box.Bottom) - box.Top) / res;
        SCOPED_TRACE(::testing::Message() << w << " x " << h << ": " << bw << " x " << bh);
        // Neither side may exceed the frame by more than 2%, the longer side must fill at least
        // 98%, and the centre must lie within 2 units of the origin.
        EXPECT_LE(bw, 2000 * 1.02);
        EXPECT_LE(bh, 2000 * 1.02);
        EXPECT_GE(std::max(bw, bh), 2000 * 0.98);
        EXPECT_LE(std::abs((double(box.Left) + box.Right) / 2) / res, 2.0);
        EXPECT_LE(std::abs((double(box.Top) + box.Bottom) / 2) / res, 2.0);
    }
}

TEST(MapDocument, ZoomFrameToLayerLeavesTheViewWhenItCannotZoom) {
    struct TCase {
        TMapScrollMode Mode;
        TIntBox Frame;
        bool WithObject;
    };
    // False-centre mode, a frame of zero height, a frame of zero width, and a layer without
    // objects each leave the view alone.
    const TCase cases[] = {
        {smFALSECENTER, {{-1000, -1000}, {1000, 1000}}, true},
        {smTRUECENTER, {{-1000, 0}, {1000, 0}}, true},
        {smTRUECENTER, {{5, -1000}, {5, 1000}}, true},
        {smTRUECENTER, {{-1000, -1000}, {1000, 1000}}, false},
    };
    for (const TCase& c : cases) {
        TMap m;
        m.OpenDefault();
        m.SetScrollMode(c.Mode);
        m.SetFrameRect(c.Frame);
        auto l = AreaLayer(QStringLiteral("a"));
        if (c.WithObject)
            l->NewObj(MapSquare(15, 49, 0.1));
        m.AddLayer(std::move(l));
        m.ZoomFrameToLayer(1);
        // There is no layer 2, and asking for it also changes nothing.
        m.ZoomFrameToLayer(2);
        double x = 0, y = 0;
        ASSERT_TRUE(m.Projection().GetTrueCenter(x, y));
        // The centre and scale are still those set by OpenDefault.
        EXPECT_NEAR(x, DegToRad(19.5), 1e-12);
        EXPECT_DOUBLE_EQ(m.Scale(), 1000000);
    }
}

TEST(MapDocument, BookmarksOutsideTheListAreLeftAlone) {
    TMap m;
    m.AddBookmark({QStringLiteral("a"), 25000, {0.1, 0.2}});
    m.AddBookmark({QStringLiteral("b"), 50000, {0.3, 0.4}});
    // Bookmarks are counted from 0, so 2 and -1 fall outside the list and are ignored.
    m.DeleteBookmark(2);
    m.DeleteBookmark(-1);
    EXPECT_EQ(m.Bookmarks().size(), 2u);
    m.DeleteBookmark(0);
    ASSERT_EQ(m.Bookmarks().size(), 1u);
    EXPECT_EQ(m.Bookmarks()[0].Name, QStringLiteral("b"));
    m.ClearBookmarks();
    EXPECT_TRUE(m.Bookmarks().empty());
}

TEST(MapDocument, CloneWithBorrowedObjectsDrawsTheSameObjects) {
    TMap m;
    m.OpenDefault();
    m.SetTitle(QStringLiteral("Mapa"));
    m.AddBookmark({QStringLiteral("a"), 25000, {0.1, 0.2}});
    auto l = AreaLayer(QStringLiteral("areas"));
    l->NewObj(MapSquare(20, 50, 1));
    l->NewObj(MapSquare(21, 50, 1));
    TMapLayer* master = m.AddLayer(std::move(l));
    auto clone = std::make_unique<TClonedMapLayer>();
    clone->SetMaster(master);
    m.AddLayer(std::move(clone));

    std::unique_ptr<TMap> copy = m.MakeCloneWithBorrowedObjects();
    EXPECT_EQ(copy->Title(), QStringLiteral("Mapa"));
    EXPECT_EQ(copy->Bookmarks(), m.Bookmarks());
    EXPECT_DOUBLE_EQ(copy->Scale(), m.Scale());
    ASSERT_EQ(copy->NoLayers(), 2);
    TMapLayer* borrowed = copy->GetLayer(1);
    // The copy has its own layer objects, but it shares the master's drawable objects by pointer.
    EXPECT_NE(borrowed, master);
    EXPECT_EQ(borrowed->ParentMap(), copy.get());
    ASSERT_EQ(borrowed->ObjCount(), 2);
    EXPECT_EQ(borrowed->Obj()[0], master->Obj()[0]);
    // The copy's clone points to the copy's own layer, not to the original master.
    EXPECT_EQ(static_cast<TClonedMapLayer*>(copy->GetLayer(2))->Master(), borrowed);
    // Destroying the copy leaves the master's two objects in place.
    copy.reset();
    EXPECT_EQ(master->ObjCount(), 2);
}

} // namespace
