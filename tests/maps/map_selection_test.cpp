/*
 * Tests how a map spreads selection work over its layers: hit tests, counting, deleting, moving,
 * node work, topology messages, key selection, centring and snapping. Later tests cover group
 * names, legend layout, control-point marks and dependent files. The fixture builds an
 * equidistant-cylindrical projection at scale 1:1,000,000 with the view's resolution, so the
 * view's degree helpers and the map land on the same screen units. It then adds one area layer per
 * mode, numbered from 1 in the order added, each holding a small square around the origin. Most
 * tests build the map, select or hit, then compare counts or layer indices.
 */
#include "foundation/geo/polynomial_transform.h"
#include "graphics/area_drawers.h"
#include "graphics/drawable_group.h"
#include "graphics/drawable_points.h"
#include "maps/cloned_layer.h"
#include "maps/legend_group.h"
#include "maps/map.h"
#include "maps/range_layer.h"
#include "selection_fixtures.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Builds a range layer of the given type and name. The mode is set on a copy of the layer's
// activity record, which is then written back whole, so the record's other fields stay as the
// layer had them.
std::unique_ptr<TRangeMapLayer> Layer(TLayerImType type, TLayerEditMode mode,
                                      const QString& name = QString()) {
    auto l = std::make_unique<TRangeMapLayer>();
    l->SetName(name);
    l->SetImType(type);
    TLayerAct a = l->Act();
    a.Mode = mode;
    l->SetAct(a);
    return l;
}

// A map drawn through the view's projection, with layers of the modes given, each holding a
// square of a tenth of a degree at the origin.
class MapSelectionTest : public ::testing::Test {
protected:
    // Installs a fresh projection on every call, so a test may call Build again after dropping
    // layers. The squares all span -0.05 to 0.05 degrees, so a click at (0, 0) lands in every
    // layer.
    void Build(std::initializer_list<TLayerEditMode> modes) {
        auto p = std::make_unique<TCylEqDProjection>();
        p->SetupF0L0(0, 0);
        p->SetScale(1e6);
        p->SetResolution(View.VP->Resolution());
        M.SetProjection(std::move(p));
        M.SetGeoLimits({{-180, -90}, {180, 90}});
        for (TLayerEditMode mode : modes) {
            TMapLayer* l = M.AddLayer(Layer(litAREA, mode));
            l->NewObj(SquareRing(-0.05, -0.05, 0.1));
            l->SetDefaultObjectDrawers();
        }
    }
    // Supplies the viewport whose resolution the projection takes, and turns degree positions into
    // clicks and drags.
    TSelectionView View;
    TMap M;
};

// The layer added last is on top. A plain click selects only there: layer 2 gets 1 and layer 1
// gets 0. A dragged rectangle (Strong), or a click marked Complete, selects in both layers.
TEST_F(MapSelectionTest, AClickTakesTheTopmostHitARectangleEveryLayer) {
    struct TCase {
        bool Strong, Complete, Additive;
        int Selected1, Selected2;
    };
    const TCase cases[] = {
        {false, false, false, 0, 1},
        {true, false, false, 1, 1},
        {false, true, false, 1, 1},
    };
    for (const TCase& c : cases) {
        // Drops the two layers left by the previous pass so that Build's layers are again numbered
        // 1 and 2. On the first pass the map is empty, DeleteLayer returns null and reset does
        // nothing.
        M.DeleteLayer(1).reset();
        M.DeleteLayer(1).reset();
        Build({lemSELECT, lemSELECT});
        THitStru hit = c.Strong ? View.DragDeg(-0.1, -0.1, 0.1, 0.1) : View.ClickDeg(0, 0);
        hit.Complete = c.Complete;
        EXPECT_TRUE(M.HitTest(hit, false, false, false, false));
        EXPECT_EQ(M.GetLayer(1)->SelectionCount(), c.Selected1) << c.Strong << c.Complete;
        EXPECT_EQ(M.GetLayer(2)->SelectionCount(), c.Selected2) << c.Strong << c.Complete;
    }
}

