/*
 * Exercises editing of TGeomObject: inserting and deleting nodes with false borders renumbered,
 * closing, reversing and reducing runs, node lists and shortest paths over rings, changes of type
 * and export, cutting and datum transforms. Objects are built through Geom from literal nodes;
 * Numbered puts node k at (k, 0) so Xs can show order and positions as x values alone. Node and
 * sub numbers in these calls start at 1, and the box from cBox is checked after edits that move
 * nodes.
 */
#include "geom_builders.h"

#include "foundation/geo/geodesy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace corvane {
namespace {

using Points = std::vector<TDoublePoint>;
using Ints = TArrayOfInteger;

// Nodes (k, 0) for k = 1..n: node k is at x = k.
Points Numbered(int n) {
    Points p;
    for (int k = 1; k <= n; ++k)
        p.push_back({double(k), 0});
    return p;
}

// Only x is read, which is enough for objects built from Numbered since all their nodes lie on y =
// 0.
std::vector<double> Xs(const TGeomObject& g) {
    std::vector<double> xs;
    for (const TDoublePoint& p : Nodes(g))
        xs.push_back(p.x);
    return xs;
}

TEST(GeomEditing, InsertNodesKeepsStorageRulesAndShiftsFalseBorders) {
    TGeomObject empty;
    // An empty object takes one node: NP and NoSub become 1 and the box collapses to that node,
    // with cPoint pointing at the box's P1 as its storage.
    empty.InsertNodes({{3, 4}}, 0, true, true);
    EXPECT_EQ(empty.NP(), 1);
    EXPECT_EQ(empty.cBox(), (TDoubleBox{{3, 4}, {3, 4}}));
    EXPECT_EQ(empty.cPoint(), &empty.cBox().P1);
    EXPECT_EQ(empty.NoSub(), 1);

    auto g = Geom(kImLine, Numbered(6));
    g->AddFalseBorder(2, 3);
    g->AddFalseBorder(4, 6);
    // Two nodes go in after node 3 as given: the border (4, 6) lies after the insertion and moves
    // by 2 to (6, 8), while (2, 3) ends at node 3 and stays.
    g->InsertNodes({{3.3, 0}, {3.6, 0}}, 3, false, true);
    EXPECT_EQ(Xs(*g), (std::vector<double>{1, 2, 3, 3.3, 3.6, 4, 5, 6}));
    EXPECT_EQ(g->FalseBorder(), (TArrayOfNodesChain{{2, 3}, {6, 8}}));
    EXPECT_EQ(g->cBox().P2.x, 6);
    // An empty run changes nothing.
    g->InsertNodes({}, 1, true, true);
    EXPECT_EQ(g->NP(), 8);
    // A negative position inserts before node 1.
    g->InsertNodes({{0, 0}}, -5, true, true);
    EXPECT_EQ(Xs(*g).front(), 0);
    g->AppendNodes({{7, 0}}, true, false);
    EXPECT_EQ(Xs(*g).back(), 7);
}

TEST(GeomEditing, InsertedRunsTurnToFitTheirNeighbours) {
    struct TCase {
        const char* what;
        int afterNode;
        Points run;
        std::vector<double> xs;
    };
    // With the third argument true the run is turned when needed so that its end nearer the
    // neighbouring node touches it: after node 1, {1.8, 1.2} becomes 1.2, 1.8 beside node 1 at x =
    // 1.
    const TCase cases[] = {
        {"at the start, last point next to node 1", 0, {{-2, 0}, {0, 0}}, {-2, 0, 1, 2, 3}},
        {"at the start, turned", 0, {{0, 0}, {-2, 0}}, {-2, 0, 1, 2, 3}},
        {"at the end, turned", 3, {{6, 0}, {4, 0}}, {1, 2, 3, 4, 6}},
        {"at the end, as given", 3, {{4, 0}, {6, 0}}, {1, 2, 3, 4, 6}},
        {"inside, turned", 1, {{1.8, 0}, {1.2, 0}}, {1, 1.2, 1.8, 2, 3}},
        {"inside, as given", 2, {{2.2, 0}, {2.8, 0}}, {1, 2, 2.2, 2.8, 3}},
    };
    for (const TCase& c : cases) {
        auto g = Geom(kImLine, Numbered(3));
        g->InsertNodes(c.run, c.afterNode, true, true);
        EXPECT_EQ(Xs(*g), c.xs) << c.what;
    }
    auto unwatched = Geom(kImLine, Numbered(3));
    // With the third argument false the run keeps its given order, so 0, −2 sits before node 1.
    unwatched->InsertNodes({{0, 0}, {-2, 0}}, 0, false, true);
    EXPECT_EQ(Xs(*unwatched), (std::vector<double>{0, -2, 1, 2, 3}));
}

TEST(GeomEditing, DeleteNodesStopsAtTheLimit) {
    auto g = Geom(kImLine, Numbered(5));
    // A limit of 0 imposes none: both nodes go, true is returned and the box is recomputed.
    EXPECT_TRUE(g->DeleteNodes({2, 3}, 0));
    EXPECT_EQ(Xs(*g), (std::vector<double>{1, 4, 5}));
    EXPECT_EQ(g->cBox(), (TDoubleBox{{1, 0}, {5, 0}}));

    auto h = Geom(kImLine, Numbered(5));
    // With a limit of 4 only node 2 can go before four nodes remain, so node 3 stays and false is
    // returned.
    EXPECT_FALSE(h->DeleteNodes({2, 3}, 4));
    EXPECT_EQ(Xs(*h), (std::vector<double>{1, 3, 4, 5}));

    auto f = Geom(kImLine, Numbered(10));
    f->AddFalseBorder(2, 4);
    f->AddFalseBorder(6, 9);
    // Borders are renumbered around deletions: (2, 4) loses node 3 and becomes (2, 3); (6, 9)
    // shifts down 1 for node 3 and shrinks by 2 for nodes 7 and 8, giving (5, 6).
    EXPECT_TRUE(f->DeleteNodes({3, 7, 8}, 0));
    EXPECT_EQ(Xs(*f), (std::vector<double>{1, 2, 4, 5, 6, 9, 10}));
    EXPECT_EQ(f->FalseBorder(), (TArrayOfNodesChain{{2, 3}, {5, 6}}));

    auto last = Geom(kImLine, Numbered(3));
    last->DeleteLastNode();
    EXPECT_EQ(Xs(*last), (std::vector<double>{1, 2}));
    last->DeleteLastNode();
    EXPECT_EQ(last->NP(), 1);
    EXPECT_EQ(last->cBox(), (TDoubleBox{{1, 0}, {1, 0}}));
    // The last remaining node is not deleted.
    last->DeleteLastNode();
    EXPECT_EQ(last->NP(), 1);

    auto dup = Geom(kImLine, {{1, 1}, {1, 1}, {2, 2}, {2, 2}, {2, 2}, {3, 3}});
    // Runs of equal consecutive nodes collapse to one.
    dup->DeleteDuplicateNodes();
    EXPECT_EQ(Nodes(*dup), (Points{{1, 1}, {2, 2}, {3, 3}}));
}

TEST(GeomEditing, ClosingRevertingAndReducing) {
    auto open = Geom(kImArea, {{0, 0}, {0, 1}, {1, 1}});
    // The first node is appended to an open area and true returned; a closed area, or one of two
    // nodes, is left alone with false.
    EXPECT_TRUE(open->ClosePolygon());
    EXPECT_EQ(Nodes(*open), (Points{{0, 0}, {0, 1}, {1, 1}, {0, 0}}));
    EXPECT_TRUE(open->IsClosedCoord());
    EXPECT_FALSE(open->ClosePolygon());
    EXPECT_FALSE(Geom(kImArea, {{0, 0}, {0, 1}})->ClosePolygon());

    auto g = Geom(kImLine, Numbered(5));
    // Nodes 2..4 are reversed in place; nodes 1 and 5 keep their places.
    g->RevertNodesChain(2, 4);
    EXPECT_EQ(Xs(*g), (std::vector<double>{1, 4, 3, 2, 5}));
    // A closed run of a line stays closed, starting from its old second-last node.
    auto ring = Geom(kImLine, {{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    ring->RevertNodesChain(1, 4);
    EXPECT_EQ(Nodes(*ring), (Points{{1, 1}, {1, 0}, {0, 0}, {1, 1}}));
    auto same = Geom(kImLine, Numbered(3));
    // A one-node range changes nothing.
    same->RevertNodesChain(2, 2);
    EXPECT_EQ(Xs(*same), (std::vector<double>{1, 2, 3}));

    // Nearly straight nodes go.
    auto wavy = Geom(kImLine, {{0, 0}, {1, 1e-6}, {2, 0}, {3, 1}, {4, 1}});
    // Returns how many nodes were removed: node 2 lies 1e-6 off the line from node 1 to node 3 and
    // goes. A range with no inner node, or one reaching beyond the last node, removes none.
    EXPECT_EQ(wavy->ReduceNodesChain(1, 3, 0.01, 3.1, 0), 1);
    EXPECT_EQ(Nodes(*wavy), (Points{{0, 0}, {2, 0}, {3, 1}, {4, 1}}));
    EXPECT_EQ(wavy->ReduceNodesChain(1, 2, 0.01, 3.1, 0), 0);
    EXPECT_EQ(wavy->ReduceNodesChain(2, 9, 0.01, 3.1, 0), 0);
}

TEST(GeomEditing, NodeListsAndShortestPaths) {
    // A closed ring of 10 nodes, node 10 = node 1.
    Points ring;
    for (int k = 0; k < 9; ++k)
        ring.push_back({std::cos(k * 0.7), std::sin(k * 0.7)});
    ring.push_back(ring.front());
    const auto g = Geom(kImArea, ring);
    // Between 2 and 9 the way through the closing node is shorter, and the result lists both
    // copies of it (1 and 10), sorted; the order of the arguments does not matter.
    EXPECT_EQ(g->NodesShortestPath(2, 9), (Ints{1, 2, 9, 10}));
    EXPECT_EQ(g->NodesShortestPath(9, 2), (Ints{1, 2, 9, 10}));
    EXPECT_EQ(g->NodesShortestPath(3, 5), (Ints{3, 4, 5}));
    Ints spread{2, 3, 8, 9};
    // A scattered set becomes the same list as the path from 2 to 9, while a run already in
    // sequence is left as is.
    g->NodesSequentialSpan(spread);
    EXPECT_EQ(spread, (Ints{1, 2, 9, 10}));
    Ints run{4, 5, 6};
    g->NodesSequentialSpan(run);
    EXPECT_EQ(run, (Ints{4, 5, 6}));

    // Three rings: from node 2 the short way to the end of its ring, the middle ring whole, then
    // the short way from the start of the last ring to node 13.
    const Points square{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    Points three = square;
    for (double dx : {5.0, 10.0})
        for (const TDoublePoint& p : square)
            three.push_back({p.x + dx, p.y});
    // The rings hold nodes 1–5, 6–10 and 11–15.
    const auto rings = Geom(kImArea, three);
    ASSERT_EQ(rings->NoSub(), 3);
    EXPECT_EQ(rings->NodesShortestPath(2, 13), (Ints{1, 2, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15}));
    EXPECT_EQ(rings->AllNodesOfSub(2), (Ints{6, 7, 8, 9, 10}));
    // Every node of each sub touched by the listed nodes, subs in the order first met: node 12
    // brings ring 3 before node 7 brings ring 2.
    EXPECT_EQ(rings->AllSiblingNodesOfSub({12, 7, 8}), (Ints{11, 12, 13, 14, 15, 6, 7, 8, 9, 10}));
    // Asking for a sub past the last gives an empty list.
    EXPECT_TRUE(rings->AllNodesOfSub(4).empty());

    const auto line = Geom(kImLine, {{0, 0}, {1, 0}, {0, 0}, {5, 5}, {6, 6}});
    // Five nodes but part counts of 2 and 2: node 3 repeats the first node of run 1 as a connector
    // and is not counted.
    ASSERT_EQ(PartCounts(*line), (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(line->AllNodesOfSub(1), (Ints{1, 2}));
    // Sibling nodes include the connector, node 3, while AllNodesOfSub(1) stops at node 2.
    EXPECT_EQ(line->AllSiblingNodesOfSub({1}), (Ints{1, 2, 3}));
    EXPECT_EQ(line->AllNodes(), (Ints{1, 2, 3, 4, 5}));
    EXPECT_EQ(line->Nodes2Coords({4, 1}), (Points{{5, 5}, {0, 0}}));
    // Compares coordinates, so nodes 1 and 3 match; an empty list counts as equal.
    EXPECT_TRUE(line->NodesEqual({1, 3}));
    EXPECT_FALSE(line->NodesEqual({1, 2}));
    EXPECT_TRUE(line->NodesEqual({}));
    EXPECT_EQ(line->AsArrayOfCoordPoint().size(), 5u);

    auto edit = Geom(kImLine, Numbered(4));
    edit->SwapNodes(1, 4);
    EXPECT_EQ(Xs(*edit), (std::vector<double>{4, 2, 3, 1}));
    // Node 2 moves to the end and the nodes after it shift down; a node already last stays.
    edit->MakeNodeLast(2);
    EXPECT_EQ(Xs(*edit), (std::vector<double>{4, 3, 1, 2}));
    edit->MakeNodeLast(4);
    EXPECT_EQ(Xs(*edit), (std::vector<double>{4, 3, 1, 2}));
    // Keeps only the listed nodes, in the order listed: node 4 (x = 2) then node 1 (x = 4); an
    // empty list keeps all.
    edit->LeaveNodes({4, 1});
    EXPECT_EQ(Xs(*edit), (std::vector<double>{2, 4}));
    edit->LeaveNodes({});
    EXPECT_EQ(edit->NP(), 2);

    auto snap = Geom(kImLine, Numbered(4));
    int current = 1;
    // current is set to 4, and the box is recomputed from the moved nodes: x from 0.7 to 3, y from
    // 0 to 0.8.
    snap->SnapNodes({1, 3, 4}, {{0.9, 0.9}, {0.7, 0.7}, {10, 0}, {0.8, 0.8}}, current);
    EXPECT_EQ(current, 4);
    EXPECT_EQ(Nodes(*snap), (Points{{0.7, 0.7}, {2, 0}, {3, 0}, {0.8, 0.8}}));
    EXPECT_EQ(snap->cBox(), (TDoubleBox{{0.7, 0}, {3, 0.8}}));
}

TEST(GeomEditing, ChangesOfType) {
    auto line = Geom(kImLine, {{0, 0}, {4, 0}});
    line->AddFalseBorder(1, 2);
    // The expected point in both cases is the centre of the box, (2, 0) for the line and (1, 1)
    // for the square, and false borders are dropped.
    line->DemoteToPoint();
    EXPECT_TRUE(line->IsPoint());
    EXPECT_EQ(line->NP(), 1);
    EXPECT_EQ(line->cPoint()[0], (TDoublePoint{2, 0}));
    EXPECT_FALSE(line->HasFalseBorders());
    auto area = Geom(kImArea, {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}});
    area->DemoteToPoint();
    EXPECT_EQ(area->cPoint()[0], (TDoublePoint{1, 1}));
    TGeomObject blank;
    // A blank object becomes a point with no nodes.
    blank.DemoteToPoint();
    EXPECT_TRUE(blank.IsPoint());
    EXPECT_EQ(blank.NP(), 0);

    // An area with a hole and a false border on its outer ring becomes a line of three runs.
    auto holed =
        Geom(kImArea, {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 1}});
    ASSERT_EQ(holed->NoSub(), 2);
    holed->AddFalseBorder(2, 3);
    TArrayOfCoordPoint points;
    Ints subs;
    // Without false borders taken into account the two rings export whole, 5 + 4 nodes.
    holed->GeometryExport(false, points, subs);
    EXPECT_EQ(subs, (Ints{5, 4}));
    EXPECT_EQ(points.size(), 9u);
    // With true the hidden edge 2–3 splits the outer ring into runs of 2 and 3; the point list is
    // the same nine nodes in order.
    holed->GeometryExport(true, points, subs);
    EXPECT_EQ(subs, (Ints{2, 3, 4}));
    EXPECT_EQ(points,
              (Points{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 1}}));
    // Each run but the last is followed by a repeat of its first node, not counted in PartCounts:
    // 2 + 3 + 4 = 9 nodes plus the repeats (0, 0) and (4, 4) gives 11.
    holed->DemoteToLine();
    EXPECT_TRUE(holed->IsLine());
    EXPECT_FALSE(holed->HasFalseBorders());
    EXPECT_EQ(PartCounts(*holed), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(Nodes(*holed), (Points{{0, 0},
                                     {0, 4},
                                     {0, 0},
                                     {4, 4},
                                     {4, 0},
                                     {0, 0},
                                     {4, 4},
                                     {1, 1},
                                     {2, 1},
                                     {2, 2},
                                     {1, 1}}));
    EXPECT_EQ(holed->cBox(), (TDoubleBox{{0, 0}, {4, 4}}));

    auto hidden = Geom(kImArea, {{0, 0}, {0, 1}, {1, 1}, {0, 0}});
    hidden->AddFalseBorder(1, 4);
    // When a false border covers the whole ring nothing is left to draw: the object becomes blank
    // with no nodes, and its export is empty.
    hidden->DemoteToLine();
    EXPECT_EQ(hidden->ImType(), kImBlank);
    EXPECT_EQ(hidden->NP(), 0);
    hidden->GeometryExport(true, points, subs);
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(subs.empty());

    auto multi = Geom(kImLine, {{0, 0}, {1, 0}, {0, 0}, {5, 5}, {6, 6}, {5, 5}, {9, 9}, {8, 8}});
    ASSERT_EQ(multi->NoSub(), 3);
    // Export drops the connectors (0, 0) and (5, 5), leaving three runs of 2.
    multi->GeometryExport(false, points, subs);
    EXPECT_EQ(subs, (Ints{2, 2, 2}));
    EXPECT_EQ(points, (Points{{0, 0}, {1, 0}, {5, 5}, {6, 6}, {9, 9}, {8, 8}}));
    // Removing the connectors keeps all six drawn nodes and merges them into one sub.
    multi->StripMultilineConnectors();
    EXPECT_EQ(Nodes(*multi), (Points{{0, 0}, {1, 0}, {5, 5}, {6, 6}, {9, 9}, {8, 8}}));
    EXPECT_EQ(multi->NoSub(), 1);

    auto parts =
        Geom(kImArea, {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 1}});
    parts->AddFalseBorder(6, 8);
    parts->AddFalseBorder(2, 3);
    // Each ring comes out as its own area with its false borders renumbered from its first node:
    // (6, 8) in ring 2 becomes (1, 3). A sub past the last gives an empty object.
    const auto second = parts->SubAsObject(2);
    EXPECT_TRUE(second->IsArea());
    EXPECT_EQ(Nodes(*second), (Points{{1, 1}, {2, 1}, {2, 2}, {1, 1}}));
    EXPECT_EQ(second->FalseBorder(), (TArrayOfNodesChain{{1, 3}}));
    EXPECT_EQ(parts->SubAsObject(1)->FalseBorder(), (TArrayOfNodesChain{{2, 3}}));
    EXPECT_EQ(parts->SubAsObject(3)->NP(), 0);
}

TEST(GeomEditing, CutsAtANodeOrBetween) {
    const Points pts{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    struct TCase {
        const char* what;
        TDoublePoint at;
        int after;
        Points head, tail;
    };
    const TCase cases[] = {
        {"at node 2", {1, 0}, 2, {{0, 0}, {1, 0}}, {{1, 0}, {2, 0}, {3, 0}}},
        {"at node 3", {2, 0}, 2, {{0, 0}, {1, 0}, {2, 0}}, {{2, 0}, {3, 0}}},
        {"between", {1.5, 0}, 2, {{0, 0}, {1, 0}, {1.5, 0}}, {{1.5, 0}, {2, 0}, {3, 0}}},
    };
    for (const TCase& c : cases) {
        auto g = Geom(kImLine, pts);
        g->SetId({TVariant(int32_t(7))});
        g->AddFalseBorder(1, 2);
        // With after = 2 the cut point equals node 2, equals node 3 or lies between them, and head
        // and tail both hold it. The tail is a line sharing the Id with a box of its own, and the
        // head loses its false borders.
        auto tail = g->MakeCut(c.at, c.after, true);
        ASSERT_NE(tail, nullptr) << c.what;
        EXPECT_EQ(Nodes(*g), c.head) << c.what;
        EXPECT_EQ(Nodes(*tail), c.tail) << c.what;
        EXPECT_TRUE(tail->IsLine());
        EXPECT_EQ(tail->Id(), g->Id());
        EXPECT_FALSE(g->HasFalseBorders());
        EXPECT_EQ(tail->cBox().P2, c.tail.back());
    }
    auto g = Geom(kImLine, pts);
    // Positions 4 and 0 give no tail for (9, 9), and the object keeps its four nodes.
    EXPECT_EQ(g->MakeCut({9, 9}, 4, true), nullptr);
    EXPECT_EQ(g->MakeCut({9, 9}, 0, true), nullptr);
    EXPECT_EQ(g->NP(), 4);
}

TEST(GeomEditing, DatumTransformNodeByNode) {
    const auto& datums = DatumList();
    ASSERT_GE(datums.size(), 2u);
    const Points rad{{0.33, 0.91}, {0.34, 0.92}};
    auto g = Geom(kImLine, rad);
    // Nodes are in radians; each must match TransformDatum applied on its own between the first
    // two datums, and the box follows the new nodes.
    ASSERT_TRUE(g->DatumTransform(0, 1));
    for (size_t i = 0; i < rad.size(); ++i) {
        TDoublePoint p = rad[i];
        ASSERT_TRUE(TransformDatum(datums[0], datums[1], p));
        EXPECT_EQ(g->cPoint()[i], p);
    }
    EXPECT_EQ(g->cBox().P1, g->cPoint()[0]);
    const Points before = Nodes(*g);
    // A datum index out of range on either side returns false without touching the nodes.
    EXPECT_FALSE(g->DatumTransform(0, int(datums.size())));
    EXPECT_FALSE(g->DatumTransform(-1, 0));
    EXPECT_EQ(Nodes(*g), before);
}

} // namespace
} // namespace corvane
