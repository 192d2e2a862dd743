/*
 * Exercises the drawable objects end to end: their stream records (flags, keys, drawer fixup and a
 * length-prefixed geometry blob), groups that store each member behind a signature byte, drawer
 * slots and property overrides, drawing onto a recording page, conversion to logical integers, hit
 * tests, elastic moves and rotations, and the sample shapes picked by drawer class. The helpers
 * build in-memory streamers at a chosen version, copy back what was written and make polylines
 * from geographic or logical nodes. Every load is preceded by a rewind to position 0. Geometric
 * tests use TLinearTransform, so geographic 1 is logical 1000; drawing tests read the calls
 * recorded by TRecordedPage.
 */
#include "graphics/drawable.h"

#include "drawable_support.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "graphics/area_drawers.h"
#include "graphics/drawable_classes.h"
#include "graphics/drawable_group.h"
#include "graphics/drawable_points.h"
#include "graphics/drawer_square.h"
#include "graphics/font_drawers.h"
#include "graphics/line_drawer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corvane {
namespace {

using testing::PickAround;
using testing::TLinearTransform;
using testing::TRecordedPage;

// Version sets the record layout used when reading: the default 221 is at or past 220, which the
// text test below treats as the version where single-byte text stops.
std::unique_ptr<TStreamer> Streamer(int32_t version = 221) {
    auto s = std::make_unique<TStreamer>(std::make_unique<TMemStream>(0));
    s->Version = version;
    return s;
}

// The size is taken from Position before rewinding, so the caller must not move the streamer
// between writing and this call. The final rewind lets the same streamer be loaded straight after.
QByteArray Written(TStreamer& s) {
    QByteArray b(int(s.Position()), Qt::Uninitialized);
    s.SetPosition(0);
    s.ReadBuffer(b.data(), b.size());
    s.SetPosition(0);
    return b;
}

// The rewind after writing is what lets LoadFromStreamer start at the first byte instead of at the
// end of the data.
std::unique_ptr<TStreamer> Reading(const QByteArray& bytes, int32_t version = 221) {
    auto s = Streamer(version);
    s->WriteBuffer(bytes.constData(), bytes.size());
    s->SetPosition(0);
    return s;
}

// The nodes are geographic (cPoint); drawing needs TransformForDrawing first to get the logical
// iPoints.
std::unique_ptr<TDrawablePoly> Geo(std::vector<TDoublePoint> nodes, int imType) {
    auto d = std::make_unique<TDrawablePoly>();
    d->SetFromCoordPoints(int(nodes.size()), nodes.data(), imType);
    return d;
}

// The nodes are logical integers, already usable for drawing without a transform.
std::unique_ptr<TDrawablePoly> Screen(const std::vector<TPoint>& nodes, int imType) {
    return TDrawablePoly::CreateFromIntPoints(nodes, imType, true);
}

// A closed ring of five nodes, the last repeating the first; each side is 2000 logical units,
// centred on the origin.
const std::vector<TPoint> kSquare = {
    {-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}, {-1000, -1000}};

// The fill style is copied, changed and set back; editing the copy alone would leave the drawer's
// pattern unchanged.
std::unique_ptr<TAreaDrawer> Area(int32_t pattern, int32_t borderStyle = psSolid) {
    auto a = TAreaDrawer::CreateDefault();
    a->SetColor(RGBColor(0, 120, 0));
    TAreaFillStyle fs = a->pFillStyle();
    fs.Pattern = pattern;
    a->SetFillStyle(fs);
    a->SetLineStyle(borderStyle);
    return a;
}

TEST(DrawableRecord, NodesFixupAndBlobRoundTrip) {
    auto d = Geo({{0, 0}, {1, 0}, {1, 1}, {2, 1}}, kImLine);
    d->AddFalseBorder(2, 3);
    d->SetId({TVariant(int32_t(7))});
    d->Flags = kFlagMoved;
    TLineDrawer drawer;
    drawer.Fixup = TDrawerFixup::ColRow(2, 3);
    d->SetDrawer(&drawer);
    auto s = Streamer();
    d->SaveToStreamer(*s);
    QByteArray blob;
    d->SaveGeometryBlob(blob);
    // Four nodes of 16 bytes each plus the fixed parts give 132 bytes, which is 0x84, the length
    // word that ends the record head below.
    ASSERT_EQ(blob.size(), 56 + 4 + 8 + 4 * 16);
    const QByteArray bytes = Written(*s);
    // Flags, one key (an Int32 variant), the column and row words, the blob with its length.
    const QByteArray head = QByteArray::fromHex("00000040"
                                                "01000000"
                                                "030007000000"
                                                "02000300"
                                                "84000000");
    EXPECT_EQ(bytes, head + blob);

    // Having a drawer before loading shows that the load clears it rather than keeping it.
    TDrawablePoly back;
    back.SetDrawer(&drawer);
    back.LoadFromStreamer(*s);
    // The whole record, head and blob, must be consumed so that the next record in a layer starts
    // at the right byte.
    EXPECT_EQ(s->Position(), bytes.size());
    EXPECT_EQ(back.Drawer(), nullptr);
    // The column 2 and row 3 come back packed as 0x00030002: row in the high 16 bits, column in
    // the low.
    EXPECT_EQ(back.DrawerFixup(), 0x00030002);
    EXPECT_EQ(back.Id(), d->Id());
    EXPECT_EQ(back.Flags, kFlagMoved);
    EXPECT_EQ(back.AsArrayOfCoordPoint(), d->AsArrayOfCoordPoint());
    EXPECT_EQ(back.FalseBorder(), d->FalseBorder());

    // The test expects the stored column 2 and row 3 to resolve to FindItem(1, 2), one less in
    // each.
    TDrawerSquare table;
    table.SetDrawerClass(TLineDrawer::Class());
    table.SetSize(3, 3);
    back.DefixupDrawers(table);
    EXPECT_EQ(back.Drawer(), table.FindItem(1, 2));

    // A position outside the table is left for the layer to report; the table does not grow.
    drawer.Fixup = TDrawerFixup::ColRow(900, 1);
    // SaveToStreamer takes the fixup from the drawer, so this record carries column 900 whatever
    // the object held before.
    auto far = Streamer();
    d->SaveToStreamer(*far);
    far->SetPosition(0);
    TDrawablePoly outside;
    outside.LoadFromStreamer(*far);
    outside.DefixupDrawers(table);
    EXPECT_EQ(outside.Drawer(), nullptr);
    EXPECT_EQ(table.ColCount(), 3);

    // A copied layer's objects follow their drawers to the copies.
    TLineDrawer copy;
    // FixupDrawers replaces the object's drawer with the pointer held in that drawer's fixup,
    // which is how objects follow a copied layer.
    drawer.Fixup.AsPointer = &copy;
    outside.SetDrawer(&drawer);
    outside.FixupDrawers();
    EXPECT_EQ(outside.Drawer(), &copy);
}

TEST(DrawableRecord, BadBlobsAreRefusedWithTheObjectKept) {
    // Twelve zero bytes: flags 0, no keys, and a zero fixup, followed in each case by a blob
    // length word.
    const QByteArray head = QByteArray::fromHex("00000000"
                                                "00000000"
                                                "00000000");
    struct TCase {
        const char* What;
        QByteArray Bytes;
    };
    // The three cases fail in the blob itself, in a length larger than the data left, and inside
    // the fixup words before any blob.
    const TCase cases[] = {
        {"blob that is no geometry", head + QByteArray::fromHex("03000000616263")},
        {"blob longer than the record", head + QByteArray::fromHex("FFFFFF7F00")},
        {"fixup cut short", QByteArray::fromHex("00000000000000000000")},
    };
    // Each object is given non-default nodes, key and flags first, so the checks below prove that
    // a failed load commits none of the fields it had read.
    for (const TCase& c : cases) {
        auto d = Geo({{0, 0}, {1, 1}}, kImLine);
        d->SetId({TVariant(int32_t(3))});
        d->Flags = 0x20000000;
        auto s = Reading(c.Bytes);
        EXPECT_THROW(d->LoadFromStreamer(*s), EStreamError) << c.What;
        EXPECT_EQ(d->NP(), 2) << c.What;
        EXPECT_EQ(d->Id(), (TArrayOfVariant{TVariant(int32_t(3))})) << c.What;
        EXPECT_EQ(d->Flags, 0x20000000u) << c.What;
    }
    // The empty blob is the blank geometry.
    TDrawablePoly blank;
    // A zero length word with no bytes after it is accepted and yields a blank object, unlike the
    // short blobs above.
    auto s = Reading(head + QByteArray::fromHex("00000000"));
    blank.LoadFromStreamer(*s);
    EXPECT_TRUE(blank.IsBlank());
}

// The text carries non-ASCII letters and a CR LF pair so that the round trip shows the string is
// stored without loss or line-end changes.
TEST(DrawableRecord, GroupOfAPolylineAndATextRoundTrips) {
    TDrawableGroup g;
    g.AddMember(Geo({{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.2}}, kImLine));
    auto text = std::make_unique<TDrawableText>();
    const TDoublePoint at{0.25, 0.5};
    text->SetFromCoordPoints(1, &at, kImPoint);
    text->Text = QStringLiteral("Łąka\r\nbrzeg");
    text->Position = dpMIDLINE;
    g.AddMember(std::move(text));
    auto s = Streamer();
    g.SaveToStreamer(*s);
    const QByteArray bytes = Written(*s);
    // The member count 2 followed by one signature byte per member: 03 for the polyline and 05 for
    // the text, in insertion order.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("02000000"
                                                   "0305")));

    TDrawableGroup back;
    back.LoadFromStreamer(*s);
    ASSERT_EQ(back.NoMembers(), 2);
    // dynamic_cast checks that each member is rebuilt as its own class from its signature, not as
    // a plain drawable.
    const auto* line = dynamic_cast<TDrawablePoly*>(back.Member(0));
    const auto* label = dynamic_cast<TDrawableText*>(back.Member(1));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(line->NP(), 3);
    EXPECT_EQ(label->Text, QStringLiteral("Łąka\r\nbrzeg"));
    EXPECT_EQ(label->Position, dpMIDLINE);
    EXPECT_EQ(label->AbstractPosition(), at);
    // Saving the loaded group again must give byte-identical output, so no field is lost or
    // normalised on the way in.
    auto again = Streamer();
    back.SaveToStreamer(*again);
    EXPECT_EQ(Written(*again), bytes);
}

