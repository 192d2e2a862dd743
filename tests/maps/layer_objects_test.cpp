/*
 * Tests how a map layer stores its objects, ties each one to a drawer, and measures them.
 * FillAreas builds the shared fixture: three squares, one per kind of drawer placement. PositionOf
 * turns an object's drawer pointer back into a table position, so two layers that own different
 * drawer objects can still be compared. The record tests save a header and its objects, read them
 * into a fresh layer, and compare positions, points, flags and ids. The other tests cover object
 * creation, default drawers, freeing unused manual drawers, cloning and overriding drawers,
 * bounding boxes, node-count filtering and sample bitmaps.
 */
#include "foundation/core/rounding.h"
#include "foundation/geo/projections/projections.h"
#include "graphics/area_drawers.h"
#include "graphics/drawable.h"
#include "graphics/drawable_group.h"
#include "graphics/drawable_points.h"
#include "graphics/line_drawer.h"
#include "layer_fixtures.h"
#include "support/gui_app.h"

#include <QImage>

#include <gtest/gtest.h>

#include <numbers>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Converts by the factor pi/180, so 180 gives pi; every coordinate handed to the layers below is
// in radians.
double ToRadians(double deg) {
    return deg * std::numbers::pi / 180;
}

// Builds a closed ring of five points for a square with corner (x, y) and side s in degrees; the
// fifth point repeats the first, which is why each loaded square reports NP() == 5.
TArrayOfCoordPoint RadSquare(double x, double y, double s) {
    return {{ToRadians(x), ToRadians(y)},
            {ToRadians(x), ToRadians(y + s)},
            {ToRadians(x + s), ToRadians(y + s)},
            {ToRadians(x + s), ToRadians(y)},
            {ToRadians(x), ToRadians(y)}};
}

// Casts by reference, so an object of any other kind throws std::bad_cast instead of yielding
// null.
TDrawablePoly& Poly(const TMapLayer& l, int i) {
    return dynamic_cast<TDrawablePoly&>(*l.Obj(i));
}

// An area layer of three squares: in rows 0 and 2 of the automatic table and in the second
// drawer of the manual column; the last has a key.
void FillAreas(TMapLayer& l) {
    l.SetImType(litAREA);
    // Gives rows 0 to 2 of column 0 the fill colours 0x10, 0x11 and 0x12. GetItem creates cells
    // that do not exist yet, so this also sizes the automatic table to three rows.
    for (int r = 0; r < 3; ++r)
        l.AutoDrawers().GetItem(0, r)->SetFillColor(TColorRef(0x10 + r));
    // The manual column is appended as one vector of drawers: row 0 keeps the defaults and row 1
    // gets fill 0xABCDEF, the colour the loaded third object is checked for.
    std::vector<std::unique_ptr<TDrawer>> column;
    column.push_back(TAreaDrawer::CreateDefault());
    column.push_back(TAreaDrawer::CreateDefault());
    column.back()->SetFillColor(0xABCDEF);
    l.ManualDrawers().Append(std::move(column));
    // NewObj puts each new square on the automatic default at (0, 0); the second square is then
    // moved to row 2.
    l.NewObj(RadSquare(0, 0, 1));
    l.NewObj(RadSquare(2, 0, 1));
    l.ObjAssignAutoDrawer(1, 2);
    TAbstractDrawable* m = l.NewObj(RadSquare(4, 0, 1));
    // The third square goes to manual row 1 and is marked with kFlagManualDrawer alongside the
    // pointer. It also gets the one-element id 7, which the record test reads back.
    m->SetDrawersOne(l.ManualDrawers().FindItem(0, 1));
    m->Flags |= kFlagManualDrawer;
    m->SetId({TVariant(int32_t(7))});
}

// A drawer's place: Manual says which table, and Col and Row give the cell; manual positions
// always have column 0.
struct TPosition {
    bool Manual;
    int Col, Row;
};

// Finds the drawer by pointer identity, scanning manual column 0 first and then every cell of the
// automatic table; a drawer found in neither gives {false, -1, -1}. Positions are compared rather
// than pointers because a loaded layer owns its own drawer objects.
TPosition PositionOf(const TMapLayer& l, int i) {
    const TDrawer* d = Poly(l, i).Drawer();
    for (int r = 0; r < l.ManualDrawers().RowCount(); ++r)
        if (l.ManualDrawers().FindItem(0, r) == d)
            return {true, 0, r};
    for (int c = 0; c < l.AutoDrawers().ColCount(); ++c)
        for (int r = 0; r < l.AutoDrawers().RowCount(); ++r)
            if (l.AutoDrawers().FindItem(c, r) == d)
                return {false, c, r};
    return {false, -1, -1};
}

