/*
 * Checks the point-anchored drawables (symbol, text, bar, pie, shape, control point) against a
 * recorded page. Most tests compare the layout box from lgBoxAt with the device calls that Draw
 * records there. Drawables made with At sit at a fixed logical point. Those made with AtGeo hold
 * coordinate nodes, and TLinearTransform projects them for hit tests, visibility and
 * TransformForDrawing. Each drawer is prepared before the drawables using it are drawn or
 * measured, and unprepared afterwards. The text tests also call Select first, so that
 * GetTextExtent measures in the drawer's own font.
 */
#include "graphics/drawable_points.h"

#include "drawable_support.h"
#include "graphics/area_drawers.h"
#include "graphics/font_drawers.h"
#include "graphics/line_drawer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace corvane {
namespace {

using testing::PickAround;
using testing::TLinearTransform;
using testing::TRecordedPage;

// Places a drawable of kind T at a fixed logical point, so boxes and draw calls can be checked
// without any projection.
template <typename T> std::unique_ptr<T> At(TPoint p) {
    return TDrawablePoint::CreateFromIntPoint<T>(p);
}

// Builds a drawable from coordinate nodes as a point object (kImPoint). Its page position exists
// only once a projection is applied, as in HitTest, IsVisible or TransformForDrawing.
template <typename T> std::unique_ptr<T> AtGeo(std::vector<TDoublePoint> nodes) {
    auto d = std::make_unique<T>();
    d->SetFromCoordPoints(int(nodes.size()), nodes.data(), kImPoint);
    return d;
}

// 3 by 2 mm: 159 by 106 logical units on the recorded page.
std::unique_ptr<TShapeDrawer> Shape(TShapeDrawerStyle style, int32_t pattern = kPatternSolid) {
    // The line colour set below is what the dot style draws with, which the shape test checks.
    auto s = TShapeDrawer::CreateDefault();
    s->SetShapeStyle(style);
    s->SetShapeWidth(3);
    s->SetShapeHeight(2);
    TAreaFillStyle fs = s->pFillStyle();
    fs.Pattern = pattern;
    s->SetFillStyle(fs);
    s->SetLineColor(RGBColor(0, 0, 180));
    return s;
}

// Where a text call's top-left corner was asked for, in device pixels: the recording gets the
// baseline, one pixel size below the top.
TPoint TopLeft(const TDcCall& c) {
    return {c.Points[0].x, c.Points[0].y - c.Font.PixelSize};
}

// HalfSize {10, 6} gives a 20 by 12 box at (100, 200). In these boxes the second field holds the
// lower y and Bottom the upper one, which is why the drawing check reads the upper-left corner
// from Left and Bottom.
TEST(DrawableSymbol, BoxAndPlaceByAlignmentCode) {
    TSymbolDrawer s;
    s.HalfSize = {10, 6};
    auto d = At<TDrawableSymbol>({100, 200});
    d->SetDrawer(&s);
    TRecordedPage page;
    struct TCase {
        int32_t Code;
        TRect Box;
    };
    // Code 0 centres the box. 1 puts it right of the node (100..120) and 2 left of it (80..100).
    // 16 puts it below (188..200) and 32 above (200..212). Code 3 sets both horizontal bits and
    // comes out centred, like 0.
    const TCase cases[] = {{0, {90, 194, 110, 206}},   {1, {100, 194, 120, 206}},
                           {2, {80, 194, 100, 206}},   {16, {90, 188, 110, 200}},
                           {17, {100, 188, 120, 200}}, {32, {90, 200, 110, 212}},
                           {34, {80, 200, 100, 212}},  {3, {90, 194, 110, 206}}};
    for (const TCase& c : cases) {
        s.SetTextAlign(c.Code);
        EXPECT_EQ(d->lgBoxAt({100, 200}, page.VP), c.Box) << c.Code;
    }

    // Drawn with the character's top-left corner at the box's upper-left corner.
    auto drawn = TSymbolDrawer::CreateDefault();
    drawn->Prepare(page.VP);
    d->SetDrawer(drawn.get());
    // One code from each column of the table is enough to show that drawing follows the same box
    // as lgBoxAt.
    for (const int32_t code : {0, 17, 34}) {
        page.Rec->Clear();
        drawn->SetTextAlign(code);
        d->Draw(&page.VP);
        const TRect box = d->lgBoxAt({100, 200}, page.VP);
        ASSERT_EQ(page.Calls().size(), 1u);
        EXPECT_EQ(TopLeft(page.Calls()[0]), page.DC.LPtoDP({box.Left, box.Bottom})) << code;
    }
    drawn->UnPrepare(page.VP);
}

TEST(DrawableText, LinesSpacingAndAlignment) {
    TRecordedPage page;
    auto t = TTextDrawer::CreateDefault();
    t->SetTextLineSpacing(50);
    // Code 32 puts the block above the node and 1 starts it at the node. This test ties 512 to
    // right-aligned lines.
    t->SetTextAlign(1 | 32 | 512);
    t->Prepare(page.VP);
    auto d = At<TDrawableText>({-300, 100});
    d->SetDrawer(t.get());
    d->Text = QStringLiteral("ab\ncd\r\nefghij");
    // Selecting first makes the extents below come from the drawer's font, the same one Draw uses.
    t->Select(page.VP);
    const QString lines[] = {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("efghij")};
    TSize sizes[3];
    // Three lines have two gaps between them, so the height starts at twice the spacing and each
    // line's height is added to it.
    int32_t w = 0, h = 2 * t->logLineSpacing;
    for (int i = 0; i < 3; ++i) {
        sizes[i] = page.DC.GetTextExtent(lines[i]);
        w = std::max(w, sizes[i].cx);
        h += sizes[i].cy;
    }
    ASSERT_GT(t->logLineSpacing, 0);
    // Above the node: the block's bottom at it; starting at it: the block's left there.
    EXPECT_EQ(d->lgBoxAt({-300, 100}, page.VP), (TRect{-300, 100, -300 + w, 100 + h}));

    d->Draw(&page.VP);
    const auto calls = page.Calls(TDcCallKind::TextOut);
    ASSERT_EQ(calls.size(), 3u);
    // Drawing runs top-down: y starts at the block's upper edge and drops by each line's height
    // plus one gap.
    int32_t y = 100 + h;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i]->Text, lines[i]);
        // Right-aligned lines inside the block.
        EXPECT_EQ(TopLeft(*calls[i]), page.DC.LPtoDP({-300 + w - sizes[i].cx, y})) << i;
        y -= sizes[i].cy + t->logLineSpacing;
    }

    // Centred both ways and centred lines.
    t->SetTextAlign(0);
    // The right edge is -w / 2 + w rather than w / 2, so an odd width keeps its full size. For
    // example, w = 7 gives -3..4.
    EXPECT_EQ(d->lgBoxAt({0, 0}, page.VP), (TRect{-w / 2, -h / 2, -w / 2 + w, h / 2}));
    page.Rec->Clear();
    d->Draw(&page.VP);
    const auto centred = page.Calls(TDcCallKind::TextOut);
    ASSERT_EQ(centred.size(), 3u);
    // The first line is centred inside a block that is itself centred on (-300, 100). Its x is the
    // block's left edge plus half of the width left over beside the line.
    EXPECT_EQ(TopLeft(*centred[0]),
              page.DC.LPtoDP({-300 - w / 2 + (w - sizes[0].cx) / 2, 100 + h / 2}));
    t->UnPrepare(page.VP);
}