TEST(DrawableRecord, EveryStoredKindHasItsSignature) {
    const TDoublePoint at{0.5, 0.5};
    TDrawableGroup g;
    g.AddMember(Geo({{0, 0}, {1, 1}}, kImArea));
    g.AddMember(std::make_unique<TDrawableText>());
    // The bar and pie values are deliberately unusual (negative length, start angle after end
    // angle) to show they are kept as given, not corrected.
    auto bar = std::make_unique<TDrawableBar>();
    bar->SetFromCoordPoints(1, &at, kImPoint);
    bar->lmOffsetX = 1.5f;
    bar->lmOffsetY = -2;
    bar->lmLength = -40;
    bar->lmWidth = 8;
    g.AddMember(std::move(bar));
    auto pie = std::make_unique<TDrawablePie>();
    pie->lmRadius = 30;
    pie->StartAngle = 5.5f;
    pie->EndAngle = 0.5f;
    g.AddMember(std::move(pie));
    g.AddMember(std::make_unique<TDrawableShape>());
    g.AddMember(std::make_unique<TDrawableSymbol>());
    auto s = Streamer();
    g.SaveToStreamer(*s);
    const QByteArray bytes = Written(*s);
    // Six members, then the signatures of area polyline, text, bar, pie, shape and symbol, in the
    // order they were added.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("06000000"
                                                   "030507090A0B")));

    TDrawableGroup back;
    back.LoadFromStreamer(*s);
    ASSERT_EQ(back.NoMembers(), 6);
    const auto* b = dynamic_cast<TDrawableBar*>(back.Member(2));
    const auto* p = dynamic_cast<TDrawablePie*>(back.Member(3));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(b->lmOffsetX, 1.5f);
    EXPECT_EQ(b->lmLength, -40.0f);
    EXPECT_EQ(b->lmWidth, 8.0f);
    EXPECT_EQ(p->StartAngle, 5.5f);
    EXPECT_EQ(p->EndAngle, 0.5f);
    EXPECT_NE(dynamic_cast<TDrawableShape*>(back.Member(4)), nullptr);
    EXPECT_NE(dynamic_cast<TDrawableSymbol*>(back.Member(5)), nullptr);
    // A clone keeps the chart fields too.
    const auto clone = back.Member(2)->MakeClone();
    EXPECT_EQ(dynamic_cast<TDrawableBar&>(*clone).lmOffsetY, -2.0f);

    // Control points belong to the map and are never stored as drawables.
    EXPECT_THROW(DrawableSignatureOf(TDrawableControlPoint()), EDrawableSignatureError);
    EXPECT_THROW(DrawableClassOf(ddsVoid8), EDrawableSignatureError);
}

