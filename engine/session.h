#pragma once

#include "engine/job_gate.h"
#include "engine/mobility_def.h"
#include "engine/mst.h"
#include "engine/run_job.h"
#include "engine/topology.h"
#include "foundation/graph/integer_set.h"
#include "foundation/variant/variant.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace corvane {

class TMapObjectContainer;
class TMobilityMatrix;
class TMobilityTable;
class TPathsGenerator;
class TShapefile;
class TTravelMatrix;

// What a save says when the MST paths output is asked for and no run's tree is held.
extern const QString kMSTPathsNotHeld;

// The result layers the engine fills, and the classes of the objects it puts there.
struct TResultLayers {
    TMapObjectContainer& Shp;
    TMapObjectContainer& Borders;
    TMapObjectContainer& OrphanPoints;
    TMapObjectContainer& Nodes;
    TMapObjectContainer& Paths;
    TGeomObjectFactory PointClass;
    TGeomObjectFactory LineClass;
};

// The engine's state and the road of a coverage, a run and a save, as the main window walks it:
// load, collect the topology, set the mobility rules and the terminal set, run, collect the run,
// save, clear.
//
// Every member is called on one thread, the user interface's. The session starts two kinds of
// background job and polls them: the topology job of a loaded coverage and the run job. The
// engine state is read through the const accessors below; only the session's own members change
// it, and each of them that does first stops a run under way (discarding it, as StopRun does),
// so no job ever reads state that changes under it. Results of the topology are there once
// FinishTopology has collected it; results of a run once FinishRun has collected it. A failure
// raises EEngine with the text the user is shown.
class TEngineSession {
public:
    explicit TEngineSession(TResultLayers layers);
    // Stops the jobs.
    ~TEngineSession();
    TEngineSession(const TEngineSession&) = delete;
    TEngineSession& operator=(const TEngineSession&) = delete;

    // ---- Coverage and topology

    // Loads the coverage into the "#shp" layer, fills "#nodes" and starts the topology job. The
    // previous coverage, its topology, terminal set and results are gone either way.
    void LoadCoverage(const QString& fileName);
    // Whether the topology job has ended (true too when there is none); poll it until true.
    bool TopologyReady();
    // The topology job's progress in percent, 100 without a job.
    int TopologyProgress() const;
    // Collects the ended topology: logs it and fills the border and orphan layers. False when
    // the job was stopped; a failed job raises with its recorded message. Either way without
    // success the topology is gone. Once collected, later calls answer true and do nothing.
    bool FinishTopology();
    // Stops the topology job and frees the topology that is not yet collected, whether its job
    // is still under way or has ended; the coverage stays loaded without a topology, and the
    // border and orphan layers stay empty. False when there was none to stop (a collected
    // topology stays). A job that had failed before the stop raises with its recorded message.
    bool StopTopology();
    // Patches without any neighbour in the collected topology.
    int CountSolitaryObjects() const;

    // ---- Terminal set

    // Adds the patches to the terminal set ("manual").
    void IncludeTerminals(const TArrayOfInteger& patches);
    // Removes the patches from the terminal set ("manual").
    void ExcludeTerminals(const TArrayOfInteger& patches);
    // Empties the terminal set ("empty").
    void ClearTerminals();
    // The terminal set becomes every patch whose value in the column is value (SameClassValue).
    void SelectTerminalsByClass(int column, const TVariant& value);

    // ---- Mobility rules and travel matrix

    // A run rebuilds the travel matrix when these differ from the ones of the last build.
    void SetMobilityDef(const TMobilityDef& def);
    // A new travel matrix from the mobility rules in force (or the borders) and a new paths
    // generator over it; needs the collected topology.
    void RecalcTravelMatrixAndPaths();
    // The bytes the paths generator's kept trees are held under, from now on and for the
    // generators to come (the trees of the published paths stay beyond it); 0 leaves the
    // generator's own budget.
    void SetKeptTreeBudget(int64_t bytes);

    // ---- Runs

    // Starts a run over the terminal set (which must not be empty) once the topology is
    // collected; the travel matrix is rebuilt first when it is not valid. A run under way is
    // discarded first.
    void StartRun();
    // A run job exists (started and not yet collected or stopped).
    bool RunActive() const { return m_mainJob != nullptr; }
    bool RunCompleted() const;
    // Collects a completed run: publishes its results and logs it, or raises with the run's
    // recorded message (clearing the last run's results).
    void FinishRun();
    // Terminates a run and discards it; nothing without one.
    void StopRun();
    // Stops and discards a run, as StopRun does, only while its job is still in the paths stage;
    // whether it did. A run that has entered the MST stage (or ended) goes on untouched and is
    // collected as usual: the test is one atomic step with the job's move to that stage.
    // stopping, when given, is called once the stop is decided, before the wait for the job.
    bool StopRunInPaths(const std::function<void()>& stopping = {});
    // The run's progress in percent (100 without a run) and its estimated remaining time.
    int RunProgress() const;
    TDateTime RunEstimatePending() const;
    // The status step the run job last recorded (kStatusComputingPaths or kStatusComputingMST),
    // 0 before.
    int StatusStep() const { return m_statusStep.load(std::memory_order_acquire); }

    // ---- Results and the run log

    // Writes the coverage copy with the results of every run and the MST paths of the run whose
    // tree is held (MSTRun) into folder, each with the coverage's .prj when it has one kept (an
    // older .prj beside a file written without one is removed with the set it described); the
    // messages of the outputs that failed or, without a tree, were left out. Refused while a run
    // is active: the results are not read until the run is collected.
    QStringList SaveResults(const QString& folder, bool patchResults, bool mstPaths);
    // Forgets every run's results and the run log.
    void ClearResults();
    void RunLog(const QString& line, bool newLineBefore = true);
    const QStringList& Log() const { return m_log; }