TEST(DrawableText, EmptyLongAndOtherFonts) {
    TRecordedPage page;
    auto t = TTextDrawer::CreateDefault();
    t->Prepare(page.VP);
    auto d = At<TDrawableText>({0, 0});
    d->SetDrawer(t.get());
    // Empty text records no calls, and its box collapses onto the node.
    d->Draw(&page.VP);
    EXPECT_TRUE(page.Calls().empty());
    EXPECT_EQ(d->lgBoxAt({5, 6}, page.VP), (TRect{5, 6, 5, 6}));

    // No table bounds the lines of one label.
    QStringList many;
    for (int i = 0; i < 1100; ++i)
        many << QString::number(i);
    d->Text = many.join(u'\n');
    d->Draw(&page.VP);
    const auto calls = page.Calls(TDcCallKind::TextOut);
    ASSERT_EQ(calls.size(), 1100u);
    EXPECT_EQ(calls.back()->Text, QStringLiteral("1099"));
    t->UnPrepare(page.VP);

    // Another font drawer centres the block and its lines, without spacing; its box is where
    // the text is drawn.
    auto s = TSymbolDrawer::CreateDefault();
    // These alignment bits would move a text-drawer block. The symbol drawer centres it anyway, as
    // the expected box shows.
    s->SetTextAlign(1 | 16);
    s->Prepare(page.VP);
    d->SetDrawer(s.get());
    d->Text = QStringLiteral("ab\nc");
    s->Select(page.VP);
    const TSize ab = page.DC.GetTextExtent(QStringLiteral("ab"));
    const TSize c = page.DC.GetTextExtent(QStringLiteral("c"));
    // Unlike the text drawer, the height is just the sum of the two line heights, with no gaps
    // added.
    const int32_t h = ab.cy + c.cy;
    EXPECT_EQ(d->lgBoxAt({0, 0}, page.VP), (TRect{-ab.cx / 2, -h / 2, -ab.cx / 2 + ab.cx, h / 2}));
    s->UnPrepare(page.VP);

    // A bare line feed becomes a space and a CR-LF pair stays as it is. The second case shows that
    // a leading line feed is kept while a trailing one becomes a space.
    EXPECT_EQ(TDrawableText::LF2Space(QStringLiteral("a\nb\r\nc")), QStringLiteral("a b\r\nc"));
    EXPECT_EQ(TDrawableText::LF2Space(QStringLiteral("\nx\n")), QStringLiteral("\nx "));
}