TEST(DrawableRecord, ChartAndTextFieldsFromFiles) {
    // A record written before version 220 holds a single-byte text.
    TDrawableText text;
    // Sixteen zero bytes of common record head, shared by the text, bar and pie cases below.
    const QByteArray record = QByteArray::fromHex("00000000"
                                                  "00000000"
                                                  "00000000"
                                                  "00000000");
    // A position word, a length of 3 and three single bytes, read at version 219 so the old
    // single-byte text path is taken.
    auto old = Reading(record + QByteArray::fromHex("00000000"
                                                    "03000000"
                                                    "B3B9BF"),
                       219);
    text.LoadFromStreamer(*old);
    EXPECT_EQ(text.Text, QStringLiteral("łąż"));
    // A position word of 2 is refused with EReadError, so an unknown position never reaches the
    // object.
    auto badPosition = Reading(record + QByteArray::fromHex("02000000"
                                                            "00000000"));
    EXPECT_THROW(text.LoadFromStreamer(*badPosition), EReadError);

    TDrawableBar bar;
    // Chart floats that are not finite, here NaN and an infinity, are refused while reading rather
    // than stored.
    auto nan = Reading(record + QByteArray::fromHex("00000000"
                                                    "0000C07F"
                                                    "00000000"
                                                    "00000000"));
    EXPECT_THROW(bar.LoadFromStreamer(*nan), EReadError);
    TDrawablePie pie;
    auto infinite = Reading(record + QByteArray::fromHex("0000803F"
                                                         "0000807F"
                                                         "00000000"));
    EXPECT_THROW(pie.LoadFromStreamer(*infinite), EReadError);
}

