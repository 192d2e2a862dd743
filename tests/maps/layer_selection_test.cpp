/*
 * Tests how a layer picks objects, nodes and segments by clicks and rectangles, and the other ways
 * of selecting: by index, flags, mask, key and duplicate key. It also covers sorting and deleting
 * the selection. The fixture builds three area squares, and TSelectionView supplies the
 * projection, viewport and helpers that turn degrees into clicks and drags. The table test seeds a
 * selection with node lists, runs HitTest with one combination of options and compares the result,
 * the selected indices in selection order and the node list of each entry. Later tests build their
 * own layers for offsets, symbols and keys.
 */
#include "graphics/area_drawers.h"
#include "graphics/drawable_points.h"
#include "graphics/drawer_square.h"
#include "selection_fixtures.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

using Lists = std::vector<TArrayOfInteger>;

// Three filled squares: 0 at (0, 0) and 1 at (0.03, 0.03) overlap in (0.03..0.05)²; 2 stands
// alone at (0.10, 0).
class LayerHitTest : public ::testing::Test, public TSelectionView {
protected:
    // SquareRing(x, y, size) gives a closed ring. The cases treat node 2 of square 0 as its corner
    // at (0, 0.05) and node 3 as the one at (0.05, 0.05).
    LayerHitTest() {
        Layer.SetImType(litAREA);
        Layer.NewObj(SquareRing(0.00, 0.00, 0.05));
        Layer.NewObj(SquareRing(0.03, 0.03, 0.05));
        Layer.NewObj(SquareRing(0.10, 0.00, 0.05));
    }

    TMapLayer Layer;
};

struct TSelected {
    int Index;
    TArrayOfInteger Nodes;
};

// Each case sets the four HitTest switches in the order they are passed, plus the expected return,
// the selection and one node list per selected entry.
struct THitCase {
    const char* What;
    std::vector<TSelected> Before = {};
    // A click at (x1, y1), or a rectangle to (x2, y2) when Drag.
    double x1 = 0, y1 = 0;
    bool Drag = false;
    double x2 = 0, y2 = 0;
    bool Additive = false, Complete = false;
    bool SelectionTestOnly = false, ChangeSelectionNodes = false, ForNodes = false,
         ForLines = false;
    bool Result = true;
    std::vector<int> After = {};
    Lists AfterNodes = {};
};