TEST(DrawableBar, BoxAndDrawing) {
    TRecordedPage page;
    auto bar = At<TDrawableBar>({0, 0});
    bar->lmOffsetX = 10;
    bar->lmOffsetY = 5;
    bar->lmWidth = 20;
    // Worked through: offset 10 gives left 53, offset 10 plus width 20 gives right 159, and offset
    // 5 gives 26 at the node end. Length -40 takes the far end below the node.
    bar->lmLength = -40;
    // 5.2917 logical units a tenth of a millimetre; the negative length reaches down.
    EXPECT_EQ(bar->lgBoxAt({0, 0}, page.VP), (TRect{53, -186, 159, 26}));

    auto solid = TAreaDrawer::CreateDefault();
    solid->Prepare(page.VP);
    bar->SetDrawer(solid.get());
    bar->Draw(&page.VP);
    ASSERT_EQ(page.Calls().size(), 1u);
    EXPECT_EQ(page.Calls()[0].Kind, TDcCallKind::Rectangle);

    // Hatched within the caller's clip, then outlined with the null brush outside the path.
    auto hatch = TAreaDrawer::CreateDefault();
    TAreaFillStyle fs = hatch->pFillStyle();
    fs.Pattern = kPatternHatch;
    hatch->SetFillStyle(fs);
    hatch->Prepare(page.VP);
    bar->SetDrawer(hatch.get());
    page.Rec->Clear();
    // A caller clip is set here so the test can see the bar's own clip stacked on top of it (two
    // items) and then removed again (one item) before the outline is drawn.
    page.DC.SelectClipRect(TRect{-2000, 2000, 2000, -2000});
    bar->Draw(&page.VP);
    const auto& calls = page.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().State.Clip->Items.size(), 2u);
    EXPECT_EQ(calls.back().Kind, TDcCallKind::Rectangle);
    EXPECT_EQ(calls.back().State.Brush, NullBrush());
    EXPECT_EQ(calls.back().State.Clip->Items.size(), 1u);

    // A line drawer gives a bar nothing to draw, so it records no calls.
    TLineDrawer line;
    bar->SetDrawer(&line);
    page.Rec->Clear();
    bar->Draw(&page.VP);
    EXPECT_TRUE(page.Calls().empty());
    solid->UnPrepare(page.VP);
    hatch->UnPrepare(page.VP);
}