TEST(LayerObjectsRecord, RoundTripsObjectsWithTheirDrawerPositions) {
    for (const int32_t version : {220, 221}) {
        TMapLayer l;
        FillAreas(l);
        auto w = LayerStreamer(version);
        // The header is written together with its drawer tables (true), so the reader has tables
        // to resolve the objects' positions against.
        l.SaveHeaderToStreamer(*w, true);
        // Remembering where the objects record starts lets the check below look at its first seven
        // bytes alone, past the header of either version.
        const int64_t objectsAt = w->Position();
        l.SaveObjectsToStreamer(*w);
        const QByteArray bytes = StreamBytes(*w);
        // The same seven leading bytes are expected at 220 and at 221.
        EXPECT_EQ(bytes.mid(int(objectsAt), 7), QByteArray::fromHex("03000000030303")) << version;

        auto s = StreamerOver(bytes, version);
        TMapLayer back;
        back.LoadHeaderFromStreamer(*s, true);
        back.LoadObjectsFromStreamer(*s);
        // Every written byte must be consumed; a reader that skipped or overran a field would
        // leave the position short of or past the end.
        EXPECT_EQ(s->Position(), s->Size());
        ASSERT_EQ(back.ObjCount(), 3);
        // No error lines, because all three positions exist in the loaded tables.
        EXPECT_TRUE(back.ErrorReport.isEmpty());
        for (int i = 0; i < 3; ++i) {
            const TPosition a = PositionOf(l, i), b = PositionOf(back, i);
            // Compares all three fields at once through std::tie; the object index is streamed on
            // failure.
            EXPECT_EQ(std::tie(a.Manual, a.Col, a.Row), std::tie(b.Manual, b.Col, b.Row)) << i;
            EXPECT_EQ(Poly(back, i).NP(), 5);
            // The third point, (x+s, y+s) in radians, checks the coordinates as well as the count.
            EXPECT_EQ(Poly(back, i).cPoint()[2], Poly(l, i).cPoint()[2]);
            EXPECT_EQ(Poly(back, i).Flags, Poly(l, i).Flags);
        }
        // Resolving by position yields the loaded drawer with the same fill: object 1 sits in
        // automatic row 2, whose colour is 0x12.
        EXPECT_EQ(Poly(back, 1).Drawer()->pFillColor(), 0x12u);
        EXPECT_EQ(Poly(back, 2).Drawer()->pFillColor(), 0xABCDEFu);
        EXPECT_EQ(back.Obj(2)->Id(), TArrayOfVariant{TVariant(int32_t(7))});
    }
}

TEST(LayerObjectsRecord, PositionOutsideTheTableGivesTheErrorLineAndTheDefaultDrawer) {
    TMapLayer source;
    FillAreas(source);
    auto w = LayerStreamer(kMapFileVersion);
    // Only the objects are written, so none of the source's tables reaches the small layer.
    source.SaveObjectsToStreamer(*w);
    TMapLayer small;
    small.SetName(QStringLiteral("Mała"));
    small.SetImType(litAREA);
    // This GetItem creates the single cell the small table will have.
    small.AutoDrawers().GetItem(0, 0);
    auto s = StreamerOver(StreamBytes(*w), kMapFileVersion);
    small.LoadObjectsFromStreamer(*s);
    ASSERT_EQ(small.ObjCount(), 3);
    // One report line per unresolvable object, in object order, with 1-based positions. Object 1
    // at automatic (0, 2) reads as column 1, row 3, and object 2 at manual (0, 1) as column 1, row
    // 2. Object 0 at (0, 0) resolves and adds no line.
    EXPECT_EQ(
        small.ErrorReport,
        (QStringList{QStringLiteral("Warstwa Mała: Odwołanie do stylu spoza tabeli stylów "
                                    "(kolumna 1, wiersz 3): obiekt otrzymuje styl domyślny."),
                     QStringLiteral("Warstwa Mała: Odwołanie do stylu spoza tabeli stylów "
                                    "(kolumna 1, wiersz 2): obiekt otrzymuje styl domyślny.")}));
    // Every object, including the two that failed, ends on the automatic default.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Poly(small, i).Drawer(), small.AutoDrawers().FindItem(0, 0)) << i;
    EXPECT_FALSE(small.Obj(2)->HasManualDrawer()) << "now on the automatic default";
}

