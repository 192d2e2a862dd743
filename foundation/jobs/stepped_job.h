#pragma once

#include "foundation/core/date_time.h"
#include "platform/threads.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace corvane {

class TEvent;

// The exception that ended a job; AtStep below the job's InitialStep means there was none.
struct TSteppedJobExceptionInfo {
    int64_t AtStep = 0;
    QString ClassName;
    QString Msg;
};

enum TSteppedJobStatus { sjRunning = 1, sjPaused = 2, sjCompleted = 3 };

// A background thread that works through numbered steps, polled by its owner for status,
// progress, timing and the exception that ended it. It never raises into its owner.
//
// The job is created suspended; Resume starts it. Every concrete subclass calls Stop in its own
// destructor, before the members that its Execute uses are gone.
class TGenericSteppedJob : public TThread {
public:
    TGenericSteppedJob(int64_t noSteps, int noThreads, TThreadPriority threadsPriority,
                       int64_t initialStep);
    ~TGenericSteppedJob() override;

    void Resume();
    // Ends the job (terminate and wait). A job that never started is marked completed.
    void Stop();

    TSteppedJobExceptionInfo GetExceptionInfo() const;
    int Status() const { return fStatus.load(std::memory_order_acquire); }
    bool Completed() const { return Status() == sjCompleted; }
    bool Paused() const { return Status() == sjPaused; }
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
    // Whatever Execute does or throws, the job ends completed, with the exception recorded.
    void ThreadMain() final;
    // Sets EndTime and the completed status.
    void Finish(TDateTime endTime = Now());
    void SetStartTime(TDateTime t) { fStartTime.store(t, std::memory_order_release); }
    void SetStatus(int status) { fStatus.store(status, std::memory_order_release); }
    void SetCurrentStep(int64_t step) { fCurrentStep.store(step, std::memory_order_release); }
    // Records the exception being handled (call inside a catch block) unless one is recorded.
    void RecordCurrentException(int64_t atStep, const QString& suffix = QString());
    void RecordException(const TSteppedJobExceptionInfo& info);
    bool HasException() const;
    int NoThreadsRequested() const { return fNoThreadsRequested.load(std::memory_order_acquire); }

    std::atomic<int64_t> fCurrentStep;
    std::atomic<int64_t> fLeastStep;
    std::atomic<int> fNoThreads{0};
    std::atomic<int> fPausedTicks{0};

private:
    std::atomic<int> fStatus{sjRunning};
    std::atomic<int> fNoThreadsRequested{1};
    std::atomic<TDateTime> fStartTime;
    std::atomic<TDateTime> fEndTime{0};
    mutable std::mutex fExceptionMutex;
    TSteppedJobExceptionInfo fExceptionInfo;
};

// A job whose own thread dispatches the steps one at a time to a pool of worker threads; the
// subclass supplies the work of one step. Workers are joined before the status becomes
// completed, so once Completed() is true no step is running.
class TSteppedJob : public TGenericSteppedJob {
public:
    TSteppedJob(int64_t noSteps, int noThreads, TThreadPriority threadsPriority,
                int64_t initialStep, bool sequentialDispatching);
    ~TSteppedJob() override;

    void SetPaused(bool value) override;
    int64_t CompletedStepCount() const;

    const bool SequentialDispatching;

protected:
    void Execute() override;
    // The work of one step, on a worker thread; threadId is the worker's slot.
    virtual void StepProc(int64_t stepNo, int threadId) = 0;
    // Runs on the dispatcher after a worker reports stepNo done.
    virtual void LagProc(int64_t /*stepNo*/) {}

private:
    class TWorkThread;
    void AddWorker();
    void RemoveWorker(int index);
    void RemoveAllWorkers();
    int WaitForDoneWorker();

    std::array<std::unique_ptr<TWorkThread>, kMaxThreads> WorkThreads;
    std::array<std::unique_ptr<TEvent>, kMaxThreads> ThreadDoneEvents;
    std::atomic<bool> PauseRequested{false};
};

} // namespace corvane
