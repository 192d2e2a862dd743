#include "coverage_files.h"
#include "engine/coverage.h"
#include "engine/engine_errors.h"
#include "engine/job_gate.h"
#include "engine/paths_generator.h"
#include "engine/run_log.h"
#include "engine/session.h"
#include "engine/travel_matrix.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <thread>

using namespace corvane;
using namespace corvane::test;

namespace {

// A cols × rows block of squares of 0.01°, corners on whole hundredths so that neighbours share
// them exactly.
QString WriteBlock(const QString& folder, const QString& name, int cols, int rows) {
    TCoverageSpec spec;
    spec.Fields = {{"CLASS", 'N', 3}};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const double x0 = (1900 + x) / 100.0, y0 = (5000 + y) / 100.0;
            const double x1 = (1901 + x) / 100.0, y1 = (5001 + y) / 100.0;
            spec.Rings.push_back({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
            spec.Records.push_back({QByteArray::number((x + y) % 3)});
        }
    return WriteCoverage(folder, name, spec);
}

// Four squares of 1°, two by two.
TCoverageSpec GridSpec() {
    return {{Square(19, 50), Square(20, 50), Square(19, 51), Square(20, 51)},
            {{"CLASS", 'N', 3}, {"RES", 'N', 5, 1}},
            {{"2", "1.5"}, {"10", "2.0"}, {"2", "0.5"}, {"5", "1.0"}}};
}

// The records of a saved shapefile, read back.
int FeatureCount(const QString& file) {
    TShapefile saved(file);
    TMapObjectContainer layer;
    saved.Open(layer);
    return saved.RowCount;
}

class SessionTest : public ::testing::Test {
protected:
    SessionTest() : Session({Shp, Borders, Orphans, Nodes, Paths, Factory, Factory}) {}

    void SetUp() override {
        Grid = WriteCoverage(Dir.path(), "grid", GridSpec());
        Session.LoadCoverage(Grid);
        while (!Session.TopologyReady())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(Session.FinishTopology());
    }

    void LoadAndCollect(const QString& file) {
        Session.LoadCoverage(file);
        while (!Session.TopologyReady())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(Session.FinishTopology());
    }

    void WaitRunCompleted() {
        while (!Session.RunCompleted())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void Run() {
        Session.StartRun();
        while (!Session.RunCompleted())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Session.FinishRun();
    }

    static std::unique_ptr<TGeomObject> Factory() { return std::make_unique<TGeomObject>(); }

    QTemporaryDir Dir;
    QString Grid;
    TMapObjectContainer Shp, Borders, Orphans, Nodes, Paths;
    TEngineSession Session;
};

} // namespace

TEST_F(SessionTest, LoadFillsTheLayers) {
    EXPECT_EQ(Shp.ObjCount(), 4);
    EXPECT_EQ(Nodes.ObjCount(), 4);
    EXPECT_EQ(Borders.ObjCount(), 4);
    EXPECT_EQ(Orphans.ObjCount(), 4);
    EXPECT_EQ(Session.CountSolitaryObjects(), 0);
    EXPECT_EQ(Session.TerminalSet().Size(), 4);
    ASSERT_GE(Session.Log().size(), 3);
    EXPECT_EQ(Session.Log()[1], "Coverage " + Grid);
    EXPECT_TRUE(QRegularExpression("^Topology finished in \\d+:\\d\\d:\\d\\d, peak memory ")
                    .match(Session.Log()[2])
                    .hasMatch())
        << Session.Log()[2].toStdString();
}

TEST_F(SessionTest, RunsShareTheTravelMatrixUntilTheSettingsChange) {
    EXPECT_THROW(Session.StartRun(), EEngine); // empty terminal set
    Session.IncludeTerminals({0, 3});
    Run();
    EXPECT_EQ(Session.RunCount(), 1);
    EXPECT_EQ(Session.MSTPaths().size(), 1u);
    EXPECT_EQ(Paths.ObjCount(), 1);
    const TTravelMatrix* matrix = Session.TravelMatrix();
    Session.IncludeTerminals({1});
    Run();
    EXPECT_EQ(Session.RunCount(), 2);
    EXPECT_EQ(Session.TravelMatrix(), matrix);
    EXPECT_EQ(Session.PathsGenerator()->PredCount(), 3);
    EXPECT_EQ(Session.TransitDensityRuns().size(), 2u);
    EXPECT_EQ(Session.RecalcTravelMatrixAndPathsMessage(),
              "Travel Matrix from steps+border factor");

    // Another individual-resistance column rebuilds the matrix.
    TMobilityDef def = Session.MobilityDef();
    def.UsePIR = true;
    def.PIRColumn = 1;
    Session.SetMobilityDef(def);
    Run();
    EXPECT_EQ(Session.RecalcTravelMatrixAndPathsMessage(),
              "Travel Matrix from Mobility shapefile column \"RES\"");
    EXPECT_EQ(Session.PathsGenerator()->PredCount(), 3);

    def.UseTM = true;
    Session.SetMobilityDef(def);
    try {
        Session.StartRun();
        FAIL() << "a run without a transfer matrix file started";
    } catch (const EEngine& e) {
        EXPECT_EQ(e.Message(), "Patch Transfer Matrix needs a file");
    }
    EXPECT_FALSE(Session.TravelMatrixValid());
}

TEST_F(SessionTest, PublishedPathsOutliveTheTreesBudgetOfADiscardedRun) {
    LoadAndCollect(WriteBlock(Dir.path(), "block", 10, 10));
    // Room for one set's trees and most of another's, not for both whole.
    Session.SetKeptTreeBudget(1400);
    Session.IncludeTerminals({0, 11, 22, 33, 44, 55});
    Run();
    // The log tells the memory the engine holds, the kept trees included.
    const int64_t held =
        Session.TravelMatrix()->MemoryConsumed() + Session.PathsGenerator()->KeptTreeBytes();
    const QString log = Session.Log().join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral(", memory now ") + MemorySizeText(held)))
        << log.toStdString();
    const TPathEnumeration published = Session.MSTPaths();
    ASSERT_EQ(published.size(), 5u);
    std::vector<TNodePath> paths;
    for (size_t k = 0; k < published.size(); ++k)
        paths.push_back(Session.PathsGenerator()->NodePathOfEnum(static_cast<int>(k), published));