TEST_F(LayerHitTest, CasesOfClicksRectanglesAndNodes) {
    // Rectangle (-0.01, -0.01) to (0.06, 0.06) holds square 0 whole but only part of square 1, so
    // only 0 is taken. The node rectangle with y from 0.04 to 0.06 and x up to 0.06 covers square
    // 0's two corners at y 0.05 and no corner of the other squares. The line pick at (0.125, 0.05)
    // lies midway along square 2's top edge, which is reported as node list {2}. The click at
    // (0.09, 0.09) is beyond square 1, which ends at 0.08.
    const THitCase cases[] = {
        {.What = "a click on the overlap takes the object drawn last",
         .x1 = 0.04,
         .y1 = 0.04,
         .After = {1},
         .AfterNodes = {{}}},
        {.What = "a complete click takes both, the topmost first",
         .x1 = 0.04,
         .y1 = 0.04,
         .Complete = true,
         .After = {1, 0},
         .AfterNodes = {{}, {}}},
        {.What = "a click on nothing", .x1 = 0.09, .y1 = 0.09, .Result = false},
        {.What = "an additive click on a selected object removes it with its nodes",
         .Before = {{1, {2}}, {2, {}}},
         .x1 = 0.07,
         .y1 = 0.07,
         .Additive = true,
         .After = {2},
         .AfterNodes = {{}}},
        {.What = "an additive click on another object adds it",
         .Before = {{2, {}}},
         .x1 = 0.01,
         .y1 = 0.01,
         .Additive = true,
         .After = {2, 0},
         .AfterNodes = {{}, {}}},
        {.What = "a click on a selected object selects it once",
         .Before = {{0, {}}},
         .x1 = 0.01,
         .y1 = 0.01,
         .After = {0},
         .AfterNodes = {{}}},
        {.What = "a rectangle adds what lies inside it, what was selected not again",
         .Before = {{1, {}}},
         .x1 = -0.01,
         .y1 = -0.01,
         .Drag = true,
         .x2 = 0.16,
         .y2 = 0.09,
         .After = {1, 2, 0},
         .AfterNodes = {{}, {}, {}}},
        {.What = "a rectangle over part of an object leaves it",
         .x1 = -0.01,
         .y1 = -0.01,
         .Drag = true,
         .x2 = 0.06,
         .y2 = 0.06,
         .After = {0},
         .AfterNodes = {{}}},
        {.What = "a node click selects the object with the node",
         .x1 = 0.0,
         .y1 = 0.05,
         .ForNodes = true,
         .After = {0},
         .AfterNodes = {{2}}},
        {.What = "an additive click on a selected node unselects it",
         .Before = {{0, {2, 3}}},
         .x1 = 0.0,
         .y1 = 0.05,
         .Additive = true,
         .ForNodes = true,
         .After = {0},
         .AfterNodes = {{3}}},
        {.What = "an additive click on another node of a selected object adds it",
         .Before = {{0, {3}}},
         .x1 = 0.0,
         .y1 = 0.05,
         .Additive = true,
         .ForNodes = true,
         .After = {0},
         .AfterNodes = {{2, 3}}},
        {.What = "a rectangle over selected and unselected nodes adds and keeps",
         .Before = {{0, {2}}},
         .x1 = -0.01,
         .y1 = 0.04,
         .Drag = true,
         .x2 = 0.06,
         .y2 = 0.06,
         .Additive = true,
         .SelectionTestOnly = true,
         .ChangeSelectionNodes = true,
         .ForNodes = true,
         .After = {0},
         .AfterNodes = {{2, 3}}},
        {.What = "a rectangle of nodes selects an unselected object with them",
         .x1 = -0.01,
         .y1 = 0.04,
         .Drag = true,
         .x2 = 0.06,
         .y2 = 0.06,
         .ForNodes = true,
         .After = {0},
         .AfterNodes = {{2, 3}}},
        {.What = "a node click on the selection replaces every node list",
         .Before = {{0, {4}}, {2, {1}}},
         .x1 = 0.0,
         .y1 = 0.05,
         .SelectionTestOnly = true,
         .ChangeSelectionNodes = true,
         .ForNodes = true,
         .After = {0, 2},
         .AfterNodes = {{2}, {}}},
        {.What = "the selection's test asks only the selected objects",
         .Before = {{2, {}}},
         .x1 = 0.01,
         .y1 = 0.01,
         .SelectionTestOnly = true,
         .Result = false,
         .After = {2},
         .AfterNodes = {{}}},
        {.What = "the selection's test over a selected node",
         .Before = {{0, {2}}},
         .x1 = 0.0,
         .y1 = 0.05,
         .SelectionTestOnly = true,
         .ForNodes = true,
         .After = {0},
         .AfterNodes = {{2}}},
        {.What = "the selection's test over a node that is not selected",
         .Before = {{0, {3}}},
         .x1 = 0.0,
         .y1 = 0.05,
         .SelectionTestOnly = true,
         .ForNodes = true,
         .Result = false,
         .After = {0},
         .AfterNodes = {{3}}},
        {.What = "a line pick gives the segment",
         .x1 = 0.125,
         .y1 = 0.05,
         .ForLines = true,
         .After = {2},
         .AfterNodes = {{2}}},
    };
    for (const THitCase& c : cases) {
        // Each case starts from an empty selection, so earlier cases cannot leak into it.
        Layer.SelectionClear();
        for (const TSelected& s : c.Before)
            Layer.SelectionAdd(Layer.Obj(s.Index), &s.Nodes);
        THitStru hit = c.Drag ? DragDeg(c.x1, c.y1, c.x2, c.y2) : ClickDeg(c.x1, c.y1);
        hit.Additive = c.Additive;
        hit.Complete = c.Complete;
        // The return value is checked separately from the selection, because a test-only call may
        // report a hit without changing anything.
        EXPECT_EQ(Layer.HitTest(Proj, hit, c.SelectionTestOnly, c.ChangeSelectionNodes, c.ForNodes,
                                c.ForLines),
                  c.Result)
            << c.What;
        EXPECT_EQ(SelectedIndices(Layer), c.After) << c.What;
        EXPECT_EQ(NodeLists(Layer), c.AfterNodes) << c.What;
        // An entry without nodes is never counted as a node selection, so there can never be more
        // node selections than selected objects.
        EXPECT_LE(Layer.NodeSelection().size(), Layer.Selection().size()) << c.What;
    }
}

