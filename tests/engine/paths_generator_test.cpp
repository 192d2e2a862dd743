#include "engine/job_gate.h"
#include "engine/mst.h"
#include "engine/paths_generator.h"
#include "engine/weight_matrix.h"
#include "engine_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <random>
#include <set>

using namespace corvane;
using namespace corvane::test;

namespace {

// 0 - 1 - 2 - 3 in a chain, 4 - 5 apart.
TEngineGraph ChainAndPair() {
    return TEngineGraph(6, {{0, 1, 1.0}, {1, 2, 1.0}, {2, 3, 1.0}, {4, 5, 2.0}});
}

// A square grid of side × side patches with unit weights.
TEngineGraph Grid(int side) {
    std::vector<std::tuple<int, int, double>> edges;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int i = r * side + c;
            if (c + 1 < side)
                edges.emplace_back(i, i + 1, 1.0 + (i % 7) * 0.01);
            if (r + 1 < side)
                edges.emplace_back(i, i + side, 1.0 + (i % 5) * 0.01);
        }
    return TEngineGraph(side * side, edges);
}

// Everything a run reads from the trees of a terminal set, doubles as their bits.
struct TSetReading {
    std::vector<TNodePath> Paths;
    std::vector<uint64_t> Weights;
    TPathEnumeration MST;
    TArrayOfInteger Density, Steps;

    bool operator==(const TSetReading&) const = default;
};

TSetReading Read(const TPathsGenerator& generator, const TIntegerSet& set) {
    TSetReading r;
    auto bits = [&](double w) { r.Weights.push_back(std::bit_cast<uint64_t>(w)); };
    std::vector<int32_t> scratch;
    for (int source : set.TrueList())
        for (int target = 0; target < generator.SourceCount; ++target) {
            r.Paths.push_back(generator.GetNodePath(source, target));
            bits(generator.PathTimeSum(source, target, scratch));
        }
    const std::unique_ptr<TWeightMatrix> w = TerminalSetWeightMatrix(set, generator);
    const int k = set.TrueCount();
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < i; ++j)
            bits(w->Item(i, j));
    TSuspectedEdge suspected;
    r.MST = ComputeMST(set, w.get(), suspected);
    const TArrayOfWeight weights = PathWeights(generator, r.MST);
    for (double x : weights)
        bits(x);
    r.Density = ComputeTransitDensity(generator.SourceCount, generator, r.MST);
    TArrayOfEdgeWeight nodeWeight;
    LightestIncidentMSTPaths(generator.SourceCount, weights, generator, r.MST, nodeWeight, r.Steps);
    for (double x : nodeWeight)
        bits(x);
    return r;
}

} // namespace

TEST(PathsGeneratorTest, KeptTreesStayUnderTheBudget) {
    // Three disjoint sets of six terminals on 900 patches; a set's trees take some 5.5 kB and
    // the budget holds fewer than two sets' worth.
    const int n = 900;
    const TIntegerSet a = MakeSet(n, {3, 100, 250, 444, 610, 899});
    const TIntegerSet b = MakeSet(n, {7, 120, 300, 450, 700, 850});
    const TIntegerSet c = MakeSet(n, {10, 140, 320, 460, 720, 860});
    auto kept = [](const TEngineGraph& g, const TIntegerSet& set) {
        int count = 0;
        for (int source : set.TrueList())
            count += g.Generator->GetNodePath(source, (source + 1) % 900).empty() ? 0 : 1;
        return count;
    };
    TEngineGraph fresh = Grid(30);
    TEngineGraph g = Grid(30);
    const int64_t budget = 9000;
    g.Generator->SetKeptTreeBudget(budget);

    g.Solve(a);
    const TSetReading firstA = Read(*g.Generator, a);
    g.Solve(b);
    // Room for b's trees is made from a's alone; b keeps all of its own.
    EXPECT_EQ(kept(g, b), 6);
    EXPECT_GT(kept(g, a), 0);
    EXPECT_LT(kept(g, a), 6);
    EXPECT_LE(g.Generator->KeptTreeBytes(), budget);
    EXPECT_GE(g.Generator->KeptTreeBytes(), int64_t{n} * g.Generator->PredCount());

    // a again: its dropped trees are searched anew and read as a fresh generator's, and as
    // they did before.
    g.Solve(a);
    EXPECT_EQ(kept(g, a), 6);
    EXPECT_LE(g.Generator->KeptTreeBytes(), budget);
    fresh.Solve(a);
    EXPECT_EQ(Read(*g.Generator, a), Read(*fresh.Generator, a));
    EXPECT_EQ(Read(*g.Generator, a), firstA);

    // c: the least recently selected set goes first (b), and the trees the published results
    // read are never dropped, though they exceed the budget beside b's.
    g.Solve(c);
    EXPECT_EQ(kept(g, c), 6);
    EXPECT_EQ(kept(g, b), 0);
    EXPECT_GT(kept(g, a), 0);
    g.Generator->KeepTrees(c.TrueList());
    const TSetReading publishedC = Read(*g.Generator, c);
    g.Solve(b);
    EXPECT_EQ(kept(g, b), 6);
    EXPECT_EQ(kept(g, a), 0);
    EXPECT_EQ(kept(g, c), 6);
    EXPECT_GT(g.Generator->KeptTreeBytes(), budget);

    // A set whose trees alone exceed the budget keeps them all, and the published ones stay.
    g.Generator->SetKeptTreeBudget(2 * n);
    g.Solve(a);
    EXPECT_EQ(g.Generator->PredCount(), 12);
    EXPECT_EQ(kept(g, a), 6);
    EXPECT_EQ(Read(*g.Generator, a), firstA);
    EXPECT_EQ(Read(*g.Generator, c), publishedC);
    // Once no longer published they go as any other.
    g.Generator->KeepTrees({});
    fresh.Solve(c);
    g.Solve(c);
    EXPECT_EQ(g.Generator->PredCount(), 6);
    EXPECT_EQ(Read(*g.Generator, c), Read(*fresh.Generator, c));
    EXPECT_FALSE(g.Generator->LastJobFailed());
}