    // A run over another set that is left uncollected makes room for its trees, but not from the
    // trees the published paths are read from.
    Session.ClearTerminals();
    Session.IncludeTerminals({9, 18, 27, 36, 45, 54});
    Session.StartRun();
    WaitRunCompleted();
    Session.StopRun();
    EXPECT_LT(Session.PathsGenerator()->PredCount(), 12);
    ASSERT_EQ(Session.MSTPaths(), published);
    for (size_t k = 0; k < published.size(); ++k)
        EXPECT_EQ(Session.PathsGenerator()->NodePathOfEnum(static_cast<int>(k), published),
                  paths[k]);
}

// However small the budget, a run stopped in its paths stage leaves the published paths their
// trees: the paths browser reads them from there after the stop.
TEST_F(SessionTest, PublishedPathsKeepTheirTreesWhateverTheBudget) {
    LoadAndCollect(WriteBlock(Dir.path(), "block", 10, 10));
    const TArrayOfInteger first{0, 11, 22, 33, 44, 55}, second{9, 18, 27, 36, 45, 54};
    Session.IncludeTerminals(first);
    Run();
    const int64_t setBytes = Session.PathsGenerator()->KeptTreeBytes();
    ASSERT_GT(setBytes, 0);

    for (const int64_t budget : {setBytes / 2, int64_t{1}}) {
        SCOPED_TRACE(budget);
        Session.SetKeptTreeBudget(budget);
        Session.RecalcTravelMatrixAndPaths();
        Session.ClearTerminals();
        Session.IncludeTerminals(first);
        Run();
        const TPathsGenerator& generator = *Session.PathsGenerator();
        const TPathEnumeration published = Session.MSTPaths();
        ASSERT_EQ(published.size(), 5u);
        std::vector<TNodePath> paths;
        for (size_t k = 0; k < published.size(); ++k) {
            paths.push_back(generator.NodePathOfEnum(static_cast<int>(k), published));
            ASSERT_GE(paths.back().size(), 2u);
        }

        Session.ClearTerminals();
        Session.IncludeTerminals(second);
        const auto gate = std::make_shared<TJobGate>();
        Session.SetPathsGate(gate);
        Session.StartRun();
        gate->WaitReached();
        ASSERT_TRUE(Session.StopRunInPaths());
        Session.SetPathsGate(nullptr);
        ASSERT_EQ(Session.MSTPaths(), published);
        for (size_t k = 0; k < published.size(); ++k) {
            EXPECT_EQ(generator.NodePathOfEnum(static_cast<int>(k), published), paths[k]);
            EXPECT_EQ(generator.PathStepCount(published[k].ObjIndex1, published[k].ObjIndex2),
                      static_cast<int>(paths[k].size()) - 1);
        }
    }
}