TEST(MapLayer, ObjAssignAutoDrawerGrowsTheTableAndChecksItsArguments) {
    TMapLayer l;
    l.SetImType(litAREA);
    l.AutoDrawers().GetItem(0, 1);
    l.NewObj(RadSquare(0, 0, 1));
    // Assigning row 5 to object 0 grows the table to six rows, filling rows 2 to 4 with drawers of
    // the layer's class as well.
    l.ObjAssignAutoDrawer(0, 5);
    EXPECT_EQ(l.AutoDrawers().RowCount(), 6);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(l.AutoDrawers().FindItem(0, r)->ClassType(), TAreaDrawer::Class());
    EXPECT_EQ(Poly(l, 0).Drawer(), l.AutoDrawers().FindItem(0, 5));
    // Each bad pair throws ERangeError and leaves both the table size and the object's drawer
    // unchanged. The pairs are a negative row, a negative object index, a missing object index
    // (the layer has one object) and row 65535.
    for (const auto& [o, d] :
         {std::pair{0, -1}, std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, 65535}}) {
        EXPECT_THROW(l.ObjAssignAutoDrawer(o, d), ERangeError) << o << " " << d;
        EXPECT_EQ(l.AutoDrawers().RowCount(), 6);
        EXPECT_EQ(Poly(l, 0).Drawer(), l.AutoDrawers().FindItem(0, 5));
    }
}

// For each image type, the case records whether NewObj makes an object, the ImType that object
// gets and its dynamic type.
TEST(MapLayer, NewObjMakesTheDefaultKindOnTheAutomaticDefault) {
    struct {
        TLayerImType Type;
        bool Made;
        uint8_t ImType;
        const std::type_info& Kind;
    } const cases[] = {
        {litAREA, true, kImArea, typeid(TDrawablePoly)},
        {litLINE, true, kImLine, typeid(TDrawablePoly)},
        {litSYMBOL, true, kImPoint, typeid(TDrawableSymbol)},
        {litLABEL, true, kImPoint, typeid(TDrawableText)},
        {litRASTER, false, 0, typeid(void)},
        {litMOSAICCHART, false, 0, typeid(void)},
        {litNOIMAGE, false, 0, typeid(void)},
    };
    for (const auto& c : cases) {
        TMapLayer l;
        l.SetImType(c.Type);
        // An empty point list gives no object for any type in the table.
        EXPECT_EQ(l.NewObj({}), nullptr) << c.Type;
        TAbstractDrawable* o = l.NewObj(RadSquare(0, 0, 1));
        EXPECT_EQ(o != nullptr, c.Made) << c.Type;
        EXPECT_EQ(l.ObjCount(), c.Made ? 1 : 0);
        // Types that make nothing leave the layer empty, so there is nothing more to check.
        if (!o)
            continue;
        EXPECT_EQ(typeid(*o), c.Kind);
        auto& d = dynamic_cast<TDrawable&>(*o);
        EXPECT_EQ(d.ImType(), c.ImType);
        // Each new object is put on the automatic (0, 0) drawer and stored at index 0.
        EXPECT_EQ(d.Drawer(), l.AutoDrawers().FindItem(0, 0));
        EXPECT_EQ(l.Obj(0), o);
    }
}

TEST(MapLayer, DefaultDrawersGoOnlyToAutomaticDrawables) {
    TMapLayer l;
    FillAreas(l);
    // A group is appended as object 3, and the pass has to get past it without error.
    l.AddObj(std::make_unique<TDrawableGroup>());
    l.SetDefaultObjectDrawers();
    // Object 1 goes back from row 2 to the automatic default, while manual object 2 keeps its
    // manual drawer.
    EXPECT_EQ(Poly(l, 1).Drawer(), l.AutoDrawers().FindItem(0, 0));
    EXPECT_EQ(Poly(l, 2).Drawer(), l.ManualDrawers().FindItem(0, 1));
}

