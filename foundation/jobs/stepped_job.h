#pragma once

#include "foundation/core/date_time.h"
#include "platform/threads.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace corvane {

class TEvent;

// The exception that ended a job, recorded at the step where it was raised.
struct TSteppedJobExceptionInfo {
    int64_t AtStep = 0;
    QString ClassName;
    QString Msg;
    // Whether an exception was recorded: every recorded one names its class.
    bool Failed() const { return !ClassName.isEmpty(); }
};

enum TSteppedJobStatus { sjRunning = 1, sjPaused = 2, sjCompleted = 3 };

template <class Job> class TJobThread;

// A background thread that works through numbered steps, polled by its owner for status,
// progress, timing and the exception that ended it. It never raises into its owner.
//
// A job exists only with its thread: make it with MakeJob, which adds the thread as the last
// member of the object, so the thread is joined before any part of the job is destroyed. The
// job is made suspended; Resume starts it. Only the owner's thread calls Resume and Stop.
class TGenericSteppedJob {
public:
    TGenericSteppedJob(const TGenericSteppedJob&) = delete;
    TGenericSteppedJob& operator=(const TGenericSteppedJob&) = delete;
    virtual ~TGenericSteppedJob();

    void Resume();
    // Ends the job (terminate and wait). A job that never started is marked completed; a
    // finished job stays as it finished.
    void Stop();

    TSteppedJobExceptionInfo GetExceptionInfo() const;
    int Status() const { return fStatus.load(std::memory_order_acquire); }
    bool Completed() const { return Status() == sjCompleted; }
    // Waits at most timeoutMs (forever when negative) for the job to complete; whether it has.
    bool WaitCompleted(int timeoutMs) const;
    bool Paused() const { return Status() == sjPaused; }
    // Switches between running and paused; a completed job stays completed.
    virtual void SetPaused(bool value);
    int64_t CurrentStep() const { return fCurrentStep.load(std::memory_order_acquire); }
    int NoThreads() const { return fNoThreads.load(std::memory_order_acquire); }
    // Stored clamped to 1..256.
    void SetNoThreads(int value);
    int PausedTicks() const { return fPausedTicks.load(std::memory_order_acquire); }

    TDateTime StartTime() const { return fStartTime.load(std::memory_order_acquire); }
    TDateTime EndTime() const { return fEndTime.load(std::memory_order_acquire); }
    TDateTime ElapsedRunning() const;
    // Steps per day.
    double ElapsedSpeed() const;
    TDateTime EstimatePending() const;
    int StepCountPct() const;

    static int NoProcessors() { return LogicalProcessorCount(); }

    const int64_t InitialStep;
    const int64_t NoSteps;
    const TThreadPriority ThreadsPriority;

    static constexpr int kMaxThreads = 256;

protected:
    TGenericSteppedJob(int64_t noSteps, int noThreads, TThreadPriority threadsPriority,
                       int64_t initialStep);

    // The job's work, on its own thread; whatever it does or throws, the job ends completed,
    // with the exception recorded at the current step.
    virtual void Execute() = 0;
    bool Terminated() const { return m_terminated.load(std::memory_order_acquire); }
    // Sets EndTime and the completed status.
    void Finish(TDateTime endTime = Now());
    void SetStartTime(TDateTime t) { fStartTime.store(t, std::memory_order_release); }
    // Running or paused; never leaves the completed status.
    void SetRunningOrPaused(bool paused);
    void SetCurrentStep(int64_t step) { fCurrentStep.store(step, std::memory_order_release); }
    // Records the exception being handled (call inside a catch block) unless one is recorded.
    void RecordCurrentException(int64_t atStep, const QString& prefix = QString(),
                                const QString& suffix = QString());
    void RecordException(const TSteppedJobExceptionInfo& info);
    bool HasException() const;
    int NoThreadsRequested() const { return fNoThreadsRequested.load(std::memory_order_acquire); }

    std::atomic<int64_t> fCurrentStep;
    std::atomic<int64_t> fLeastStep;
    std::atomic<int> fNoThreads{0};
    std::atomic<int> fPausedTicks{0};

private:
    template <class Job> friend class TJobThread;
    void ThreadMain();
    // Provided by TJobThread, which owns the thread.
    virtual void LaunchThread() = 0;
    virtual void JoinThread() = 0;

    std::atomic<int> fStatus{sjRunning};
    std::atomic<int> fNoThreadsRequested{1};
    std::atomic<TDateTime> fStartTime;
    std::atomic<TDateTime> fEndTime{0};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_terminated{false};
    mutable std::mutex fExceptionMutex;
    TSteppedJobExceptionInfo fExceptionInfo;
    // Set with the completed status.
    std::unique_ptr<TEvent> m_completedEvent;
};

// A job of kind Job with its thread as the last member: the thread starts only on a complete
// object and is stopped and joined before any member of the job is destroyed.
template <class Job> class TJobThread final : public Job {
public:
    template <class... Args>
    explicit TJobThread(Args&&... args) : Job(std::forward<Args>(args)...) {}
    ~TJobThread() override { this->Stop(); }

private:
    void LaunchThread() override {
        m_thread = corvane::StartThread(this->ThreadsPriority, [this] { this->ThreadMain(); });
    }
    void JoinThread() override {
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

    std::jthread m_thread;
};

// A new job of kind Job, not yet started.
template <class Job, class... Args> std::unique_ptr<Job> MakeJob(Args&&... args) {
    return std::make_unique<TJobThread<Job>>(std::forward<Args>(args)...);
}

// A job whose own thread dispatches the steps one at a time to a pool of worker threads; the
// subclass supplies the work of one step. Workers are joined before the status becomes
// completed, so once Completed() is true no step is running.
class TSteppedJob : public TGenericSteppedJob {
public:
    ~TSteppedJob() override;

    void SetPaused(bool value) override;

    const bool SequentialDispatching;

protected:
    TSteppedJob(int64_t noSteps, int noThreads, TThreadPriority threadsPriority,
                int64_t initialStep, bool sequentialDispatching);

    void Execute() override;
    // The work of one step, on a worker thread; threadId is the worker's slot.
    virtual void StepProc(int64_t stepNo, int threadId) = 0;
    // Runs on the dispatcher after a worker reports stepNo done.
    virtual void LagProc(int64_t /*stepNo*/) {}

private:
    class TWorkThread;
    void Dispatch();
    void AddWorker();
    void RemoveWorker(int index);
    void RemoveAllWorkers();
    int WaitForDoneWorker();

    std::array<std::unique_ptr<TEvent>, kMaxThreads> ThreadDoneEvents;
    std::array<std::unique_ptr<TWorkThread>, kMaxThreads> WorkThreads;
    std::atomic<bool> PauseRequested{false};
};

} // namespace corvane
