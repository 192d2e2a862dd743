#include "foundation/core/errors.h"
#include "foundation/jobs/parallel_sort.h"
#include "foundation/jobs/stepped_job.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

CORVANE_DECLARE_EXCEPTION(ETestFailure, Exception);

// Records the steps it runs; may fail at one step or block until released or stopped.
class TRecordingJob : public TSteppedJob {
public:
    TRecordingJob(int64_t steps, int threads, bool sequential = false, int64_t failAt = -1)
        : TSteppedJob(steps, threads, TThreadPriority::tpNormal, 1, sequential), m_failAt(failAt) {}

    std::vector<int64_t> Steps() {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }
    std::vector<int64_t> Lagged() {
        std::lock_guard lock(m_mutex);
        return m_lagged;
    }
    int Requested() const { return NoThreadsRequested(); }
    std::vector<pid_t> WorkerIds() {
        std::lock_guard lock(m_mutex);
        return m_workerIds;
    }
    std::atomic<bool> Hold{false};
    // When set, Hold holds only this step.
    std::atomic<int64_t> HeldStep{0};
    std::atomic<int> Running{0};
    std::atomic<int> MaxThreadId{-1};
    // Set by a step that ends after the job reported completion.
    std::atomic<bool> RanAfterCompletion{false};

protected:
    void StepProc(int64_t stepNo, int threadId) override {
        Running.fetch_add(1);
        int seen = MaxThreadId.load();
        while (threadId > seen && !MaxThreadId.compare_exchange_weak(seen, threadId)) {
        }
        while (Hold.load() && (HeldStep.load() == 0 || HeldStep.load() == stepNo) && !Terminated())
            std::this_thread::sleep_for(1ms);
        {
            std::lock_guard lock(m_mutex);
            m_steps.push_back(stepNo);
            const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
            if (std::find(m_workerIds.begin(), m_workerIds.end(), tid) == m_workerIds.end())
                m_workerIds.push_back(tid);
        }
        if (Completed())
            RanAfterCompletion = true;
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
    std::vector<pid_t> m_workerIds;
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

// Every thread started while this lives fails to start: its stack cannot be mapped.
class TThreadStartFailure {
public:
    TThreadStartFailure() {
        pthread_getattr_default_np(&m_saved);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, size_t(1) << 50);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~TThreadStartFailure() {
        pthread_setattr_default_np(&m_saved);
        pthread_attr_destroy(&m_saved);
    }
    TThreadStartFailure(const TThreadStartFailure&) = delete;
    TThreadStartFailure& operator=(const TThreadStartFailure&) = delete;

private:
    pthread_attr_t m_saved;
};

// Times the thread has gone to sleep and been woken up.
long VoluntarySwitches(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

} // namespace

TEST(SteppedJobTest, NoThreadsIsClampedTo1Through256) {
    struct {
        int asked, stored;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {64, 64}, {256, 256}, {300, 256}};
    for (auto c : cases) {
        auto job = MakeJob<TRecordingJob>(1, c.asked);
        EXPECT_EQ(job->Requested(), c.stored) << c.asked;
        job->SetNoThreads(c.asked);
        EXPECT_EQ(job->Requested(), c.stored) << c.asked;
    }
}

TEST(SteppedJobTest, OneWorkerRunsStepsInOrderAndCompletes) {
    auto job = MakeJob<TRecordingJob>(3, 1);
    EXPECT_EQ(job->StepCountPct(), 0);
    EXPECT_EQ(job->Status(), sjRunning);
    job->Resume();
    ASSERT_TRUE(WaitCompleted(*job));
    EXPECT_EQ(job->Steps(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(job->Lagged(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(job->StepCountPct(), 100);
    EXPECT_EQ(job->NoThreads(), 0);
    EXPECT_LT(job->GetExceptionInfo().AtStep, job->InitialStep);
    EXPECT_GE(job->EndTime(), job->StartTime());
}

TEST(SteppedJobTest, ManyWorkersRunEveryStepOnce) {
    for (bool sequential : {false, true}) {
        auto job = MakeJob<TRecordingJob>(500, 8, sequential);
        job->Resume();
        ASSERT_TRUE(WaitCompleted(*job));
        std::vector<int64_t> steps = job->Steps();
        std::sort(steps.begin(), steps.end());
        ASSERT_EQ(steps.size(), 500u);
        for (int i = 0; i < 500; ++i)
            EXPECT_EQ(steps[i], i + 1);
        if (sequential) {
            // Collected oldest first, so the lag procedure sees the steps without gaps.
            std::vector<int64_t> lagged = job->Lagged();
            EXPECT_TRUE(std::is_sorted(lagged.begin(), lagged.end()));
        }
    }
}

TEST(SteppedJobTest, MoreThan64WorkersAreWaitedForInGroups) {
    auto job = MakeJob<TRecordingJob>(400, 100);
    job->Hold = true;
    job->Resume();
    // Every worker holds a step at once only if the dispatcher saw all 100 done events.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (job->Running.load() < 100 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(job->Running.load(), 100);
    job->Hold = false;
    ASSERT_TRUE(WaitCompleted(*job, 60s));
    EXPECT_EQ(job->Steps().size(), 400u);
    EXPECT_GT(job->MaxThreadId.load(), 63);
    EXPECT_LT(job->GetExceptionInfo().AtStep, 1);
}

TEST(SteppedJobTest, FailingStepEndsJobWithItsRecord) {
    auto job = MakeJob<TRecordingJob>(10, 1, false, 5);
    job->Resume();
    ASSERT_TRUE(WaitCompleted(*job));
    const TSteppedJobExceptionInfo info = job->GetExceptionInfo();
    EXPECT_EQ(info.AtStep, 5);
    EXPECT_EQ(info.ClassName, "ETestFailure");
    EXPECT_EQ(info.Msg, "step failed");
    EXPECT_EQ(job->Steps(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
}

TEST(SteppedJobTest, CompletedMeansNoWorkerIsStillRunning) {
    // One step fails while the others are still held inside their steps.
    auto job = MakeJob<TRecordingJob>(20, 4, false, 1);
    job->Hold = true;
    job->Resume();
    while (job->Running.load() < 4)
        std::this_thread::sleep_for(1ms);
    job->Hold = false;
    ASSERT_TRUE(WaitCompleted(*job));
    EXPECT_EQ(job->Running.load(), 0);
    EXPECT_EQ(job->NoThreads(), 0);
    EXPECT_EQ(job->GetExceptionInfo().AtStep, 1);
}

TEST(SteppedJobTest, PauseHoldsBackStepsAndIsLeftOutOfElapsedTime) {
    const TDateTime before = Now();
    auto job = MakeJob<TRecordingJob>(1000, 2);
    job->SetPaused(true);
    job->Resume();
    // Two pause ticks, however slowly the dispatcher is scheduled.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (job->PausedTicks() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(job->Status(), sjPaused);
    EXPECT_TRUE(job->Paused());
    EXPECT_TRUE(job->Steps().empty());
    EXPECT_GE(job->PausedTicks(), 2);
    EXPECT_EQ(job->EstimatePending(), 0);
    // Paused ticks are taken off the running time.
    const int ticks = job->PausedTicks();
    const double elapsedMs = job->ElapsedRunning() * kMSecsPerDay;
    const double wallMs = (Now() - before) * kMSecsPerDay;
    EXPECT_LE(elapsedMs, wallMs - ticks * 100 + 2);
    job->SetPaused(false);
    ASSERT_TRUE(WaitCompleted(*job));
    EXPECT_EQ(job->Steps().size(), 1000u);
}

TEST(SteppedJobTest, StopTerminatesAndWaits) {
    // Every worker is held inside a step when the stop comes.
    auto job = MakeJob<TRecordingJob>(100000, 4);
    job->Hold = true;
    job->Resume();
    while (job->Running.load() < 4)
        std::this_thread::sleep_for(1ms);
    job->Stop();
    EXPECT_TRUE(job->Completed());
    EXPECT_EQ(job->Running.load(), 0);
    EXPECT_EQ(job->Steps().size(), 4u);
    EXPECT_LE(job->StepCountPct(), 100);
}

TEST(SteppedJobTest, JobWithoutStepsCompletesAtOnce) {
    auto job = MakeJob<TRecordingJob>(0, 4);
    job->Resume();
    ASSERT_TRUE(WaitCompleted(*job));
    EXPECT_TRUE(job->Steps().empty());
}

TEST(SteppedJobTest, StoppingAnUnstartedJobCompletesIt) {
    auto job = MakeJob<TRecordingJob>(5, 1);
    EXPECT_FALSE(job->WaitCompleted(0));
    job->Stop();
    EXPECT_TRUE(job->Completed());
    EXPECT_TRUE(job->WaitCompleted(0));
}

TEST(SteppedJobTest, WaitingForCompletionEndsWhenTheJobDoes) {
    auto job = MakeJob<TRecordingJob>(3, 2);
    job->Hold = true;
    job->Resume();
    EXPECT_FALSE(job->WaitCompleted(20));
    EXPECT_FALSE(job->Completed());
    std::thread release([&] {
        std::this_thread::sleep_for(50ms);
        job->Hold = false;
    });
    EXPECT_TRUE(job->WaitCompleted(-1));
    EXPECT_TRUE(job->Completed());
    EXPECT_EQ(job->Steps().size(), 3u);
    release.join();
}

TEST(SteppedJobTest, AWorkerThatCannotStartEndsTheJobAfterTheOthers) {
    // Dispatched in order, the job watches only the worker held in step 1; the other one, its
    // step 2 done, idles. A failed start ends the workers last first, so the idle one leaves the
    // count at once while the held one keeps the job running.
    auto job = MakeJob<TRecordingJob>(1000, 2, true);
    job->HeldStep = 1;
    job->Hold = true;
    job->Resume();
    while (job->Steps().size() < 1 || job->Running.load() != 1)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(job->Steps(), (std::vector<int64_t>{2}));
    {
        TThreadStartFailure failure;
        job->SetNoThreads(4);
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (job->NoThreads() > 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(job->NoThreads(), 1);
    EXPECT_FALSE(job->Completed());
    job->Hold = false;
    ASSERT_TRUE(WaitCompleted(*job));
    EXPECT_FALSE(job->RanAfterCompletion.load());
    EXPECT_EQ(job->Running.load(), 0);
    EXPECT_EQ(job->NoThreads(), 0);
    EXPECT_EQ(job->Steps(), (std::vector<int64_t>{2, 1}));
    const TSteppedJobExceptionInfo info = job->GetExceptionInfo();
    EXPECT_TRUE(info.Failed());
    EXPECT_GE(info.AtStep, job->InitialStep);
}

TEST(SteppedJobTest, PausedWorkersSleepUntilTheyAreNeeded) {
    auto job = MakeJob<TRecordingJob>(1000000, 2);
    job->Resume();
    while (job->Steps().size() < 100)
        std::this_thread::sleep_for(1ms);
    job->SetPaused(true);
    while (!job->Paused())
        std::this_thread::sleep_for(1ms);
    // Steps handed out before the pause end first.
    std::this_thread::sleep_for(200ms);
    const std::vector<pid_t> workers = job->WorkerIds();
    ASSERT_FALSE(workers.empty());
    std::vector<long> before;
    for (pid_t w : workers)
        before.push_back(VoluntarySwitches(w));
    std::this_thread::sleep_for(300ms);
    for (size_t i = 0; i < workers.size(); ++i)
        EXPECT_LT(VoluntarySwitches(workers[i]) - before[i], 30) << "worker " << i;
    job->Stop();
    EXPECT_TRUE(job->Completed());
}

TEST(SteppedJobTest, ARunningJobIsJoinedBeforeItsMembersAreDestroyed) {
    // The job's steps write its own members; it has no destructor of its own.
    auto job = MakeJob<TRecordingJob>(1000000, 4);
    job->Resume();
    while (job->Steps().size() < 10)
        std::this_thread::sleep_for(1ms);
    job.reset();
}

namespace {

// A generic job in the manner of the engine's: its own loop over the steps.
class TLoopJob : public TGenericSteppedJob {
public:
    explicit TLoopJob(int64_t throwAt = -1)
        : TGenericSteppedJob(3, 1, TThreadPriority::tpIdle, 1), m_throwAt(throwAt) {}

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
        auto job = MakeJob<TLoopJob>(throwAt);
        job->Resume();
        ASSERT_TRUE(WaitCompleted(*job));
        EXPECT_EQ(job->GetExceptionInfo().AtStep, throwAt < 0 ? 0 : 2);
        if (throwAt > 0) {
            EXPECT_EQ(job->GetExceptionInfo().Msg, "boom");
        }
        // Completion is final.
        job->SetPaused(true);
        EXPECT_EQ(job->Status(), sjCompleted);
    }
}

TEST(GenericSteppedJobTest, PausingNeverUndoesCompletion) {
    // Pausing and resuming from the owner while the job finishes on its own thread.
    for (int i = 0; i < 100; ++i) {
        auto job = MakeJob<TLoopJob>();
        std::atomic<bool> finished{false};
        std::thread owner([&] {
            while (!finished.load()) {
                job->SetPaused(true);
                job->SetPaused(false);
            }
        });
        job->Resume();
        while (job->EndTime() == 0)
            std::this_thread::yield();
        // The status follows the end time; an idle-priority job thread may wait long between them
        // on a loaded machine, so the owner keeps pausing until completion is signalled.
        ASSERT_TRUE(job->WaitCompleted(30000)) << "job " << i;
        finished = true;
        owner.join();
        ASSERT_TRUE(job->Completed()) << "job " << i;
        job->Stop();
        EXPECT_TRUE(job->Completed());
    }
}

TEST(ParallelSortTest, SortsAsStdSortAndStopsWhenAsked) {
    std::mt19937 rng(1);
    std::vector<uint64_t> values(300000);
    for (auto& v : values)
        v = (uint64_t(rng()) << 32) | rng();
    std::vector<uint64_t> expected = values;
    std::sort(expected.begin(), expected.end());
    for (int threads : {1, 4, 8}) {
        std::vector<uint64_t> sorted = values;
        EXPECT_TRUE(ParallelSort(
            sorted.begin(), sorted.end(), std::less<uint64_t>(), [] { return false; }, threads));
        EXPECT_EQ(sorted, expected) << threads;
        // Asked to stop, it returns within the first few thousand comparisons of each thread.
        std::atomic<int> asked{0};
        sorted = values;
        EXPECT_FALSE(ParallelSort(
            sorted.begin(), sorted.end(), std::less<uint64_t>(), [&] { return ++asked > 0; },
            threads));
        EXPECT_LE(asked.load(), threads) << threads;
    }
}