TEST(DrawableStyle, DrawerSlotsAndTheNilDrawer) {
    // With no drawer, SupportedProps is 0, the drawer list still has one null slot, and Draw
    // records nothing.
    auto d = Screen(kSquare, kImArea);
    EXPECT_EQ(d->SupportedProps(), 0u);
    EXPECT_EQ(d->GetDrawers(), (TArrayOfDrawer{nullptr}));
    TRecordedPage page;
    d->Draw(&page.VP);
    EXPECT_TRUE(page.Calls().empty());

    auto solid = Area(kPatternSolid);
    TLineDrawer line, other;
    d->SetDrawersOne(solid.get());
    EXPECT_EQ(d->SupportedProps(), 0xF1F8u);
    // ReplaceDrawers matches the two lists by position: solid is second in the old list and the
    // new list has no second entry, so it stays; the next call maps it to &line.
    d->ReplaceDrawers({&line, solid.get()}, {&other});
    EXPECT_EQ(d->Drawer(), solid.get());
    d->ReplaceDrawers({&line, solid.get()}, {&other, &line});
    EXPECT_EQ(d->Drawer(), &line);
    // An empty list leaves the current drawer in place; a longer list sets the first entry.
    d->SetDrawers({});
    EXPECT_EQ(d->Drawer(), &line);
    d->SetDrawers({solid.get(), &other});
    EXPECT_EQ(d->Drawer(), solid.get());

    // The object's own drawer takes the properties of the mask, drawer properties only.
    auto red = Area(kPatternSolid);
    red->SetColor(RGBColor(255, 0, 0));
    red->SetTransparency(true);
    // Only fill colour is taken from red: transparency is outside the mask and kFlagMoved is no
    // drawer property. The change lands on solid itself, so every object sharing that drawer sees
    // it.
    d->OverrideDrawersProps({red.get()}, kPropFillColor | kFlagMoved);
    EXPECT_EQ(solid->pFillColor(), RGBColor(255, 0, 0));
    EXPECT_FALSE(solid->pTransparency());

    // The clone shares the drawer pointer instead of owning a copy of it.
    const auto copy = d->MakeClone();
    EXPECT_EQ(dynamic_cast<TDrawable&>(*copy).Drawer(), solid.get());
}

TEST(DrawablePolyDrawing, HatchedAreaGivesTheCallersClipBack) {
    TRecordedPage page;
    // The sheet frame of a print.
    page.DC.SelectClipRect(TRect{-1500, 1500, 1500, -1500});
    auto hatch = Area(kPatternHatch);
    // Prepare and UnPrepare bracket the drawing; the Rectangle call between them shows what clip
    // the caller is left with.
    hatch->Prepare(page.VP);
    auto d = Screen(kSquare, kImArea);
    d->SetDrawer(hatch.get());
    d->Draw(&page.VP);
    page.DC.Rectangle(-200, 200, 200, -200);
    hatch->UnPrepare(page.VP);

    const auto& calls = page.Calls();
    ASSERT_GE(calls.size(), 4u);
    // The back colour over the clip, the hatch lines, inside the path and the frame.
    EXPECT_EQ(calls.front().Kind, TDcCallKind::Rectangle);
    size_t i = 0;
    // While the hatch is drawn the clip has two items, the caller's rectangle and then the area's
    // path, so hatch lines never leave either.
    for (; i < calls.size() && calls[i].State.Clip->Items.size() == 2; ++i) {
        EXPECT_TRUE(calls[i].State.Clip->Items[0].IsRect);
        EXPECT_FALSE(calls[i].State.Clip->Items[1].IsRect);
    }
    EXPECT_GT(i, 5u);
    // Then the border, and whatever comes next, within the frame alone.
    ASSERT_EQ(calls.size(), i + 2);
    EXPECT_EQ(calls[i].Kind, TDcCallKind::Polyline);
    EXPECT_EQ(calls[i].Points, page.Device(kSquare));
    for (; i < calls.size(); ++i) {
        ASSERT_TRUE(calls[i].State.Clip);
        ASSERT_EQ(calls[i].State.Clip->Items.size(), 1u);
        EXPECT_TRUE(calls[i].State.Clip->Items[0].IsRect);
    }
    EXPECT_TRUE(page.DC.HasClip());
}

