#pragma once

#include "engine/job_gate.h"
#include "engine/mst.h"
#include "foundation/graph/integer_set.h"
#include "foundation/jobs/stepped_job.h"

#include <atomic>
#include <functional>

namespace corvane {

class TPathsGenerator;

// What one run computes; published to the engine state only when the run recorded no exception.
struct TRunResults {
    TPathEnumeration MSTPaths;
    TArrayOfWeight MSTPathWeights;
    TArrayOfInteger TransitDensity;
    TArrayOfEdgeWeight NodeMSTPathWeight;
    TArrayOfInteger NodeMSTPathSteps;
    TSuspectedEdge SuspectedEdge;
};

// The status steps a run records for the user interface, which shows their texts.
constexpr int kStatusComputingPaths = 6;
constexpr int kStatusComputingMST = 7;

// Records a status step for the user interface, which shows its text on its own thread.
using TStatusHook = std::function<void(int step)>;

// The background thread of one run: starts the paths generator over the terminal set, follows
// it, then computes the MST and the per-patch measures. Its progress and estimate are its own
// copies, so the user interface never touches the paths job, which this thread may free.
// Make it with MakeJob.
class TMainJob : public TGenericSteppedJob {
public:
    // The stages of a run; a failure is recorded at the step of its stage.
    static constexpr int64_t kStepPaths = 1;
    static constexpr int64_t kStepMST = 2;
    static constexpr int64_t kStepMeasures = 3;
    // The progress shown from the end of the paths stage on.
    static constexpr int kMSTProgressPct = 95;

    // The generator must stay unchanged while the job exists; the terminal set is copied. The
    // suspected edge starts from the last run's, as the main window holds it. The job waits at
    // pathsGate, when given, once its searches have ended and before it leaves the paths stage.
    TMainJob(TPathsGenerator& generator, TIntegerSet terminalSet, int patchCount,
             TSuspectedEdge suspectedEdge, TStatusHook setStatusStep,
             TJobGatePtr pathsGate = nullptr);

    // Stops the run when it is still in its paths stage, terminating and waiting as Stop does;
    // false, doing nothing, once the paths stage has ended (the run then goes on to its end).
    // The test and the job's move to the MST stage are one atomic step, so a run is never
    // stopped after it has entered the MST stage. stopping, when given, is called after the stop
    // is decided and before the wait.
    bool StopInPaths(const std::function<void()>& stopping = {});

    // Remaining time of the paths stage; 0 after it.
    TDateTime EstimatePending() const { return m_estimate.load(std::memory_order_acquire); }
    // Valid once the job has completed.
    const TRunResults& Results() const { return m_results; }
    TRunResults TakeResults() { return std::move(m_results); }

protected:
    void Execute() override;

private:
    // Runs body; an exception is recorded at step as stage + ". " + its message, and false is
    // returned.
    bool Guarded(int64_t step, const char* stage, const std::function<void()>& body);
    void RecordStatus(int step);

    TPathsGenerator& m_generator;
    const TIntegerSet m_terminalSet;
    const int m_patchCount;
    TStatusHook m_setStatusStep;
    const TJobGatePtr m_pathsGate;
    // Where the run stands: in its paths stage, past it, or stopped in it.
    enum TStage { kInPaths, kPastPaths, kStoppedInPaths };
    std::atomic<int> m_stage{kInPaths};
    std::atomic<TDateTime> m_estimate{0};
    TRunResults m_results;
};

} // namespace corvane
