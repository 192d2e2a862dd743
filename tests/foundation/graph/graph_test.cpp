#include "foundation/core/errors.h"
#include "foundation/graph/graph.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>

using namespace corvane;

namespace {

// The literal search: a linear scan of the unsettled nodes in index order for the nearest one,
// the last of equal distances winning, and every neighbour relaxed with a strict comparison.
TArrayOfInteger LinearScanTree(const TGraphAdjacencyIndexList& adj, TEdgeWeightFunction weight,
                               int source) {
    const int n = static_cast<int>(adj.size());
    TArrayOfInteger pred(n, -1);
    std::vector<double> dist(n, kUnreachedDistance);
    std::vector<int> unsettled(n);
    for (int i = 0; i < n; ++i)
        unsettled[i] = i;
    dist[source] = 0;
    for (int round = 0; round < n; ++round) {
        double best = kUnreachedDistance;
        size_t at = 0;
        for (size_t k = 0; k < unsettled.size(); ++k)
            if (dist[unsettled[k]] <= best) {
                best = dist[unsettled[k]];
                at = k;
            }
        const int u = unsettled[at];
        unsettled.erase(unsettled.begin() + static_cast<long>(at));
        for (int v : adj[u]) {
            const double d = dist[u] + weight(u, v);
            if (dist[v] > d) {
                dist[v] = d;
                pred[v] = u;
            }
        }
    }
    return pred;
}

using TWeights = std::map<std::pair<int, int>, double>;

double WeightOf(const TWeights& w, int a, int b) {
    return w.at({std::min(a, b), std::max(a, b)});
}

// A random graph with ties, zero and blocked weights. hub > 0 joins node 0 to hub others by
// extra edges, so that places in its arcs pass a byte; oneWay drops some arcs of the adjacency
// list, so that a node's predecessor may be missing from its own arcs.
struct TRandomGraph {
    TGraphAdjacencyIndexList Adj;
    TWeights W;

    TRandomGraph(std::mt19937& rng, int n, int hub, bool oneWay) {
        const int m = static_cast<int>(rng() % (3 * n + 1));
        TArrayOfGraphEdge edges;
        auto add = [&](TGraphEdge e) {
            e.Normalize();
            if (W.count({e.LeftNode, e.RightNode}))
                return;
            // Few distinct weights make many ties; zeros and blocked edges are common.
            const int kind = static_cast<int>(rng() % 10);
            const double weight = kind == 0   ? 0.0
                                  : kind == 1 ? 1e30
                                  : kind == 2 ? 0.1 + 0.2 // not exactly 0.3
                                              : static_cast<double>(1 + rng() % 3);
            W[{e.LeftNode, e.RightNode}] = weight;
            edges.push_back(e);
        };
        for (int i = 0; i < hub && i + 1 < n; ++i)
            add(TGraphEdge::Make(0, 1 + static_cast<int>(rng() % (n - 1))));
        for (int i = 0; i < m; ++i)
            add(TGraphEdge::Make(static_cast<int>(rng() % n), static_cast<int>(rng() % n)));
        Adj = AdjacencyFromEdges(edges, n);
        if (oneWay)
            for (auto& list : Adj)
                std::erase_if(list, [&](int) { return rng() % 4 == 0; });
    }
    double operator()(int a, int b) const { return WeightOf(W, a, b); }
};

} // namespace

TEST(GraphTest, EdgesNormalizeAndBuildSortedAdjacency) {
    TGraphEdge e = TGraphEdge::Make(5, 3);
    e.Normalize();
    EXPECT_EQ(e, TGraphEdge::Make(3, 5));
    e.Normalize();
    EXPECT_EQ(e, TGraphEdge::Make(3, 5));

    EXPECT_EQ(AdjacencyFromEdges({TGraphEdge::Make(2, 0), TGraphEdge::Make(0, 1)}, 3),
              (TGraphAdjacencyIndexList{{1, 2}, {0}, {0}}));
    // A duplicate edge lists the neighbour twice; a loop lists the node twice in its own list.
    EXPECT_EQ(AdjacencyFromEdges(
                  {TGraphEdge::Make(0, 1), TGraphEdge::Make(1, 0), TGraphEdge::Make(2, 2)}, 3),
              (TGraphAdjacencyIndexList{{1, 1}, {0, 0}, {2, 2}}));
}

