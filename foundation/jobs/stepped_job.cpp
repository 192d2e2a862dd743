/*
 * Runs a numbered range of steps on worker threads, with progress, timing, pause and stop.
 * TGenericSteppedJob keeps the status, step counters, times, the first exception and a completion
 * event; ThreadMain runs Execute and then marks the job completed. In TSteppedJob, Execute is a
 * dispatcher loop. Each worker waits on its proceed event, runs StepProc for the step it was
 * handed and sets its done event. The dispatcher waits for a done worker, runs LagProc for the
 * finished step, hands out the next step in ascending order and grows or shrinks the pool to the
 * requested count. Pausing stops new steps from being handed out; a stop or a failed step ends
 * dispatch, after which every worker is joined.
 */
#include "foundation/jobs/stepped_job.h"

#include "foundation/core/errors.h"
#include "foundation/core/rounding.h"
#include "platform/events.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace corvane {

namespace {
// Length of one pause sleep; ElapsedRunning takes each paused tick as this many milliseconds.
constexpr int kPauseSleepMs = 100;
// How long the dispatcher waits for a done worker before it checks pause and termination again.
constexpr int kDispatcherWaitMs = 100;
} // namespace

// ---- TGenericSteppedJob ----

TGenericSteppedJob::TGenericSteppedJob(int64_t noSteps, int noThreads,
                                       TThreadPriority threadsPriority, int64_t initialStep)
    : InitialStep(initialStep), NoSteps(noSteps), ThreadsPriority(threadsPriority),
      fCurrentStep(initialStep - 1), fLeastStep(initialStep - 1), fStartTime(Now()),
      m_completedEvent(std::make_unique<TEvent>()) {
    // Clamped to 1..kMaxThreads, so 0 asks for one thread.
    SetNoThreads(noThreads);
    // An AtStep below InitialStep marks that nothing has failed, the same test Dispatch applies to
    // workers.
    fExceptionInfo.AtStep = initialStep - 1;
}

TGenericSteppedJob::~TGenericSteppedJob() = default;

void TGenericSteppedJob::Resume() {
    // The exchange lets only the first Resume launch the job thread.
    if (!m_started.exchange(true, std::memory_order_acq_rel))
        LaunchThread();
}

void TGenericSteppedJob::Stop() {
    m_terminated.store(true, std::memory_order_release);
    // Unpausing first lets a paused dispatcher see the termination; a job that never started has
    // no thread to finish it, so Stop finishes it itself.
    SetPaused(false);
    if (m_started.load(std::memory_order_acquire))
        JoinThread();
    else if (!Completed())
        Finish();
}

void TGenericSteppedJob::SetNoThreads(int value) {
    fNoThreadsRequested.store(std::clamp(value, 1, kMaxThreads), std::memory_order_release);
}

void TGenericSteppedJob::SetPaused(bool value) {
    SetRunningOrPaused(value);
}

void TGenericSteppedJob::SetRunningOrPaused(bool paused) {
    // One exchange, so that a completion between a test and a store is never overwritten.
    int expected = paused ? sjRunning : sjPaused;
    // The exchange succeeds only from running to paused or from paused to running, so a completed
    // status stays.
    fStatus.compare_exchange_strong(expected, paused ? sjPaused : sjRunning,
                                    std::memory_order_acq_rel);
}

TSteppedJobExceptionInfo TGenericSteppedJob::GetExceptionInfo() const {
    std::lock_guard lock(fExceptionMutex);
    return fExceptionInfo;
}

bool TGenericSteppedJob::HasException() const {
    std::lock_guard lock(fExceptionMutex);
    return fExceptionInfo.Failed();
}

void TGenericSteppedJob::RecordException(const TSteppedJobExceptionInfo& info) {
    std::lock_guard lock(fExceptionMutex);
    // The first recorded failure wins; later ones are dropped.
    if (!fExceptionInfo.Failed())
        fExceptionInfo = info;
}

