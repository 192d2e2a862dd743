/*
 * Tests the minimum spanning tree stage: PrimMST's choice of edges over a terminal weight matrix,
 * FindSuspectedEdge, ComputeMST's answers in patch numbers, and the measures read from a tree,
 * which are path weights, transit density, lightest incident paths and statistics. LiteralPrim, a
 * quadratic scan, is the reference and is checked against PrimMST on random matrices full of ties,
 * sentinels and NaN. The last test builds random graphs, takes all-pairs distances with
 * Floyd–Warshall, and checks the generator's terminal matrix, the tree and the measures against
 * them. Each graph test solves its terminal set before it reads weights or paths.
 */
#include "engine/mst.h"
#include "engine/weight_matrix.h"
#include "engine_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

using namespace corvane;
using namespace corvane::test;

namespace {

// The literal method: every tree index against every other index at each step.
TPathEnumeration LiteralPrim(const TWeightMatrix& w, bool& incomplete) {
    // The tree starts from index 0, and each step adds one index.
    const int k = w.Size();
    incomplete = false;
    TPathEnumeration result;
    std::vector<bool> inTree(k, false);
    if (k > 0)
        inTree[0] = true;
    for (int step = 1; step < k; ++step) {
        // The test is strict (`min > item`), so an item at kNoConnection or a NaN is never taken.
        // Among equal weights the first pair met in i-then-j order wins, so at weight 2 (0,1)
        // beats (0,2).
        double min = kNoConnection;
        int bi = -1, bj = -1;
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j)
                if (inTree[i] && !inTree[j] && min > w.Item(i, j)) {
                    min = w.Item(i, j);
                    bi = i;
                    bj = j;
                }
        // If no item below kNoConnection links the tree to the rest, the remaining indices cannot
        // join. With k = 2 and no items, step 1 finds nothing, so the result is incomplete.
        if (min >= kNoConnection) {
            incomplete = true;
            break;
        }
        // A blocked item, one below kNoConnection but not below kBlockedEdge, joins bj to the tree
        // without a recorded path.
        if (min < kBlockedEdge)
            result.push_back({bi, bj});
        // bj is marked even for a blocked join, so it is never picked again.
        inTree[bj] = true;
    }
    return result;
}

// Sets every lower-triangle item (j < i) to rest, then writes each listed item over it.
std::unique_ptr<TWeightMatrix> MatrixOf(int k,
                                        std::initializer_list<std::tuple<int, int, double>> items,
                                        double rest = kNoConnection) {
    auto w = std::make_unique<TWeightMatrix>(k);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < i; ++j)
            *w->GetItemWritePtr(i, j) = rest;
    for (auto [i, j, x] : items)
        *w->GetItemWritePtr(i, j) = x;
    return w;
}

} // namespace

TEST(MstTest, PrimTieAndBlockedRules) {
    // The flag starts true, so the later check shows that PrimMST clears it.
    bool incomplete = true;
    // Equal weights: (0, 1) before (0, 2).
    auto w = MatrixOf(3, {{0, 1, 2.0}, {0, 2, 2.0}, {1, 2, 5.0}});
    EXPECT_EQ(PrimMST(*w, incomplete), (TPathEnumeration{{0, 1}, {0, 2}}));
    EXPECT_FALSE(incomplete);
    // Terminal 2 only across a blocked edge: it joins without a path.
    w = MatrixOf(3, {{0, 1, 1.0}, {1, 2, kBlockedEdge}, {0, 2, kBlockedEdge * 2}});
    EXPECT_EQ(PrimMST(*w, incomplete), (TPathEnumeration{{0, 1}}));
    EXPECT_FALSE(incomplete);
    // Two components.
    w = MatrixOf(2, {});
    EXPECT_TRUE(PrimMST(*w, incomplete).empty());
    EXPECT_TRUE(incomplete);
    // A single index has nothing to join, so the tree is complete and empty.
    w = MatrixOf(1, {});
    EXPECT_TRUE(PrimMST(*w, incomplete).empty());
    EXPECT_FALSE(incomplete);
}

TEST(MstTest, PrimMatchesTheLiteralScanWithTies) {
    std::mt19937 rng(99);
    const double values[] = {0.0, 1.0, 2.0, 3.0, kBlockedEdge, kNoConnection, NAN};
    for (int trial = 0; trial < 2000; ++trial) {
        // k ranges from 1 to 12, so the one-index case is covered too.
        const int k = 1 + static_cast<int>(rng() % 12);
        TWeightMatrix w(k);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < i; ++j)
                *w.GetItemWritePtr(i, j) = values[rng() % 7];
        bool a = false, b = false;
        // The edges and the incomplete flag must both match the literal scan in every trial.
        ASSERT_EQ(PrimMST(w, a), LiteralPrim(w, b)) << trial;
        ASSERT_EQ(a, b) << trial;
    }
}

