/*
 * Exercises a map layer's editing of its selection at node level: each selected object may carry a
 * list of node numbers counted from 1, and the NodeSelection methods widen, step, delete, reorder,
 * reduce, move, snap and check those nodes. The Selection methods act on whole selected objects,
 * their copies and their drawers. The LayerNodes fixture holds a line layer, adds objects from
 * degree coordinates and selects them with or without a node list; NodeLists, SelectedIndices and
 * NodesOf read the results back. A second fixture gives three squares with two automatic drawers
 * for the tests on exposed, common and manual drawers, including a round trip through a streamer.
 */
#include "graphics/area_drawers.h"
#include "graphics/drawer_square.h"
#include "graphics/line_drawer.h"
#include "selection_fixtures.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvane;
using namespace corvane::testing;

namespace {

using Lists = std::vector<TArrayOfInteger>;
using Points = std::vector<TDoublePoint>;

// A straight line of n nodes along the equator, a degree apart, starting at x degrees.
TArrayOfCoordPoint StraightLine(int n, double y = 0) {
    // Nodes at x = 0, 1, ..., n - 1, all with the same y; StraightLine(3, 1) gives (0, 1), (1, 1),
    // (2, 1) before Degrees converts them.
    Points p;
    for (int k = 0; k < n; ++k)
        p.push_back({double(k), y});
    return Degrees(p);
}

class LayerNodes : public ::testing::Test {
protected:
    // Every test starts with a line layer and switches the type before adding areas or points.
    LayerNodes() { Layer.SetImType(litLINE); }

    TGeomObject& Add(const TArrayOfCoordPoint& nodes) {
        // A reference cast throws std::bad_cast if the new object is not a TGeomObject, so a test
        // never runs on a wrong object.
        return dynamic_cast<TGeomObject&>(*Layer.NewObj(nodes));
    }
    void Select(TGeomObject& g, std::optional<TArrayOfInteger> nodes = std::nullopt) {
        // No optional selects the object without a node list; a list is passed by address.
        Layer.SelectionAdd(&g, nodes ? &*nodes : nullptr);
    }

    TMapLayer Layer;
};

// ---- Node selection

TEST_F(LayerNodes, NextAndPreviousNodeWrapAround) {
    struct TCase {
        std::optional<TArrayOfInteger> Before;
        bool Next;
        TArrayOfInteger After;
    };
    // Node numbers on the 8-node line: 8 steps forward to 1 and 1 steps back to 8; from {3, 7} the
    // step keeps one node, 7 forward or 3 back; with no nodes either way gives 1.
    const TCase cases[] = {
        {TArrayOfInteger{8}, true, {1}},    {TArrayOfInteger{1}, false, {8}},
        {TArrayOfInteger{3, 7}, true, {7}}, {TArrayOfInteger{3, 7}, false, {3}},
        {TArrayOfInteger{3}, true, {4}},    {TArrayOfInteger{3}, false, {2}},
        {std::nullopt, true, {1}},          {std::nullopt, false, {1}},
    };
    TGeomObject& g = Add(StraightLine(8));
    TGeomObject& other = Add(StraightLine(3, 1));
    for (const TCase& c : cases) {
        Layer.SelectionClear();
        Select(g, c.Before);
        // The second object always holds node 2, so each case also shows it stepping to 3 or back
        // to 1.
        Select(other, TArrayOfInteger{2});
        if (!c.Before)
            Layer.NodeSelectionNone();
        Layer.NodeSelectionNext(c.Next);
        EXPECT_EQ(NodeLists(Layer)[0], c.After);
        EXPECT_EQ(NodeLists(Layer)[1], (TArrayOfInteger{c.Before ? (c.Next ? 3 : 1) : 1}));
    }
}

TEST_F(LayerNodes, AllNoneSubpolyAndSpan) {
    Layer.SetImType(litAREA);
    // Two rings in one area: nodes 1 to 5 close the first and nodes 6 to 10 the second, so node 7
    // lies in the second ring.
    Points two{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}, {6, 0}, {6, 1}, {7, 1}, {7, 0}, {6, 0}};
    TGeomObject& rings = Add(Degrees(two));
    Points ten;
    for (int k = 0; k < 9; ++k)
        ten.push_back({std::cos(k * 0.7), std::sin(k * 0.7)});
    // Nine points plus the repeated first one make a closed ring of 10 nodes.
    ten.push_back(ten.front());
    TGeomObject& ring = Add(Degrees(ten));

