#include "foundation/core/errors.h"
#include "foundation/jobs/stepped_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

CORVANE_DECLARE_EXCEPTION(ETestFailure, Exception);

// Records the steps it runs; may fail at one step or block until released.
class TRecordingJob : public TSteppedJob {
public:
    TRecordingJob(int64_t steps, int threads, bool sequential = false, int64_t failAt = -1)
        : TSteppedJob(steps, threads, TThreadPriority::tpNormal, 1, sequential), m_failAt(failAt) {}
    ~TRecordingJob() override { Stop(); }

    std::vector<int64_t> Steps() {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }
    std::vector<int64_t> Lagged() {
        std::lock_guard lock(m_mutex);
        return m_lagged;
    }
    int Requested() const { return NoThreadsRequested(); }
    std::atomic<bool> Hold{false};
    std::atomic<int> Running{0};
    std::atomic<int> MaxThreadId{-1};

protected:
    void StepProc(int64_t stepNo, int threadId) override {
        Running.fetch_add(1);
        int seen = MaxThreadId.load();
        while (threadId > seen && !MaxThreadId.compare_exchange_weak(seen, threadId)) {
        }
        while (Hold.load())
            std::this_thread::sleep_for(1ms);
        {
            std::lock_guard lock(m_mutex);
            m_steps.push_back(stepNo);
        }
        Running.fetch_sub(1);
        if (stepNo == m_failAt)
            throw ETestFailure(QStringLiteral("step failed"));
    }
    void LagProc(int64_t stepNo) override {
        std::lock_guard lock(m_mutex);
        m_lagged.push_back(stepNo);
    }

private:
    int64_t m_failAt;
    std::mutex m_mutex;
    std::vector<int64_t> m_steps;
    std::vector<int64_t> m_lagged;
};

bool WaitCompleted(const TGenericSteppedJob& job, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!job.Completed()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

} // namespace

TEST(SteppedJobTest, NoThreadsIsClampedTo1Through256) {
    struct {
        int asked, stored;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {64, 64}, {256, 256}, {300, 256}};
    for (auto c : cases) {
        TRecordingJob job(1, c.asked);
        EXPECT_EQ(job.Requested(), c.stored) << c.asked;
        job.SetNoThreads(c.asked);
        EXPECT_EQ(job.Requested(), c.stored) << c.asked;
    }
}