// Layer 1 selects, layer 2 answers information queries and layer 3, on top, has mode NONE.
TEST_F(MapSelectionTest, LayersTakePartByVisibilityAndMode) {
    Build({lemSELECT, lemINFOQUERY, lemNONE});
    THitStru miss = View.ClickDeg(5, 5);
    // Gives the misses below a selection of one object to keep or clear.
    M.GetLayer(1)->SelectionSelectAll();
    // A miss clears every selection; an additive one keeps it.
    miss.Additive = true;
    EXPECT_FALSE(M.HitTest(miss, false, false, false, false));
    EXPECT_EQ(M.SelectionCount(), 1);
    miss.Additive = false;
    EXPECT_FALSE(M.HitTest(miss, false, false, false, false));
    EXPECT_EQ(M.SelectionCount(), 0);

    // The mode-NONE layer on top is passed over; the information layer takes the click.
    THitStru click = View.ClickDeg(0, 0);
    EXPECT_TRUE(M.HitTest(click, false, false, false, false));
    EXPECT_EQ(M.SelectionLayers(), (TArrayOfInteger{2}));
    // Neither selecting layer takes part in a node test; a hidden layer in none.
    EXPECT_FALSE(M.HitTest(click, false, false, true, false));
    M.GetLayer(2)->SetVisible(false);
    EXPECT_TRUE(M.HitTest(click, false, false, false, false));
    EXPECT_EQ(M.SelectionLayers(), (TArrayOfInteger{1}));
    // A selection-only test asks the layers that edit objects.
    EXPECT_FALSE(M.HitTest(click, true, false, false, false));
    EXPECT_EQ(M.SelectionCount(), 1);
}

// Layer 1 edits objects, layer 2 edits nodes and layer 3 only selects. Layer 2 gets a second
// square, so it holds two objects.
TEST_F(MapSelectionTest, SelectionAcrossLayers) {
    Build({lemEDITOBJECT, lemEDITNODES, lemSELECT});
    M.GetLayer(2)->NewObj(SquareRing(1, 1, 0.1));
    // GetSelectionIfSingle gives null for no selection, the object when exactly one is selected,
    // and null again once more than one is.
    EXPECT_EQ(M.GetSelectionIfSingle(), nullptr);
    M.GetLayer(1)->SelectionSelectAll();
    EXPECT_EQ(M.GetSelectionIfSingle(), M.GetLayer(1)->Obj(0));
    M.GetLayer(2)->SelectionSelectAll();
    EXPECT_EQ(M.GetSelectionIfSingle(), nullptr);
    EXPECT_EQ(M.SelectionCount(), 3);
    EXPECT_TRUE(M.SelectionCountIsNonzero());
    // Objects come in layer order and then object order. Index 0 is layer 1's square and index 2
    // is layer 2's second square.
    const TArrayOfAbstractDrawable all = M.GetSelection();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], M.GetLayer(1)->Obj(0));
    EXPECT_EQ(all[2], M.GetLayer(2)->Obj(1));
    const TArrayOfExtSelection ext = M.GetExtSelection();
    ASSERT_EQ(ext.size(), 3u);
    EXPECT_EQ(ext[1].xLay, M.GetLayer(2));
    // Returns the 1-based indices of the layers of that type that hold a selection.
    EXPECT_EQ(M.SelectionLayersOfType(litAREA), (TArrayOfInteger{1, 2}));
    EXPECT_TRUE(M.SelectionLayersOfType(litLINE).empty());
    EXPECT_EQ(M.WhichLayersHaveSelection(), (TArrayOfMapLayer{M.GetLayer(1), M.GetLayer(2)}));

    // Node work reaches only the node-editing layer, object work the editing ones.
    M.NodeSelectionAll();
    EXPECT_FALSE(M.GetLayer(1)->HasNodeSelection());
    EXPECT_TRUE(M.GetLayer(2)->HasNodeSelection());
    EXPECT_EQ(M.NodeSelectionCount(), M.GetLayer(2)->NodeSelectionCount());
    M.GetLayer(3)->SelectionSelectAll();
    // Three objects go: layer 1's square and layer 2's two. Layer 3 only selects, so its selected
    // square stays.
    EXPECT_EQ(M.SelectionDeleteObjects(), 3);
    EXPECT_EQ(M.GetLayer(3)->ObjCount(), 1);
    M.SelectionClear();
    EXPECT_EQ(M.SelectionCount(), 0);
    // Selecting everything asks the visible layers of any mode but NONE.
    M.GetLayer(1)->NewObj(SquareRing(2, 2, 0.1));
    M.GetLayer(1)->SetVisible(false);
    // Counts 1: layer 2 is empty after the deletion, layer 1 is hidden, and only layer 3's square
    // remains to select.
    EXPECT_EQ(M.SelectionSelectAll(), 1);
    EXPECT_EQ(M.GetLayer(3)->SelectionCount(), 1);
}