TEST(MstTest, SuspectedEdge) {
    // With all items at 1.0 no pair is unreachable, so the default TSuspectedEdge comes back.
    EXPECT_EQ(FindSuspectedEdge(*MatrixOf(3, {}, 1.0)), TSuspectedEdge{});
    // Row 2 holds the most unreachable pairs; its first such column is 0.
    EXPECT_EQ(FindSuspectedEdge(*MatrixOf(4, {{1, 0, kNoConnection}}, 1.0)),
              (TSuspectedEdge{1, 0}));
    EXPECT_EQ(FindSuspectedEdge(*MatrixOf(
                  4, {{1, 0, kNoConnection}, {2, 0, kNoConnection}, {2, 1, kNoConnection}}, 1.0)),
              (TSuspectedEdge{2, 0}));
}

TEST(MstTest, ComputeMSTInPatchIndices) {
    // Terminals 3 and 8 in different components: incomplete, suspected is the pair.
    TEngineGraph g(10, {{3, 4, 1.0}, {8, 9, 1.0}});
    TIntegerSet set = MakeSet(10, {3, 8});
    g.Solve(set);
    auto w = TerminalSetWeightMatrix(set, *g.Generator);
    // Terminals 3 and 8 sit in separate components, so their item is kNoConnection.
    EXPECT_EQ(w->Item(1, 0), kNoConnection);
    // Starting at {5, 5} shows that ComputeMST overwrites the value.
    TSuspectedEdge suspected{5, 5};
    EXPECT_TRUE(ComputeMST(set, w.get(), suspected).empty());
    // Matrix indices (1, 0) come back as patch numbers, larger member first: {8, 3}.
    EXPECT_EQ(suspected, (TSuspectedEdge{8, 3}));
    // One terminal: no path, complete, no suspected edge.
    TIntegerSet one = MakeSet(10, {4});
    g.Solve(one);
    w = TerminalSetWeightMatrix(one, *g.Generator);
    EXPECT_TRUE(ComputeMST(one, w.get(), suspected).empty());
    // A First of -1 marks "no suspected edge".
    EXPECT_EQ(suspected.First, -1);
    // No terminal: no matrix, suspected edge untouched.
    suspected = {1, 2};
    EXPECT_EQ(TerminalSetWeightMatrix(MakeSet(10, {}), *g.Generator), nullptr);
    EXPECT_TRUE(ComputeMST(MakeSet(10, {}), nullptr, suspected).empty());
    EXPECT_EQ(suspected, (TSuspectedEdge{1, 2}));
}

