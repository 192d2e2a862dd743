#pragma once

#include "engine/mst.h"
#include "foundation/jobs/stepped_job.h"

#include <atomic>
#include <functional>

namespace corvane {

class TIntegerSet;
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

// Records a status step (6 computing paths, 7 computing the MST) for the user interface, which
// shows its text on its own thread.
using TStatusHook = std::function<void(int step)>;

// The background thread of one run: starts the paths generator over the terminal set, follows
// it, then computes the MST and the per-patch measures. Its progress and estimate are its own
// copies, so the user interface never touches the paths job, which this thread may free.
class TMainJob : public TGenericSteppedJob {
public:
    // The generator and the terminal set must stay unchanged while the job exists. The suspected
    // edge starts from the last run's, as the main window holds it.
    TMainJob(TPathsGenerator& generator, const TIntegerSet& terminalSet, int patchCount,
             TSuspectedEdge suspectedEdge, TStatusHook setStatusStep);

    // Remaining time of the paths stage; 0 after it.
    TDateTime EstimatePending() const { return m_estimate.load(std::memory_order_acquire); }
    // Valid once the job has completed.
    const TRunResults& Results() const { return m_results; }
    TRunResults TakeResults() { return std::move(m_results); }

protected:
    void Execute() override;

private:
    // Runs body; an exception is recorded as stage + ". " + its message, and false is returned.
    bool Guarded(const char* stage, const std::function<void()>& body);

    TPathsGenerator& m_generator;
    const TIntegerSet& m_terminalSet;
    const int m_patchCount;
    TStatusHook m_setStatusStep;
    std::atomic<TDateTime> m_estimate{0};
    TRunResults m_results;
};

} // namespace corvane
