#include "engine/run_job.h"

#include "engine/engine_errors.h"
#include "engine/paths_generator.h"
#include "engine/weight_matrix.h"

namespace corvane {

namespace {
constexpr int kPollMs = 200;
constexpr int kSliceMs = 10;
} // namespace

// One step per stage, nominally. The job runs at normal priority, as the compute threads it
// starts must: a thread may not start threads of a higher class than its own.
TMainJob::TMainJob(TPathsGenerator& generator, TIntegerSet terminalSet, int patchCount,
                   TSuspectedEdge suspectedEdge, TStatusHook setStatusStep, TJobGatePtr pathsGate)
    : TGenericSteppedJob(kStepMeasures - kStepPaths + 1, 1, TThreadPriority::tpNormal, kStepPaths),
      m_generator(generator), m_terminalSet(std::move(terminalSet)), m_patchCount(patchCount),
      m_setStatusStep(std::move(setStatusStep)), m_pathsGate(std::move(pathsGate)) {
    m_results.SuspectedEdge = suspectedEdge;
}

bool TMainJob::StopInPaths(const std::function<void()>& stopping) {
    int stage = kInPaths;
    if (!m_stage.compare_exchange_strong(stage, kStoppedInPaths, std::memory_order_acq_rel))
        return false;
    if (stopping)
        stopping();
    Stop();
    return true;
}

bool TMainJob::Guarded(int64_t step, const char* stage, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (...) {
        RecordCurrentException(step, QString::fromLatin1(stage) + QStringLiteral(". "));
        return false;
    }
}

void TMainJob::RecordStatus(int step) {
    if (m_setStatusStep)
        m_setStatusStep(step);
}

void TMainJob::Execute() {
    SetStartTime(Now());
    RecordStatus(kStatusComputingPaths);
    const bool pathsOK = Guarded(kStepPaths, "Problem genarating Paths", [this] {
        m_generator.Start(m_terminalSet.TrueList());
        for (;;) {
            // The end of the paths job ends the wait at once; the progress is read every poll.
            bool ready = false;
            for (int slept = 0; slept < kPollMs && !ready && !Terminated(); slept += kSliceMs)
                ready = m_generator.WaitReady(kSliceMs);
            SetCurrentStep(m_generator.JobStepCountPct());
            m_estimate.store(m_generator.EstimatePending(), std::memory_order_release);
            if (Terminated() || m_generator.Ready())
                break;
        }
        PassGate(m_pathsGate, [this] { return Terminated(); });
        if (Terminated()) {
            m_generator.Stop();
            return;
        }
        // A failed search is a failed run, not an isolated sub-graph.
        if (m_generator.LastJobFailed())
            throw EEngine(m_generator.LastJobException().Msg);
    });
    m_estimate.store(0, std::memory_order_release);
    SetCurrentStep(kMSTProgressPct);
    // Leaving the paths stage races StopInPaths: whichever moves the stage first decides.
    int stage = kInPaths;
    const bool leftPaths =
        m_stage.compare_exchange_strong(stage, kPastPaths, std::memory_order_acq_rel);
    if (leftPaths && pathsOK && !Terminated()) {
        RecordStatus(kStatusComputingMST);
        Guarded(kStepMST, "Problem genarating MST", [this] {
            const std::unique_ptr<TWeightMatrix> g = TerminalSetWeightMatrix(
                m_terminalSet, m_generator, [this] { return Terminated(); });
            if (Terminated())
                return;
            m_results.MSTPaths = ComputeMST(m_terminalSet, g.get(), m_results.SuspectedEdge);
            Guarded(kStepMeasures, "Problem calculating Paths weights or Transit Density", [this] {
                m_results.MSTPathWeights = PathWeights(m_generator, m_results.MSTPaths);
                m_results.TransitDensity =
                    ComputeTransitDensity(m_patchCount, m_generator, m_results.MSTPaths);
                LightestIncidentMSTPaths(m_patchCount, m_results.MSTPathWeights, m_generator,
                                         m_results.MSTPaths, m_results.NodeMSTPathWeight,
                                         m_results.NodeMSTPathSteps);
            });
        });
    }
    Finish();
}

} // namespace corvane