TEST_F(SessionTest, AnotherCoverageDropsTheMobilityTablesOfTheFirst) {
    const QString table = Dir.filePath("pcr.txt");
    QFile f(table);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CLASS\tsummer\n2\t2.5\n10\t7.5\n5\t0.5\n");
    f.close();
    TMobilityDef def = Session.MobilityDef();
    def.UsePCR = true;
    def.PCRFilename = table;
    Session.SetMobilityDef(def);
    Session.RecalcTravelMatrixAndPaths();
    ASSERT_NE(Session.MobilityTable(), nullptr);
    Session.LoadCoverage(Grid);
    EXPECT_EQ(Session.MobilityTable(), nullptr);
    EXPECT_EQ(Session.MobilityMatrix(), nullptr);
}

TEST_F(SessionTest, SaveAndClear) {
    Session.IncludeTerminals({0, 3});
    Run();
    EXPECT_THROW(Session.SaveResults(QString(), true, true), EEngine);
    QStringList failures = Session.SaveResults(Dir.filePath("no/such/folder"), true, true);
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[0].startsWith("Cannot save Results shapefile. "));
    EXPECT_TRUE(failures[1].startsWith("Cannot save MST Paths shapefile. "));
    failures = Session.SaveResults(Dir.path(), true, true);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(Dir.filePath("grid Results.shp")));
    EXPECT_TRUE(QFile::exists(Dir.filePath("grid Results.dbf")));
    EXPECT_TRUE(QFile::exists(Dir.filePath("grid MST Run 1.shp")));
    // The saved copy reads back with its result columns.
    TShapefile saved(Dir.filePath("grid Results.shp"));
    TMapObjectContainer layer;
    saved.Open(layer);
    EXPECT_EQ(saved.RowCount, 4);
    EXPECT_GE(saved.ColByName("smstpw1"), 0);

    Session.ClearResults();
    EXPECT_EQ(Session.RunCount(), 0);
    EXPECT_TRUE(Session.Log().isEmpty());
    EXPECT_EQ(Paths.ObjCount(), 0);
    EXPECT_TRUE(Session.TransitDensityRuns().empty());
}

TEST_F(SessionTest, ClassTerminalSetAndStop) {
    Session.SelectTerminalsByClass(0, Session.Shapefile()->Data[0][0]);
    EXPECT_EQ(Session.TerminalSet().TrueList(), (TArrayOfInteger{0, 2}));
    EXPECT_EQ(Session.TerminalSetDescription(), "by column CLASS value 2");
    Session.StartRun();
    Session.StopRun();
    EXPECT_EQ(Session.RunCount(), 0);
    Session.LoadCoverage(Grid);
    EXPECT_EQ(Session.TerminalSet().TrueCount(), 0);
    EXPECT_EQ(Session.TerminalSetDescription(), "empty");
}

