#include "engine/run_job.h"
#include "engine/weight_matrix.h"
#include "engine_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace corvane;
using namespace corvane::test;

namespace {

struct TStatusLog {
    std::mutex Mutex;
    std::vector<int> Steps;
    std::atomic<int> Last{0};
    TStatusHook Hook() {
        return [this](int step) {
            std::lock_guard lock(Mutex);
            Steps.push_back(step);
            Last = step;
        };
    }
};

// A chain of n patches with unit weights: short searches, long paths.
TEngineGraph LongChain(int n) {
    std::vector<std::tuple<int, int, double>> edges;
    for (int i = 0; i + 1 < n; ++i)
        edges.emplace_back(i, i + 1, 1.0 + (i % 3) * 0.5);
    return TEngineGraph(n, edges);
}

TIntegerSet EverySo(int size, int step) {
    TIntegerSet set;
    set.SetSize(size);
    for (int i = 0; i < size; i += step)
        set.SetItem(i, true);
    return set;
}

void WaitCompleted(const TGenericSteppedJob& job) {
    while (!job.Completed())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// A status hook that holds the job at one step until opened (or for a minute at most, so that a
// job stopped while held fails its test instead of hanging it, while a slow test never sees it
// go on by itself).
struct TStatusGate {
    explicit TStatusGate(int step) : Step(step) {}
    TStatusHook Hook() {
        return [this](int step) {
            Steps.push_back(step);
            if (step != Step)
                return;
            std::unique_lock lock(Mutex);
            Reached = true;
            Changed.notify_all();
            Changed.wait_for(lock, std::chrono::minutes(1), [this] { return Opened; });
        };
    }
    void WaitReached() {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [this] { return Reached; });
    }
    void Open() {
        std::lock_guard lock(Mutex);
        Opened = true;
        Changed.notify_all();
    }

    const int Step;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Reached = false;
    bool Opened = false;
    // Written by the job only; read once it has completed.
    std::vector<int> Steps;
};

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
    EXPECT_FALSE(job->GetExceptionInfo().Failed());
    EXPECT_EQ(log.Steps, (std::vector<int>{kStatusComputingPaths, kStatusComputingMST}));
    EXPECT_EQ(job->CurrentStep(), TMainJob::kMSTProgressPct);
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
    TEngineGraph g = Chain();
    const TIntegerSet set = MakeSet(6, {0, 3, 5});
    TStatusLog log;
    // Held in its paths stage, its searches ended: a stop there leaves no tree.
    const auto gate = std::make_shared<TJobGate>();
    auto job = MakeJob<TMainJob>(*g.Generator, set, 6, TSuspectedEdge{}, log.Hook(), gate);
    job->Resume();
    gate->WaitReached();
    EXPECT_FALSE(job->Completed());
    job->Stop();
    EXPECT_TRUE(job->Completed());
    EXPECT_FALSE(job->GetExceptionInfo().Failed());
    EXPECT_TRUE(job->Results().MSTPaths.empty());
    EXPECT_EQ(log.Steps, (std::vector<int>{kStatusComputingPaths}));
}

TEST(RunJobTest, StopInPathsIsDecidedWithTheMoveToTheMSTStage) {
    TEngineGraph g = Chain();
    const TIntegerSet set = MakeSet(6, {0, 3, 5});
    // Held as it enters the MST stage: too late, the run goes on to its results.
    {
        TStatusGate gate(kStatusComputingMST);
        auto job = MakeJob<TMainJob>(*g.Generator, set, 6, TSuspectedEdge{}, gate.Hook());
        job->Resume();
        gate.WaitReached();
        bool told = false;
        EXPECT_FALSE(job->StopInPaths([&] { told = true; }));
        EXPECT_FALSE(told);
        gate.Open();
        WaitCompleted(*job);
        EXPECT_FALSE(job->GetExceptionInfo().Failed());
        EXPECT_EQ(job->Results().MSTPaths, (TPathEnumeration{{0, 3}, {3, 5}}));
        EXPECT_FALSE(job->StopInPaths());
    }
    // Held as it enters the paths stage: stopped, and the MST stage never entered.
    {
        TStatusGate gate(kStatusComputingPaths);
        auto job = MakeJob<TMainJob>(*g.Generator, set, 6, TSuspectedEdge{}, gate.Hook());
        job->Resume();
        gate.WaitReached();
        EXPECT_TRUE(job->StopInPaths([&] { gate.Open(); }));
        EXPECT_TRUE(job->Completed());
        EXPECT_FALSE(job->GetExceptionInfo().Failed());
        EXPECT_TRUE(job->Results().MSTPaths.empty());
        EXPECT_EQ(gate.Steps, (std::vector<int>{kStatusComputingPaths}));
    }
    // Never started: stopped.
    auto job = MakeJob<TMainJob>(*g.Generator, set, 6, TSuspectedEdge{}, nullptr);
    EXPECT_TRUE(job->StopInPaths());
    EXPECT_TRUE(job->Completed());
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
        EXPECT_TRUE(info.Failed());
        EXPECT_EQ(info.ClassName, "EEngine");
        EXPECT_EQ(info.AtStep, TMainJob::kStepPaths);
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
        const TSteppedJobExceptionInfo info = job->GetExceptionInfo();
        EXPECT_TRUE(info.Failed());
        EXPECT_EQ(info.AtStep, TMainJob::kStepMeasures);
        EXPECT_TRUE(info.Msg.startsWith("Problem calculating Paths weights or Transit Density. "));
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

TEST(RunJobTest, ThreadedWeightMatrixMatchesThePaths) {
    // 150 terminals: the matrix rows are shared out over threads.
    TEngineGraph g = LongChain(3000);
    const TIntegerSet set = EverySo(3000, 20);
    ASSERT_GE(set.TrueCount(), 128);
    g.Solve(set);
    const std::unique_ptr<TWeightMatrix> w = TerminalSetWeightMatrix(set, *g.Generator);
    ASSERT_TRUE(w);
    const TArrayOfInteger& m = set.TrueList();
    for (int i = 0; i < set.TrueCount(); ++i)
        for (int j = 0; j < i; ++j)
            ASSERT_EQ(w->Item(i, j), g.Matrix.NodePathTimeSum(g.Generator->GetNodePath(m[i], m[j])))
                << i << ", " << j;
    EXPECT_FALSE(TerminalSetWeightMatrix(set, *g.Generator, [] { return true; }));
}

TEST(RunJobTest, StopDuringTheMSTStage) {
    // Quick searches, but a weight matrix of 180,000 paths of thousands of steps: the trees come
    // from two earlier jobs, each without every other terminal, so that half the weights are
    // summed along their paths instead of kept from the searches.
    TEngineGraph g = LongChain(10000);
    const TIntegerSet set = EverySo(10000, 16);
    TIntegerSet half[2];
    for (int i = 0; i < set.TrueCount(); ++i) {
        half[i % 2].SetSize(10000);
        half[i % 2].SetItem(set.TrueList()[i], true);
    }
    g.Solve(half[0]);
    g.Solve(half[1]);
    TStatusLog log;
    auto job = MakeJob<TMainJob>(*g.Generator, set, 10000, TSuspectedEdge{}, log.Hook());
    job->Resume();
    while (log.Last.load() != kStatusComputingMST && !job->Completed())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job->Stop();
    EXPECT_TRUE(job->Completed());
    EXPECT_FALSE(job->GetExceptionInfo().Failed());
    // Stopped before the matrix was whole: no tree.
    EXPECT_TRUE(job->Results().MSTPaths.empty());
}
