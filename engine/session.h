#pragma once

#include "engine/mobility_def.h"
#include "engine/mst.h"
#include "engine/run_job.h"
#include "engine/topology.h"
#include "foundation/graph/integer_set.h"
#include "foundation/variant/variant.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace corvane {

class TMapObjectContainer;
class TMobilityMatrix;
class TMobilityTable;
class TPathsGenerator;
class TShapefile;
class TTravelMatrix;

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
// load, collect the topology, build the travel matrix, run, collect the run, save. Everything
// runs on one thread (the user interface's) except the jobs, which it polls.
class TEngineSession {
public:
    explicit TEngineSession(TResultLayers layers);
    ~TEngineSession();
    TEngineSession(const TEngineSession&) = delete;
    TEngineSession& operator=(const TEngineSession&) = delete;

    // Loads the coverage into the "#shp" layer, fills "#nodes" and starts the topology job.
    // Failures raise; the previous coverage is gone either way.
    void LoadCoverage(const QString& fileName);
    bool TopologyReady();
    // Collects the topology: logs it and fills the border and orphan layers. False when the job
    // was stopped; a failed job raises with its recorded message.
    bool FinishTopology();
    int CountSolitaryObjects() const;

    // Runs need a non-empty terminal set; the travel matrix is rebuilt when the mobility
    // settings changed since the last build.
    void StartRun();
    bool RunCompleted() const;
    // Collects a completed run: publishes its results and logs it, or raises with the run's
    // recorded message (clearing the last run's results).
    void FinishRun();
    // Terminates a run and discards it.
    void StopRun();
    int RunProgress() const;
    TDateTime RunEstimatePending() const;

    // Writes the coverage copy with the results of every run and the last run's MST paths into
    // folder; the messages of the outputs that failed.
    QStringList SaveResults(const QString& folder, bool patchResults, bool mstPaths);
    void ClearResults();

    // Terminal set commands.
    void IncludeTerminals(const TArrayOfInteger& patches);
    // Every patch whose value in the column equals value; by the column's name and value text.
    void SelectTerminalsByClass(int column, const TVariant& value);

    void RunLog(const QString& line, bool newLineBefore = true);
    const QStringList& Log() const { return m_log; }

    // Engine state.
    std::unique_ptr<TShapefile> Shapefile;
    std::unique_ptr<TShapefileTopology> Topology;
    std::unique_ptr<TTravelMatrix> TravelMatrix;
    std::unique_ptr<TPathsGenerator> PathsGenerator;
    TIntegerSet TerminalSet;
    QString TerminalSetDescription = QStringLiteral("empty");
    TPathEnumeration MSTPaths;
    TArrayOfWeight MSTPathWeights;
    TArrayOfInteger TransitDensity;
    TArrayOfEdgeWeight NodeMSTPathWeight;
    TArrayOfInteger NodeMSTPathSteps;
    TArrayOfArrayOfInteger TransitDensityRuns;
    std::vector<TArrayOfEdgeWeight> NodeMSTPathWeightRuns;
    TArrayOfArrayOfInteger NodeMSTPathStepsRuns;
    std::unique_ptr<TMobilityTable> MobilityTable;
    std::unique_ptr<TMobilityMatrix> MobilityMatrix;

    // Main-window state the road needs.
    TMobilityDef MobilityDef;
    TMobilityDef LastUsedMobilityDef;
    bool TravelMatrixValid = false;
    int RunCount = 0;
    TSuspectedEdge SuspectedEdge;
    QString RecalcTravelMatrixAndPathsMessage;
    // The status step the run job last recorded (6 or 7), 0 otherwise.
    std::atomic<int> StatusStep{0};

    // A new travel matrix from the mobility rules in force (or the borders) and a new paths
    // generator over it.
    void RecalcTravelMatrixAndPaths();

private:
    void RecalcMobility();
    void SaveMSTPathsShapefile(const QString& fileName) const;

    TResultLayers m_layers;
    std::unique_ptr<TMainJob> m_mainJob;
    QStringList m_log;
};

} // namespace corvane