void TGenericSteppedJob::RecordCurrentException(int64_t atStep, const QString& prefix,
                                                const QString& suffix) {
    const TCaughtException caught = DescribeCurrentException();
    RecordException({atStep, caught.ClassName, prefix + caught.Msg + suffix});
}

void TGenericSteppedJob::Finish(TDateTime endTime) {
    // The end time is stored before the status, so a reader that sees completed also sees EndTime;
    // the event is set last for waiters.
    fEndTime.store(endTime, std::memory_order_release);
    fStatus.store(sjCompleted, std::memory_order_release);
    m_completedEvent->Set();
}

bool TGenericSteppedJob::WaitCompleted(int timeoutMs) const {
    return m_completedEvent->Wait(timeoutMs);
}

void TGenericSteppedJob::ThreadMain() {
    try {
        Execute();
    } catch (...) {
        // Taking the max keeps AtStep at or above InitialStep, so a failure before any step still
        // counts as a failure.
        RecordCurrentException(std::max(CurrentStep(), InitialStep));
    }
    if (!Completed())
        Finish();
}

TDateTime TGenericSteppedJob::ElapsedRunning() const {
    const TDateTime end = Completed() ? EndTime() : Now();
    // Paused ticks are turned into milliseconds and divided by kMSecsPerDay, to match the
    // TDateTime differences.
    return end - StartTime() - PausedTicks() * kPauseSleepMs / kMSecsPerDay;
}

double TGenericSteppedJob::ElapsedSpeed() const {
    const TDateTime elapsed = ElapsedRunning();
    // The negated test also catches NaN; without elapsed time the speed is given as 1.0.
    if (!(elapsed > 0))
        return 1.0;
    // From InitialStep 1 at CurrentStep 51 with 0.5 elapsed, the speed is 50 / 0.5 = 100 steps per
    // unit.
    return static_cast<double>(CurrentStep() - InitialStep) / elapsed;
}

TDateTime TGenericSteppedJob::EstimatePending() const {
    const double speed = ElapsedSpeed();
    if (!(speed > 0))
        return 0;
    // With NoSteps 100, CurrentStep 40 and speed 20, the estimate is 61 / 20 = 3.05.
    return static_cast<double>(NoSteps - CurrentStep() + 1) / speed;
}

int TGenericSteppedJob::StepCountPct() const {
    if (NoSteps <= 0)
        return Completed() ? 100 : 0;
    const double pct = static_cast<double>(CurrentStep()) / static_cast<double>(NoSteps) * 100.0;
    // With NoSteps 200 and CurrentStep 50 this gives 25; rounding and clamping keep the result
    // within 0..100.
    return static_cast<int>(std::clamp<int64_t>(Round(pct), 0, 100));
}

// ---- TSteppedJob::TWorkThread ----

// A worker sleeps on its proceed event until the dispatcher hands it a step or it is told to end.
class TSteppedJob::TWorkThread final {
public:
    // AtStep starts at InitialStep - 1, meaning that no failure has happened yet.
    TWorkThread(TSteppedJob& job, TEvent& doneEvent, int id)
        : ExceptionInfo{job.InitialStep - 1, {}, {}}, refJob(job), refDoneEvent(doneEvent), Id(id),
          m_thread(StartThread(job.ThreadsPriority, [this] { Run(); })) {}
    // Terminate wakes the thread, and the std::jthread member then joins it before the other
    // members go.
    ~TWorkThread() { Terminate(); }
    TWorkThread(const TWorkThread&) = delete;
    TWorkThread& operator=(const TWorkThread&) = delete;

    void Terminate() {
        m_terminated.store(true, std::memory_order_release);
        ProceedEvent.Set();
    }