// Layer 1 edits objects and layer 2 only selects. Both have their square selected before the move.
TEST_F(MapSelectionTest, MovingAndInsertingReachTheEditingLayers) {
    Build({lemEDITOBJECT, lemSELECT});
    M.GetLayer(1)->SelectionSelectAll();
    M.GetLayer(2)->SelectionSelectAll();
    const TDoubleBox before1 = M.GetLayer(1)->GeoBox(false);
    const TDoubleBox before2 = M.GetLayer(2)->GeoBox(false);
    // A drag of 40 logical units to the right moves the editable layer's object alone.
    M.SelectionMove({0, 0}, {40, 0}, false, {0, 0}, false);
    const TDoubleBox after1 = M.GetLayer(1)->GeoBox(false);
    TPoint a, b;
    // The shift is measured on screen. The south-west corner is projected before and after the
    // move, and the two positions must differ by 40 units across and 0 down, within one unit.
    ASSERT_TRUE(M.Projection().Geo2Scr(before1.P1, a));
    ASSERT_TRUE(M.Projection().Geo2Scr(after1.P1, b));
    EXPECT_NEAR(b.x - a.x, 40, 1);
    EXPECT_NEAR(b.y - a.y, 0, 1);
    EXPECT_EQ(M.GetLayer(2)->GeoBox(false), before2);

    // Nodes go only to layers that edit nodes; points that do not convert insert nothing.
    EXPECT_EQ(M.SelectionInsertNodes(nullptr, {{Rad(0.2), Rad(0.2)}}, true, false, false), 0);
    TMapLayer* nodes = M.AddLayer(Layer(litLINE, lemEDITNODES));
    nodes->NewObj({{Rad(0), Rad(0)}, {Rad(0.1), Rad(0)}});
    nodes->SelectionSelectAll();
    const TArrayOfPoint scr{{10, 10}, {20, 20}};
    // Two screen points go into the selected two-node line, which ends with four nodes.
    EXPECT_EQ(M.SelectionInsertNodes(&scr, {}, false, false, false), 2);
    EXPECT_EQ(dynamic_cast<const TGeomObject&>(*nodes->Obj(0)).NP(), 4);
    // Moves the node selection by (5, 5) with zero rotation and expects success.
    EXPECT_TRUE(M.NodeSelectionTranslateRotate(5, 5, 0, false));
}

TEST_F(MapSelectionTest, TopologyMessagesOfEveryNodeLayer) {
    // Only the projection is set up here. The three layers below, two node-editing and one
    // object-editing, are numbered 1 to 3.
    Build({});
    // A bow tie crosses itself.
    const TArrayOfCoordPoint bowTie = Degrees({{0, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}});
    for (TLayerEditMode mode : {lemEDITNODES, lemEDITNODES, lemEDITOBJECT}) {
        TMapLayer* l = M.AddLayer(Layer(litAREA, mode));
        l->NewObj(bowTie);
        l->SelectionSelectAll();
    }
    QString message;
    M.NodeSelectionByCheckTopo(message);
    QString one;
    M.GetLayer(1)->NodeSelectionByCheckTopo(one);
    ASSERT_FALSE(one.isEmpty());
    // The layers hold identical objects, so each node-editing layer reports the same text. The map
    // joins those reports, each followed by CR LF, and the object-editing layer adds nothing.
    EXPECT_EQ(message, one + QStringLiteral("\r\n") + one + QStringLiteral("\r\n"));
    // The check also leaves a node selection in layer 2 but none in layer 3.
    EXPECT_TRUE(M.GetLayer(2)->HasNodeSelection());
    EXPECT_FALSE(M.GetLayer(3)->HasNodeSelection());
}

