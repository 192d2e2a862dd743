#include "coverage_files.h"
#include "engine/coverage.h"
#include "engine/engine_errors.h"
#include "engine/paths_generator.h"
#include "engine/session.h"
#include "engine/travel_matrix.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace corvane;
using namespace corvane::test;

namespace {

class SessionTest : public ::testing::Test {
protected:
    SessionTest() : Session({Shp, Borders, Orphans, Nodes, Paths, Factory, Factory}) {}

    void SetUp() override {
        TCoverageSpec spec{{Square(19, 50), Square(20, 50), Square(19, 51), Square(20, 51)},
                           {{"CLASS", 'N', 3}, {"RES", 'N', 5, 1}},
                           {{"2", "1.5"}, {"10", "2.0"}, {"2", "0.5"}, {"5", "1.0"}}};
        Grid = WriteCoverage(Dir.path(), "grid", spec);
        Session.LoadCoverage(Grid);
        while (!Session.TopologyReady())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(Session.FinishTopology());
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
    // Each change comes while the run's job is alive: it looks at its paths job after 200 ms.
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
        Session.StartRun();
        ASSERT_TRUE(Session.RunActive()) << what;
        change();
        if (Session.RunActive()) {
            // Only a new run may be under way now; it collects as any run.
            while (!Session.RunCompleted())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Session.FinishRun();
            EXPECT_EQ(Session.RunCount(), 1) << what;
        }
        EXPECT_FALSE(Session.RunActive()) << what;
    }
    EXPECT_EQ(Session.RunCount(), 0);
    EXPECT_TRUE(Session.TravelMatrixValid());
    Session.StartRun();
    Session.LoadCoverage(Grid);
    EXPECT_FALSE(Session.RunActive());
    EXPECT_EQ(Session.TerminalSet().TrueCount(), 0);
}