    // Written by the dispatcher before it sets ProceedEvent, read by it while done is set.
    int64_t StepNo = 0;
    bool HasStep = false;
    TSteppedJobExceptionInfo ExceptionInfo;
    TEvent ProceedEvent;

private:
    void Run() {
        for (;;) {
            ProceedEvent.Wait(-1);
            // The event is reset by hand after each wake-up, so one Set lets exactly one step
            // through.
            ProceedEvent.Reset();
            // After the reset: a Terminate that set the event before it is seen here, one after
            // it leaves the event set for the next wait.
            if (m_terminated.load(std::memory_order_acquire))
                return;
            // The step number is copied once, before the dispatcher may write a new one.
            const int64_t step = StepNo;
            try {
                refJob.StepProc(step, Id);
            } catch (...) {
                const TCaughtException caught = DescribeCurrentException();
                // The failure stays in the worker and the done event is still set, so Dispatch
                // picks it up on the next wait.
                ExceptionInfo = {step, caught.ClassName, caught.Msg};
            }
            refDoneEvent.Set();
        }
    }

    TSteppedJob& refJob;
    TEvent& refDoneEvent;
    const int Id;
    std::atomic<bool> m_terminated{false};
    // Declared last, so the thread starts only once every other member is built and, destroyed
    // first, is joined before they are gone.
    std::jthread m_thread;
};

// ---- TSteppedJob ----

TSteppedJob::TSteppedJob(int64_t noSteps, int noThreads, TThreadPriority threadsPriority,
                         int64_t initialStep, bool sequentialDispatching)
    : TGenericSteppedJob(noSteps, noThreads, threadsPriority, initialStep),
      SequentialDispatching(sequentialDispatching) {}

TSteppedJob::~TSteppedJob() = default;

void TSteppedJob::SetPaused(bool value) {
    PauseRequested.store(value, std::memory_order_release);
}

void TSteppedJob::AddWorker() {
    // The new worker takes slot NoThreads(), and the count rises only after the slot is filled.
    const int k = NoThreads();
    // The done event starts set, so the new worker is at once seen as done and gets a step.
    ThreadDoneEvents[k] = std::make_unique<TEvent>(true);
    WorkThreads[k] = std::make_unique<TWorkThread>(*this, *ThreadDoneEvents[k], k);
    fNoThreads.fetch_add(1, std::memory_order_acq_rel);
}

void TSteppedJob::RemoveWorker(int index) {
    const int n = NoThreads();
    // The worker is joined before its done event is destroyed, because the thread keeps a
    // reference to that event; the later slots shift down so that 0..n-2 stay filled and in order.
    WorkThreads[index].reset();
    ThreadDoneEvents[index].reset();
    for (int i = index; i + 1 < n; ++i) {
        WorkThreads[i] = std::move(WorkThreads[i + 1]);
        ThreadDoneEvents[i] = std::move(ThreadDoneEvents[i + 1]);
    }
    fNoThreads.fetch_sub(1, std::memory_order_acq_rel);
}

void TSteppedJob::RemoveAllWorkers() {
    const int n = NoThreads();
    // Ask all to end first so they finish their steps together, then join them.
    for (int i = 0; i < n; ++i)
        WorkThreads[i]->Terminate();
    // Removing from the end means no slots need to shift.
    while (NoThreads() > 0)
        RemoveWorker(NoThreads() - 1);
}