    Select(rings, TArrayOfInteger{7});
    Select(ring, TArrayOfInteger{2, 9});
    Layer.NodeSelectionAllOfSubpoly();
    EXPECT_EQ(NodeLists(Layer)[0], (TArrayOfInteger{6, 7, 8, 9, 10}));
    EXPECT_EQ(NodeLists(Layer)[1], ring.AllNodes());

    Layer.NodeSelectionNone();
    EXPECT_FALSE(Layer.HasNodeSelection());
    Layer.NodeSelectionAllOfSubpoly();
    EXPECT_FALSE(Layer.HasNodeSelection()) << "nothing to widen";

    Layer.NodeSelectionAll();
    // 10 nodes in each of the two objects.
    EXPECT_EQ(Layer.NodeSelectionCount(), 20);

    Layer.SelectionClear();
    Select(ring, TArrayOfInteger{2, 9});
    // Replaces {2, 9} with the nodes along the shorter way round the ring, as NodesShortestPath
    // gives them.
    Layer.NodeSelectionSequentialSpan();
    EXPECT_EQ(NodeLists(Layer)[0], ring.NodesShortestPath(2, 9));
}

// ---- Node editing

TEST_F(LayerNodes, DeletingDownToOneNodeKeepsOnlyThoseObjectsSelected) {
    TGeomObject& a = Add(StraightLine(5));
    TGeomObject& b = Add(StraightLine(5, 1));
    TGeomObject& c = Add(StraightLine(5, 2));
    Select(a, TArrayOfInteger{1, 2, 3, 4, 5});
    Select(b, TArrayOfInteger{2});
    Select(c);
    int single = -1;
    // Deleting every node of a leaves it one node; b loses node 2 (5 to 4 nodes); c has no node
    // list and is untouched. The out value counts objects left with one node, and the selection
    // narrows to them.
    Layer.NodeSelectionDelete(single);
    EXPECT_EQ(single, 1);
    EXPECT_EQ(a.NP(), 1) << "never below one node";
    EXPECT_EQ(b.NP(), 4);
    EXPECT_EQ(SelectedIndices(Layer), std::vector<int>{0});
    EXPECT_EQ(NodeLists(Layer), (Lists{{1}}));
    EXPECT_TRUE(a.FlagsAny(kFlagMoved) && b.FlagsAny(kFlagMoved));
    EXPECT_FALSE(c.FlagsAny(kFlagMoved));

    // Nothing left with one node: the selection stays, without nodes.
    Layer.SelectionClear();
    Select(b, TArrayOfInteger{1});
    Select(c, TArrayOfInteger{5});
    // b drops node 1 and c node 5, 4 + 3 nodes remaining; with no object down to one node the
    // selection stays and only the node lists empty.
    Layer.NodeSelectionDelete(single);
    EXPECT_EQ(single, 0);
    EXPECT_EQ(Layer.SelectionCount(), 2);
    EXPECT_TRUE(Layer.NodeSelection().empty());
    EXPECT_EQ(b.NP() + c.NP(), 7);
}