TEST(MapLayer, RefreshDrawerReferencesFreesUnusedManualDrawers) {
    TMapLayer l;
    FillAreas(l);
    // A third manual row makes the column read: defaults, 0xABCDEF, 0x111111.
    std::vector<std::unique_ptr<TDrawer>> more;
    more.push_back(TAreaDrawer::CreateDefault());
    more.back()->SetFillColor(0x111111);
    l.ManualDrawers().Append(std::move(more));
    // Object 0 moves to manual row 2, which leaves row 0 used by no object.
    Poly(l, 0).SetDrawer(l.ManualDrawers().FindItem(0, 2));
    Poly(l, 0).Flags |= kFlagManualDrawer;
    // The unused row is dropped and the column closes up: 0xABCDEF moves to row 0 and 0x111111 to
    // row 1, and both objects are repointed to the new rows.
    l.RefreshDrawerReferences();
    ASSERT_EQ(l.ManualDrawersSize(), 2);
    EXPECT_EQ(l.ManualDrawers().FindItem(0, 0)->pFillColor(), 0xABCDEFu);
    EXPECT_EQ(l.ManualDrawers().FindItem(0, 1)->pFillColor(), 0x111111u);
    EXPECT_EQ(Poly(l, 0).Drawer(), l.ManualDrawers().FindItem(0, 1));
    EXPECT_EQ(Poly(l, 2).Drawer(), l.ManualDrawers().FindItem(0, 0));
    // The remaining row 0 is referenced once, by object 2.
    EXPECT_EQ(l.ManualDrawers().FindItem(0, 0)->RefCount(), 1u);
}

TEST(MapLayer, AutomaticDrawersAreClonedAndCopied) {
    TMapLayer a, b;
    a.SetImType(litAREA);
    b.SetImType(litAREA);
    // GetItem(1, 1) grows the table to 2 by 2.
    TDrawer* d = a.AutoDrawers().GetItem(1, 1);
    d->SetFillColor(0x123456);
    d->SetTransparency(true);
    // The clone is a separate drawer with the cell's properties, so recolouring it leaves cell (1,
    // 1) alone.
    std::unique_ptr<TDrawer> clone = a.MakeAutoDrawerClone(1, 1);
    EXPECT_NE(clone.get(), d);
    EXPECT_EQ(clone->pFillColor(), 0x123456u);
    clone->SetFillColor(0x654321);
    a.AutoDrawerCopyFrom(0, 0, *clone);
    EXPECT_EQ(a.AutoDrawers().FindItem(0, 0)->pFillColor(), 0x654321u);

    // Out-of-range cells throw for both calls, and neither call grows the table.
    EXPECT_THROW(a.MakeAutoDrawerClone(0, 70000), ERangeError);
    EXPECT_THROW(a.AutoDrawerCopyFrom(-1, 0, *clone), ERangeError);
    EXPECT_EQ(a.AutoDrawers().RowCount(), 2) << "nothing grew";

    // The whole table, including its size, is copied into b.
    a.AutoDrawersCopyProps(b);
    EXPECT_EQ(b.AutoDrawers().ColCount(), 2);
    EXPECT_EQ(b.AutoDrawers().RowCount(), 2);
    EXPECT_EQ(b.AutoDrawers().FindItem(1, 1)->pFillColor(), 0x123456u);
    EXPECT_TRUE(b.AutoDrawers().FindItem(1, 1)->pTransparency());
    EXPECT_EQ(b.AutoDrawers().FindItem(0, 0)->pFillColor(), 0x654321u);

    TArrayOfOverrideDrawerStru oldAuto, oldManual;
    TOverrideDrawerStru look;
    look.Color = 0x0000FF;
    look.FillPattern = 43;
    // Overriding saves the previous look of each drawer, giving four automatic entries for the 2
    // by 2 table.
    a.OverrideDrawers(look, oldAuto, oldManual);
    EXPECT_EQ(oldAuto.size(), 4u);
    EXPECT_EQ(d->pFillStyle().Pattern, 43);
    // Revoking with the saved arrays restores the colour and transparency of d itself, which shows
    // the override changed the drawers in place.
    a.RevokeDrawers(oldAuto, oldManual);
    EXPECT_EQ(d->pFillColor(), 0x123456u);
    EXPECT_TRUE(d->pTransparency());
}