TEST_F(SessionTest, EveryChangeDuringARunStopsItFirst) {
    Session.IncludeTerminals({0, 3});
    // Each change comes while the run is held in its paths stage.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"include", [&] { Session.IncludeTerminals({1}); }},
        {"select by class",
         [&] { Session.SelectTerminalsByClass(0, Session.Shapefile()->Data[0][0]); }},
        {"mobility rules",
         [&] {
             TMobilityDef def = Session.MobilityDef();
             def.UsePIR = !def.UsePIR;
             def.PIRColumn = 1;
             Session.SetMobilityDef(def);
         }},
        {"travel matrix", [&] { Session.RecalcTravelMatrixAndPaths(); }},
        {"another run", [&] { Session.StartRun(); }},
        {"clear results", [&] { Session.ClearResults(); }},
    };
    for (const auto& [what, change] : changes) {
        const auto gate = std::make_shared<TJobGate>();
        Session.SetPathsGate(gate);
        Session.StartRun();
        gate->WaitReached();
        ASSERT_FALSE(Session.RunCompleted()) << what;
        change();
        if (Session.RunActive()) {
            // Only a new run may be under way now; it collects as any run.
            gate->Open();
            while (!Session.RunCompleted())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Session.FinishRun();
            EXPECT_EQ(Session.RunCount(), 1) << what;
        }
        EXPECT_FALSE(Session.RunActive()) << what;
    }
    EXPECT_EQ(Session.RunCount(), 0);
    EXPECT_TRUE(Session.TravelMatrixValid());
    Session.SetPathsGate(nullptr);
    Session.StartRun();
    Session.LoadCoverage(Grid);
    EXPECT_FALSE(Session.RunActive());
    EXPECT_EQ(Session.TerminalSet().TrueCount(), 0);
}

TEST_F(SessionTest, StopInPathsStopsOnlyBeforeTheMSTStage) {
    EXPECT_FALSE(Session.StopRunInPaths());
    LoadAndCollect(WriteBlock(Dir.path(), "block", 40, 40));
    Session.IncludeTerminals({0, 1599});
    Run();
    const TPathEnumeration lastTree = Session.MSTPaths();
    ASSERT_EQ(lastTree.size(), 1u);

    // Every patch a terminal, the run held in its paths stage: the stop lands in it.
    TArrayOfInteger all(1600);
    std::iota(all.begin(), all.end(), 0);
    Session.IncludeTerminals(all);
    Session.SetPathsGate(std::make_shared<TJobGate>());
    Session.StartRun();
    bool told = false;
    EXPECT_TRUE(Session.StopRunInPaths([&] { told = true; }));
    EXPECT_TRUE(told);
    EXPECT_FALSE(Session.RunActive());
    EXPECT_NE(Session.StatusStep(), kStatusComputingMST);
    EXPECT_EQ(Session.RunCount(), 1);
    EXPECT_EQ(Session.MSTPaths(), lastTree);
    EXPECT_EQ(Paths.ObjCount(), 1);
    EXPECT_EQ(Session.TransitDensityRuns().size(), 1u);

    // Once the job has entered the MST stage a stop does nothing and the run completes.
    Session.SetPathsGate(nullptr);
    Session.StartRun();
    while (Session.StatusStep() != kStatusComputingMST && !Session.RunCompleted())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    told = false;
    EXPECT_FALSE(Session.StopRunInPaths([&] { told = true; }));
    EXPECT_FALSE(told);
    ASSERT_TRUE(Session.RunActive());
    WaitRunCompleted();
    Session.FinishRun();
    EXPECT_EQ(Session.RunCount(), 2);
    EXPECT_EQ(Session.MSTPaths().size(), 1599u);
    EXPECT_EQ(Paths.ObjCount(), 1599);
}

