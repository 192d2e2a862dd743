#include "engine/paths_generator.h"
#include "engine_fixtures.h"

#include <gtest/gtest.h>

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

} // namespace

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
    g.Generator->Start(all.TrueList());
    // Only the job's progress may be read while it runs; the trees only after it stopped.
    while (g.Generator->JobStepCountPct() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g.Generator->Stop();
    const int stopped = g.Generator->PredCount();
    EXPECT_GE(stopped, 1);
    EXPECT_LT(stopped, 150);
    // Every tree stored is whole: it reaches the far corner of the connected grid.
    int whole = 0;
    for (int source : all.TrueList()) {
        const TNodePath p = g.Generator->GetNodePath(source, 22499);
        if (!p.empty() && p.front() == source && p.back() == 22499)
            ++whole;
    }
    EXPECT_EQ(whole, stopped);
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