TEST_F(LayerNodes, EndpointRevertReduceAndFalseBorders) {
    TGeomObject& a = Add(StraightLine(5));
    const Points before = NodesOf(a);
    // With nodes 4 and 2 selected, node 2 moves to the end, the rest keep their order, and the
    // node selection is cleared.
    Select(a, TArrayOfInteger{4, 2});
    Layer.NodeSelectionMakeEndpoint();
    EXPECT_EQ(NodesOf(a), (Points{before[0], before[2], before[3], before[4], before[1]}));
    EXPECT_FALSE(Layer.HasNodeSelection());

    TGeomObject& b = Add(StraightLine(6, 1));
    const Points line = NodesOf(b);
    Layer.SelectionClear();
    // Runs 2 to 4 and 6; only the first has more than one node, so only it is reversed in place.
    Select(b, TArrayOfInteger{2, 3, 4, 6});
    int segments = -1;
    Layer.NodeSelectionRevert(segments);
    EXPECT_EQ(segments, 1) << "a run of one node reverses nothing";
    EXPECT_EQ(NodesOf(b), (Points{line[0], line[3], line[2], line[1], line[4], line[5]}));

    // A nearly straight node goes from the first run; the second run moves down with it.
    TGeomObject& wavy = Add({{0, 0}, {0.01, 1e-8}, {0.02, 0}, {0.03, 0.01}, {0.04, 0.01}});
    Layer.SelectionClear();
    Select(wavy, TArrayOfInteger{1, 2, 3, 5});
    Layer.NodeSelectionReduce(segments, 0.01, 3.1, 0);
    EXPECT_EQ(segments, 1);
    EXPECT_EQ(wavy.NP(), 4);
    // Node 2 is removed, so the old nodes 3 and 5 are renumbered 2 and 4.
    EXPECT_EQ(NodeLists(Layer)[0], (TArrayOfInteger{1, 2, 4}));
    EXPECT_TRUE(wavy.FlagsAny(kFlagMoved));

    Layer.SetImType(litAREA);
    TGeomObject& area = Add(SquareRing(0, 0, 1));
    Layer.SelectionAdd(&area);
    EXPECT_EQ(Layer.NodeSeltionToggleFalseBorder(), 0) << "no node selection";
    Layer.SelectionClear();
    Select(area, TArrayOfInteger{1, 2, 3});
    // Selecting nodes 1 to 3 marks one chain from node 1 to node 3; toggling again removes it.
    EXPECT_EQ(Layer.NodeSeltionToggleFalseBorder(), 1);
    EXPECT_EQ(area.FalseBorder(), (TArrayOfNodesChain{{1, 3}}));
    EXPECT_EQ(Layer.NodeSeltionToggleFalseBorder(), 1);
    EXPECT_FALSE(area.HasFalseBorders());
}

TEST_F(LayerNodes, TranslateRotateMovesSelectedNodesOrWholeObjects) {
    TSelectionView view;
    TGeomObject& a = Add(StraightLine(3));
    const Points before = NodesOf(a);
    // With nothing selected nothing moves and the call reports false.
    EXPECT_FALSE(Layer.NodeSelectionTranslateRotate(10, 0, 0, false, nullptr, view.Proj));
    EXPECT_EQ(NodesOf(a), before);

    Select(a, TArrayOfInteger{2});
    // Only selected node 2 moves, and only along x.
    EXPECT_TRUE(Layer.NodeSelectionTranslateRotate(10, 0, 0, false, nullptr, view.Proj));
    const Points moved = NodesOf(a);
    EXPECT_EQ(moved[0], before[0]);
    EXPECT_EQ(moved[2], before[2]);
    // 1 mm at 1 : 1 000 000 is a kilometre.
    EXPECT_NEAR((moved[1].x - before[1].x) * 6371.007, 1.0, 0.01);
    EXPECT_DOUBLE_EQ(moved[1].y, before[1].y);

    // With the fourth argument true the whole object moves, unselected nodes included.
    EXPECT_TRUE(Layer.NodeSelectionTranslateRotate(10, 0, 0, true, nullptr, view.Proj));
    EXPECT_GT(NodesOf(a)[0].x, before[0].x) << "whole object";
}

// The rings of one case, the message it must produce, and the node list expected for each object
// in order.
struct TTopoCase {
    const char* What;
    std::vector<Points> Rings;
    QString Message;
    Lists Nodes;
};