// Stops race the job's move to the MST stage: the delay before each stop follows the boundary.
// Each outcome must be whole: a stop that succeeds leaves no trace of the run, one that fails
// leaves the run to complete normally after its MST stage.
TEST_F(SessionTest, StopRacingTheMSTStageIsAlwaysOneOutcome) {
    constexpr int kSide = 12, kPatches = kSide * kSide;
    LoadAndCollect(WriteBlock(Dir.path(), "block", kSide, kSide));
    std::mt19937 random(28);
    std::uniform_int_distribution<int> patch(0, kPatches - 1);
    int delayUs = 0, stopped = 0, completed = 0;
    for (int i = 0; i < 200; ++i) {
        // New terminals, and now and then a new generator, so that each run searches paths.
        if (i % 10 == 0)
            Session.RecalcTravelMatrixAndPaths();
        Session.ClearTerminals();
        Session.IncludeTerminals({patch(random), patch(random), patch(random), patch(random)});
        const int members = Session.TerminalSet().TrueCount();
        const TPathEnumeration lastTree = Session.MSTPaths();
        const int runs = Session.RunCount();

        Session.StartRun();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (Session.StopRunInPaths()) {
            ++stopped;
            ASSERT_FALSE(Session.RunActive());
            ASSERT_NE(Session.StatusStep(), kStatusComputingMST) << "stopped in the MST stage";
            ASSERT_EQ(Session.RunCount(), runs);
            ASSERT_EQ(Session.MSTPaths(), lastTree);
            delayUs += 250;
        } else {
            ++completed;
            ASSERT_TRUE(Session.RunActive());
            WaitRunCompleted();
            ASSERT_EQ(Session.StatusStep(), kStatusComputingMST);
            ASSERT_NO_THROW(Session.FinishRun());
            ASSERT_EQ(Session.RunCount(), runs + 1);
            ASSERT_EQ(Session.MSTPaths().size(), static_cast<size_t>(members - 1));
            ASSERT_EQ(Session.TransitDensity().size(), static_cast<size_t>(kPatches));
            delayUs = std::max(0, delayUs - 250);
        }
    }
    RecordProperty("stopped", stopped);
    RecordProperty("completed", completed);
}

TEST_F(SessionTest, StopTopologyLeavesTheCoverageWithoutTopology) {
    // Collected: nothing to stop.
    EXPECT_FALSE(Session.StopTopology());
    EXPECT_TRUE(Session.TopologyCollected());

    auto expectNoTopology = [&](const QString& file) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(Session.Topology(), nullptr);
        EXPECT_FALSE(Session.TopologyCollected());
        EXPECT_TRUE(Session.TopologyReady());
        EXPECT_EQ(Session.TopologyProgress(), 100);
        EXPECT_FALSE(Session.FinishTopology());
        EXPECT_FALSE(Session.StopTopology());
        ASSERT_NE(Session.Shapefile(), nullptr);
        EXPECT_EQ(Session.Shapefile()->FileName.toStdString(), file.toStdString());
        EXPECT_EQ(Shp.ObjCount(), Session.Shapefile()->RowCount);
        EXPECT_EQ(Nodes.ObjCount(), Session.Shapefile()->RowCount);
        EXPECT_EQ(Borders.ObjCount(), 0);
        EXPECT_EQ(Orphans.ObjCount(), 0);
        EXPECT_EQ(Session.CountSolitaryObjects(), 0);
        Session.IncludeTerminals({0, 1});
        EXPECT_THROW(Session.StartRun(), EEngine);
        EXPECT_FALSE(Session.RunActive());
    };

    // Under way: held at its gate when the stop comes.
    const QString held = WriteBlock(Dir.path(), "held", 20, 20);
    const auto gate = std::make_shared<TJobGate>();
    Session.SetTopologyGate(gate);
    Session.LoadCoverage(held);
    ASSERT_NE(Session.Topology(), nullptr);
    gate->WaitReached();
    EXPECT_FALSE(Session.TopologyReady());
    EXPECT_TRUE(Session.StopTopology());
    expectNoTopology(held);
    Session.SetTopologyGate(nullptr);

    // Ended but not collected: the stop frees it all the same.
    Session.LoadCoverage(Grid);
    while (!Session.TopologyReady())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(Session.StopTopology());
    expectNoTopology(Grid);

    // A new load works as ever.
    LoadAndCollect(Grid);
    EXPECT_EQ(Borders.ObjCount(), 4);
    Session.IncludeTerminals({0, 3});
    Run();
    EXPECT_EQ(Session.RunCount(), 1);
}