    // ---- Engine state, read only; null where there is none

    const TShapefile* Shapefile() const { return m_shapefile.get(); }
    // Its results are there once FinishTopology has collected it.
    const TShapefileTopology* Topology() const { return m_topology.get(); }
    bool TopologyCollected() const { return m_topology && m_topologyCollected; }
    const TTravelMatrix* TravelMatrix() const { return m_travelMatrix.get(); }
    // The same matrix shared: a holder keeps it alive after the session has replaced it.
    std::shared_ptr<const TTravelMatrix> SharedTravelMatrix() const { return m_travelMatrix; }
    const TPathsGenerator* PathsGenerator() const { return m_pathsGenerator.get(); }
    const TMobilityTable* MobilityTable() const { return m_mobilityTable.get(); }
    const TMobilityMatrix* MobilityMatrix() const { return m_mobilityMatrix.get(); }
    const TIntegerSet& TerminalSet() const { return m_terminalSet; }
    const QString& TerminalSetDescription() const { return m_terminalSetDescription; }
    const TMobilityDef& MobilityDef() const { return m_mobilityDef; }
    const TMobilityDef& LastUsedMobilityDef() const { return m_lastUsedMobilityDef; }
    bool TravelMatrixValid() const { return m_travelMatrixValid; }
    const QString& RecalcTravelMatrixAndPathsMessage() const {
        return m_recalcTravelMatrixAndPathsMessage;
    }

    // The last run's results.
    const TPathEnumeration& MSTPaths() const { return m_mstPaths; }
    const TArrayOfWeight& MSTPathWeights() const { return m_mstPathWeights; }
    const TArrayOfInteger& TransitDensity() const { return m_transitDensity; }
    const TArrayOfEdgeWeight& NodeMSTPathWeight() const { return m_nodeMSTPathWeight; }
    const TArrayOfInteger& NodeMSTPathSteps() const { return m_nodeMSTPathSteps; }
    // The number of the run whose tree MSTPaths holds; 0 when none is held (a rebuilt travel
    // matrix or a failed run discards it).
    int MSTRun() const { return m_mstRun; }
    TSuspectedEdge SuspectedEdge() const { return m_suspectedEdge; }
    // Runs collected since the load or the last clear, and their per-patch results.
    int RunCount() const { return m_runCount; }
    const TArrayOfArrayOfInteger& TransitDensityRuns() const { return m_transitDensityRuns; }
    const std::vector<TArrayOfEdgeWeight>& NodeMSTPathWeightRuns() const {
        return m_nodeMSTPathWeightRuns;
    }
    const TArrayOfArrayOfInteger& NodeMSTPathStepsRuns() const { return m_nodeMSTPathStepsRuns; }

    // ---- Seams for tests: jobs started from now on wait at these gates until they are opened

    // The topology job of the next loads, between its point inventory and its connectivity.
    void SetTopologyGate(TJobGatePtr gate) { m_topologyGate = std::move(gate); }
    // The next runs, once their searches have ended and before they leave the paths stage.
    void SetPathsGate(TJobGatePtr gate) { m_pathsGate = std::move(gate); }

private:
    void SetTerminals(const TArrayOfInteger& patches, bool member);
    void RecalcMobility();
    void ClearLastRun();
    void ClearTree();
    // Frees the ended topology job's topology; raises with the job's message when it failed.
    void DropTopology();
    void SaveMSTPathsShapefile(const QString& fileName) const;
    // A line when the coverage's .prj was left out at load.
    void LogProjectionLeftOut();

    TResultLayers m_layers;

    std::unique_ptr<TShapefile> m_shapefile;
    std::unique_ptr<TShapefileTopology> m_topology;
    bool m_topologyCollected = false;
    std::shared_ptr<TTravelMatrix> m_travelMatrix;
    std::unique_ptr<TPathsGenerator> m_pathsGenerator;
    std::unique_ptr<TMobilityTable> m_mobilityTable;
    std::unique_ptr<TMobilityMatrix> m_mobilityMatrix;
    TIntegerSet m_terminalSet;
    QString m_terminalSetDescription = QStringLiteral("empty");
    TMobilityDef m_mobilityDef;
    TMobilityDef m_lastUsedMobilityDef;
    bool m_travelMatrixValid = false;
    QString m_recalcTravelMatrixAndPathsMessage;
    int64_t m_keptTreeBudget = 0;

    TPathEnumeration m_mstPaths;
    TArrayOfWeight m_mstPathWeights;
    TArrayOfInteger m_transitDensity;
    TArrayOfEdgeWeight m_nodeMSTPathWeight;
    TArrayOfInteger m_nodeMSTPathSteps;
    int m_mstRun = 0;
    TSuspectedEdge m_suspectedEdge;
    int m_runCount = 0;
    TArrayOfArrayOfInteger m_transitDensityRuns;
    std::vector<TArrayOfEdgeWeight> m_nodeMSTPathWeightRuns;
    TArrayOfArrayOfInteger m_nodeMSTPathStepsRuns;

    QStringList m_log;
    TJobGatePtr m_topologyGate;
    TJobGatePtr m_pathsGate;
    std::atomic<int> m_statusStep{0};
    // Last, so that it is destroyed first: the run reads the generator above.
    std::unique_ptr<TMainJob> m_mainJob;
};

} // namespace corvane