int TSteppedJob::WaitForDoneWorker() {
    const int n = NoThreads();
    if (n == 0)
        return -1;
    // In sequential mode only the worker with the lowest step is waited for, so LagProc sees the
    // finished steps in ascending order; -1 means the wait timed out.
    if (SequentialDispatching) {
        int oldest = 0;
        for (int i = 1; i < n; ++i)
            if (WorkThreads[i]->StepNo < WorkThreads[oldest]->StepNo)
                oldest = i;
        return ThreadDoneEvents[oldest]->Wait(kDispatcherWaitMs) ? oldest : -1;
    }
    std::vector<TEvent*> events(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        events[i] = ThreadDoneEvents[i].get();
    if (n <= TEvent::kMaxWaitObjects)
        return TEvent::WaitForAny(events, kDispatcherWaitMs);
    // More workers than one wait may watch: look at every group at once, then spend the time-out
    // watching the groups in turn.
    const int groups = (n + TEvent::kMaxWaitObjects - 1) / TEvent::kMaxWaitObjects;
    auto group = [&](int g) {
        const int first = g * TEvent::kMaxWaitObjects;
        const int count = std::min(TEvent::kMaxWaitObjects, n - first);
        return std::span<TEvent* const>(events.data() + first, static_cast<size_t>(count));
    };
    for (int g = 0; g < groups; ++g)
        if (int i = TEvent::WaitForAny(group(g), 0); i >= 0)
            return g * TEvent::kMaxWaitObjects + i;
    // With 2 groups the slice is 100 / 8 = 12 ms and each group is waited on for 7 ms, over 9
    // rounds.
    const int slice = std::max(1, kDispatcherWaitMs / (groups * 4));
    for (int spent = 0; spent < kDispatcherWaitMs; spent += slice)
        for (int g = 0; g < groups; ++g)
            if (int i = TEvent::WaitForAny(group(g), slice / groups + 1); i >= 0)
                return g * TEvent::kMaxWaitObjects + i;
    return -1;
}

void TSteppedJob::Execute() {
    // However the dispatch ends, even by an exception, no worker outlives it: completion means
    // that no step runs any more.
    struct TWorkersGuard {
        TSteppedJob& Job;
        ~TWorkersGuard() { Job.RemoveAllWorkers(); }
    } guard{*this};
    Dispatch();
}

void TSteppedJob::Dispatch() {
    // InitialStep 1 with NoSteps 10 gives lastStep 10.
    const int64_t lastStep = InitialStep + NoSteps - 1;
    for (;;) {
        // While paused, workers finish the steps they have but get no new ones; each 100 ms sleep
        // adds one paused tick.
        if (PauseRequested.load(std::memory_order_acquire) && !Terminated()) {
            SetRunningOrPaused(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(kPauseSleepMs));
            fPausedTicks.fetch_add(1, std::memory_order_acq_rel);
            continue;
        }
        SetRunningOrPaused(false);
        // The job ends only once every step has been handed out and every worker has been removed.
        if (CurrentStep() >= lastStep && NoThreads() == 0)
            return;
        // New workers are added only while steps remain to hand out.
        while (CurrentStep() < lastStep && NoThreads() < NoThreadsRequested())
            AddWorker();

        const int w = WaitForDoneWorker();
        if (w < 0) {
            if (Terminated())
                return;
            continue;
        }
        TWorkThread& worker = *WorkThreads[w];
        // A worker's failure ends dispatch even when a stop is also pending; the guard in Execute
        // then joins the workers.
        if (worker.ExceptionInfo.AtStep >= InitialStep) {
            RecordException(worker.ExceptionInfo);
            return;
        }
        if (Terminated())
            return;
        // A new worker has no finished step yet, so LagProc runs only for a step that was actually
        // handed out and is now done.
        if (worker.HasStep) {
            const int64_t done = worker.StepNo;
            fLeastStep.store(done, std::memory_order_release);
            try {
                LagProc(done);
            } catch (...) {
                RecordCurrentException(done, QString(), QStringLiteral(" (LagProc)"));
                return;
            }
        }
        if (CurrentStep() >= lastStep) {
            RemoveWorker(w);
            if (NoThreads() == 0)
                return;
            continue;
        }
        // When fewer threads are requested, the idle worker is removed instead of being given a
        // new step.
        if (NoThreadsRequested() < NoThreads()) {
            RemoveWorker(w);
            continue;
        }
        const int64_t next = CurrentStep() + 1;
        SetCurrentStep(next);
        // The done event is reset before the proceed event is set; otherwise the next wait would
        // find this worker done again at once.
        ThreadDoneEvents[w]->Reset();
        worker.StepNo = next;
        worker.HasStep = true;
        worker.ProceedEvent.Set();
    }
}

} // namespace corvane