// A save names the MST paths file after the run whose tree is held and writes it only with that
// tree: a run under way refuses the save, and a tree discarded by a rebuilt travel matrix (a run
// stopped after the rebuild, or a rebuild that failed) leaves the MST output out with a message,
// the file of the last saved run as it was.
TEST_F(SessionTest, TheMSTFileOfARunIsWrittenOnlyWithItsTree) {
    const QString mst1 = Dir.filePath("grid MST Run 1.shp");
    const QString mst2 = Dir.filePath("grid MST Run 2.shp");
    Session.IncludeTerminals({0, 3});
    Run();
    EXPECT_EQ(Session.MSTRun(), 1);
    ASSERT_TRUE(Session.SaveResults(Dir.path(), true, true).isEmpty());
    ASSERT_EQ(FeatureCount(mst1), 1);

    // Another rule, and the run held in its paths stage: the rebuild has emptied the tree.
    TMobilityDef def = Session.MobilityDef();
    def.UsePIR = true;
    def.PIRColumn = 1;
    Session.SetMobilityDef(def);
    Session.SetPathsGate(std::make_shared<TJobGate>());
    Session.StartRun();
    EXPECT_EQ(Session.MSTRun(), 0);
    try {
        Session.SaveResults(Dir.path(), true, true);
        ADD_FAILURE() << "a save while a run is under way";
    } catch (const EEngine& e) {
        EXPECT_EQ(e.Message(), "Cannot save results while a run is under way");
    }
    // Stopped: no tree, no run counted.
    ASSERT_TRUE(Session.StopRunInPaths());
    EXPECT_EQ(Session.SaveResults(Dir.path(), true, true), QStringList{kMSTPathsNotHeld});
    EXPECT_EQ(FeatureCount(mst1), 1);
    EXPECT_EQ(FeatureCount(Dir.filePath("grid Results.shp")), 4);

    // Run 2 over the new rule; then a rule whose rebuild fails.
    Session.SetPathsGate(nullptr);
    Run();
    EXPECT_EQ(Session.MSTRun(), 2);
    ASSERT_TRUE(Session.SaveResults(Dir.path(), false, true).isEmpty());
    ASSERT_EQ(FeatureCount(mst2), 1);
    def.UseTM = true;
    Session.SetMobilityDef(def);
    EXPECT_THROW(Session.StartRun(), EEngine);
    EXPECT_EQ(Session.MSTRun(), 0);
    EXPECT_EQ(Session.SaveResults(Dir.path(), true, true), QStringList{kMSTPathsNotHeld});
    EXPECT_EQ(FeatureCount(mst2), 1);
    EXPECT_EQ(FeatureCount(mst1), 1);
}

// The coverage is geographic once loaded: its .prj, whatever the case of its extension, goes
// beside every saved shapefile; without one none is written.
TEST_F(SessionTest, SavedShapefilesCarryTheCoveragesPrj) {
    const QByteArray wkt = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
                           "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
                           "0.0174532925199433]]";
    for (const QString prj : {"cov.prj", "cov.PRJ", ""}) {
        SCOPED_TRACE(prj.toStdString());
        QTemporaryDir folder;
        const QString coverage = WriteCoverage(folder.path(), "cov", GridSpec());
        if (!prj.isEmpty())
            corvane::testing::WriteFileBytes(QDir(folder.path()).filePath(prj), wkt);
        LoadAndCollect(coverage);
        Session.IncludeTerminals({0, 3});
        Run();
        ASSERT_TRUE(Session.SaveResults(folder.path(), true, true).isEmpty());
        const QStringList written =
            QDir(folder.path()).entryList({"cov *.prj"}, QDir::Files, QDir::Name);
        if (prj.isEmpty()) {
            EXPECT_TRUE(written.isEmpty()) << written.join(u',').toStdString();
            continue;
        }
        EXPECT_EQ(written, (QStringList{"cov MST Run 1.prj", "cov Results.prj"}));
        for (const QString& name : written)
            EXPECT_EQ(corvane::testing::ReadFileBytes(QDir(folder.path()).filePath(name)), wkt);
    }
}