TEST(DrawablePolyDrawing, FillsAndOutlines) {
    struct TCase {
        const char* What;
        std::vector<TPoint> Nodes;
        int ImType;
        std::vector<TNodesChain> FalseBorders;
        // Calls as kind letters (P poly-polygon, L polyline) with their point counts.
        std::vector<std::pair<char, size_t>> Expected;
    };
    // Eight nodes: a closed outer ring of five and an inner ring of three that never returns to
    // its start.
    const std::vector<TPoint> twoRingsOpen = {{0, 0}, {900, 0},   {900, 900}, {0, 900},
                                              {0, 0}, {100, 100}, {500, 100}, {500, 500}};
    // The false border {2, 4} suppresses the edges between kSquare[1] and kSquare[3], as the
    // expected outlines show, so the chain counts nodes from one.
    const TCase cases[] = {
        {"closed ring", kSquare, kImArea, {}, {{'P', 5}}},
        {"unclosed last ring: the rest filled, the last drawn open",
         twoRingsOpen,
         kImArea,
         {},
         {{'P', 5}, {'L', 3}}},
        {"single unclosed ring", {{0, 0}, {500, 0}, {500, 500}}, kImArea, {}, {{'L', 3}}},
        {"false border: filled without pen, outlined around it",
         kSquare,
         kImArea,
         {{2, 4}},
         {{'P', 5}, {'L', 2}, {'L', 2}}},
    };
    for (const TCase& c : cases) {
        TRecordedPage page;
        auto solid = Area(kPatternSolid);
        // Prepare comes before Draw, as in the other drawing tests.
        solid->Prepare(page.VP);
        auto d = Screen(c.Nodes, c.ImType);
        d->SetFalseBorders(c.FalseBorders);
        d->SetDrawer(solid.get());
        d->Draw(&page.VP);
        const auto& calls = page.Calls();
        ASSERT_EQ(calls.size(), c.Expected.size()) << c.What;
        for (size_t i = 0; i < calls.size(); ++i) {
            const auto [kind, n] = c.Expected[i];
            EXPECT_EQ(calls[i].Kind, kind == 'P' ? TDcCallKind::PolyPolygon : TDcCallKind::Polyline)
                << c.What << " " << i;
            EXPECT_EQ(calls[i].Points.size(), n) << c.What << " " << i;
        }
        if (!c.FalseBorders.empty()) {
            // The fill is drawn with a null pen so the false border is not outlined by the
            // polygon; the visible edges come from the two polylines.
            EXPECT_EQ(calls[0].State.Pen.Style, psNull);
            EXPECT_EQ(calls[1].Points, page.Device({kSquare[0], kSquare[1]}));
            EXPECT_EQ(calls[2].Points, page.Device({kSquare[3], kSquare[4]}));
        }
    }
}

TEST(DrawablePolyDrawing, ContouredBorderGoesSegmentBySegment) {
    TRecordedPage page;
    auto a = Area(kPatternSolid);
    a->SetLineWidth(0.5);
    a->SetLineContoured(true);
    a->SetLineShadeColor(RGBColor(220, 220, 220));
    a->Prepare(page.VP);
    auto d = Screen(kSquare, kImArea);
    d->SetDrawer(a.get());
    d->Draw(&page.VP);
    const auto& calls = page.Calls();
    // One fill and four border segments: a contoured border draws each edge on its own so it can
    // take its own shade.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].Kind, TDcCallKind::PolyPolygon);
    EXPECT_EQ(calls[0].State.Pen.Style, psNull);
    std::vector<TColorRef> colours;
    for (size_t i = 1; i < 5; ++i) {
        // Segment i runs from kSquare[i - 1] to kSquare[i], in ring order.
        EXPECT_EQ(calls[i].Points, page.Device({kSquare[i - 1], kSquare[i]}));
        colours.push_back(calls[i].State.Pen.Color);
    }
    // Opposite directions take opposite shades.
    EXPECT_NE(colours[0], colours[2]);
    EXPECT_NE(colours[1], colours[3]);
}

TEST(DrawablePolyDrawing, LinePartsAreDrawnApart) {
    TRecordedPage page;
    TLineDrawer l(RGBColor(200, 0, 0), false, psSolid, 0.0);
    l.Prepare(page.VP);
    const std::vector<TPoint> a = {{0, 0}, {700, 0}, {700, 700}};
    const std::vector<TPoint> b = {{-700, 0}, {-700, -700}, {0, -700}};
    // The nodes return to a[0] before jumping to b[0]; the test expects two parts, and the return
    // and jump are not part of either drawing.
    auto d = Screen({a[0], a[1], a[2], a[0], b[0], b[1], b[2]}, kImLine);
    ASSERT_EQ(d->NoSub(), 2);
    d->SetDrawer(&l);
    d->Draw(&page.VP);
    const auto lines = page.Calls(TDcCallKind::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->Points, page.Device(a));
    EXPECT_EQ(lines[1]->Points, page.Device(b));
    EXPECT_EQ(lines[0]->State.Pen.Color, RGBColor(200, 0, 0));

    // Bridges: what the drawing leaves out, from the second part back to the first.
    page.Rec->Clear();
    // Bridges draw the connection left out of the parts, from b[0] back to a[2].
    d->DrawBridges(&page.VP);
    const auto bridge = page.Calls(TDcCallKind::Polyline);
    ASSERT_EQ(bridge.size(), 1u);
    EXPECT_EQ(bridge[0]->Points, page.Device({b[0], a[2]}));
}

