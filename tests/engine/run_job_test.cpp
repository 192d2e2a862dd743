#include "engine/run_job.h"
#include "engine_fixtures.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace corvane;
using namespace corvane::test;

namespace {

struct TStatusLog {
    std::mutex Mutex;
    std::vector<int> Steps;
    TStatusHook Hook() {
        return [this](int step) {
            std::lock_guard lock(Mutex);
            Steps.push_back(step);
        };
    }
};

void WaitCompleted(const TGenericSteppedJob& job) {
    while (!job.Completed())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEngineGraph Chain() {
    return TEngineGraph(6, {{0, 1, 1.0}, {1, 2, 1.0}, {2, 3, 2.0}, {3, 4, 1.0}, {4, 5, 1.0}});
}

} // namespace

TEST(RunJobTest, RunComputesTheMSTAndMeasures) {
    TEngineGraph g = Chain();
    TIntegerSet set = MakeSet(6, {0, 3, 5});
    TStatusLog log;
    auto job = MakeJob<TMainJob>(*g.Generator, set, 6, TSuspectedEdge{}, log.Hook());
    job->Resume();
    WaitCompleted(*job);
    EXPECT_TRUE(job->GetExceptionInfo().ClassName.isEmpty());
    EXPECT_EQ(log.Steps, (std::vector<int>{6, 7}));
    EXPECT_EQ(job->CurrentStep(), 95);
    EXPECT_EQ(job->EstimatePending(), 0);
    const TRunResults& r = job->Results();
    EXPECT_EQ(r.MSTPaths, (TPathEnumeration{{0, 3}, {3, 5}}));
    EXPECT_EQ(r.MSTPathWeights, (TArrayOfWeight{4.0, 2.0}));
    EXPECT_EQ(r.TransitDensity, (TArrayOfInteger{1, 1, 1, 2, 1, 1}));
    EXPECT_EQ(r.NodeMSTPathSteps, (TArrayOfInteger{3, 0, 0, 2, 0, 2}));
    EXPECT_EQ(r.SuspectedEdge.First, -1);
    EXPECT_EQ(g.Generator->PredCount(), 3);
}

TEST(RunJobTest, LaterRunOverSolvedTerminalsGoesStraightToTheMST) {
    TEngineGraph g = Chain();
    TIntegerSet set = MakeSet(6, {0, 5});
    for (int run = 0; run < 2; ++run) {
        auto job = MakeJob<TMainJob>(*g.Generator, set, 6, TSuspectedEdge{}, nullptr);
        job->Resume();
        WaitCompleted(*job);
        EXPECT_EQ(job->Results().MSTPaths, (TPathEnumeration{{0, 5}}));
    }
    EXPECT_EQ(g.Generator->PredCount(), 2);
    EXPECT_EQ(g.Generator->StartId(), 2);
}

TEST(RunJobTest, StopDuringThePathsStage) {
    std::vector<std::tuple<int, int, double>> edges;
    const int side = 200;
    for (int i = 0; i + 1 < side * side; ++i) {
        if ((i + 1) % side != 0)
            edges.emplace_back(i, i + 1, 1.0);
        if (i + side < side * side)
            edges.emplace_back(i, i + side, 1.0);
    }
    TEngineGraph g(side * side, edges);
    TIntegerSet set;
    set.SetSize(side * side);
    for (int i = 0; i < side * side; i += 97)
        set.SetItem(i, true);
    TStatusLog log;
    auto job = MakeJob<TMainJob>(*g.Generator, set, side * side, TSuspectedEdge{}, log.Hook());
    job->Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    job->Stop();
    EXPECT_TRUE(job->Completed());
    EXPECT_TRUE(job->GetExceptionInfo().ClassName.isEmpty());
    EXPECT_TRUE(job->Results().MSTPaths.empty());
    EXPECT_EQ(log.Steps, (std::vector<int>{6}));
    EXPECT_LT(g.Generator->PredCount(), set.TrueCount());
}

TEST(RunJobTest, FailuresAreRecordedWithTheirStage) {
    // A failed search fails the run; the MST stage is skipped.
    {
        TEngineGraph g = Chain();
        TIntegerSet set = MakeSet(10, {0, 9});
        auto job = MakeJob<TMainJob>(*g.Generator, set, 6, TSuspectedEdge{}, nullptr);
        job->Resume();
        WaitCompleted(*job);
        const TSteppedJobExceptionInfo info = job->GetExceptionInfo();
        EXPECT_EQ(info.ClassName, "EEngine");
        EXPECT_EQ(info.AtStep, 0);
        EXPECT_TRUE(info.Msg.startsWith("Problem genarating Paths. Source patch 9"))
            << info.Msg.toStdString();
        EXPECT_TRUE(job->Results().MSTPaths.empty());
    }
    // A failure while weighing: the MST paths stay in the job's results.
    {
        TEngineGraph g = Chain();
        TIntegerSet set = MakeSet(6, {0, 5});
        auto job = MakeJob<TMainJob>(*g.Generator, set, 3, TSuspectedEdge{}, nullptr);
        job->Resume();
        WaitCompleted(*job);
        EXPECT_TRUE(job->GetExceptionInfo().Msg.startsWith(
            "Problem calculating Paths weights or Transit Density. "));
        EXPECT_EQ(job->Results().MSTPaths.size(), 1u);
    }
}

TEST(RunJobTest, DisconnectedTerminalsGiveTheSuspectedEdge) {
    TEngineGraph g(4, {{0, 1, 1.0}, {2, 3, 1.0}});
    TIntegerSet set = MakeSet(4, {0, 1, 3});
    auto job = MakeJob<TMainJob>(*g.Generator, set, 4, TSuspectedEdge{7, 8}, nullptr);
    job->Resume();
    WaitCompleted(*job);
    EXPECT_EQ(job->Results().MSTPaths, (TPathEnumeration{{0, 1}}));
    EXPECT_EQ(job->Results().SuspectedEdge, (TSuspectedEdge{3, 0}));
}