TEST(GraphTest, ShortestPathTreeAndPaths) {
    const TWeights w{{{0, 1}, 1}, {{1, 2}, 1}, {{0, 2}, 5}};
    const auto adj = AdjacencyFromEdges(
        {TGraphEdge::Make(0, 1), TGraphEdge::Make(1, 2), TGraphEdge::Make(0, 2)}, 3);
    auto weight = [&](int a, int b) { return WeightOf(w, a, b); };
    const TArrayOfInteger pred = ShortestPathTree(adj, weight, 0);
    EXPECT_EQ(pred, (TArrayOfInteger{-1, 0, 1}));
    EXPECT_EQ(PathFromPredecessors(pred, 2), (TNodePath{1, 0}));
    EXPECT_EQ(ReversePathAppend(PathFromPredecessors(pred, 2), 2), (TNodePath{0, 1, 2}));
    EXPECT_TRUE(PathFromPredecessors(pred, 0).empty());
    EXPECT_TRUE(ReversePathAppend({}, 4).empty());
    EXPECT_TRUE(PathFromPredecessors({}, 0).empty());
}

TEST(GraphTest, EqualRoutesSettleHighestIndexFirst) {
    const auto adj =
        AdjacencyFromEdges({TGraphEdge::Make(0, 1), TGraphEdge::Make(0, 2), TGraphEdge::Make(1, 3),
                            TGraphEdge::Make(2, 3), TGraphEdge::Make(4, 4)},
                           5);
    auto one = [](int, int) { return 1.0; };
    const TArrayOfInteger pred = ShortestPathTree(adj, one, 0);
    EXPECT_EQ(pred[3], 2);
    EXPECT_EQ(pred[4], -1); // no way to node 4
    EXPECT_TRUE(PathFromPredecessors(pred, 4).empty());
    EXPECT_TRUE(ShortestPathTree({}, one, 0).empty());
    EXPECT_TRUE(ShortestPathTree(adj, one, 7).empty());
}

TEST(GraphTest, HeapSearchMatchesLinearScanOnRandomGraphs) {
    std::mt19937 rng(20261213);
    TShortestPathSearch search; // reused, as on a worker thread
    int farTrees = 0;
    for (int trial = 0; trial < 3200; ++trial) {
        // The last trials have a hub of some hundred arcs, every fourth one-way arcs.
        const bool large = trial >= 3000;
        const int n =
            large ? 300 + static_cast<int>(rng() % 300) : 1 + static_cast<int>(rng() % 40);
        const TRandomGraph g(rng, n, large ? n : 0, trial % 4 == 3);
        const TGraphAdjacencyIndexList& adj = g.Adj;
        const int source = static_cast<int>(rng() % n);
        const TArrayOfInteger expected = LinearScanTree(adj, g, source);
        ASSERT_EQ(ShortestPathTree(adj, g, source), expected) << "trial " << trial;

        // Laid out in any order, the search gives the same tree, and each node's distance is
        // its path's weight summed from the source, bit for bit.
        TArrayOfInteger shuffled(n);
        std::iota(shuffled.begin(), shuffled.end(), 0);
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        std::vector<TDoublePoint> points(n);
        for (TDoublePoint& p : points)
            p = {static_cast<double>(rng() % 8), static_cast<double>(rng() % 8)};
        for (const TArrayOfInteger& order :
             {TArrayOfInteger{}, shuffled, SpaceFillingOrder(points)}) {
            const TSearchGraph graph(adj, g, order);
            // Every byte is written, whatever the buffer held.
            std::vector<uint8_t> tree(n, static_cast<uint8_t>(rng()));
            search.Run(graph, graph.Local(source), tree.data());
            const TFarPredecessors& far = search.FarPredecessors();
            farTrees += far.empty() ? 0 : 1;
            ASSERT_TRUE(std::is_sorted(far.begin(), far.end(),
                                       [](auto& a, auto& b) { return a.Local < b.Local; }));
            TArrayOfInteger pred(n);
            for (int v = 0; v < n; ++v) {
                const int32_t before = graph.Predecessor(tree.data(), far, graph.Local(v));
                pred[v] = before < 0 ? -1 : graph.Node(before);
            }
            ASSERT_EQ(pred, expected) << "trial " << trial;
            for (int v = 0; v < n; ++v) {
                const TNodePath path = ReversePathAppend(PathFromPredecessors(pred, v), v);
                double sum = path.empty() ? kUnreachedDistance : 0.0;
                for (size_t k = 0; k + 1 < path.size(); ++k)
                    sum += g(path[k], path[k + 1]);
                if (v == source)
                    sum = 0.0;
                ASSERT_EQ(std::bit_cast<uint64_t>(search.Distance(graph.Local(v))),
                          std::bit_cast<uint64_t>(sum))
                    << "trial " << trial << " node " << v;
            }
        }
    }
    EXPECT_GT(farTrees, 100); // the far predecessors were exercised
}