TEST_F(LayerNodes, TopologyCheckSelectsTheFaultyNodes) {
    const Points ccw{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}; // code 7
    const Points cw{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}};  // valid
    const Points open{{0, 0}, {0, 4}, {4, 4}, {4, 0}};        // code 4
    const QString closing = TGeomObject::CheckTopoMessage(4);
    const TTopoCase cases[] = {
        {"a valid object between two different faults gives the last",
         {ccw, cw, open},
         closing,
         {{1, 2, 3, 4, 5}, {}, {4}}},
        {"two neighbours with different faults",
         {ccw, open},
         QStringLiteral("Błędy topologii (różne)"),
         {{1, 2, 3, 4, 5}, {4}}},
        {"the same fault twice", {open, open}, closing, {{4}, {4}}},
        {"nothing wrong", {cw}, QString(), {{}}},
    };
    Layer.SetImType(litAREA);
    for (const TTopoCase& c : cases) {
        // Each case starts from an empty layer; every ring is selected with node 1 only, and the
        // check then replaces those lists.
        Layer.DestroyAndRemoveAll();
        for (const Points& r : c.Rings)
            Select(Add(Degrees(r)), TArrayOfInteger{1});
        QString message = QStringLiteral("old");
        // The message is always overwritten: the fault's own text when all faults share a code, a
        // fixed text when neighbouring faults differ, empty when nothing is wrong.
        Layer.NodeSelectionByCheckTopo(message);
        EXPECT_EQ(message, c.Message) << c.What;
        EXPECT_EQ(NodeLists(Layer), c.Nodes) << c.What;
    }
    Layer.SelectionClear();
    QString message = QStringLiteral("old");
    Layer.NodeSelectionByCheckTopo(message);
    // With nothing selected the old message is cleared as well.
    EXPECT_TRUE(message.isEmpty());
}

// ---- Snapping

TEST_F(LayerNodes, SnapTemplateFindsOtherNodesInTheBoxes) {
    TGeomObject& a = Add(Degrees({{0, 0}, {1, 0}, {2, 0}}));
    TGeomObject& b = Add(Degrees({{0, 1}, {1, 1.001}, {2, 1}}));
    Add(Degrees({{50, 50}, {51, 51}}));
    // The first point is a's own node 2; the second lies near b's node 2 at (1, 1.001).
    const TArrayOfCoordPoint points = Degrees({{1, 0}, {1.0005, 1.0005}});
    // One square box per point, h degrees to each side.
    const auto around = [&](double h) {
        TArrayOfCoordBox boxes;
        for (const TDoublePoint& p : points)
            boxes.push_back({{p.x - Rad(h), p.y - Rad(h)}, {p.x + Rad(h), p.y + Rad(h)}});
        return boxes;
    };

    TSnapTemplate t;
    EXPECT_TRUE(Layer.GetSnapTemplate(points, around(0.01), false, t));
    ASSERT_EQ(t.size(), 2u) << "sized by the layer";
    // An x beyond 2π marks an entry with no node found.
    EXPECT_GT(t[0].Point.x, 2 * std::numbers::pi) << "the point's own node does not count";
    EXPECT_EQ(t[1].Obj, &b);
    EXPECT_EQ(t[1].Node, 2);
    EXPECT_EQ(t[1].Point, b.cPoint()[1]);

    // Object by object, box by box: the first node of each object in each box.
    t.assign(5, TSnapTemplateEntry{});
    EXPECT_TRUE(Layer.GetSnapTemplate(points, around(1.5), true, t));
    // Object c, far from both boxes, adds nothing.
    ASSERT_EQ(t.size(), 4u);
    const TGeomObject* objects[] = {&a, &a, &b, &b};
    for (size_t k = 0; k < t.size(); ++k) {
        EXPECT_EQ(t[k].Obj, objects[k]) << k;
        EXPECT_EQ(t[k].Node, 1) << k;
    }

    const TSnapTemplate kept = t;
    EXPECT_FALSE(Layer.GetSnapTemplate(points, {around(1)[0]}, true, t));
    EXPECT_EQ(t.size(), kept.size()) << "lists of different lengths are refused";
    // A box with no node in it gives false and leaves the template empty.
    EXPECT_FALSE(Layer.GetSnapTemplate(Degrees({{30, 30}}), {{{0.5, 0.5}, {0.6, 0.6}}}, true, t));
    EXPECT_TRUE(t.empty());
}