TEST(MstTest, MeasuresOnAHandGraph) {
    //   0 --1-- 1 --1-- 2 --5-- 3
    //           |               |
    //           4 ---1--- 5 --1-+     (1-4: 1)
    //   6 --blocked-- 0
    TEngineGraph g(7, {{0, 1, 1.0},
                       {1, 2, 1.0},
                       {2, 3, 5.0},
                       {1, 4, 1.0},
                       {4, 5, 1.0},
                       {5, 3, 1.0},
                       {6, 0, kBlockedEdge}});
    TIntegerSet set = MakeSet(7, {0, 2, 3, 6});
    g.Solve(set);
    auto w = TerminalSetWeightMatrix(set, *g.Generator);
    // Members 0, 2, 3, 6 at indices 0..3.
    EXPECT_EQ(w->Item(1, 0), 2.0);
    // Patches 0 and 3 via 0-1-4-5-3 weigh 4, beating 0-1-2-3 at 7.
    EXPECT_EQ(w->Item(2, 0), 4.0);
    // Patches 2 and 3 via 2-1-4-5-3 weigh 4, below the direct edge of 5.
    EXPECT_EQ(w->Item(2, 1), 4.0);
    // Patch 6 reaches 0 only over the blocked edge.
    EXPECT_EQ(w->Item(3, 0), kBlockedEdge);
    // The blocked edge plus the path 0 to 3 adds up to at least kBlockedEdge.
    EXPECT_GE(w->Item(3, 2), kBlockedEdge);
    TSuspectedEdge suspected{9, 9};
    const TPathEnumeration mst = ComputeMST(set, w.get(), suspected);
    // (0, 3) and (2, 3) weigh the same; the tree's first member wins. Patch 6 joins across the
    // blocked edge without a path.
    EXPECT_EQ(mst, (TPathEnumeration{{0, 2}, {0, 3}}));
    EXPECT_EQ(suspected.First, -1);
    EXPECT_EQ(g.Generator->GetNodePath(0, 3), (TNodePath{0, 1, 4, 5, 3}));

    const TArrayOfWeight weights = PathWeights(*g.Generator, mst);
    EXPECT_EQ(weights, (TArrayOfWeight{2.0, 4.0}));
    // Path 0-1-2 and path 0-1-4-5-3 pass patches 0 and 1 twice each and patches 2 to 5 once each.
    // Patch 6, joined without a path, is passed by none.
    EXPECT_EQ(ComputeTransitDensity(7, *g.Generator, mst), (TArrayOfInteger{2, 2, 1, 1, 1, 1, 0}));

    TArrayOfEdgeWeight nodeWeight;
    TArrayOfInteger nodeSteps;
    LightestIncidentMSTPaths(7, weights, *g.Generator, mst, nodeWeight, nodeSteps);
    // At each path endpoint the lightest touching path wins: patch 0 has 2 and 4, so it keeps 2.
    // Patches that end no path keep kNoConnection.
    EXPECT_EQ(nodeWeight, (TArrayOfEdgeWeight{2.0, kNoConnection, 2.0, 4.0, kNoConnection,
                                              kNoConnection, kNoConnection}));
    // The steps are those of the winning path: 2 for 0-1-2 and 4 for 0-1-4-5-3.
    EXPECT_EQ(nodeSteps, (TArrayOfInteger{2, 0, 2, 4, 0, 0, 0}));

    const TPathStatistics s = PathStatistics(*g.Generator, mst, weights);
    EXPECT_EQ(s.Count, 2);
    EXPECT_EQ(s.WeightSum, 6.0);
    EXPECT_EQ(s.WeightMean, 3.0);
    // Weights 2 and 4 give mean 3 and deviation sqrt((1 + 1) / 2) = 1, the population form. Steps
    // 2 and 4 give the same numbers.
    EXPECT_EQ(s.WeightStdDev, 1.0);
    EXPECT_EQ(s.StepsSum, 6.0);
    EXPECT_EQ(s.StepsMean, 3.0);
    EXPECT_EQ(s.StepsStdDev, 1.0);
}

TEST(MstTest, PairWithoutPathCountsItsEmptyPathLessOne) {
    TEngineGraph g(3, {{0, 1, 1.0}});
    g.Solve(MakeSet(3, {0, 2}));
    const TPathEnumeration paths{{0, 1}, {2, 0}};
    // Pair (0, 1) takes 1 step, and pair (2, 0) has an empty path that counts 0 - 1 = -1, so the
    // sum is 0.
    EXPECT_EQ(PathStatistics(*g.Generator, paths, {1.0, kNoConnection}).StepsSum, 0.0);
    TArrayOfEdgeWeight nodeWeight;
    TArrayOfInteger nodeSteps;
    LightestIncidentMSTPaths(3, {2.0, 1.0}, *g.Generator, paths, nodeWeight, nodeSteps);
    // Pair (2, 0) weighs 1.0, lighter than 2.0, so patches 0 and 2 take its -1 steps. Patch 1
    // touches only (0, 1), one step.
    EXPECT_EQ(nodeSteps, (TArrayOfInteger{-1, 1, -1}));
}

TEST(MstTest, LightestIncidentPathKeepsTheFirstOfEqualWeights) {
    // A star: 0 in the middle, three arms of weight 1.
    TEngineGraph g(4, {{0, 1, 1.0}, {0, 2, 1.0}, {0, 3, 1.0}});
    // Path (3, 1) runs 3-0-1 in two steps.
    const TPathEnumeration paths{{1, 0}, {3, 1}};
    TArrayOfEdgeWeight nodeWeight;
    TArrayOfInteger nodeSteps;
    g.Solve(MakeSet(4, {1, 3}));
    // Weights given equal: patch 1 keeps its first path (one step), not (3 -> 1) of two steps.
    LightestIncidentMSTPaths(4, {1.0, 1.0}, *g.Generator, paths, nodeWeight, nodeSteps);
    EXPECT_EQ(nodeWeight, (TArrayOfEdgeWeight{1.0, 1.0, kNoConnection, 1.0}));
    // Patch 0 touches only (1, 0), one step. Patch 3 touches only (3, 1), two steps.
    EXPECT_EQ(nodeSteps, (TArrayOfInteger{1, 1, 0, 2}));
}