TEST_F(MapSelectionTest, KeysSelectInTheVisibleDataSourceLayers) {
    // Layers 1 and 3 select, layer 2 has mode NONE, and layer 3 is then hidden.
    Build({lemSELECT, lemNONE, lemSELECT});
    M.GetLayer(3)->SetVisible(false);
    // Selecting all works on the NONE layer when called on it directly. The key selection below
    // clears it, so only layer 1 ends up selected.
    M.GetLayer(2)->SelectionSelectAll();
    // Without keys: the objects without a key, in the layers that may select.
    EXPECT_EQ(M.SelectionSelectByKeys(nullptr, {}), 1);
    EXPECT_EQ(M.SelectionLayers(), (TArrayOfInteger{1}));
    // With keys but no source to refer to, no layer is asked.
    EXPECT_EQ(M.SelectionSelectByKeys(nullptr, {{TVariant(int32_t(1))}}), 0);
    EXPECT_EQ(M.SelectionCount(), 0);
}

TEST_F(MapSelectionTest, NodeCountsInPolish) {
    // Polish forms: 1 takes the singular; 2, 4 and 22 take a second form; 0, 5, 12 and 25 take a
    // third. 12 ends in 2 yet takes the third form.
    const std::pair<int, const char16_t*> cases[] = {
        {1, u"1 węzeł"},    {2, u"2 węzły"},   {4, u"4 węzły"},    {5, u"5 węzłów"},
        {12, u"12 węzłów"}, {22, u"22 węzły"}, {25, u"25 węzłów"}, {0, u"0 węzłów"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(TMap::NodeSelectionName(n), QString::fromUtf16(text)) << n;
}

// In true-centre mode a single point is placed 1 or 2 logical units right of the screen centre,
// then the map centres on the selection.
TEST_F(MapSelectionTest, CentringOnTheSelectionOneUnitOffIsAlreadyDone) {
    Build({});
    M.SetScrollMode(smTRUECENTER);
    TMapLayer* points = M.AddLayer(Layer(litSHAPE, lemSELECT));
    for (int offset : {1, 2}) {
        points->DestroyAndRemoveAll();
        M.SetTrueCenter(0, 0);
        TDoublePoint geo;
        ASSERT_TRUE(M.Projection().Scr2Geo(geo, TPoint{offset, 0}));
        points->NewObj({geo});
        points->SelectionSelectAll();
        bool centred = false;
        M.SelectionCenterTo(centred);
        // At one unit the point already counts as centred: the flag is true and the centre stays
        // at 0. At two units the centre moves onto the point and the flag is false.
        EXPECT_EQ(centred, offset == 1) << offset;
        // Starting at 1 shows that GetTrueCenter wrote the value checked below.
        double x = 1, y = 1;
        ASSERT_TRUE(M.Projection().GetTrueCenter(x, y));
        if (offset == 1)
            EXPECT_EQ(x, 0);
        else
            EXPECT_NEAR(x, geo.x, 1e-12);
    }
    // With nothing selected the flag is cleared to false.
    M.SelectionClear();
    bool centred = true;
    M.SelectionCenterTo(centred);
    EXPECT_FALSE(centred);
}

TEST_F(MapSelectionTest, SnapTemplatesSearchTheVisibleSnapBases) {
    // A single node-editing layer is the snap base, and the centre is fixed at the origin so
    // screen positions repeat.
    Build({lemEDITNODES});
    M.SetScrollMode(smTRUECENTER);
    M.SetTrueCenter(0, 0);
    M.GetLayer(1)->IsSnapBase = true;
    // A point three logical units from the square's corner snaps to it; one far away does not.
    TDoublePoint corner{Rad(-0.05), Rad(-0.05)}, nearby, far{Rad(3), Rad(3)};
    TPoint c;
    ASSERT_TRUE(M.Projection().Geo2Scr(corner, c));
    // Nearby is the corner's screen position moved by 3 units on each axis, converted back to
    // geographic coordinates.
    ASSERT_TRUE(M.Projection().Scr2Geo(nearby, TPoint{c.x + 3, c.y + 3}));
    TSnapTemplate t;
    // The template holds one entry per input point, and the nearby point's entry lies on the
    // corner. With one of the two points snapping the call returns true, while a lone far point,
    // no points or a hidden base return false.
    EXPECT_TRUE(M.GetSnapTemplate(TArrayOfCoordPoint{nearby, far}, false, t));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0].Point.x, corner.x, 1e-12);
    EXPECT_NEAR(t[1].Point.x, 3 * std::numbers::pi, 1e-12);
    EXPECT_FALSE(M.GetSnapTemplate(far, false, t));
    EXPECT_FALSE(M.GetSnapTemplate(TArrayOfCoordPoint{}, false, t));
    M.GetLayer(1)->SetVisible(false);
    EXPECT_FALSE(M.GetSnapTemplate(nearby, false, t));
}