TEST_F(LayerNodes, SelectedNodesAsPointsAndSnappedOntoATemplate) {
    TGeomObject& a = Add(StraightLine(4));
    TGeomObject& b = Add(StraightLine(3, 1));
    const Points pa = NodesOf(a), pb = NodesOf(b);
    Select(a, TArrayOfInteger{1, 3});
    Select(b, TArrayOfInteger{2});
    // Selected nodes in object order, then node order.
    EXPECT_EQ(Layer.NodeSelectionAsPoints(), (TArrayOfCoordPoint{pa[0], pa[2], pb[1]}));

    const TDoublePoint p{Rad(9), Rad(9)}, q{Rad(8), Rad(8)};
    // The middle entry has x = 3π, beyond 2π, so it moves nothing. Entries are used in the order
    // of the selected nodes; the third moves b's node 2 even though it names a.
    const TSnapTemplate t{{p, nullptr, 0}, {{3 * std::numbers::pi, 0}, nullptr, 0}, {q, &a, 1}};
    int current = 0;
    Layer.NodeSelectionSnap(t, current);
    // Advanced past all three entries.
    EXPECT_EQ(current, 3);
    EXPECT_EQ(NodesOf(a), (Points{p, pa[1], pa[2], pa[3]})) << "a gap leaves node 3";
    EXPECT_EQ(NodesOf(b), (Points{pb[0], q, pb[2]}));
    EXPECT_TRUE(a.FlagsAny(kFlagMoved));
}

// ---- Acting on the selected objects

TEST_F(LayerNodes, InsertedAndAppendedNodesBecomeTheNodeSelection) {
    TGeomObject& a = Add(StraightLine(5));
    TGeomObject& b = Add(StraightLine(5, 1));
    const TArrayOfCoordPoint two = Degrees({{9, 9}, {9, 10}});
    Select(a);
    Select(b, TArrayOfInteger{2});
    // With the second argument false only objects with a node list get nodes: b's new nodes follow
    // its node 2 and become its selection {3, 4}.
    EXPECT_EQ(Layer.SelectionInsertNodes(two, false, false, false), 2) << "only b has nodes";
    EXPECT_EQ(b.NP(), 7);
    EXPECT_EQ(b.cPoint()[2], two[0]);
    EXPECT_EQ(NodeLists(Layer), (Lists{{}, {3, 4}}));
    EXPECT_FALSE(a.FlagsAny(kFlagMoved));

    EXPECT_EQ(Layer.SelectionInsertNodes(two, true, false, false), 4);
    // With it true, a gets nodes too, at the end: a has 7 nodes after two more, b 9.
    EXPECT_EQ(NodeLists(Layer), (Lists{{6, 7}, {8, 9}}));
    // The last argument true still inserts nodes but leaves no node selection.
    EXPECT_EQ(Layer.SelectionInsertNodes(two, true, false, true), 4);
    EXPECT_FALSE(Layer.HasNodeSelection());
    EXPECT_EQ(a.NP(), 9);
    EXPECT_EQ(Layer.SelectionInsertNodes({}, true, false, false), 0);

    Layer.SetImType(litSYMBOL);
    TGeomObject& point = Add(Degrees({{3, 3}}));
    Layer.SelectionClear();
    Select(point);
    // The point object grows from 1 to 3 nodes.
    EXPECT_EQ(Layer.SelectionInsertNodes(two, true, false, false), 2);
    EXPECT_EQ(point.NP(), 3);
    EXPECT_FALSE(Layer.HasNodeSelection()) << "a point's new nodes are not selected";
}

TEST_F(LayerNodes, DuplicatesTakeThePlaceOfTheirOriginalsInTheSelection) {
    TGeomObject& a = Add(StraightLine(5));
    a.SetId({TVariant(int32_t(4))});
    TGeomObject& b = Add(StraightLine(3, 1));
    Select(a, TArrayOfInteger{2, 3});
    Select(b);
    // Each copy replaces its original in the selection; a's copy holds only its selected nodes 2
    // and 3, b's copy all of b, and the originals are kept.
    EXPECT_EQ(Layer.SelectionDuplicate(true), 2);
    EXPECT_EQ(Layer.ObjCount(), 4);
    EXPECT_EQ(SelectedIndices(Layer), (std::vector<int>{2, 3}));
    const TGeomObject& copy = Geom(Layer, 2);
    EXPECT_TRUE(copy.Id().empty());
    EXPECT_EQ(NodesOf(copy), (Points{a.cPoint()[1], a.cPoint()[2]}));
    EXPECT_EQ(NodeLists(Layer), (Lists{{1, 2}, {1, 2, 3}})) << "b had no nodes: all copied";
    EXPECT_EQ(a.NP(), 5);

    // Copies the copies at indices 2 and 3, so index 4 is a's 2-node copy copied again.
    EXPECT_EQ(Layer.SelectionDuplicate(false), 2);
    EXPECT_EQ(Geom(Layer, 4).NP(), 2);
}