TEST(MapLayer, BoxesOfObjectsAndSelection) {
    TMapLayer empty;
    // An empty layer has the empty box; xGeoCenter still reports true and sets the point to (0,
    // 0).
    EXPECT_EQ(empty.GeoBox(false), EmptyCoordBox());
    TDoublePoint g{5, 5};
    EXPECT_TRUE(empty.xGeoCenter(g));
    EXPECT_EQ(g, TDoublePoint{});

    TMapLayer l;
    FillAreas(l);
    // The three squares span 0 to 5 degrees in x and 0 to 1 degree in y.
    EXPECT_EQ(l.GeoBox(false), (TDoubleBox{{0, 0}, {ToRadians(5), ToRadians(1)}}));
    l.SelectionAdd(l.Obj(1));
    // With true only the selection counts: object 1's square, from 2 to 3 degrees.
    EXPECT_EQ(l.GeoBox(true), (TDoubleBox{{ToRadians(2), 0}, {ToRadians(3), ToRadians(1)}}));
    // The whole box and the selection box both have their middle at (2.5, 0.5) degrees.
    EXPECT_TRUE(l.xGeoCenter(g));
    EXPECT_DOUBLE_EQ(g.x, ToRadians(2.5));
    EXPECT_DOUBLE_EQ(g.y, ToRadians(0.5));
    TOutlayers ol;
    l.ExpandOutlayers(ol);
    EXPECT_TRUE(ol.Initialized);
    // The easternmost x is the east edge of the third square.
    EXPECT_EQ(ol.East.x, ToRadians(5));

    TCylEqDProjection proj;
    proj.SetScale(1e6);
    proj.SetResolution(3);
    // The rectangle starts inverted at the integer extremes, so the first expansion replaces every
    // side.
    TRect plain{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    l.ExpandScrBox(proj, plain, false);
    // An offset of (1, -2) shifts the screen box by (30, -60) logical units at this scale and
    // resolution: 30 per offset unit on both axes, with the sign following the offset.
    l.SetOffset({1, -2});
    TRect moved{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    l.ExpandScrBox(proj, moved, false);
    EXPECT_EQ(moved.Left - plain.Left, 30);
    EXPECT_EQ(moved.Right - plain.Right, 30);
    EXPECT_EQ(moved.Top - plain.Top, -60);
    EXPECT_EQ(moved.Bottom - plain.Bottom, -60);
    // An empty layer with an offset leaves the rectangle exactly as it was.
    TRect none{1, 2, 3, 4};
    empty.SetOffset({1, 1});
    empty.ExpandScrBox(proj, none, false);
    EXPECT_EQ(none, (TRect{1, 2, 3, 4})) << "no object, no shift";
}

TEST(MapLayer, ObjAsGeomByNodeCount) {
    TMapLayer l;
    l.SetImType(litLINE);
    // The objects are a two-point line, a group and a five-point square.
    l.NewObj({{0, 0}, {1, 1}});
    l.AddObj(std::make_unique<TDrawableGroup>());
    l.NewObj(RadSquare(0, 0, 1));
    // ObjAsGeom filters the drawables by node count and never returns the group. With 0 both
    // drawables pass, with 3 only the square, and with 6 none.
    EXPECT_EQ(l.ObjAsGeom(0), (TArrayOfAbstractDrawable{l.Obj(0), l.Obj(2)}));
    EXPECT_EQ(l.ObjAsGeom(3), (TArrayOfAbstractDrawable{l.Obj(2)}));
    EXPECT_TRUE(l.ObjAsGeom(6).empty());
}

TEST(MapLayer, DrawersSampleAsBitmap) {
    // Sets up the GUI application before any painting.
    EnsureGuiApp();
    TExposingLayer l;
    l.SetImType(litAREA);
    // With Rows set to 0, a zero-width request gives a null image and a 40 by 20 request gives one
    // with every pixel white.
    l.Rows = 0;
    EXPECT_TRUE(l.DrawersSampleAsBitmap(0, 20).isNull());
    QImage blank = l.DrawersSampleAsBitmap(40, 20);
    EXPECT_EQ(blank.size(), QSize(40, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(blank.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);

    // A 2 by 2 grid in an 80 by 40 image gives cells of 40 by 20. The pixel at (20 + 40c, 10 +
    // 20r) is the centre of cell (c, r); for example, (60, 30) for row 1, column 1.
    l.Rows = 2;
    l.Cols = 2;
    const TColorRef colours[2][2] = {{0x0000FF, 0x00FF00}, {0xFF0000, 0x00FFFF}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            l.AutoDrawers().GetItem(c, r)->SetFillColor(colours[r][c]);
    // The layer's drawers may be in use by a drawing: the samples are drawn with copies.
    TRecordedPage page;
    // Sampling takes place while the table's drawers are prepared for the page.
    l.AutoDrawers().Prepare(page.VP);
    const QImage samples = l.DrawersSampleAsBitmap(80, 40);
    l.AutoDrawers().Unprepare(page.VP);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            const QRgb p = samples.pixel(20 + 40 * c, 10 + 20 * r);
            const TColorRef want = colours[r][c];
            // TColorRef keeps red in its low byte and blue in bits 16 to 23, so 0x0000FF must read
            // back as pure red.
            EXPECT_EQ(qRed(p), int(want & 0xFF)) << r << c;
            EXPECT_EQ(qBlue(p), int(want >> 16)) << r << c;
        }
}

} // namespace
