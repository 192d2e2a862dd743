/*
 * Holds one analysis session over a coverage: the shapefile, its topology, the travel matrix, the
 * paths generator that reads them, the background run, and the results each run publishes.
 * LoadCoverage resets everything and creates the topology, and FinishTopology collects it and
 * fills the border and orphan layers. RecalcTravelMatrixAndPaths builds the matrix and a new
 * generator over it. StartRun hands the generator and a copy of the terminal set to a TMainJob.
 * FinishRun takes the job's results, keeps the generator's trees for them, writes the log and the
 * path layer, and appends the per-patch measures to the history that SaveResults writes.
 */
#include "engine/session.h"

#include "engine/coverage.h"
#include "engine/engine_errors.h"
#include "engine/mobility.h"
#include "engine/paths_generator.h"
#include "engine/run_log.h"
#include "engine/travel_matrix.h"
#include "foundation/io/paths.h"
#include "foundation/text/locale_service.h"
#include "foundation/variant/variant_routines.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"
#include "tables/shape_exporter.h"
#include "tables/unidata.h"

#include <cmath>
#include <limits>

namespace corvane {

namespace {

// Durations are written H:mm:ss whatever the user's time format.
QString DurationText(double days) {
    // NaN, infinities and negative durations give an empty string.
    if (!std::isfinite(days) || days < 0)
        return QString();
    // Days are rounded to whole seconds, and hours are not wrapped at 24. For example, 0.0625 days
    // is 5400 s and gives 1:30:00, while 1.5 days gives 36:00:00.
    const qint64 s = std::llround(days * 86400.0);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// SaveResults reports this text in place of an MST paths file when m_mstRun is 0.
const QString kMSTPathsNotHeld = QStringLiteral(
    "MST Paths shapefile not saved: no MST paths are held. A rebuilt travel matrix or a failed run "
    "discards them; run again to save them.");

TEngineSession::TEngineSession(TResultLayers layers) : m_layers(std::move(layers)) {}

TEngineSession::~TEngineSession() {
    // The run's job holds a reference to the generator, so it is stopped before anything the job
    // reads is freed.
    StopRun();
    // The generator reads the matrix and the topology's adjacency; the topology reads the layer.
    m_pathsGenerator.reset();
    m_travelMatrix.reset();
    m_topology.reset();
}

// Joins line to the last entry when newLineBefore is false and the log is not empty; otherwise the
// line becomes a new entry.
void TEngineSession::RunLog(const QString& line, bool newLineBefore) {
    if (!newLineBefore && !m_log.isEmpty())
        m_log.back() += line;
    else
        m_log.push_back(line);
}

// The tree reads the paths generator: it goes with it.
void TEngineSession::ClearTree() {
    m_mstPaths.clear();
    m_mstPathWeights.clear();
    // An m_mstRun of 0 means no tree is held; SaveResults checks it before writing the MST paths
    // file.
    m_mstRun = 0;
    m_layers.Paths.DestroyAndRemoveAll();
    // Clearing the kept sources lets the generator's budget drop those trees from its next Start
    // on.
    if (m_pathsGenerator)
        m_pathsGenerator->KeepTrees({});
}

// The published per-patch measures go along with the tree, but the arrays that collect every run's
// measures stay.
void TEngineSession::ClearLastRun() {
    ClearTree();
    m_transitDensity.clear();
    m_nodeMSTPathWeight.clear();
    m_nodeMSTPathSteps.clear();
}

void TEngineSession::LoadCoverage(const QString& fileName) {
    // Everything built over the previous coverage is dropped before the new one is opened: first
    // the run, then the generator, and only then the matrix and topology it reads.
    StopRun();
    m_pathsGenerator.reset();
    m_travelMatrix.reset();
    m_travelMatrixValid = false;
    m_topology.reset();
    m_topologyCollected = false;
    m_shapefile.reset();
    m_terminalSet.SetSize(0);
    m_terminalSetDescription = QStringLiteral("empty");
    ClearLastRun();
    // Results of another coverage cannot be saved with this one.
    m_runCount = 0;
    m_transitDensityRuns.clear();
    m_nodeMSTPathWeightRuns.clear();
    m_nodeMSTPathStepsRuns.clear();
    m_suspectedEdge = {};
    // The mobility tables look classes up in the coverage they were read for.
    m_mobilityTable.reset();
    m_mobilityMatrix.reset();
    for (TMapObjectContainer* layer : {&m_layers.Borders, &m_layers.OrphanPoints, &m_layers.Nodes})
        layer->DestroyAndRemoveAll();
    // The coverage becomes m_shapefile only once Open succeeds. On failure the Shp layer is
    // emptied and the session stays without a coverage, topology or terminal slots, all of which
    // were reset above.
    auto coverage = std::make_unique<TShapefile>(fileName);
    try {
        coverage->Open(m_layers.Shp);
    } catch (...) {
        m_layers.Shp.DestroyAndRemoveAll();
        throw;
    }
    m_shapefile = std::move(coverage);
    // The terminal set gets one slot per record of the new coverage.
    m_terminalSet.SetSize(m_shapefile->RowCount);
    m_shapefile->Nodes2Layer(m_layers.PointClass, m_layers.Nodes);
    // TopologyReady and TopologyProgress follow this topology, and FinishTopology collects it.
    m_topology = std::make_unique<TShapefileTopology>(m_layers.Shp, m_topologyGate);
}

bool TEngineSession::TopologyReady() {
    // Without a topology there is nothing to wait for, so it reads as ready, and TopologyProgress
    // reads 100.
    return !m_topology || m_topology->InitReady();
}

int TEngineSession::TopologyProgress() const {
    return m_topology ? m_topology->InitPctDone() : 100;
}

// Collecting twice returns true without doing anything. A failed build is dropped and DropTopology
// rethrows its recorded exception, so false comes back only when there is no topology or the build
// ended unsuccessfully without a record.
bool TEngineSession::FinishTopology() {
    if (!m_topology)
        return false;
    if (m_topologyCollected)
        return true;
    StopRun();
    // Collecting a topology that is still being built stops it.
    if (!m_topology->InitReady()) {
        m_topology->InitTerminateAndWaitFor();
        // Once the build has been terminated, its readiness is asked again before InitOK is read,
        // as StopTopology does.
        m_topology->InitReady();
    }
    if (!m_topology->InitOK) {
        DropTopology();
        return false;
    }
    m_topologyCollected = true;
    // When the log already holds entries, the coverage's block is preceded by two blank lines and
    // a rule of 64 '#'. An empty or single-entry log gets one blank line.
    if (m_log.size() >= 2) {
        RunLog(QString());
        RunLog(QString());
        RunLog(QString(64, u'#'));
    } else {
        RunLog(QString());
    }
    RunLog(QStringLiteral("Coverage ") + m_shapefile->FileName);
    RunLog(QStringLiteral("Topology finished in ") + DurationText(m_topology->InitTime) +
           QStringLiteral(", peak memory ") + MemorySizeText(m_topology->InitMemoryConsumption));
    LogProjectionLeftOut();
    // The border layer is filled only here; RecalcTravelMatrixAndPaths reads it when no mobility
    // source is used.
    m_topology->Borders2Layer(m_layers.LineClass, m_layers.Borders);
    m_topology->OrphanPoints2Layer(m_layers.PointClass, m_layers.OrphanPoints);
    return true;
}

// The saved results go without the coverage's .prj: whoever reads them is told why.
void TEngineSession::LogProjectionLeftOut() {
    if (!m_shapefile->ProjectionLeftOut.isEmpty())
        RunLog(QStringLiteral("Projection file ") + m_shapefile->ProjectionFileName +
               QStringLiteral(" left out of saved results: ") + m_shapefile->ProjectionLeftOut);
}

// Only a topology that has not been collected can be stopped. It is then always dropped, and
// DropTopology throws any recorded failure.
bool TEngineSession::StopTopology() {
    if (!m_topology || m_topologyCollected)
        return false;
    m_topology->InitTerminateAndWaitFor();
    m_topology->InitReady();
    DropTopology();
    return true;
}

void TEngineSession::DropTopology() {
    // The record is copied before the reset frees the topology that holds it.
    const TSteppedJobExceptionInfo record = m_topology->InitExceptionInfo;
    m_topology.reset();
    if (record.Failed())
        throw EEngine(record.Msg);
}

// Counts the patches whose adjacency list is empty; the count stays 0 until the topology is
// collected.
int TEngineSession::CountSolitaryObjects() const {
    int solitary = 0;
    if (m_topology && m_topologyCollected)
        for (const auto& neighbours : m_topology->Adj)
            solitary += neighbours.empty() ? 1 : 0;
    return solitary;
}

void TEngineSession::IncludeTerminals(const TArrayOfInteger& patches) {
    SetTerminals(patches, true);
}

void TEngineSession::ExcludeTerminals(const TArrayOfInteger& patches) {
    SetTerminals(patches, false);
}

void TEngineSession::SetTerminals(const TArrayOfInteger& patches, bool member) {
    StopRun();
    // Every index is checked before any is set, so one bad index leaves the set unchanged. For
    // example, with 10 records, patch 10 throws and none of the listed patches changes.
    for (int p : patches)
        if (p < 0 || p >= m_terminalSet.Size())
            throw EEngine(QStringLiteral("Patch %1 is not in the coverage").arg(p));
    for (int p : patches)
        m_terminalSet.SetItem(p, member);
    m_terminalSetDescription = QStringLiteral("manual");
}

void TEngineSession::ClearTerminals() {
    StopRun();
    m_terminalSet.Clear();
    m_terminalSetDescription = QStringLiteral("empty");
}

void TEngineSession::SelectTerminalsByClass(int column, const TVariant& value) {
    StopRun();
    if (!m_shapefile)
        throw EEngine(QStringLiteral("Load coverage first"));
    if (column < 0 || column >= m_shapefile->ColCount)
        throw EEngine(QStringLiteral("Column %1 is not in the coverage").arg(column));
    // The new set is built apart and moved in only at the end, so the old set remains if anything
    // in the loop throws.
    TIntegerSet set;
    set.SetSize(m_shapefile->RowCount);
    for (int r = 0; r < m_shapefile->RowCount; ++r)
        set.SetItem(r, SameClassValue(m_shapefile->Data[column][r], value));
    m_terminalSet = std::move(set);
    m_terminalSetDescription = QStringLiteral("by column ") + m_shapefile->ColDefs[column].Name +
                               QStringLiteral(" value ") + VariantToText(value, QString());
}

void TEngineSession::SetMobilityDef(const TMobilityDef& def) {
    StopRun();
    // Only the definition is stored here. StartRun rebuilds the matrix when it differs from the
    // definition last used.
    m_mobilityDef = def;
}

void TEngineSession::RecalcMobility() {
    // Both tables are dropped first, so a failure below never leaves a table from the previous
    // definition. Every branch reads m_shapefile, which must be loaded.
    m_mobilityTable.reset();
    m_mobilityMatrix.reset();
    if (m_mobilityDef.UsePCR) {
        if (m_mobilityDef.PCRFilename.isEmpty())
            throw EEngine(QStringLiteral("Patch Type Resistance needs a file"));
        m_mobilityTable =
            std::make_unique<TMobilityTable>(m_mobilityDef.PCRFilename, *m_shapefile, 1.0);
        m_mobilityTable->SetCurrentColumn(m_mobilityDef.PCRColumn);
        // The definition takes back the column the table actually selected, so the Equals test in
        // StartRun compares what was really used.
        m_mobilityDef.PCRColumn = m_mobilityTable->CurrentColumn();
    }
    if (m_mobilityDef.UseTM) {
        if (m_mobilityDef.CTMFilename.isEmpty())
            throw EEngine(QStringLiteral("Patch Transfer Matrix needs a file"));
        m_mobilityMatrix =
            std::make_unique<TMobilityMatrix>(m_mobilityDef.CTMFilename, *m_shapefile, 1.0);
    }
    if (m_mobilityDef.UsePIR) {
        if (m_mobilityDef.PIRColumn < 0 || m_mobilityDef.PIRColumn >= m_shapefile->ColCount)
            throw EEngine(
                QStringLiteral("Cannot use Patch Individual Resistance - please select a column."));
        m_shapefile->NodeResistanceColumn = m_mobilityDef.PIRColumn;
        // Every value is converted once here, so that a bad one fails before the build.
        for (int r = 0; r < m_shapefile->RowCount; ++r)
            m_shapefile->NodeResistance(r);
    }
}

// Needs a collected topology. The tree and the generator go first because the generator reads the
// matrix being replaced. If any later step throws, m_travelMatrixValid stays false, so the next
// StartRun rebuilds.
void TEngineSession::RecalcTravelMatrixAndPaths() {
    StopRun();
    if (!m_shapefile || !m_topologyCollected)
        throw EEngine(QStringLiteral("Load coverage first"));
    m_recalcTravelMatrixAndPathsMessage.clear();
    ClearTree();
    m_pathsGenerator.reset();
    m_travelMatrix = std::make_unique<TTravelMatrix>(m_layers.Shp.ObjCount());
    m_travelMatrixValid = false;
    const TMobilityDef& def = m_mobilityDef;
    // Each enabled source fills one function, and the disabled ones are passed empty to
    // InitFromMobility. The log text joins the names of the sources used with AND.
    if (def.UsePCR || def.UseTM || def.UsePIR) {
        RecalcMobility();
        QStringList parts;
        TNodeResistanceFunction pcr, pir;
        TTransferResistanceFunction tm;
        if (def.UsePCR) {
            const TMobilityTable* table = m_mobilityTable.get();
            pcr = [table](int n) { return table->NodeResistance(n); };
            parts << def.PCRFilename + QStringLiteral(", column \"") +
                         table->ColumnNames[table->CurrentColumn() + 1] + u'"';
        }
        if (def.UsePIR) {
            const TShapefile* coverage = m_shapefile.get();
            pir = [coverage](int n) { return coverage->NodeResistance(n); };
            parts << QStringLiteral("shapefile column \"") +
                         m_shapefile->ColDefs[def.PIRColumn].Name + u'"';
        }
        if (def.UseTM) {
            const TMobilityMatrix* matrix = m_mobilityMatrix.get();
            tm = [matrix](int r, int c) { return matrix->TransferResistance(r, c); };
            parts << def.CTMFilename;
        }
        m_travelMatrix->InitFromMobility(m_topology->Cnt, pcr, pir, tm);
        m_recalcTravelMatrixAndPathsMessage =
            QStringLiteral("Travel Matrix from Mobility ") + parts.join(QStringLiteral(" AND "));
    } else {
        m_travelMatrix->InitFromBorders(m_topology->Cnt, m_layers.Borders);
        m_recalcTravelMatrixAndPathsMessage =
            QStringLiteral("Travel Matrix from steps+border factor");
    }
    m_lastUsedMobilityDef = m_mobilityDef;
    m_travelMatrixValid = true;
    // The patches' nodes lay the searches out so that neighbours lie near each other.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::vector<TDoublePoint> centroids;
    // Centroids are passed only when every record has a node; otherwise the vector stays empty and
    // the generator lays its graph out breadth first. A node with no points gets a NaN position.
    if (m_layers.Nodes.ObjCount() == m_shapefile->RowCount) {
        centroids.reserve(static_cast<size_t>(m_shapefile->RowCount));
        for (int r = 0; r < m_shapefile->RowCount; ++r) {
            const auto& node = static_cast<const TGeomObject&>(*m_layers.Nodes.Obj(r));
            centroids.push_back(node.NP() > 0 ? node.cPoint()[0] : TDoublePoint{kNaN, kNaN});
        }
    }
    m_pathsGenerator =
        std::make_unique<TPathsGenerator>(*m_travelMatrix, m_topology->Adj, std::move(centroids));
    // A budget of 0 or less leaves the generator's default, a quarter of the physical memory.
    if (m_keptTreeBudget > 0)
        m_pathsGenerator->SetKeptTreeBudget(m_keptTreeBudget);
}

void TEngineSession::SetKeptTreeBudget(int64_t bytes) {
    StopRun();
    m_keptTreeBudget = bytes;
    // The budget is also kept in m_keptTreeBudget for generators made later; the current generator
    // applies it from its next Start on.
    if (m_pathsGenerator && bytes > 0)
        m_pathsGenerator->SetKeptTreeBudget(bytes);
}

void TEngineSession::StartRun() {
    StopRun();
    // The checks follow StopRun, so even a refused start ends the previous run. A changed mobility
    // definition invalidates the matrix, which is then rebuilt on this thread before the job
    // starts.
    if (m_terminalSet.TrueCount() == 0)
        throw EEngine(QStringLiteral("Cannot proceed with empty Terminal Set"));
    if (!m_shapefile || !m_topologyCollected)
        throw EEngine(QStringLiteral("Load coverage first"));
    if (!m_mobilityDef.Equals(m_lastUsedMobilityDef))
        m_travelMatrixValid = false;
    if (!m_travelMatrixValid)
        RecalcTravelMatrixAndPaths();
    m_statusStep = 0;
    // The job copies the terminal set. The status hook writes m_statusStep from the job's thread.
    m_mainJob = MakeJob<TMainJob>(
        *m_pathsGenerator, m_terminalSet, m_shapefile->RowCount, m_suspectedEdge,
        [this](int step) { m_statusStep = step; }, m_pathsGate);
    m_mainJob->Resume();
}

bool TEngineSession::RunCompleted() const {
    return m_mainJob && m_mainJob->Completed();
}

int TEngineSession::RunProgress() const {
    return m_mainJob ? static_cast<int>(m_mainJob->CurrentStep()) : 100;
}

TDateTime TEngineSession::RunEstimatePending() const {
    return m_mainJob ? m_mainJob->EstimatePending() : 0;
}

void TEngineSession::StopRun() {
    // Stop terminates the job and waits for it, so the job no longer touches the generator once it
    // is freed.
    if (m_mainJob) {
        m_mainJob->Stop();
        m_mainJob.reset();
    }
}

bool TEngineSession::StopRunInPaths(const std::function<void()>& stopping) {
    // On false the job is left in place: once past its paths stage it runs on to its end, and
    // FinishRun collects it.
    if (!m_mainJob || !m_mainJob->StopInPaths(stopping))
        return false;
    m_mainJob.reset();
    return true;
}

void TEngineSession::FinishRun() {
    if (!m_mainJob)
        return;
    // A job that has not completed is stopped and waited for before its times, record and results
    // are read.
    if (!m_mainJob->Completed())
        m_mainJob->Stop();
    const TDateTime elapsed = m_mainJob->EndTime() - m_mainJob->StartTime();
    // The record and the results are taken out before the reset frees the job.
    const TSteppedJobExceptionInfo record = m_mainJob->GetExceptionInfo();
    TRunResults results = m_mainJob->TakeResults();
    m_mainJob.reset();
    if (record.Failed()) {
        // A failed run publishes nothing: the last run's tree is gone with it.
        ClearLastRun();
        throw EEngine(record.Msg);
    }
    m_mstPaths = std::move(results.MSTPaths);
    m_mstPathWeights = std::move(results.MSTPathWeights);
    m_transitDensity = std::move(results.TransitDensity);
    m_nodeMSTPathWeight = std::move(results.NodeMSTPathWeight);
    m_nodeMSTPathSteps = std::move(results.NodeMSTPathSteps);
    // The next run's job starts from this suspected edge.
    m_suspectedEdge = results.SuspectedEdge;
    ++m_runCount;
    // m_mstRun ties the held tree to this run's number, which names the MST paths file.
    m_mstRun = m_runCount;
    // The paths browser and the result map read the paths from these trees.
    TArrayOfInteger sources;
    sources.reserve(m_mstPaths.size());
    // Each path is read from the tree of its first member, because NodePathOfEnum calls
    // GetNodePath from ObjIndex1.
    for (const TPathEnumRecord& path : m_mstPaths)
        sources.push_back(path.ObjIndex1);
    m_pathsGenerator->KeepTrees(sources);

    RunLog(QString());
    RunLog(QString());
    RunLog(QStringLiteral("Run %1 ************* ").arg(m_runCount) + LocaleDateTimeToStr(Now()) +
           QStringLiteral(" ************************"));
    RunLog(QStringLiteral("completed in ") + DurationText(elapsed) +
           QStringLiteral(", memory now ") +
           MemorySizeText(m_travelMatrix->MemoryConsumed() + m_pathsGenerator->KeptTreeBytes()));
    RunLog(QStringLiteral("Coverage ") + m_shapefile->FileName);
    LogProjectionLeftOut();
    RunLog(QStringLiteral("Terminal Set ") + m_terminalSetDescription +
           QStringLiteral(": %1 objects").arg(m_terminalSet.TrueCount()));
    RunLog(m_recalcTravelMatrixAndPathsMessage);
    if (m_mobilityTable && !m_mobilityTable->MissingValues.isEmpty())
        RunLog(QStringLiteral("PCR table contains class values not occuring in coverage: ") +
               m_mobilityTable->MissingValues);
    if (m_mobilityMatrix && !m_mobilityMatrix->MissingValues.isEmpty())
        RunLog(QStringLiteral("TR matrix contains class values not occuring in coverage: ") +
               m_mobilityMatrix->MissingValues);
    // A First of -1 means no isolated sub-graph was suspected.
    if (m_suspectedEdge.First != -1)
        RunLog(QStringLiteral("Isolated sub-graph detected (coverage topology error). "
                              "Suspected edge is %1-%2")
                   .arg(m_suspectedEdge.First)
                   .arg(m_suspectedEdge.Second));
    const TPathStatistics stats = PathStatistics(*m_pathsGenerator, m_mstPaths, m_mstPathWeights);
    for (const QString& line :
         StatisticsLines(stats, static_cast<int>(m_mstPaths.size()), m_terminalSet.TrueCount()))
        RunLog(line);

    m_layers.Paths.DestroyAndRemoveAll();
    // Line k of the path layer belongs to path k of m_mstPaths; SaveMSTPathsShapefile relies on
    // this order to pair each line with its record.
    for (size_t n = 0; n < m_mstPaths.size(); ++n)
        TShapefile::Path2Layer(m_pathsGenerator->NodePathOfEnum(static_cast<int>(n), m_mstPaths),
                               m_layers.Nodes, m_layers.LineClass, m_layers.Paths);
    // Each run appends its measures to the history; SaveResults writes the whole history under the
    // td, smstpw and smstps names.
    m_transitDensityRuns.push_back(m_transitDensity);
    m_nodeMSTPathWeightRuns.push_back(m_nodeMSTPathWeight);
    m_nodeMSTPathStepsRuns.push_back(m_nodeMSTPathSteps);
}

QStringList TEngineSession::SaveResults(const QString& folder, bool patchResults, bool mstPaths) {
    if (!m_shapefile)
        throw EEngine(QStringLiteral("Load coverage first"));
    if (RunActive())
        throw EEngine(QStringLiteral("Cannot save results while a run is under way"));
    if (folder.isEmpty())
        throw EEngine(QStringLiteral("Please select valid folder for results"));
    const QString base = AddBackslash(folder) + StripExtension(FileNameOnly(m_shapefile->FileName));
    // Failures of the two files are collected instead of thrown, so one failing file does not stop
    // the other. The precondition errors above are still thrown.
    QStringList failures;
    if (patchResults) {
        try {
            m_shapefile->SaveAs(base + QStringLiteral(" Results.shp"), m_transitDensityRuns,
                                QStringLiteral("td"), m_nodeMSTPathWeightRuns,
                                QStringLiteral("smstpw"), m_nodeMSTPathStepsRuns,
                                QStringLiteral("smstps"));
        } catch (...) {
            failures << QStringLiteral("Cannot save Results shapefile. ") +
                            DescribeCurrentException().Msg;
        }
    }
    if (mstPaths && m_mstRun == 0) {
        // A file named after a run must hold that run's tree: none is written without one.
        failures << kMSTPathsNotHeld;
    } else if (mstPaths) {
        try {
            SaveMSTPathsShapefile(base + QStringLiteral(" MST Run %1.shp").arg(m_mstRun));
        } catch (...) {
            failures << QStringLiteral("Cannot save MST Paths shapefile. ") +
                            DescribeCurrentException().Msg;
        }
    }
    return failures;
}

void TEngineSession::SaveMSTPathsShapefile(const QString& fileName) const {
    TESRIShapeExporter writer(fileName);
    const TExtUnitype int32Type = TExtUnitype::Create(varInteger);
    writer.AddColumn(QStringLiteral("No"), int32Type, 0);
    writer.AddColumn(QStringLiteral("Obj1"), int32Type, 0);
    writer.AddColumn(QStringLiteral("Obj2"), int32Type, 0);
    writer.AddColumn(QStringLiteral("Weight"), TExtUnitype::Create(varDouble), 0);
    writer.AddColumn(QStringLiteral("No_Steps"), int32Type, 0);
    writer.SetProjection(m_shapefile->Projection);
    writer.CreateOnDisk();
    QByteArray blob;
    for (size_t k = 0; k < m_mstPaths.size(); ++k) {
        auto& line = static_cast<TGeomObject&>(*m_layers.Paths.Obj(static_cast<int>(k)));
        writer.SetVData(0, TVariant(int32_t(k)));
        writer.SetVData(1, TVariant(m_mstPaths[k].ObjIndex1));
        writer.SetVData(2, TVariant(m_mstPaths[k].ObjIndex2));
        writer.SetVData(3, TVariant(m_mstPathWeights[k]));
        // The step count is the line's point count less one; for example, a path through 4 patches
        // has 3 steps.
        writer.SetVData(4, TVariant(int32_t(line.NP() - 1)));
        line.SaveGeometryBlob(blob);
        writer.SetImage(TVariant::FromAnsiString(blob));
        writer.AppendRecord();
    }
    writer.Close();
}

void TEngineSession::ClearResults() {
    // Unlike LoadCoverage, this keeps the coverage, topology, matrix, generator and terminal set;
    // only the log, the run count and the results go.
    StopRun();
    m_runCount = 0;
    m_log.clear();
    ClearLastRun();
    m_transitDensityRuns.clear();
    m_nodeMSTPathWeightRuns.clear();
    m_nodeMSTPathStepsRuns.clear();
}

} // namespace corvane