TEST(DrawablePie, ShapesByTheDirectionConvention) {
    TRecordedPage page;
    auto solid = TAreaDrawer::CreateDefault();
    solid->Prepare(page.VP);
    auto pie = At<TDrawablePie>({0, 0});
    pie->SetDrawer(solid.get());
    pie->lmRadius = 20;
    // Radius 20 is 105.8 logical units, which rounds to a box of ±106.
    EXPECT_EQ(pie->lgBoxAt({0, 0}, page.VP), (TRect{-106, -106, 106, 106}));
    // With EndAngle equal to StartAngle, the pie is a full circle and is drawn as one ellipse.
    pie->Draw(&page.VP);
    ASSERT_EQ(page.Calls().size(), 1u);
    EXPECT_EQ(page.Calls()[0].Kind, TDcCallKind::Ellipse);

    // From 0 (up) counterclockwise to a quarter turn (left).
    pie->EndAngle = float(std::numbers::pi / 2);
    page.Rec->Clear();
    pie->Draw(&page.VP);
    const auto pies = page.Calls(TDcCallKind::Pie);
    ASSERT_EQ(pies.size(), 1u);
    const TPoint c = page.DC.LPtoDP({0, 0});
    const TPoint up = pies[0]->Points[0], left = pies[0]->Points[1];
    // Device y grows downward, so "up" has a smaller device y than the centre.
    EXPECT_EQ(up.x, c.x);
    EXPECT_LT(up.y, c.y);
    EXPECT_LT(left.x, c.x);
    EXPECT_EQ(left.y, c.y);
    solid->UnPrepare(page.VP);
}

TEST(DrawablePie, ArcHitTest) {
    TLinearTransform proj;
    TRecordedPage page;
    auto pie = AtGeo<TDrawablePie>({{0, 0}});
    pie->lmRadius = 20; // 105.8 logical units
    struct TCase {
        float Start;
        float End;
        double Angle; // counterclockwise from +y
        double Distance;
        bool Expected;
    };
    // The range 5.5..0.5 wraps through 0: angles 0.0, 0.4 and 5.6 hit, while 0.6 and 3.0 miss.
    // Distance 110 lies beyond the 105.8 radius and misses at any angle. The range 0..0 is the
    // full circle, so any point inside the radius hits.
    const TCase cases[] = {
        {5.5f, 0.5f, 0.0, 50, true},  {5.5f, 0.5f, 0.4, 50, true},   {5.5f, 0.5f, 0.6, 50, false},
        {5.5f, 0.5f, 5.6, 50, true},  {5.5f, 0.5f, 3.0, 50, false},  {5.5f, 0.5f, 0.0, 110, false},
        {1.0f, 2.0f, 1.5, 100, true}, {1.0f, 2.0f, 2.5, 100, false}, {0, 0, 3.0, 100, true},
        {0, 0, 1.0, 110, false},
    };
    for (const TCase& c : cases) {
        pie->StartAngle = c.Start;
        pie->EndAngle = c.End;
        // Angle a maps to (-d sin a, d cos a). Angle 0 is straight up, and angles grow
        // counterclockwise, matching the pie's convention.
        const TPoint at{int32_t(std::lround(-c.Distance * std::sin(c.Angle))),
                        int32_t(std::lround(c.Distance * std::cos(c.Angle)))};
        EXPECT_EQ(pie->HitTest(&proj, PickAround(proj, &page.VP, at, 2)), c.Expected)
            << c.Start << ".." << c.End << " at " << c.Angle << ", " << c.Distance;
    }
    // Strong: the whole circle inside the pick rectangle.
    EXPECT_TRUE(pie->HitTest(&proj, PickAround(proj, &page.VP, {0, 0}, 106, true)));
    // A half size of 105 leaves the rounded-out edge of the circle outside the pick, so a strong
    // pick fails.
    EXPECT_FALSE(pie->HitTest(&proj, PickAround(proj, &page.VP, {0, 0}, 105, true)));
}