TEST(SteppedJobTest, OneWorkerRunsStepsInOrderAndCompletes) {
    TRecordingJob job(3, 1);
    EXPECT_EQ(job.StepCountPct(), 0);
    EXPECT_EQ(job.Status(), sjRunning);
    job.Resume();
    ASSERT_TRUE(WaitCompleted(job));
    EXPECT_EQ(job.Steps(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(job.Lagged(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(job.StepCountPct(), 100);
    EXPECT_EQ(job.NoThreads(), 0);
    EXPECT_LT(job.GetExceptionInfo().AtStep, job.InitialStep);
    EXPECT_GE(job.EndTime(), job.StartTime());
}

TEST(SteppedJobTest, ManyWorkersRunEveryStepOnce) {
    for (bool sequential : {false, true}) {
        TRecordingJob job(500, 8, sequential);
        job.Resume();
        ASSERT_TRUE(WaitCompleted(job));
        std::vector<int64_t> steps = job.Steps();
        std::sort(steps.begin(), steps.end());
        ASSERT_EQ(steps.size(), 500u);
        for (int i = 0; i < 500; ++i)
            EXPECT_EQ(steps[i], i + 1);
        if (sequential) {
            // Collected oldest first, so the lag procedure sees the steps without gaps.
            std::vector<int64_t> lagged = job.Lagged();
            EXPECT_TRUE(std::is_sorted(lagged.begin(), lagged.end()));
        }
    }
}

TEST(SteppedJobTest, MoreThan64WorkersAreWaitedForInGroups) {
    TRecordingJob job(400, 100);
    job.Hold = true;
    job.Resume();
    // Every worker holds a step at once only if the dispatcher saw all 100 done events.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (job.Running.load() < 100 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(job.Running.load(), 100);
    job.Hold = false;
    ASSERT_TRUE(WaitCompleted(job, 60s));
    EXPECT_EQ(job.Steps().size(), 400u);
    EXPECT_GT(job.MaxThreadId.load(), 63);
    EXPECT_LT(job.GetExceptionInfo().AtStep, 1);
}

TEST(SteppedJobTest, FailingStepEndsJobWithItsRecord) {
    TRecordingJob job(10, 1, false, 5);
    job.Resume();
    ASSERT_TRUE(WaitCompleted(job));
    const TSteppedJobExceptionInfo info = job.GetExceptionInfo();
    EXPECT_EQ(info.AtStep, 5);
    EXPECT_EQ(info.ClassName, "ETestFailure");
    EXPECT_EQ(info.Msg, "step failed");
    EXPECT_EQ(job.Steps(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
}

TEST(SteppedJobTest, CompletedMeansNoWorkerIsStillRunning) {
    // One step fails while the others are still held inside their steps.
    TRecordingJob job(20, 4, false, 1);
    job.Hold = true;
    job.Resume();
    while (job.Running.load() < 4)
        std::this_thread::sleep_for(1ms);
    job.Hold = false;
    ASSERT_TRUE(WaitCompleted(job));
    EXPECT_EQ(job.Running.load(), 0);
    EXPECT_EQ(job.NoThreads(), 0);
    EXPECT_EQ(job.GetExceptionInfo().AtStep, 1);
}

TEST(SteppedJobTest, PauseHoldsBackStepsAndIsLeftOutOfElapsedTime) {
    const TDateTime before = Now();
    TRecordingJob job(1000, 2);
    job.SetPaused(true);
    job.Resume();
    std::this_thread::sleep_for(350ms);
    EXPECT_EQ(job.Status(), sjPaused);
    EXPECT_TRUE(job.Paused());
    EXPECT_TRUE(job.Steps().empty());
    EXPECT_GE(job.PausedTicks(), 2);
    EXPECT_EQ(job.EstimatePending(), 0);
    // Paused ticks are taken off the running time.
    const int ticks = job.PausedTicks();
    const double elapsedMs = job.ElapsedRunning() * kMSecsPerDay;
    const double wallMs = (Now() - before) * kMSecsPerDay;
    EXPECT_LE(elapsedMs, wallMs - ticks * 100 + 2);
    job.SetPaused(false);
    ASSERT_TRUE(WaitCompleted(job));
    EXPECT_EQ(job.Steps().size(), 1000u);
}

TEST(SteppedJobTest, StopTerminatesAndWaits) {
    TRecordingJob job(100000, 4);
    job.Resume();
    while (job.Steps().size() < 10)
        std::this_thread::sleep_for(1ms);
    job.Stop();
    EXPECT_TRUE(job.Completed());
    EXPECT_EQ(job.Running.load(), 0);
    EXPECT_LT(job.Steps().size(), 100000u);
    EXPECT_LE(job.StepCountPct(), 100);
}

TEST(SteppedJobTest, JobWithoutStepsCompletesAtOnce) {
    TRecordingJob job(0, 4);
    job.Resume();
    ASSERT_TRUE(WaitCompleted(job));
    EXPECT_TRUE(job.Steps().empty());
}

TEST(SteppedJobTest, StoppingAnUnstartedJobCompletesIt) {
    TRecordingJob job(5, 1);
    job.Stop();
    EXPECT_TRUE(job.Completed());
}

namespace {

// A generic job in the manner of the engine's: its own loop over the steps.
class TLoopJob : public TGenericSteppedJob {
public:
    explicit TLoopJob(int64_t throwAt)
        : TGenericSteppedJob(3, 1, TThreadPriority::tpIdle, 1), m_throwAt(throwAt) {}
    ~TLoopJob() override { Stop(); }

protected:
    void Execute() override {
        for (int64_t s = 1; s <= 3; ++s) {
            SetCurrentStep(s);
            if (s == m_throwAt)
                throw ETestFailure(QStringLiteral("boom"));
        }
    }

private:
    int64_t m_throwAt;
};

} // namespace

TEST(GenericSteppedJobTest, EndsCompletedWhateverExecuteDoes) {
    for (int64_t throwAt : {-1, 2}) {
        TLoopJob job(throwAt);
        job.Resume();
        ASSERT_TRUE(WaitCompleted(job));
        EXPECT_EQ(job.GetExceptionInfo().AtStep, throwAt < 0 ? 0 : 2);
        if (throwAt > 0) {
            EXPECT_EQ(job.GetExceptionInfo().Msg, "boom");
        }
        // Completion is final.
        job.SetPaused(true);
        EXPECT_EQ(job.Status(), sjCompleted);
    }
}