TEST(PathsGeneratorTest, NodePathsFromKeptTrees) {
    TEngineGraph g = ChainAndPair();
    EXPECT_EQ(g.Generator->JobStepCountPct(), 100);
    EXPECT_EQ(g.Generator->EstimatePending(), 0);
    g.Solve(MakeSet(6, {0, 4}));
    EXPECT_FALSE(g.Generator->LastJobFailed());
    EXPECT_EQ(g.Generator->PredCount(), 2);
    EXPECT_EQ(g.Generator->GetNodePath(0, 3), (TNodePath{0, 1, 2, 3}));
    EXPECT_EQ(g.Generator->GetNodePath(0, 1), (TNodePath{0, 1}));
    EXPECT_TRUE(g.Generator->GetNodePath(0, 0).empty()); // to itself
    EXPECT_TRUE(g.Generator->GetNodePath(0, 5).empty()); // another component
    EXPECT_TRUE(g.Generator->GetNodePath(3, 0).empty()); // source never solved
    EXPECT_EQ(g.Generator->GetNodePath(4, 5), (TNodePath{4, 5}));
    EXPECT_EQ(g.Generator->PathStepCount(0, 3), 3);
    std::vector<int32_t> scratch;
    EXPECT_EQ(g.Generator->PathTimeSum(0, 3, scratch), 3.0);
    EXPECT_EQ(g.Generator->PathTimeSum(0, 5, scratch), kNoConnection);
}

TEST(PathsGeneratorTest, Enumerations) {
    EXPECT_TRUE(TPathsGenerator::EnumerateFromSet(MakeSet(10, {})).empty());
    EXPECT_TRUE(TPathsGenerator::EnumerateFromSet(MakeSet(10, {3})).empty());
    EXPECT_EQ(TPathsGenerator::EnumerateFromSet(MakeSet(10, {2, 5, 9})),
              (TPathEnumeration{{5, 2}, {9, 2}, {9, 5}}));
    TEngineGraph g(3, {});
    EXPECT_EQ(g.Generator->EnumerateAll(), (TPathEnumeration{{1, 0}, {2, 0}, {2, 1}}));
}

TEST(PathsGeneratorTest, LaterRunsSearchOnlyFromNewTerminals) {
    TEngineGraph g = Grid(60);
    g.Solve(MakeSet(3600, {1, 500, 3599}));
    EXPECT_EQ(g.Generator->PredCount(), 3);
    const TNodePath kept = g.Generator->GetNodePath(500, 3599);
    // The same selection again finds every tree and completes at once.
    g.Solve(MakeSet(3600, {1, 500, 3599}));
    EXPECT_EQ(g.Generator->PredCount(), 3);
    g.Solve(MakeSet(3600, {1, 7, 500, 2000, 3599}));
    EXPECT_EQ(g.Generator->PredCount(), 5);
    EXPECT_EQ(g.Generator->GetNodePath(500, 3599), kept);
    EXPECT_EQ(g.Generator->StartId(), 3);
}