// The layer is drawn 1 mm right and 1 mm up; a click is answered where the object shows.
TEST_F(LayerHitTest, OffsetLayerIsHitWhereItIsDrawn) {
    TMapLayer l;
    l.SetImType(litAREA);
    TDrawer* d = l.AutoDrawers().GetItem(0, 0);
    // A filled square with no outline on a white ground lets the pixel checks below tell inside
    // from outside.
    d->SetFillColor(0x0000C0);
    d->SetLineStyle(psNull);
    l.NewObj(SquareRing(0.0, 0.0, 0.04));
    l.SetOffset({1, 1});
    const TRect view = VP->lgBoundsRect();
    VP->DC->Rectangle(view.Left, view.Top, view.Right, view.Bottom);
    l.Draw(*VP, Proj, view, {}, false, false);

    // Near the upper right corner of the square as drawn, beyond it as stored; and near its
    // stored lower left corner, which the offset uncovered.
    const TPoint shift{VP->LM2Logical(10), VP->LM2Logical(10)};
    const TPoint corner = Logical(0.04, 0.04);
    const TPoint drawn{corner.x + shift.x - 25, corner.y + shift.y - 25};
    const TPoint bare{Logical(0, 0).x + 25, Logical(0, 0).y + 25};
    // These asserts confirm the drawing first, so that a failed hit test below points at HitTest
    // and not at the setup.
    ASSERT_EQ(VP->Bitmap->Pixel(VP->DC->LPtoDP(drawn).x, VP->DC->LPtoDP(drawn).y), 0x0000C0u);
    ASSERT_EQ(VP->Bitmap->Pixel(VP->DC->LPtoDP(bare).x, VP->DC->LPtoDP(bare).y), kWhite);

    EXPECT_TRUE(l.HitTest(Proj, Click(drawn, 2), false, false, false, false));
    EXPECT_EQ(l.SelectionCount(), 1);
    l.SelectionClear();
    EXPECT_FALSE(l.HitTest(Proj, Click(bare, 2), false, false, false, false));
    EXPECT_EQ(l.SelectionCount(), 0);
}

// Symbols measure their marks through drawers the test prepares for the question's viewport.
TEST_F(LayerHitTest, SymbolsAreHitByTheirMarks) {
    TMapLayer l;
    l.SetImType(litSYMBOL);
    l.NewObj({{Rad(0.02), Rad(0.02)}});
    l.NewObj({{Rad(0.08), Rad(0.02)}});
    const TPoint p = Logical(0.08, 0.02);
    // A click 10 units off the second symbol's centre still falls on its mark. A click between the
    // two symbols hits neither.
    EXPECT_TRUE(l.HitTest(Proj, Click({p.x + 10, p.y - 10}, 1), false, false, false, false));
    EXPECT_EQ(SelectedIndices(l), std::vector<int>{1});
    EXPECT_FALSE(l.HitTest(Proj, ClickDeg(0.05, 0.05), false, false, false, false));
}

// ---- Selecting

