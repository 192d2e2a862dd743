#include "engine/run_job.h"

#include "engine/engine_errors.h"
#include "engine/paths_generator.h"
#include "engine/weight_matrix.h"
#include "foundation/graph/integer_set.h"

#include <chrono>
#include <thread>

namespace corvane {

namespace {
constexpr int kPollMs = 200;
constexpr int kSliceMs = 10;
} // namespace

TMainJob::TMainJob(TPathsGenerator& generator, const TIntegerSet& terminalSet, int patchCount,
                   TSuspectedEdge suspectedEdge, TStatusHook setStatusStep)
    : TGenericSteppedJob(3, 1, TThreadPriority::tpIdle, 1), m_generator(generator),
      m_terminalSet(terminalSet), m_patchCount(patchCount),
      m_setStatusStep(std::move(setStatusStep)) {
    m_results.SuspectedEdge = suspectedEdge;
}

bool TMainJob::Guarded(const char* stage, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (...) {
        const TCaughtException caught = DescribeCurrentException();
        RecordException(
            {0, caught.ClassName, QString::fromLatin1(stage) + QStringLiteral(". ") + caught.Msg});
        return false;
    }
}

void TMainJob::Execute() {
    SetStartTime(Now());
    if (m_setStatusStep)
        m_setStatusStep(6);
    bool pathsOK = Guarded("Problem genarating Paths", [this] {
        m_generator.Start(m_terminalSet.TrueList());
        for (;;) {
            for (int slept = 0; slept < kPollMs && !Terminated(); slept += kSliceMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
            SetCurrentStep(m_generator.JobStepCountPct());
            m_estimate.store(m_generator.EstimatePending(), std::memory_order_release);
            if (Terminated() || m_generator.Ready())
                break;
        }
        if (Terminated()) {
            m_generator.Stop();
            return;
        }
        // A failed search is a failed run, not an isolated sub-graph.
        if (m_generator.LastJobFailed())
            throw EEngine(m_generator.LastJobException().Msg);
    });
    m_estimate.store(0, std::memory_order_release);
    SetCurrentStep(95);
    if (pathsOK && !Terminated()) {
        if (m_setStatusStep)
            m_setStatusStep(7);
        Guarded("Problem genarating MST", [this] {
            const std::unique_ptr<TWeightMatrix> g =
                TerminalSetWeightMatrix(m_terminalSet, m_generator);
            m_results.MSTPaths = ComputeMST(m_terminalSet, g.get(), m_results.SuspectedEdge);
            Guarded("Problem calculating Paths weights or Transit Density", [this] {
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