TEST(PathsGeneratorTest, StopKeepsFinishedTreesAndRestartCompletesTheRest) {
    TEngineGraph g = Grid(150);
    TIntegerSet all;
    all.SetSize(22500);
    for (int i = 0; i < 22500; i += 150)
        all.SetItem(i, true);
    // Each worker waits at the gate once it has stored a tree, so when the stop comes at least
    // one tree is finished and at most one a worker.
    const auto gate = std::make_shared<TJobGate>();
    g.Generator->SetSearchGate(gate);
    g.Generator->Start(all.TrueList());
    gate->WaitReached();
    g.Generator->Stop();
    const int stopped = g.Generator->PredCount();
    EXPECT_GE(stopped, 1);
    EXPECT_LE(stopped, TGenericSteppedJob::NoProcessors());
    EXPECT_LT(stopped, 150);
    // Every tree stored is whole: it reaches the far corner of the connected grid.
    int whole = 0;
    for (int source : all.TrueList()) {
        const TNodePath p = g.Generator->GetNodePath(source, 22499);
        if (!p.empty() && p.front() == source && p.back() == 22499)
            ++whole;
    }
    EXPECT_EQ(whole, stopped);
    g.Generator->SetSearchGate(nullptr);
    g.Solve(all);
    EXPECT_EQ(g.Generator->PredCount(), 150);
    EXPECT_FALSE(g.Generator->LastJobFailed());
}

TEST(PathsGeneratorTest, FailedSearchIsReportedNotHidden) {
    TEngineGraph g = ChainAndPair();
    g.Generator->Start({0, 99});
    while (!g.Generator->Ready())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(g.Generator->LastJobFailed());
    EXPECT_EQ(g.Generator->LastJobException().AtStep, 2);
    EXPECT_EQ(g.Generator->LastJobException().ClassName, "EEngine");
    // Later calls answer from the record of the freed job.
    EXPECT_TRUE(g.Generator->Ready());
    EXPECT_TRUE(g.Generator->LastJobFailed());
}

TEST(PathsGeneratorTest, TreesAndWeightsAreThoseOfTheSearchOverTheGivenNumbers) {
    // Random graphs with several parts, many ties, zero weights and blocked edges, solved in jobs
    // whose selections overlap: every tree is the one the plain search gives over the patches'
    // own numbers, and every path weight, kept from a search or summed along the path, is the
    // path's weight bit for bit. The last trials have a patch with hundreds of neighbours, more
    // than a tree's byte can place.
    std::mt19937 rng(29);
    for (int trial = 0; trial < 56; ++trial) {
        const bool hub = trial >= 50;
        const int n = hub ? 300 + static_cast<int>(rng() % 200) : 2 + static_cast<int>(rng() % 200);
        std::vector<std::tuple<int, int, double>> edges;
        std::set<std::pair<int, int>> seen;
        for (int e = 0; e < (hub ? 3 : 2) * n; ++e) {
            const int a = hub && e < n ? 0 : static_cast<int>(rng() % n);
            const int b = static_cast<int>(rng() % n);
            if (a == b || !seen.insert({std::min(a, b), std::max(a, b)}).second)
                continue;
            const int kind = static_cast<int>(rng() % 10);
            edges.emplace_back(a, b,
                               kind == 0   ? 0.0
                               : kind == 1 ? kBlockedEdge
                               : kind == 2 ? 0.1 + 0.2
                                           : static_cast<double>(1 + rng() % 3) / 7);
        }
        TEngineGraph g(n, edges);
        std::vector<TIntegerSet> jobs(1 + rng() % 3);
        for (TIntegerSet& s : jobs) {
            s.SetSize(n);
            for (int i = 0; i < n; ++i)
                s.SetItem(i, rng() % 8 == 0);
            g.Solve(s);
            ASSERT_FALSE(g.Generator->LastJobFailed());
        }
        auto weight = [&](int a, int b) { return g.Matrix.WeightFunction(a, b); };
        std::vector<int32_t> scratch;
        for (int source = 0; source < n; ++source) {
            const bool solved = std::any_of(
                jobs.begin(), jobs.end(), [&](const TIntegerSet& s) { return s.GetItem(source); });
            if (!solved) {
                ASSERT_TRUE(g.Generator->GetNodePath(source, (source + 1) % n).empty());
                continue;
            }
            const TArrayOfInteger reference = ShortestPathTree(g.Adj, weight, source);
            for (int target = 0; target < n; ++target) {
                const TNodePath path = g.Generator->GetNodePath(source, target);
                ASSERT_EQ(path, ReversePathAppend(PathFromPredecessors(reference, target), target))
                    << "trial " << trial << " from " << source << " to " << target;
                ASSERT_EQ(g.Generator->PathStepCount(source, target),
                          path.empty() ? 0 : static_cast<int>(path.size()) - 1);
                ASSERT_EQ(
                    std::bit_cast<uint64_t>(g.Generator->PathTimeSum(source, target, scratch)),
                    std::bit_cast<uint64_t>(g.Matrix.NodePathTimeSum(path)))
                    << "trial " << trial << " from " << source << " to " << target;
            }
        }
    }
}