TEST_F(LayerHitTest, ByIndexSkipsIndicesOutsideTheLayerAndRepeatedOnes) {
    // The indices -1, 3 and 1000000 are outside the layer and the second 2 is a repeat, so only 2
    // and 0 remain, in the order given.
    Layer.SelectionSelectByIndex({2, -1, 0, 3, 2, 1000000});
    EXPECT_EQ(SelectedIndices(Layer), (std::vector<int>{2, 0}));
    Layer.SelectionUnselect(5);
    Layer.SelectionUnselect(-1);
    EXPECT_EQ(Layer.SelectionCount(), 2);
    // The argument is a position in the selection, not an object index. Removing position 0 drops
    // object 2 and leaves object 0, while 5 and -1 are ignored.
    Layer.SelectionUnselect(0);
    EXPECT_EQ(SelectedIndices(Layer), std::vector<int>{0});
}

TEST_F(LayerHitTest, ByPropsAllAndInvert) {
    Layer.Obj(0)->Flags = 0x10;
    Layer.Obj(2)->Flags = 0x18;
    // Object 2 is selected because its flags 0x18 share bit 0x08 with the mask. Object 0's flags
    // 0x10 do not.
    Layer.SelectionSelectByProps(0x08);
    EXPECT_EQ(SelectedIndices(Layer), std::vector<int>{2});
    Layer.SelectionSelectInvert();
    EXPECT_EQ(SelectedIndices(Layer), (std::vector<int>{0, 1}));
    // The return value is the number of objects selected, here all 3.
    EXPECT_EQ(Layer.SelectionSelectAll(), 3);
    EXPECT_EQ(SelectedIndices(Layer), (std::vector<int>{0, 1, 2}));
    Layer.SelectionSelectInvert();
    EXPECT_EQ(Layer.SelectionCount(), 0);
}

TEST_F(LayerHitTest, ByMaskSelectsWhatMeetsAMaskObjectOrLiesInIt) {
    const auto inner =
        TGeomObject::CreateFromCoordPoints(5, SquareRing(0.12, 0.01, 0.01).data(), kImArea);
    const auto outer =
        TGeomObject::CreateFromCoordPoints(5, SquareRing(-0.01, -0.01, 0.065).data(), kImArea);
    // The null entry is passed over. Square 2 is taken because the small inner mask lies within
    // it, and each call replaces the previous selection.
    Layer.SelectionSelectByMask({nullptr, inner.get()}, false);
    EXPECT_EQ(SelectedIndices(Layer), std::vector<int>{2});
    // The outer mask spans -0.01 to 0.055, so square 0 lies wholly in it and square 1 crosses its
    // edge. Both are taken when the second argument is false.
    Layer.SelectionSelectByMask({outer.get()}, false);
    EXPECT_EQ(SelectedIndices(Layer), (std::vector<int>{0, 1}));
    // With true, only square 0 is taken: it lies wholly in a mask. Square 1 only crosses the outer
    // edge and square 2 only contains the inner mask, so neither qualifies.
    Layer.SelectionSelectByMask({outer.get(), inner.get()}, true);
    EXPECT_EQ(SelectedIndices(Layer), std::vector<int>{0});
    // An empty mask list clears the selection.
    Layer.SelectionSelectByMask({}, true);
    EXPECT_EQ(Layer.SelectionCount(), 0);
}

struct TKeyCase {
    const char* What;
    TArrayOfArrayOfVariant Keys;
    std::vector<int> After;
};

TEST(LayerSelectByKeys, EachKeySelectsOneObjectInObjectOrder) {
    TMapLayer l;
    l.SetImType(litAREA);
    // Keys 5, 3, none, 5, "a", 7.
    const TArrayOfArrayOfVariant ids = {{TVariant(int32_t(5))},
                                        {TVariant(int32_t(3))},
                                        {},
                                        {TVariant(int32_t(5))},
                                        {TVariant(QStringLiteral("a"))},
                                        {TVariant(int32_t(7)), TVariant(int32_t(1))}};
    for (const TArrayOfVariant& id : ids)
        l.NewObj(SquareRing(0, 0, 1))->SetId(id);
    const TVariant five(int32_t(5)), three(int32_t(3));
    const TKeyCase cases[] = {
        {"keys in any order select in object order", {{five}, {three}}, {0, 1}},
        {"a key given twice selects an object once", {{three}, {three}}, {1}},
        {"a key given twice selects two objects of that key", {{five}, {five}}, {0, 3}},
        {"no keys select the objects without key", {}, {2}},
        {"a key of no object", {{TVariant(int32_t(4))}}, {}},
        {"a shorter key is another key", {{TVariant(int32_t(7))}}, {}},
        {"keys of mixed kinds", {{TVariant(QStringLiteral("a"))}, {five}, {TVariant(2.5)}}, {0, 4}},
    };
    for (const TKeyCase& c : cases) {
        // Each key given takes one matching object not yet taken, in object order, and the return
        // value is the count selected. Key 5 twice takes objects 0 and 3, key 3 twice finds only
        // object 1, an empty key list takes the object without an id, and 2.5 matches nothing.
        EXPECT_EQ(l.SelectionSelectByKeys(c.Keys), int(c.After.size())) << c.What;
        EXPECT_EQ(SelectedIndices(l), c.After) << c.What;
    }
}