TEST(DrawableShape, StylesAndOtherDrawers) {
    TRecordedPage page;
    auto d = At<TDrawableShape>({0, 0});
    // Without a drawer, a shape draws nothing.
    d->Draw(&page.VP);
    EXPECT_TRUE(page.Calls().empty());

    TLineDrawer line(RGBColor(1, 2, 3), false, psSolid, 0);
    d->SetDrawer(&line);
    // A line drawer marks the node with one pixel in its colour, and the box is just that point.
    EXPECT_EQ(d->lgBoxAt({7, 8}, page.VP), (TRect{7, 8, 7, 8}));
    d->Draw(&page.VP);
    ASSERT_EQ(page.Calls().size(), 1u);
    EXPECT_EQ(page.Calls()[0].Kind, TDcCallKind::SetPixel);
    EXPECT_EQ(page.Calls()[0].Color, RGBColor(1, 2, 3));

    struct TCase {
        TShapeDrawerStyle Style;
        TDcCallKind Kind;
    };
    for (const TCase c :
         {TCase{sdsDOT, TDcCallKind::SetPixel}, TCase{sdsTRIANGLE, TDcCallKind::PolyPolygon},
          TCase{sdsRECT, TDcCallKind::Rectangle}, TCase{sdsCIRCLE, TDcCallKind::Ellipse}}) {
        auto s = Shape(c.Style);
        s->Prepare(page.VP);
        d->SetDrawer(s.get());
        // The 159 by 106 mark splits unevenly around 0: -79..80 across and -53..53 up and down.
        EXPECT_EQ(d->lgBoxAt({0, 0}, page.VP), (TRect{-79, -53, 80, 53}));
        page.Rec->Clear();
        d->Draw(&page.VP);
        ASSERT_EQ(page.Calls().size(), 1u) << c.Style;
        EXPECT_EQ(page.Calls()[0].Kind, c.Kind) << c.Style;
        if (c.Style == sdsDOT) {
            EXPECT_EQ(page.Calls()[0].Color, RGBColor(0, 0, 180));
        } else if (c.Style == sdsTRIANGLE) {
            // The triangle's apex is at the top centre (0, 53). The ring is closed by repeating
            // the first corner.
            EXPECT_EQ(page.Calls()[0].Points,
                      page.Device({{-79, -53}, {0, 53}, {80, -53}, {-79, -53}}));
        }
        s->UnPrepare(page.VP);
    }

    // Hatched shapes: the hatch inside them, then their outlines with the null brush.
    auto hatched = Shape(sdsCIRCLE, kPatternHatch);
    hatched->Prepare(page.VP);
    d->SetDrawer(hatched.get());
    page.Rec->Clear();
    d->Draw(&page.VP);
    const auto& calls = page.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.back().Kind, TDcCallKind::Ellipse);
    EXPECT_EQ(calls.back().State.Brush, NullBrush());
    // The outline comes after the hatch with no clip left in place, so it is not cut by the
    // shape's own clipping.
    EXPECT_FALSE(calls.back().State.Clip);
    hatched->UnPrepare(page.VP);
}

TEST(DrawableControlPoint, NamedAndNeverHit) {
    TLinearTransform proj;
    TRecordedPage page;
    auto s = Shape(sdsCIRCLE);
    s->Prepare(page.VP);
    auto cp = At<TDrawableControlPoint>({1000, 1000});
    cp->SetDrawer(s.get());
    cp->DrawNamed(&page.VP, QStringLiteral("P1"));
    const auto& calls = page.Calls();
    ASSERT_EQ(calls.size(), 4u);
    // DrawNamed records four calls: the mark, a horizontal line of twice the box width, a vertical
    // line of twice the box height, and the name.
    EXPECT_EQ(calls[0].Kind, TDcCallKind::Ellipse);
    // The box is 159 by 106 around (1000, 1000); its centre is (1000, 1000).
    EXPECT_EQ(calls[1].Points, page.Device({{1000 - 159, 1000}, {1000 + 159, 1000}}));
    EXPECT_EQ(calls[2].Points, page.Device({{1000, 1000 - 106}, {1000, 1000 + 106}}));
    EXPECT_EQ(calls[3].Text, QStringLiteral("P1"));
    // The name starts at the right end of the horizontal line.
    EXPECT_EQ(TopLeft(calls[3]), page.DC.LPtoDP({1000 + 159, 1000}));

    auto geo = AtGeo<TDrawableControlPoint>({{1, 1}});
    geo->SetDrawer(s.get());
    // Even a pick centred on its node does not hit a control point.
    EXPECT_FALSE(geo->HitTest(&proj, PickAround(proj, &page.VP, {1000, 1000}, 10)));
    s->UnPrepare(page.VP);
}