// A .prj that cannot be kept whole (too large, or no regular file, which is never opened) does
// not stop the load: the saved results go without it, and the run log says why. A save without a
// .prj removes the one an earlier coverage's save left beside the files it replaces; a save with
// one writes it over them.
TEST_F(SessionTest, ASaveWithoutThePrjRemovesTheOneOfTheReplacedFiles) {
    const QByteArray wkt = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\"]]";
    const QDir results(Dir.filePath("results"));
    ASSERT_TRUE(QDir().mkpath(results.path()));
    const QStringList resultPrjs{"cov MST Run 1.prj", "cov Results.prj"};
    auto saveFrom = [&](const QString& coverage) {
        LoadAndCollect(coverage);
        Session.IncludeTerminals({0, 3});
        Run();
        EXPECT_TRUE(Session.SaveResults(results.path(), true, true).isEmpty());
        EXPECT_EQ(FeatureCount(results.filePath("cov Results.shp")), 4);
        EXPECT_EQ(FeatureCount(results.filePath("cov MST Run 1.shp")), 1);
        return results.entryList({"cov *.prj"}, QDir::Files, QDir::Name);
    };
    // Each coverage, named alike, in a folder of its own.
    auto coverageIn = [&](const QString& name) {
        const QString folder = Dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        return WriteCoverage(folder, "cov", GridSpec());
    };

    const QString withPrj = coverageIn("with");
    corvane::testing::WriteFileBytes(QDir(Dir.filePath("with")).filePath("cov.prj"), wkt);
    struct TCase {
        const char* Name;
        std::function<void(const QString& prj)> Make;
        const char* Reason; // null: no .prj at all
    };
    const std::vector<TCase> cases{
        {"none", [](const QString&) {}, nullptr},
        {"2 MB",
         [&](const QString& prj) {
             corvane::testing::WriteFileBytes(prj, wkt + QByteArray(2'000'000, ' '));
         },
         "larger than 1 MiB"},
        {"directory", [](const QString& prj) { ASSERT_TRUE(QDir().mkpath(prj)); },
         "not a regular file"},
        {"FIFO",
         [](const QString& prj) { ASSERT_EQ(mkfifo(QFile::encodeName(prj).constData(), 0600), 0); },
         "not a regular file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(saveFrom(withPrj), resultPrjs);
        for (const QString& name : resultPrjs)
            EXPECT_EQ(corvane::testing::ReadFileBytes(results.filePath(name)), wkt);

        const QString coverage = coverageIn(c.Name);
        const QString prj = QDir(Dir.filePath(c.Name)).filePath("cov.prj");
        c.Make(prj);
        const int logged = static_cast<int>(Session.Log().size());
        EXPECT_TRUE(saveFrom(coverage).isEmpty());
        EXPECT_TRUE(Session.Shapefile()->Projection.isEmpty());
        // The line comes with the coverage's lines where the topology and the run are logged.
        const QStringList log = Session.Log().mid(logged);
        const QString line =
            c.Reason ? "Projection file " + prj + " left out of saved results: " + c.Reason
                     : QString();
        int lines = 0;
        for (qsizetype i = 0; i < log.size(); ++i)
            if (log[i].startsWith("Projection file")) {
                ++lines;
                EXPECT_EQ(log[i], line);
                EXPECT_TRUE(i > 0 && (log[i - 1].startsWith("Coverage ") ||
                                      log[i - 1].startsWith("Topology finished")))
                    << i;
            }
        EXPECT_EQ(lines, c.Reason ? 2 : 0) << log.join(u'\n').toStdString();
    }
}

// The terminal set by class takes the patches that the class-select dialog counts for the value:
// the same number held as another type is the same class, and NaN is one class.
TEST_F(SessionTest, ByClassTakesThePatchesTheValueIsListedFor) {
    ASSERT_EQ(Session.Shapefile()->Data[0][0], TVariant(int32_t(2)));
    Session.SelectTerminalsByClass(0, TVariant(2.0));
    EXPECT_EQ(Session.TerminalSet().TrueList(), (TArrayOfInteger{0, 2}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(SameClassValue(TVariant(nan), TVariant(nan)));
    EXPECT_FALSE(SameClassValue(TVariant(nan), TVariant(2.0)));
}