TEST(DrawablePolyDrawing, MarksFramesAndBridges) {
    TRecordedPage page;
    const std::vector<TPoint> rings = {{0, 0},     {1400, 0},  {1400, 1400}, {0, 1400}, {0, 0},
                                       {280, 280}, {840, 280}, {840, 840},   {280, 280}};
    auto d = Screen(rings, kImArea);
    ASSERT_EQ(d->NoSub(), 2);
    // Nine nodes, yet ten rectangles are expected when the arrow flag is false.
    d->DrawNodes(&page.VP, 28, false);
    EXPECT_EQ(page.Calls(TDcCallKind::Rectangle).size(), 10u);
    page.Rec->Clear();
    // A stub at the first ring's closing node, a shaft and a barb at each part's start.
    d->DrawNodes(&page.VP, 28, true);
    EXPECT_EQ(page.Calls(TDcCallKind::Polyline).size(), 5u);
    page.Rec->Clear();
    d->DrawBridges(&page.VP);
    ASSERT_EQ(page.Calls().size(), 1u);
    // The only bridge joins the outer ring's closing node to the inner ring's first node.
    EXPECT_EQ(page.Calls()[0].Points, page.Device({rings[4], rings[5]}));
    page.Rec->Clear();
    d->DrawFrame(&page.VP);
    ASSERT_EQ(page.Calls().size(), 1u);
    // The box covers the outer ring; the inner ring lies wholly inside it.
    EXPECT_EQ(d->EnclosingAllBox(&page.VP), (TRect{0, 0, 1400, 1400}));
    page.Rec->Clear();
    // Only two of the four numbers give a mark; the test fixes that 0 and 99 draw nothing for this
    // nine-node object.
    d->DrawSelectedNodes(&page.VP, 14, {2, 0, 99, 6});
    EXPECT_EQ(page.Calls().size(), 2u);
}

TEST(DrawablePolyTransform, NodesAndBoxBecomeLogicalIntegers) {
    TLinearTransform proj;
    auto d = Geo({{0.5, 0.25}, {1, 1}, {-0.25, 2}}, kImLine);
    EXPECT_TRUE(d->TransformForDrawing(&proj, nullptr));
    // With K = 1000, (0.5, 0.25) becomes (500, 250); the results are rounded to integers.
    EXPECT_EQ(std::vector<TPoint>(d->iPoints().begin(), d->iPoints().end()),
              (std::vector<TPoint>{{500, 250}, {1000, 1000}, {-250, 2000}}));
    EXPECT_EQ(d->iBox(), (TRect{-250, 250, 1000, 2000}));
    // The offset moves nodes and box together: left -250 + 10 = -240, top 250 - 10 = 240.
    d->iOffset({10, -10});
    EXPECT_EQ(d->iBox(), (TRect{-240, 240, 1010, 1990}));

    auto single = Geo({{0.5, -0.5}}, kImLine);
    EXPECT_TRUE(single->TransformForDrawing(&proj, nullptr));
    // A single node gives a zero-size box at that node rather than an empty box.
    EXPECT_EQ(single->iBox(), (TRect{500, -500, 500, -500}));

    proj.FailBeyond = 0.75;
    auto beyond = Geo({{0.5, 0.25}, {1, 1}}, kImLine);
    // The node at x = 1 exceeds 0.75, so the whole conversion fails even though the first node
    // converts.
    EXPECT_FALSE(beyond->TransformForDrawing(&proj, nullptr));
    // The inverted start box means the first converted node sets every side.
    TRect screen{2147483647, 2147483647, -2147483647, -2147483647};
    Geo({{0.5, 0.25}, {1, 1}, {0.25, -0.5}}, kImLine)->ExpandScrBox(&proj, screen);
    // (1, 1) fails and is skipped; (0.5, 0.25) and (0.25, -0.5) give 500, 250 and 250, -500, hence
    // the box 250..500 by -500..250.
    EXPECT_EQ(screen, (TRect{250, -500, 500, 250}));
}