TEST_F(LayerNodes, CloseUndoAndDelete) {
    Layer.SetImType(litAREA);
    TGeomObject& open = Add(Degrees({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    TGeomObject& closed = Add(SquareRing(2, 0, 1));
    Select(open, TArrayOfInteger{4});
    Select(closed, TArrayOfInteger{5});
    // Only the open ring gets a closing node; the square is already closed and is not flagged as
    // moved.
    EXPECT_EQ(Layer.SelectionCloseObjects(), 1);
    EXPECT_EQ(open.NP(), 5);
    EXPECT_TRUE(open.FlagsAny(kFlagMoved));
    EXPECT_FALSE(closed.FlagsAny(kFlagMoved));

    // Removes the last node of each selected object, so the square loses its closing node and its
    // selected node 5 with it.
    Layer.SelectionUndoNodeAppend();
    EXPECT_EQ(open.NP(), 4);
    EXPECT_EQ(closed.NP(), 4);
    EXPECT_EQ(NodeLists(Layer), (Lists{{4}, {}})) << "the deleted node leaves the list";

    // Returns the number of objects removed.
    EXPECT_EQ(Layer.SelectionDeleteObjects(), 2);
    EXPECT_EQ(Layer.ObjCount(), 0);
}

// ---- Drawers and flags

class LayerSelectionDrawers : public ::testing::Test {
protected:
    LayerSelectionDrawers() {
        Layer.SetImType(litAREA);
        Layer.AutoDrawers().GetItem(0, 0)->SetFillColor(0x112233);
        for (int k = 0; k < 3; ++k)
            Layer.NewObj(SquareRing(k * 2, 0, 1));
        // The third square (index 2) uses automatic drawer row 1, which shares row 0's fill but
        // not its line width.
        Layer.ObjAssignAutoDrawer(2, 1);
        Layer.AutoDrawers().GetItem(0, 1)->SetFillColor(0x112233);
        Layer.AutoDrawers().GetItem(0, 1)->SetLineWidth(0.7);
    }
    const TDrawer* DrawerOf(int i) const { return Layer.Obj(i)->GetDrawers()[0]; }

    TMapLayer Layer;
};

TEST_F(LayerSelectionDrawers, ExposedWithRepeatsOrOnceAndTheirCommonStyle) {
    EXPECT_TRUE(Layer.SelectionExposeDrawers().empty());
    EXPECT_EQ(Layer.SelectionMakeCommonDrawer(), nullptr);
    Layer.SelectionSelectAll();
    TDrawer* d0 = Layer.AutoDrawers().GetItem(0, 0);
    TDrawer* d1 = Layer.AutoDrawers().GetItem(0, 1);
    // One entry per selected object, repeats kept; the unique form keeps the first of each.
    EXPECT_EQ(Layer.SelectionExposeDrawers(), (TArrayOfDrawer{d0, d0, d1}));
    EXPECT_EQ(Layer.SelectionExposeDrawersUnique(), (TArrayOfDrawer{d0, d1}));
    const std::unique_ptr<TDrawer> common = Layer.SelectionMakeCommonDrawer();
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->ClassType(), TAreaDrawer::Class());
    EXPECT_EQ(common->pFillColor(), 0x112233u);
    // The common drawer keeps only what all exposed drawers share: the fill, not the line width.
    EXPECT_NE(common->pLineWidth(), 0.7) << "widths differ";
}

TEST_F(LayerSelectionDrawers, ManualDrawersAreKeptThroughTheObjectsRecordAndRevoked) {
    Layer.SelectionSelectByIndex({0, 2});
    // One copy per selected object, in selection order; object 1 stays on the automatic drawer.
    const TArrayOfDrawer copies = Layer.SelectionAddManualDrawers();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(Layer.ManualDrawersSize(), 2);
    EXPECT_EQ(DrawerOf(0), copies[0]);
    EXPECT_EQ(DrawerOf(2), copies[1]);
    EXPECT_EQ(DrawerOf(1), Layer.AutoDrawers().GetItem(0, 0));
    EXPECT_TRUE(Layer.Obj(0)->HasManualDrawer());
    copies[1]->SetFillColor(0x445566);

    // Written and read again, each object finds its drawer in the right table.
    auto s = LayerStreamer(kMapFileVersion);
    // Header first, then objects, and read back in that order from position 0; objects refer to
    // drawers in the header's tables.
    Layer.SaveHeaderToStreamer(*s, true);
    Layer.SaveObjectsToStreamer(*s);
    s->SetPosition(0);
    TMapLayer read;
    read.LoadHeaderFromStreamer(*s, true);
    read.LoadObjectsFromStreamer(*s);
    EXPECT_EQ(read.Obj(2)->GetDrawers()[0]->pFillColor(), 0x445566u);
    EXPECT_EQ(read.Obj(2)->GetDrawers()[0], read.ManualDrawers().FindItem(0, 1));
    EXPECT_TRUE(read.ErrorReport.isEmpty());

    // With several automatic drawers only the override bits go.
    Layer.Obj(0)->Flags |= 0x8;
    // With two automatic drawers object 0 keeps its manual drawer and loses only the bit.
    Layer.SelectionRevokeManualDrawers(0xFFFFFFFF);
    EXPECT_FALSE(Layer.Obj(0)->FlagsAny(0x8));
    EXPECT_TRUE(Layer.Obj(0)->HasManualDrawer());

    // With one automatic drawer an object that overrides nothing more goes back to it.
    TMapLayer single;
    single.SetImType(litAREA);
    for (int k = 0; k < 3; ++k)
        single.NewObj(SquareRing(k * 2, 0, 1));
    single.SelectionSelectAll();
    // With one automatic drawer all three objects share a single manual copy.
    EXPECT_EQ(single.SelectionAddManualDrawers().size(), 1u);
    single.Obj(0)->Flags |= 0x8;
    single.Obj(2)->Flags |= 0x8 | 0x1000;
    // Objects 0 and 1 then override nothing and return to the automatic drawer; object 2 still has
    // 0x1000 set.
    single.SelectionRevokeManualDrawers(0x8);
    EXPECT_FALSE(single.Obj(0)->HasManualDrawer());
    EXPECT_FALSE(single.Obj(1)->HasManualDrawer());
    EXPECT_EQ(single.Obj(0)->GetDrawers()[0], single.AutoDrawers().GetItem(0, 0));
    EXPECT_TRUE(single.Obj(2)->HasManualDrawer()) << "still overrides its fill colour";
    EXPECT_EQ(single.ManualDrawersSize(), 1);
    single.SelectionRevokeManualDrawers(0x1000);
    EXPECT_FALSE(single.Obj(2)->HasManualDrawer());
    EXPECT_EQ(single.ManualDrawersSize(), 0) << "the unused manual drawer is freed";
}

TEST_F(LayerSelectionDrawers, FlagsOnlyThoseTheObjectsSupport) {
    Layer.SelectionSelectByIndex({1});
    // Only the bits the objects support are stored: 0x80000000 is dropped, and object 0, not
    // selected, stays at 0.
    Layer.SelectionSetFlags(0x80000000 | kFlagMoved | 0x8, true);
    EXPECT_EQ(Layer.Obj(1)->Flags, kFlagMoved | 0x8);
    EXPECT_EQ(Layer.Obj(0)->Flags, 0u);
    Layer.SelectionSetFlags(0x8, false);
    EXPECT_EQ(Layer.Obj(1)->Flags, kFlagMoved);
}

} // namespace