TEST(LayerSelectDuplicates, RunsOfEqualKeysSelectedTogetherAndCountedOnce) {
    TMapLayer l;
    l.SetImType(litAREA);
    // Keys 1, 2, 1, none, 1, 2, 3, none.
    const int keys[] = {1, 2, 1, 0, 1, 2, 3, 0};
    for (const int k : keys) {
        // A key of 0 in the table means the object gets no id at all.
        TAbstractDrawable* o = l.NewObj(SquareRing(0, 0, 1));
        if (k)
            o->SetId({TVariant(int32_t(k))});
    }
    // Without keyless objects, the groups are key 1 (objects 0, 2, 4) and key 2 (1, 5), and 2 is
    // the number of groups. Key 3 has a single object, so it is left out. Passing true adds the
    // keyless objects 3 and 7 as one more group, placed first, for a count of 3.
    EXPECT_EQ(l.SelectionSelectDuplicates(false), 2);
    EXPECT_EQ(SelectedIndices(l), (std::vector<int>{0, 2, 4, 1, 5}));
    EXPECT_EQ(l.SelectionSelectDuplicates(true), 3);
    EXPECT_EQ(SelectedIndices(l), (std::vector<int>{3, 7, 0, 2, 4, 1, 5}));
    EXPECT_EQ(l.Obj(0)->Id()[0].IntValue(), 1) << "the layer keeps its order";
}

TEST_F(LayerHitTest, SortByIndexMovesTheNodeListsAlong) {
    const TArrayOfInteger two{2}, four{4};
    Layer.SelectionAdd(Layer.Obj(2), &four);
    Layer.SelectionAdd(Layer.Obj(0));
    Layer.SelectionAdd(Layer.Obj(1), &two);
    // Sorting reorders the node lists together with their objects, so object 1 keeps {2} and
    // object 2 keeps {4}.
    Layer.SortSelectionByIndex();
    EXPECT_EQ(SelectedIndices(Layer), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(NodeLists(Layer), (Lists{{}, {2}, {4}}));
    // Only the two entries that have nodes are counted, not all three selected objects.
    EXPECT_EQ(Layer.NodeSelectionCount(), 2);
}

TEST_F(LayerHitTest, DeletingAnEmptySelectionLeavesTheLayer) {
    const TDateTime stamp = Layer.ObjStamp();
    // Deleting nothing returns 0 and leaves the object stamp unchanged.
    EXPECT_EQ(Layer.SelectionDeleteObjects(), 0);
    EXPECT_EQ(Layer.ObjCount(), 3);
    EXPECT_EQ(Layer.ObjStamp(), stamp);

    const TAbstractDrawable* kept = Layer.Obj(1);
    Layer.SelectionSelectByIndex({2, 0});
    // The survivor moves to index 0 as the same object, and deleting also empties the selection.
    EXPECT_EQ(Layer.SelectionDeleteObjects(), 2);
    EXPECT_EQ(Layer.ObjCount(), 1);
    EXPECT_EQ(Layer.Obj(0), kept);
    EXPECT_EQ(Layer.SelectionCount(), 0);
}

} // namespace