TEST(DrawablePolyHitTest, WeakStrongAndEdges) {
    TLinearTransform proj;
    TRecordedPage page;
    auto solid = Area(kPatternSolid);
    auto hollow = Area(kPatternNone);
    const std::vector<TDoublePoint> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
    struct TCase {
        const char* What;
        std::vector<TDoublePoint> Nodes;
        int ImType;
        TDrawer* Drawer;
        TPoint At;
        int32_t Half;
        bool Strong;
        bool Expected;
    };
    // An area counts as picked inside only when its drawer fills it; a hollow area, or one without
    // a drawer, is picked on its edge only.
    const TCase cases[] = {
        {"filled area, inside", square, kImArea, solid.get(), {1000, 1000}, 10, false, true},
        {"hollow area, inside", square, kImArea, hollow.get(), {1000, 1000}, 10, false, false},
        {"no drawer: hollow", square, kImArea, nullptr, {1000, 1000}, 10, false, false},
        {"hollow area, on its edge", square, kImArea, hollow.get(), {0, 1000}, 10, false, true},
        {"filled area, outside", square, kImArea, solid.get(), {2100, 1000}, 10, false, false},
        {"line, on it", {{0, 0}, {2, 2}}, kImLine, hollow.get(), {1000, 1000}, 10, false, true},
        {"line, beside it", {{0, 0}, {2, 2}}, kImLine, hollow.get(), {1500, 200}, 10, false, false},
        {"point, box overlaps", {{1, 1}}, kImLine, nullptr, {1005, 1000}, 10, false, true},
        {"strong, nodes on the edges",
         square,
         kImArea,
         solid.get(),
         {1000, 1000},
         1000,
         true,
         true},
        {"strong, one node outside", square, kImArea, solid.get(), {1000, 1000}, 999, true, false},
    };
    for (const TCase& c : cases) {
        auto d = Geo(c.Nodes, c.ImType);
        d->SetDrawer(c.Drawer);
        EXPECT_EQ(d->HitTest(&proj, PickAround(proj, &page.VP, c.At, c.Half, c.Strong)), c.Expected)
            << c.What;
    }

    auto line = Geo({{0, 0}, {1, 0}, {2, 0}}, kImLine);
    // The point x = 1500 lies on the second segment, so the answer is 2, counting segments from
    // one; a strong pick of a segment gives 0 here.
    EXPECT_EQ(line->HitTestLines(&proj, PickAround(proj, &page.VP, {1500, 0}, 10)), 2);
    EXPECT_EQ(line->HitTestLines(&proj, PickAround(proj, &page.VP, {1500, 0}, 10, true)), 0);
    EXPECT_EQ(line->HitTestLines(&proj, PickAround(proj, &page.VP, {1500, 900}, 10)), 0);
    auto ring = Geo(square, kImArea);
    // Nodes 1 and 5 both sit at the origin because the ring closes on itself, so both are
    // reported.
    EXPECT_EQ(ring->HitTestNodes(&proj, PickAround(proj, &page.VP, {0, 0}, 5)),
              (TArrayOfInteger{1, 5}));
    EXPECT_EQ(ring->HitTestNodes(&proj, PickAround(proj, &page.VP, {2000, 2005}, 5)),
              (TArrayOfInteger{3}));
    EXPECT_TRUE(ring->HitTestNodes(&proj, PickAround(proj, &page.VP, {1000, 1000}, 5)).empty());
    EXPECT_TRUE(ring->IsVisible(&proj, nullptr, &ring->cBox(), nullptr));
    const TDoubleBox away{{3, 3}, {4, 4}};
    EXPECT_FALSE(ring->IsVisible(&proj, nullptr, &away, nullptr));
}

