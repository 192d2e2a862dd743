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

namespace corvane {

TEngineSession::TEngineSession(TResultLayers layers) : m_layers(std::move(layers)) {}

TEngineSession::~TEngineSession() {
    StopRun();
    // The generator reads the matrix and the topology's adjacency; the topology reads the layer.
    PathsGenerator.reset();
    TravelMatrix.reset();
    Topology.reset();
}

void TEngineSession::RunLog(const QString& line, bool newLineBefore) {
    if (!newLineBefore && !m_log.isEmpty())
        m_log.back() += line;
    else
        m_log.push_back(line);
}

void TEngineSession::LoadCoverage(const QString& fileName) {
    StopRun();
    PathsGenerator.reset();
    TravelMatrix.reset();
    TravelMatrixValid = false;
    Topology.reset();
    Shapefile.reset();
    TerminalSet.SetSize(0);
    TerminalSetDescription = QStringLiteral("empty");
    MSTPaths.clear();
    MSTPathWeights.clear();
    TransitDensity.clear();
    NodeMSTPathWeight.clear();
    NodeMSTPathSteps.clear();
    // Results of another coverage cannot be saved with this one.
    RunCount = 0;
    TransitDensityRuns.clear();
    NodeMSTPathWeightRuns.clear();
    NodeMSTPathStepsRuns.clear();
    SuspectedEdge = {};
    for (TMapObjectContainer* layer :
         {&m_layers.Borders, &m_layers.OrphanPoints, &m_layers.Nodes, &m_layers.Paths})
        layer->DestroyAndRemoveAll();
    auto coverage = std::make_unique<TShapefile>(fileName);
    try {
        coverage->Open(m_layers.Shp);
    } catch (...) {
        m_layers.Shp.DestroyAndRemoveAll();
        throw;
    }
    Shapefile = std::move(coverage);
    TerminalSet.SetSize(Shapefile->RowCount);
    Shapefile->Nodes2Layer(m_layers.PointClass, m_layers.Nodes);
    Topology = std::make_unique<TShapefileTopology>(m_layers.Shp);
}

bool TEngineSession::TopologyReady() {
    return !Topology || Topology->InitReady();
}

bool TEngineSession::FinishTopology() {
    if (!Topology)
        return false;
    if (!Topology->InitOK) {
        const TSteppedJobExceptionInfo record = Topology->InitExceptionInfo;
        Topology.reset();
        if (!record.Msg.isEmpty())
            throw EEngine(record.Msg);
        return false;
    }
    if (m_log.size() >= 2) {
        RunLog(QString());
        RunLog(QString());
        RunLog(QString(64, u'#'));
    } else {
        RunLog(QString());
    }
    RunLog(QStringLiteral("Coverage ") + Shapefile->FileName);
    RunLog(QStringLiteral("Topology finished in ") + LocaleTimeToStr(Topology->InitTime) +
           QStringLiteral(", peak memory ") + MemorySizeText(Topology->InitMemoryConsumption));
    Topology->Borders2Layer(m_layers.LineClass, m_layers.Borders);
    Topology->OrphanPoints2Layer(m_layers.PointClass, m_layers.OrphanPoints);
    return true;
}

int TEngineSession::CountSolitaryObjects() const {
    int solitary = 0;
    if (Topology)
        for (const auto& neighbours : Topology->Adj)
            solitary += neighbours.empty() ? 1 : 0;
    return solitary;
}

void TEngineSession::IncludeTerminals(const TArrayOfInteger& patches) {
    for (int p : patches) {
        if (p < 0 || p >= TerminalSet.Size())
            throw EEngine(QStringLiteral("Patch %1 is not in the coverage").arg(p));
        TerminalSet.SetItem(p, true);
    }
    TerminalSetDescription = QStringLiteral("manual");
}

void TEngineSession::SelectTerminalsByClass(int column, const TVariant& value) {
    TIntegerSet set;
    set.SetSize(Shapefile->RowCount);
    for (int r = 0; r < Shapefile->RowCount; ++r)
        set.SetItem(r, Shapefile->Data[column][r] == value);
    TerminalSet = std::move(set);
    TerminalSetDescription = QStringLiteral("by column ") + Shapefile->ColDefs[column].Name +
                             QStringLiteral(" value ") + VariantToText(value, QString());
}

void TEngineSession::RecalcMobility() {
    MobilityTable.reset();
    MobilityMatrix.reset();
    if (MobilityDef.UsePCR) {
        if (MobilityDef.PCRFilename.isEmpty())
            throw EEngine(QStringLiteral("Patch Type Resistance needs a file"));
        MobilityTable = std::make_unique<TMobilityTable>(MobilityDef.PCRFilename, *Shapefile, 1.0);
        MobilityTable->SetCurrentColumn(MobilityDef.PCRColumn);
        MobilityDef.PCRColumn = MobilityTable->CurrentColumn();
    }
    if (MobilityDef.UseTM) {
        if (MobilityDef.CTMFilename.isEmpty())
            throw EEngine(QStringLiteral("Patch Transfer Matrix needs a file"));
        MobilityMatrix =
            std::make_unique<TMobilityMatrix>(MobilityDef.CTMFilename, *Shapefile, 1.0);
    }
    if (MobilityDef.UsePIR) {
        if (MobilityDef.PIRColumn < 0 || MobilityDef.PIRColumn >= Shapefile->ColCount)
            throw EEngine(
                QStringLiteral("Cannot use Patch Individual Resistance - please select a column."));
        Shapefile->NodeResistanceColumn = MobilityDef.PIRColumn;
        // Every value is converted once here, so that a bad one fails before the build.
        for (int r = 0; r < Shapefile->RowCount; ++r)
            Shapefile->NodeResistance(r);
    }
}

void TEngineSession::RecalcTravelMatrixAndPaths() {
    RecalcTravelMatrixAndPathsMessage.clear();
    MSTPaths.clear();
    MSTPathWeights.clear();
    m_layers.Paths.DestroyAndRemoveAll();
    PathsGenerator.reset();
    TravelMatrix = std::make_unique<TTravelMatrix>(m_layers.Shp.ObjCount());
    TravelMatrixValid = false;
    const TMobilityDef& def = MobilityDef;
    if (def.UsePCR || def.UseTM || def.UsePIR) {
        RecalcMobility();
        QStringList parts;
        TNodeResistanceFunction pcr, pir;
        TTransferResistanceFunction tm;
        if (def.UsePCR) {
            const TMobilityTable* table = MobilityTable.get();
            pcr = [table](int n) { return table->NodeResistance(n); };
            parts << def.PCRFilename + QStringLiteral(", column \"") +
                         table->ColumnNames[table->CurrentColumn() + 1] + u'"';
        }
        if (def.UsePIR) {
            const TShapefile* coverage = Shapefile.get();
            pir = [coverage](int n) { return coverage->NodeResistance(n); };
            parts << QStringLiteral("shapefile column \"") +
                         Shapefile->ColDefs[def.PIRColumn].Name + u'"';
        }
        if (def.UseTM) {
            const TMobilityMatrix* matrix = MobilityMatrix.get();
            tm = [matrix](int r, int c) { return matrix->TransferResistance(r, c); };
            parts << def.CTMFilename;
        }
        TravelMatrix->InitFromMobility(Topology->Cnt, pcr, pir, tm);
        RecalcTravelMatrixAndPathsMessage =
            QStringLiteral("Travel Matrix from Mobility ") + parts.join(QStringLiteral(" AND "));
    } else {
        TravelMatrix->InitFromBorders(Topology->Cnt, m_layers.Borders);
        RecalcTravelMatrixAndPathsMessage =
            QStringLiteral("Travel Matrix from steps+border factor");
    }
    LastUsedMobilityDef = MobilityDef;
    TravelMatrixValid = true;
    PathsGenerator = std::make_unique<TPathsGenerator>(*TravelMatrix, Topology->Adj);
}

void TEngineSession::StartRun() {
    if (TerminalSet.TrueCount() == 0)
        throw EEngine(QStringLiteral("Cannot proceed with empty Terminal Set"));
    if (!Shapefile || !Topology)
        throw EEngine(QStringLiteral("Load coverage first"));
    if (!MobilityDef.Equals(LastUsedMobilityDef))
        TravelMatrixValid = false;
    if (!TravelMatrixValid)
        RecalcTravelMatrixAndPaths();
    StatusStep = 0;
    m_mainJob = MakeJob<TMainJob>(*PathsGenerator, TerminalSet, Shapefile->RowCount, SuspectedEdge,
                                  [this](int step) { StatusStep = step; });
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
    if (m_mainJob) {
        m_mainJob->Stop();
        m_mainJob.reset();
    }
}

void TEngineSession::FinishRun() {
    if (!m_mainJob)
        return;
    const TDateTime elapsed = m_mainJob->EndTime() - m_mainJob->StartTime();
    const TSteppedJobExceptionInfo record = m_mainJob->GetExceptionInfo();
    TRunResults results = m_mainJob->TakeResults();
    m_mainJob.reset();
    if (!record.ClassName.isEmpty()) {
        // A failed run publishes nothing: the last run's tree is gone with it.
        MSTPaths.clear();
        MSTPathWeights.clear();
        TransitDensity.clear();
        NodeMSTPathWeight.clear();
        NodeMSTPathSteps.clear();
        m_layers.Paths.DestroyAndRemoveAll();
        throw EEngine(record.Msg);
    }
    MSTPaths = std::move(results.MSTPaths);
    MSTPathWeights = std::move(results.MSTPathWeights);
    TransitDensity = std::move(results.TransitDensity);
    NodeMSTPathWeight = std::move(results.NodeMSTPathWeight);
    NodeMSTPathSteps = std::move(results.NodeMSTPathSteps);
    SuspectedEdge = results.SuspectedEdge;
    ++RunCount;

    RunLog(QString());
    RunLog(QString());
    RunLog(QStringLiteral("Run %1 ************* ").arg(RunCount) + LocaleDateTimeToStr(Now()) +
           QStringLiteral(" ************************"));
    RunLog(QStringLiteral("completed in ") + LocaleTimeToStr(elapsed) +
           QStringLiteral(", memory now ") + MemorySizeText(TravelMatrix->MemoryConsumed()));
    RunLog(QStringLiteral("Coverage ") + Shapefile->FileName);
    RunLog(QStringLiteral("Terminal Set ") + TerminalSetDescription +
           QStringLiteral(": %1 objects").arg(TerminalSet.TrueCount()));
    RunLog(RecalcTravelMatrixAndPathsMessage);
    if (MobilityTable && !MobilityTable->MissingValues.isEmpty())
        RunLog(QStringLiteral("PCR table contains class values not occuring in coverage: ") +
               MobilityTable->MissingValues);
    if (MobilityMatrix && !MobilityMatrix->MissingValues.isEmpty())
        RunLog(QStringLiteral("TR matrix contains class values not occuring in coverage: ") +
               MobilityMatrix->MissingValues);
    if (SuspectedEdge.First != -1)
        RunLog(QStringLiteral("Isolated sub-graph detected (coverage topology error). "
                              "Suspected edge is %1-%2")
                   .arg(SuspectedEdge.First)
                   .arg(SuspectedEdge.Second));
    const TPathStatistics stats = PathStatistics(*PathsGenerator, MSTPaths, MSTPathWeights);
    for (const QString& line :
         StatisticsLines(stats, static_cast<int>(MSTPaths.size()), TerminalSet.TrueCount()))
        RunLog(line);

    m_layers.Paths.DestroyAndRemoveAll();
    for (size_t n = 0; n < MSTPaths.size(); ++n)
        TShapefile::Path2Layer(PathsGenerator->NodePathOfEnum(static_cast<int>(n), MSTPaths),
                               m_layers.Nodes, m_layers.LineClass, m_layers.Paths);
    TransitDensityRuns.push_back(TransitDensity);
    NodeMSTPathWeightRuns.push_back(NodeMSTPathWeight);
    NodeMSTPathStepsRuns.push_back(NodeMSTPathSteps);
}

QStringList TEngineSession::SaveResults(const QString& folder, bool patchResults, bool mstPaths) {
    if (!Shapefile)
        throw EEngine(QStringLiteral("Load coverage first"));
    if (folder.isEmpty())
        throw EEngine(QStringLiteral("Please select valid folder for results"));
    const QString base = AddBackslash(folder) + StripExtension(FileNameOnly(Shapefile->FileName));
    QStringList failures;
    if (patchResults) {
        try {
            Shapefile->SaveAs(base + QStringLiteral(" Results.shp"), TransitDensityRuns,
                              QStringLiteral("td"), NodeMSTPathWeightRuns, QStringLiteral("smstpw"),
                              NodeMSTPathStepsRuns, QStringLiteral("smstps"));
        } catch (...) {
            failures << QStringLiteral("Cannot save Results shapefile. ") +
                            DescribeCurrentException().Msg;
        }
    }
    if (mstPaths) {
        try {
            SaveMSTPathsShapefile(base + QStringLiteral(" MST Run %1.shp").arg(RunCount));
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
    writer.CreateOnDisk();
    QByteArray blob;
    for (size_t k = 0; k < MSTPaths.size(); ++k) {
        auto& line = static_cast<TGeomObject&>(*m_layers.Paths.Obj(static_cast<int>(k)));
        writer.SetVData(0, TVariant(int32_t(k)));
        writer.SetVData(1, TVariant(MSTPaths[k].ObjIndex1));
        writer.SetVData(2, TVariant(MSTPaths[k].ObjIndex2));
        writer.SetVData(3, TVariant(MSTPathWeights[k]));
        writer.SetVData(4, TVariant(int32_t(line.NP() - 1)));
        line.SaveGeometryBlob(blob);
        writer.SetImage(TVariant::FromAnsiString(blob));
        writer.AppendRecord();
    }
    writer.Close();
}

void TEngineSession::ClearResults() {
    RunCount = 0;
    m_log.clear();
    TransitDensity.clear();
    NodeMSTPathWeight.clear();
    NodeMSTPathSteps.clear();
    TransitDensityRuns.clear();
    NodeMSTPathWeightRuns.clear();
    NodeMSTPathStepsRuns.clear();
    MSTPaths.clear();
    MSTPathWeights.clear();
    m_layers.Paths.DestroyAndRemoveAll();
}

} // namespace corvane