TEST(DrawablePoint, HitTestsVisibilityAndMarks) {
    TLinearTransform proj;
    TRecordedPage page;
    auto s = Shape(sdsRECT);
    s->Prepare(page.VP);
    // Marks from (921, 947) to (1080, 1053) around (1000, 1000).
    auto d = AtGeo<TDrawableShape>({{1, 1}});
    d->SetDrawer(s.get());
    struct TCase {
        TPoint At;
        int32_t Half;
        bool Strong;
        bool Expected;
    };
    // A zero-size pick on the mark's left edge (921) or upper edge (1053) misses, while one a unit
    // inside hits. For strong picks, half size 80 covers 920..1080 and so the whole mark, but 79
    // stops at 1079 and misses the right edge.
    const TCase cases[] = {
        {{1000, 1000}, 2, false, true},  {{921, 1000}, 0, false, false},
        {{922, 1000}, 0, false, true},   {{1079, 1052}, 0, false, true},
        {{1000, 1053}, 0, false, false}, {{1000, 1000}, 80, true, true},
        {{1000, 1000}, 79, true, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(d->HitTest(&proj, PickAround(proj, &page.VP, c.At, c.Half, c.Strong)), c.Expected)
            << c.At.x << "," << c.At.y << " " << c.Half << " " << c.Strong;

    auto pair = AtGeo<TDrawableShape>({{1, 1}, {2, 1}});
    pair->SetDrawer(s.get());
    // The test projection puts node (1, 1) at (1000, 1000) and node (2, 1) at (2000, 1000).
    EXPECT_TRUE(pair->HitTest(&proj, PickAround(proj, &page.VP, {2000, 1000}, 2)));
    // A strong pick must hold the marks of every node, so covering only the first node fails. Half
    // size 600 around 1500 covers both marks.
    EXPECT_FALSE(pair->HitTest(&proj, PickAround(proj, &page.VP, {1000, 1000}, 100, true)));
    EXPECT_TRUE(pair->HitTest(&proj, PickAround(proj, &page.VP, {1500, 1000}, 600, true)));
    // HitTestNodes reports the second node as 2, and a point drawable has no lines to hit.
    EXPECT_EQ(pair->HitTestNodes(&proj, PickAround(proj, &page.VP, {2000, 1000}, 5)),
              (TArrayOfInteger{2}));
    EXPECT_EQ(pair->HitTestLines(&proj, PickAround(proj, &page.VP, {2000, 1000}, 5)), 0);

    const TRect touching{1080, 1053, 1200, 1200}, apart{1081, 900, 1200, 1100};
    // A rectangle that touches the mark's corner at (1080, 1053) counts as visible, while one
    // starting a unit past the mark does not.
    EXPECT_TRUE(d->IsVisible(&proj, &touching, nullptr, &page.VP));
    EXPECT_FALSE(d->IsVisible(&proj, &apart, nullptr, &page.VP));
    // Several nodes: their box grown by half a mark each way.
    const TRect right{2079, 900, 2200, 1100}, beyond{2081, 900, 2200, 1100};
    EXPECT_TRUE(pair->IsVisible(&proj, &right, nullptr, &page.VP));
    EXPECT_FALSE(pair->IsVisible(&proj, &beyond, nullptr, &page.VP));
    // With FailBeyond at 1.5, the pair is reported visible even for the rectangle it missed
    // before. A drawable whose only node is at x 2 is neither visible nor transformable.
    proj.FailBeyond = 1.5;
    EXPECT_TRUE(pair->IsVisible(&proj, &beyond, nullptr, &page.VP));
    auto lost = AtGeo<TDrawableShape>({{2, 1}});
    lost->SetDrawer(s.get());
    EXPECT_FALSE(lost->IsVisible(&proj, &right, nullptr, &page.VP));
    EXPECT_FALSE(lost->TransformForDrawing(&proj, &page.VP));
    // This is put back before the transforms below, which must succeed.
    proj.FailBeyond = 1e9;

    ASSERT_TRUE(pair->TransformForDrawing(&proj, &page.VP));
    // For several nodes the enclosing box spans the nodes alone. For a single node it is the
    // mark's box.
    EXPECT_EQ(pair->EnclosingAllBox(&page.VP), (TRect{1000, 1000, 2000, 1000}));
    ASSERT_TRUE(d->TransformForDrawing(&proj, &page.VP));
    EXPECT_EQ(d->EnclosingAllBox(&page.VP), (TRect{921, 947, 1080, 1053}));
    page.Rec->Clear();
    pair->DrawNodes(&page.VP, 20, true);
    ASSERT_EQ(page.Calls().size(), 3u);
    // The third call is a square ±30 logical units around the first node.
    const TPoint lt = page.DC.LPtoDP({1000 - 30, 1000 + 30}), rb = page.DC.LPtoDP({1030, 970});
    EXPECT_EQ(page.Calls()[2].Rect, (TRect{lt.x, lt.y, rb.x, rb.y}));
    page.Rec->Clear();
    pair->DrawFrame(&page.VP);
    EXPECT_EQ(page.Calls().size(), 2u);
    s->UnPrepare(page.VP);
}

} // namespace
} // namespace corvane