// A source outside the graph reaches nothing.
TEST(GraphTest, SearchFromOutsideTheGraphReachesNothing) {
    const auto adj = AdjacencyFromEdges({TGraphEdge::Make(0, 1)}, 2);
    const TSearchGraph graph(adj, [](int, int) { return 1.0; });
    TShortestPathSearch search;
    std::vector<uint8_t> tree(2, 0);
    search.Run(graph, 5, tree.data());
    EXPECT_EQ(tree, (std::vector<uint8_t>(2, TSearchGraph::kNoPredecessor)));
    EXPECT_EQ(search.Distance(0), kUnreachedDistance);
}

TEST(GraphTest, LocalityOrderPlacesEveryNodeOnce) {
    // Two parts, each breadth first from its lowest node.
    const auto adj = AdjacencyFromEdges({TGraphEdge::Make(0, 3), TGraphEdge::Make(3, 5),
                                         TGraphEdge::Make(0, 4), TGraphEdge::Make(1, 2)},
                                        6);
    EXPECT_EQ(LocalityOrder(adj), (TArrayOfInteger{0, 3, 4, 5, 1, 2}));
    auto one = [](int, int) { return 1.0; };
    const TSearchGraph graph(adj, one);
    EXPECT_EQ(graph.Node(1), 3);
    EXPECT_EQ(graph.Local(3), 1);
    EXPECT_THROW(TSearchGraph(adj, one, {0, 1, 2}), ERangeError);
    EXPECT_THROW(TSearchGraph(adj, one, {0, 1, 2, 3, 4, 4}), ERangeError);
}

TEST(GraphTest, SpaceFillingOrderStepsToNeighbours) {
    // The cells of a 16 x 16 grid, listed by rows: along the curve every step goes to a cell
    // beside the last one.
    std::vector<TDoublePoint> grid;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            grid.push_back({19.0 + x * 0.25, 50.0 + y * 0.25});
    const TArrayOfInteger order = SpaceFillingOrder(grid);
    ASSERT_EQ(order.size(), grid.size());
    EXPECT_TRUE(std::is_permutation(order.begin(), order.end(),
                                    LocalityOrder(TGraphAdjacencyIndexList(256)).begin()));
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(std::abs(order[i] % 16 - order[i - 1] % 16) +
                      std::abs(order[i] / 16 - order[i - 1] / 16),
                  1)
            << i;
    // Points on one spot keep their order; points that are not finite go last.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SpaceFillingOrder({{nan, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 0}}),
              (TArrayOfInteger{2, 4, 1, 3, 0}));
    EXPECT_TRUE(SpaceFillingOrder({}).empty());
}