TEST(MapGroups, GroupNamesAndLayersOfAGroup) {
    TMap m;
    // The layers' groups are, in layer order, B, empty, A and B\C.
    for (const char* g : {"B", "", "A", "B\\C"}) {
        TMapLayer* l = m.AddLayer(Layer(litAREA, lemSELECT));
        l->SetGroupName(QString::fromLatin1(g));
    }
    // With both flags set, the names come sorted and the empty name is included last. With both
    // clear, they come in layer order and the empty name is left out.
    EXPECT_EQ(m.GetGroupNames(true, true), (TArrayOfString{QStringLiteral("A"), QStringLiteral("B"),
                                                           QStringLiteral("B\\C"), QString()}));
    EXPECT_EQ(m.GetGroupNames(false, false),
              (TArrayOfString{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B\\C")}));
    // The lowercase "b" finds layers 1 and 4: matching ignores case and takes in the subgroup B\C.
    EXPECT_EQ(m.GetLayersOfGroup(QStringLiteral("b")),
              (TArrayOfMapLayer{m.GetLayer(1), m.GetLayer(4)}));
    EXPECT_FALSE(m.HasRefMapLayer());
}

TEST(MapGroups, LegendColumnsAndClones) {
    EnsureGuiApp();
    auto vp = TBitmapViewport::CreatePx(800, 800, 96, 24);
    vp->SetMapping(mmAnisotropic, 0, 0);
    vp->SetZoom(1.0);
    TMap m;
    std::vector<std::pair<int32_t, int32_t>> sizes;
    // Layer i holds i + 1 ranges, so the groups differ in size. The third layer starts a new
    // legend column.
    for (int i = 0; i < 3; ++i) {
        auto l = Layer(litAREA, lemSELECT, QStringLiteral("warstwa %1").arg(i));
        l->SetVisibleInLegend(true);
        for (int r = 0; r <= i; ++r)
            l->QuickAddRange(
                QString::number(r), QString::number(r + 1),
                std::make_unique<TAreaDrawer>(0x2040F0, false, 15, QString(), 0, 0, 0.0),
                QStringLiteral("klasa %1").arg(r));
        l->LegendParams.NewColumn = i == 2;
        TMapLayer* added = m.AddLayer(std::move(l));
        int32_t w = 0, h = 0;
        // Each layer's own legend size is kept to predict the layout of the whole legend.
        ASSERT_NE(added->MakeLegendGroup(*vp, w, h), nullptr);
        sizes.emplace_back(w, h);
    }
    // A clone of layer 1 becomes a fourth layer, yet the legend below has three members.
    auto clone = std::make_unique<TClonedMapLayer>();
    clone->SetImType(litAREA);
    clone->SetMaster(m.GetLayer(1));
    m.AddLayer(std::move(clone));

    int32_t w = 0, h = 0;
    std::unique_ptr<TDrawableGroup> legend = m.MakeLegend(*vp, 10, -10, w, h);
    EXPECT_EQ(legend->NoMembers(), 3);
    // The vertical gap between groups stacked in one column.
    const int32_t gap = vp->LM2Logical(40);
    const int32_t column = std::max(sizes[0].first, sizes[1].first);
    // The width is the wider of the first column's two groups plus the third group. The height is
    // the taller of the two stacked groups with the gap and the third group.
    EXPECT_EQ(w, column + sizes[2].first);
    EXPECT_EQ(h, std::max(sizes[0].second + gap + sizes[1].second, sizes[2].second));
    m.DrawLegend(*vp, 10, -10, false);

    // A map without layers gives an empty group measuring 0 by 0.
    TMap empty;
    std::unique_ptr<TDrawableGroup> none = empty.MakeLegend(*vp, 10, -10, w, h);
    EXPECT_EQ(none->NoMembers(), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(MapGroups, ControlPointMarksOnlyWhenShown) {
    EnsureGuiApp();
    TMap m;
    // A first-order polynomial transform over three control points. Each image point (x, y) maps
    // to longitude 18 + x/100 and latitude 52 - y/100 degrees.
    auto poly = std::make_unique<TPolynomialTransform>();
    TArrayOfControlPoint cps;
    const TDoublePoint dib[] = {{50, 50}, {250, 60}, {120, 300}};
    for (int i = 0; i < 3; ++i)
        cps.push_back({QString(), dib[i], {Rad(18 + dib[i].x / 100), Rad(52 - dib[i].y / 100)}});
    poly->SetControlPoints(cps);
    poly->SetOrder(1);
    poly->Setup();
    poly->SetScale(1e6);
    m.SetProjection(std::move(poly));
    // One object is made per control point.
    EXPECT_EQ(m.MakeCPObjects().size(), 3u);
    QString msg = QStringLiteral("x");
    double ex = -1, ey = -1, eix = -1, eiy = -1;
    // Checks the current points. msg starts as "x" to show that it is overwritten: empty on
    // success, otherwise the error text.
    const bool ok = m.CanSetupControlPoints(nullptr, 0, msg, ex, ey, eix, eiy);
    EXPECT_EQ(msg, ok ? QString() : QStringLiteral("Złe ustawienie punktów kontrolnych"));
    EXPECT_GE(ex, 0);
    EXPECT_GE(eiy, 0);
    const TArrayOfControlPoint two(cps.begin(), cps.begin() + 2);
    // Two points with order 1 raise an exception.
    EXPECT_THROW(m.CanSetupControlPoints(&two, 1, msg, ex, ey, eix, eiy), Exception);

    auto vp = TBitmapViewport::CreatePx(400, 400, 96, 24);
    vp->SetMapping(mmAnisotropic, 200, 200);
    vp->SetZoom(1.0);
    m.Projection().SetResolution(vp->Resolution());
    // Counts non-white pixels over the whole 400 by 400 bitmap.
    const auto marked = [&] {
        int n = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                n += vp->Bitmap->Pixel(x, y) != kWhite;
        return n;
    };
    // With ShowCP off nothing is drawn. With it on, the marks appear.
    m.Projection().ShowCP = false;
    m.DrawControlPoints(*vp, vp->lgBoundsRect());
    EXPECT_EQ(marked(), 0);
    m.Projection().ShowCP = true;
    m.DrawControlPoints(*vp, vp->lgBoundsRect());
    EXPECT_GT(marked(), 0);

    // Each mark is named by its number.
    TRecordedPage page;
    m.Projection().SetResolution(page.VP.Resolution());
    m.DrawControlPoints(page.VP, TRect{-4000, 3000, 4000, -3000});
    QStringList names;
    for (const TDcCall* c : page.Calls(TDcCallKind::TextOut))
        names << c->Text;
    EXPECT_EQ(names, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

TEST(MapGroups, DependentFilesAndTheirFolders) {
    TMap m;
    m.AssocDocName = QStringLiteral("/nie/ma/takiego/opis.txt");
    m.Projection().CPFileName = QStringLiteral("/tmp/p.cpt");
    m.Projection().AutoLoadCP = false;
    // The control-point file comes first, then the associated document.
    EXPECT_EQ(m.GetDependentFiles(), (TArrayOfString{QStringLiteral("/tmp/p.cpt"),
                                                     QStringLiteral("/nie/ma/takiego/opis.txt")}));
    // Paths end in a separator. With the flag true, /tmp/ is left out here.
    EXPECT_EQ(m.GetDependentPaths(false),
              (TArrayOfString{QStringLiteral("/tmp/"), QStringLiteral("/nie/ma/takiego/")}));
    EXPECT_EQ(m.GetDependentPaths(true), (TArrayOfString{QStringLiteral("/nie/ma/takiego/")}));
    // Moves files whose folder is the old one into the new folder. The control-point file lies
    // elsewhere and keeps its path.
    m.SetDependentPaths({QStringLiteral("/nie/ma/takiego/")}, {QStringLiteral("/jest/")});
    EXPECT_EQ(m.AssocDocName, QStringLiteral("/jest/opis.txt"));
    EXPECT_EQ(m.Projection().CPFileName, QStringLiteral("/tmp/p.cpt"));
}

} // namespace