TEST(DrawableTranslateRotate, RunsElasticityAndRotation) {
    TLinearTransform proj;
    auto still = Geo({{0.1, 0.2}, {0.3, 0.4}}, kImLine);
    const TArrayOfCoordPoint before = still->AsArrayOfCoordPoint();
    // Zero moves with third and fourth arguments 0 and 1 leave the nodes unchanged but still set
    // kFlagMoved.
    EXPECT_TRUE(still->TranslateRotate(0, 0, 0, 1, nullptr, {}, &proj));
    EXPECT_EQ(still->AsArrayOfCoordPoint(), before);
    EXPECT_TRUE(still->FlagsAll(kFlagMoved));

    auto moved = Geo({{0, 0}, {1, 0}, {1, 1}}, kImLine);
    // Each node moves by (0.5, -1), and the geographic box is recomputed from the moved nodes.
    EXPECT_TRUE(moved->TranslateRotate(0.5, -1, 0, 1, nullptr, {}, &proj));
    EXPECT_EQ(moved->AsArrayOfCoordPoint(), (TArrayOfCoordPoint{{0.5, -1}, {1.5, -1}, {1.5, 0}}));
    EXPECT_EQ(moved->cBox(), (TDoubleBox{{0.5, -1}, {1.5, 0}}));

    // Elastic: full at the centre, nothing at the run's farthest node.
    auto rubber = Geo({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, kImLine);
    const TDoublePoint centre{0, 0};
    // The run lists nodes 5 to 1. The expected shares fit (1 + cos(pi d / 4)) / 2 with d the
    // node's distance from the centre, 4 for the farthest: d = 1 gives 0.853553.
    EXPECT_TRUE(rubber->TranslateRotate(0, 1, 0, 1, &centre, {5, 4, 3, 2, 1}, &proj));
    const double expected[] = {1, 0.853553, 0.5, 0.146447, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(rubber->cPoint()[i].y, expected[i], 1e-6) << i;
    // A run whose nodes coincide moves whole.
    auto lone = Geo({{0, 0}, {3, 0}, {4, 0}}, kImLine);
    // Node 2 is the whole run, so it moves the full dy; node 3 is not in the run and stays.
    EXPECT_TRUE(lone->TranslateRotate(0, 1, 0, 1, &centre, {2}, &proj));
    EXPECT_EQ(lone->cPoint()[1], (TDoublePoint{3, 1}));
    EXPECT_EQ(lone->cPoint()[2], (TDoublePoint{4, 0}));

    // A quarter turn clockwise about the ring's centre.
    auto square = Geo({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, kImArea);
    // The centre is (1, 1); clockwise with y up, (0, 0) goes to (0, 2) and (2, 0) to (0, 0).
    EXPECT_TRUE(square->TranslateRotate(0, 0, 1, 0, nullptr, {}, &proj));
    EXPECT_NEAR(square->cPoint()[0].x, 0, 1e-12);
    EXPECT_NEAR(square->cPoint()[0].y, 2, 1e-12);
    EXPECT_NEAR(square->cPoint()[1].x, 0, 1e-12);
    EXPECT_NEAR(square->cPoint()[1].y, 0, 1e-12);

    proj.FailBeyond = 0.5;
    auto failing = Geo({{0, 0}, {1, 0}}, kImLine);
    // The moved node x = 2 exceeds 0.5, so the call fails and leaves nodes and the moved flag as
    // they were.
    EXPECT_FALSE(failing->TranslateRotate(1, 1, 0, 1, nullptr, {}, &proj));
    EXPECT_EQ(failing->AsArrayOfCoordPoint(), (TArrayOfCoordPoint{{0, 0}, {1, 0}}));
    EXPECT_FALSE(failing->FlagsAny(kFlagMoved));
}

TEST(DrawableSample, ShapeChosenByTheDrawersClass) {
    const TRect r{0, 0, 100, 60};
    auto line = TLineDrawer::CreateDefault();
    auto area = TAreaDrawer::CreateDefault();
    auto shape = TShapeDrawer::CreateDefault();
    auto symbol = TSymbolDrawer::CreateDefault();
    auto text = TTextDrawer::CreateDefault();
    const auto nodes = [](const TDrawable& d) {
        return std::vector<TPoint>(d.iPoints().begin(), d.iPoints().end());
    };

    // The drawer's class picks the sample: a line drawer gives a four-node zigzag across r that
    // keeps that drawer.
    const auto zigzag = CreateSampleDrawable(line.get(), r, false);
    ASSERT_NE(dynamic_cast<TDrawablePoly*>(zigzag.get()), nullptr);
    EXPECT_TRUE(zigzag->IsLine());
    EXPECT_EQ(nodes(*zigzag), (std::vector<TPoint>{{0, 60}, {50, 0}, {50, 60}, {100, 30}}));
    EXPECT_EQ(zigzag->Drawer(), line.get());

    const auto rect = CreateSampleDrawable(area.get(), r, false);
    EXPECT_TRUE(rect->IsArea());
    // The rectangle starts at the bottom-left (0, 60) and closes on it.
    EXPECT_EQ(nodes(*rect), (std::vector<TPoint>{{0, 60}, {100, 60}, {100, 0}, {0, 0}, {0, 60}}));
    const auto diamond = CreateSampleDrawable(area.get(), r, true);
    // The flag gives a diamond about the centre (50, 30) whose half-diagonals equal the width 100
    // and height 60, so it reaches outside r.
    EXPECT_EQ(nodes(*diamond),
              (std::vector<TPoint>{{50, 90}, {150, 30}, {50, -30}, {-50, 30}, {50, 90}}));
    EXPECT_EQ(diamond->iBox(), (TRect{-50, -30, 150, 90}));

    const auto mark = CreateSampleDrawable(shape.get(), r, false);
    ASSERT_NE(dynamic_cast<TDrawableShape*>(mark.get()), nullptr);
    // A shape sample is one node at the centre of r.
    EXPECT_EQ(nodes(*mark), (std::vector<TPoint>{{50, 30}}));
    EXPECT_NE(dynamic_cast<TDrawableSymbol*>(CreateSampleDrawable(symbol.get(), r, false).get()),
              nullptr);
    const auto label = CreateSampleDrawable(text.get(), r, false);
    ASSERT_NE(dynamic_cast<TDrawableText*>(label.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TDrawableText&>(*label).Text, QStringLiteral("ABCdef"));
    // Without a drawer no class can be chosen, and no sample is made.
    EXPECT_EQ(CreateSampleDrawable(nullptr, r, false), nullptr);
}

} // namespace
} // namespace corvane