TEST(MstTest, StatisticsWithoutPaths) {
    TEngineGraph g(2, {});
    const TPathStatistics s = PathStatistics(*g.Generator, {}, {});
    EXPECT_EQ(s.Count, 0);
    EXPECT_EQ(s.WeightSum, 0);
    // With no paths the means and deviations come out NaN, not zero.
    EXPECT_TRUE(std::isnan(s.WeightMean) && std::isnan(s.WeightStdDev));
    EXPECT_TRUE(std::isnan(s.StepsMean) && std::isnan(s.StepsStdDev));
}

TEST(MstTest, RandomGraphsAgainstFloydWarshallAndNaivePrim) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> weight(0.5, 10.0);
    for (int trial = 0; trial < 150; ++trial) {
        // n ranges from 5 to 44.
        const int n = 5 + static_cast<int>(rng() % 40);
        std::vector<std::tuple<int, int, double>> edges;
        std::vector<std::vector<double>> d(n, std::vector<double>(n, kNoConnection));
        for (int i = 0; i < n; ++i)
            d[i][i] = 0;
        // There are 2n tries, but self pairs and repeats are skipped, so each pair has at most one
        // edge.
        for (int e = 0; e < 2 * n; ++e) {
            const int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
            if (a == b || d[a][b] != kNoConnection)
                continue;
            const double x = weight(rng);
            edges.emplace_back(a, b, x);
            d[a][b] = d[b][a] = x;
        }
        // Floyd–Warshall relaxes every pair through each m in turn, giving the reference distances
        // d.
        for (int m = 0; m < n; ++m)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    if (d[i][m] + d[m][j] < d[i][j])
                        d[i][j] = d[i][m] + d[m][j];
        TEngineGraph g(n, edges);
        TIntegerSet set;
        set.SetSize(n);
        for (int i = 0; i < n; ++i)
            if (rng() % 3 == 0)
                set.SetItem(i, true);
        g.Solve(set);
        auto w = TerminalSetWeightMatrix(set, *g.Generator);
        // m maps a matrix index to its patch number.
        const TArrayOfInteger& m = set.TrueList();
        const int k = static_cast<int>(m.size());
        // An empty set yields no matrix, so the trial is skipped.
        if (k == 0)
            continue;
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < i; ++j) {
                // Reference distances at or above kNoConnection are clamped to the value used for
                // unreachable pairs.
                const double expected =
                    d[m[i]][m[j]] >= kNoConnection ? kNoConnection : d[m[i]][m[j]];
                // The tolerance is relative, since the reference sums its edges in another order.
                // The next check is exact.
                ASSERT_NEAR(w->Item(i, j), expected, 1e-9 * std::max(1.0, expected)) << trial;
                // Bit for bit the weight of the larger member's path.
                ASSERT_EQ(w->Item(i, j),
                          g.Matrix.NodePathTimeSum(g.Generator->GetNodePath(m[i], m[j])));
            }
        // Naive Prim over the reference distances gives the same tree weight and shape.
        bool incomplete = false, refIncomplete = false;
        const TPathEnumeration mst = PrimMST(*w, incomplete);
        TWeightMatrix ref(k);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < i; ++j)
                *ref.GetItemWritePtr(i, j) =
                    d[m[i]][m[j]] >= kNoConnection ? kNoConnection : d[m[i]][m[j]];
        EXPECT_EQ(mst, LiteralPrim(ref, refIncomplete)) << trial;
        EXPECT_EQ(incomplete, refIncomplete) << trial;
        // Path weights agree with the reference distances and density counts path nodes.
        TSuspectedEdge suspected;
        const TPathEnumeration patches = ComputeMST(set, w.get(), suspected);
        const TArrayOfWeight pw = PathWeights(*g.Generator, patches);
        int nodes = 0;
        for (size_t p = 0; p < patches.size(); ++p) {
            // ComputeMST answers in patch numbers, so d is indexed by them directly.
            EXPECT_NEAR(pw[p], d[patches[p].ObjIndex1][patches[p].ObjIndex2], 1e-9);
            nodes +=
                static_cast<int>(g.Generator->NodePathOfEnum(static_cast<int>(p), patches).size());
        }
        const TArrayOfInteger density = ComputeTransitDensity(n, *g.Generator, patches);
        // Each path adds one to every patch on it, so the densities sum to the total number of
        // path nodes.
        EXPECT_EQ(std::accumulate(density.begin(), density.end(), 0), nodes);
    }
}
