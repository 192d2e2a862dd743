/*
 * Runs the main form end to end through its own buttons and grids. A coverage is written to a
 * temporary folder, picked through the fake file chooser, turned into a topology, given a terminal
 * set, run and saved. The log, grids, map and written shapefiles are checked along the way. Work
 * finishes asynchronously and is collected on the form's timer ticks, so the fixture's helpers
 * poll StatusStep and RunActive with a bounded wait, and a TJobGate holds a stage open so a stop
 * click lands inside it. Where python3 with networkx or ogrinfo is present, results are checked
 * against them.
 */
#include "app/browser_form.h"
#include "app/class_select_dialog.h"
#include "app/interact_form.h"
#include "app/main_form.h"
#include "app/map_form.h"
#include "app/paths_form.h"
#include "app/result_map_form.h"
#include "app/save_results_dialog.h"
#include "app/shp_browser_form.h"
#include "app/topo_browser_form.h"
#include "maps/map.h"
#include "maps/range_layer.h"
#include "mapview/map_control.h"
#include "mapview/map_navigation_frame.h"

#include "block_coverage.h"
#include "browser_fixture.h"
#include "engine/coverage.h"
#include "engine/job_gate.h"
#include "engine/session.h"
#include "engine/travel_matrix.h"
#include "foundation/core/numeric.h"
#include "foundation/geo/map_transform.h"
#include "graphics/map_object_container.h"
#include "graphics/viewport.h"
#include "support/fake_services.h"
#include "support/tools.h"
#include "support/window_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Upper bound for each poll. qWaitFor returns as soon as its condition holds, so the bound only
// costs time when a test fails.
constexpr int kWaitMs = 20000;

class MainFormTest : public ::testing::Test {
protected:
    // The first timer tick docks the browsers, so every test starts only after it.
    void SetUp() override {
        Form = std::make_unique<TCorvaneMainForm>(Services);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->TimerCount() >= 1; }, kWaitMs));
    }

    QString Status() const { return Form->StatusLabel->text(); }

    // Loads a coverage through the Load button and waits for the topology.
    void Load(const TCoverageSpec& spec, const QString& name = QStringLiteral("block")) {
        // The file answer must be queued before the click that consumes it. Step 4 follows
        // loading, topology and map layers (steps 1 to 3) in StatusStepText.
        File = WriteCoverage(Dir.path(), name, spec);
        Services.FileAnswers.push_back(File);
        Form->SHPLoadButton->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StatusStep() == 4; }, kWaitMs))
            << Status().toStdString();
    }

    // Starts a run and waits until the timer has collected it.
    void Run() {
        Form->RunButton->click();
        // RunActive turning false is not enough: the status must also be back at step 4, once the
        // timer has taken in the run.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !Form->Session().RunActive() && Form->StatusStep() == 4; }, kWaitMs));
    }

    // The values of a coverage grid column, by patch.
    QStringList Column(const QString& header) const {
        // Finds the column by its header text.
        const TSHPGrid& grid = *Form->SHPBrowserForm->Grid;
        int c = 0;
        while (c < grid.ColCount() && grid.HeaderText(c) != header)
            ++c;
        QStringList values;
        // RowCount has one row more than there are patches, so 27 grid rows give 26 values,
        // CellText being indexed by patch.
        for (int r = 0; r + 1 < grid.RowCount(); ++r)
            values << grid.CellText(c, r);
        return values;
    }

    QTemporaryDir Dir;
    QString File;
    TFakeServices Services;
    // Fixed English number formatting, so texts such as "7.5" do not depend on the machine's
    // locale.
    TScopedFormatSettings Locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    // Members are destroyed in reverse order, so Form goes first, while the Services it was built
    // with and the temporary folder still exist.
    std::unique_ptr<TCorvaneMainForm> Form;
};

// The records of a saved shapefile, read back.
int FeatureCount(const QString& file) {
    // Open fills the layer and RowCount with the file's records.
    TShapefile saved(file);
    TMapObjectContainer layer;
    saved.Open(layer);
    return saved.RowCount;
}

// The transit density of every patch as networkx finds it: shortest paths over the travel
// matrix's edges, Prim over the terminals' distances, and each MST path counted on its patches.
QStringList ReferenceDensity(const TEngineSession& session, const QString& folder) {
    const TTravelMatrix& matrix = *session.TravelMatrix();
    const auto& adj = session.Topology()->Adj;
    QJsonArray edges;
    // Each undirected edge is written once, from the lower to the higher index, weighted by the
    // travel matrix's WeightFunction.
    for (size_t a = 0; a < adj.size(); ++a)
        for (int b : adj[a])
            if (static_cast<int>(a) < b)
                edges.append(QJsonArray{static_cast<int>(a), b,
                                        matrix.WeightFunction(static_cast<int>(a), b)});
    QJsonArray terminals;
    for (int t : session.TerminalSet().TrueList())
        terminals.append(t);
    const QString input = QDir(folder).filePath(QStringLiteral("graph.json"));
    QFile file(input);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"n", static_cast<int>(adj.size())},
                                         {"edges", edges},
                                         {"terminals", terminals}})
                   .toJson());
    file.close();
    // The closure joins each pair of mutually reachable terminals by their shortest distance. Each
    // MST edge is then expanded to its shortest path in the graph, and every patch on it,
    // endpoints included, is counted once per path.
    const char* script = R"(
import json, sys
import networkx as nx
g = json.load(open(sys.argv[1]))
G = nx.Graph()
G.add_nodes_from(range(g["n"]))
G.add_weighted_edges_from(g["edges"])
T = g["terminals"]
closure = nx.Graph()
for s in T:
    dist = nx.single_source_dijkstra_path_length(G, s)
    for t in T:
        if t != s and t in dist:
            closure.add_edge(s, t, weight=dist[t])
density = [0] * g["n"]
for s, t in nx.minimum_spanning_tree(closure, algorithm="prim").edges():
    for p in nx.dijkstra_path(G, s, t):
        density[p] += 1
print(" ".join(str(d) for d in density))
)";
    const corvane::testing::TToolResult r =
        corvane::testing::RunTool(corvane::testing::FindTool(QStringLiteral("python3")),
                                  {QStringLiteral("-c"), QString::fromLatin1(script), input});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // Counts come back as strings, so they compare directly with the grid's cell texts.
    return r.Out.trimmed().split(u' ');
}

TEST(MainFormTextsTest, StatusStepsAndDurations) {
    // StatusStepText takes the step and the terminal count. Step 4 asks for a terminal set at 0
    // terminals and reads "Ready to run" at 2, and a step without its own text gets a generic
    // line.
    EXPECT_EQ(StatusStepText(0, 0), "Please open coverage to start");
    EXPECT_EQ(StatusStepText(1, 0), "Loading coverage...");
    EXPECT_EQ(StatusStepText(2, 0), "Creating topology...");
    EXPECT_EQ(StatusStepText(3, 0), "Adding map layers...");
    EXPECT_EQ(StatusStepText(4, 0), "Please select Terminal Set");
    EXPECT_EQ(StatusStepText(4, 2), "Ready to run");
    EXPECT_EQ(StatusStepText(5, 0), "Initializing travel matrix...");
    EXPECT_EQ(StatusStepText(6, 0), "Computing paths...");
    EXPECT_EQ(StatusStepText(7, 0), "Computing MST...");
    EXPECT_EQ(StatusStepText(9, 0), "Processing step 9");
    // DurationText takes days: (3600 + 125) / 86400 is 1 hour 2 minutes 5 seconds, shown as
    // 1:02:05. 30/24 days shows as 30:00:00, so hours do not wrap at a day.
    EXPECT_EQ(DurationText(0), "0:00:00");
    EXPECT_EQ(DurationText((3600 + 2 * 60 + 5) / 86400.0), "1:02:05");
    EXPECT_EQ(DurationText(30 / 24.0), "30:00:00");
}

TEST_F(MainFormTest, FirstTickDocksTheBrowsersAndLogsTheVersion) {
    EXPECT_EQ(Form->size(), QSize(972, 665));
    EXPECT_EQ(Form->ModelPanel->width(), 349);
    QTabWidget& pages = *Form->BrowsersPageControl;
    QStringList tabs;
    for (int k = 0; k < pages.count(); ++k)
        tabs << pages.tabText(k);
    EXPECT_EQ(tabs, QStringList({"Map", "Coverage", "Topology", "Travel Matrix", "MST"}));
    EXPECT_EQ(pages.currentWidget(), Form->MapSheet);
    EXPECT_TRUE(pages.isTabVisible(0));
    for (int k = 1; k < pages.count(); ++k)
        EXPECT_FALSE(pages.isTabVisible(k)) << k;
    for (TBrowserForm* browser : std::initializer_list<TBrowserForm*>{
             Form->SHPBrowserForm, Form->TopoBrowserForm, Form->PathsForm, Form->InteractForm,
             &Form->MapForm->Form()})
        EXPECT_TRUE(TCorvaneMainForm::IsBrowserDocked(*browser));
    EXPECT_EQ(Status(), "Please open coverage to start");
    EXPECT_TRUE(Form->Session().Log().value(0).startsWith("Corvane "));
    EXPECT_FALSE(Form->RunButton->isEnabled());
    EXPECT_FALSE(Form->SaveResultsButton->isEnabled());
    EXPECT_FALSE(Form->TSetSelectByClassButton->isEnabled());

    // Open buttons show a docked browser's tab; Detach floats it, closing docks it back.
    Form->PathsOpenBrowserButton->click();
    EXPECT_EQ(pages.currentWidget(), Form->PathsSheet);
    EXPECT_TRUE(Form->DetachButton->isVisible());
    const QSize docked = Form->PathsSheet->size();
    // Detach floats the page shown, here the paths browser, at its docked size but at least 640 by
    // 480. Closing the floating window docks it again and shows its tab.
    Form->DetachButtonClick();
    EXPECT_FALSE(TCorvaneMainForm::IsBrowserDocked(*Form->PathsForm));
    EXPECT_TRUE(Form->PathsForm->isVisible());
    EXPECT_EQ(Form->PathsForm->size(), docked.expandedTo(QSize(640, 480)));
    Form->PathsForm->close();
    EXPECT_TRUE(TCorvaneMainForm::IsBrowserDocked(*Form->PathsForm));
    EXPECT_TRUE(pages.isTabVisible(pages.indexOf(Form->PathsSheet)));

    // The menu.
    QStringList items;
    for (QAction* a : Form->Menu->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"About Corvane...", "Open reference.pdf"}));
    EXPECT_EQ(Form->Hamburger->toolTip(), "Menu...");
    {
        // The manual is looked for in the current folder; without it a message names both.
        const QString previous = QDir::currentPath();
        QTemporaryDir folder;
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        Services.Messages.clear();
        Form->OpenPDFMenuItem->trigger();
        EXPECT_TRUE(Services.Documents.isEmpty());
        ASSERT_EQ(Services.Messages.size(), 1);
        EXPECT_TRUE(Services.Messages.back().contains("\"Corvane.pdf\""));
        EXPECT_TRUE(Services.Messages.back().contains(QDir::toNativeSeparators(folder.path())));
        QFile manual(folder.filePath("Corvane.pdf"));
        ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
        manual.close();
        // With the file present it is opened without a message; a failed open adds a second
        // message.
        Form->OpenPDFMenuItem->trigger();
        EXPECT_EQ(Services.Documents, QStringList({folder.filePath("Corvane.pdf")}));
        EXPECT_EQ(Services.Messages.size(), 1);
        Services.OpenDocumentResult = false;
        Form->OpenPDFMenuItem->trigger();
        EXPECT_EQ(Services.Messages.size(), 2);
        Services.OpenDocumentResult = true;
        Services.Messages.clear();
        // Restored before the block ends and the temporary folder is removed.
        ASSERT_TRUE(QDir::setCurrent(previous));
    }
    ASSERT_NE(Form->AboutForm, nullptr);
    // The About box goes through the dialog script rather than a modal exec, identified by its
    // object name.
    Services.DialogScripts.push_back([](QDialog& d) {
        EXPECT_EQ(d.objectName(), "AboutForm");
        return QDialog::Rejected;
    });
    Form->AboutMenuItem->trigger();
    EXPECT_EQ(Services.Dialogs, QStringList({"AboutForm"}));
}

TEST_F(MainFormTest, TheRoadFromACoverageToSavedResults) {
    Load(BlockSpec());
    EXPECT_EQ(Status(), "Please select Terminal Set");
    EXPECT_EQ(Services.FileRequests, QStringList({"Load coverage|ESRI Shapefile (*.shp *.SHP)"}));
    EXPECT_EQ(Form->TSetCountLabel->text(), "0 object(s)");
    EXPECT_TRUE(Form->TopoPanel->isVisible());
    EXPECT_TRUE(Form->RunButton->isEnabled());
    EXPECT_EQ(Form->TopoBrowserForm->SolitaryLabel->text(),
              "Found 1 solitary object(s). These may be identified on Coverage tab using "
              "\"connect count\" column");
    EXPECT_TRUE(Form->TopoBrowserForm->OrphansLabel->text().startsWith("Found "));
    EXPECT_TRUE(Form->Session().Log().join(u'\n').contains("Topology finished in "));

    // The adjacency through Select all + Copy: the block's inner patch 6 has four neighbours.
    TAdjacencyGrid& adj = *Form->TopoBrowserForm->AdjGrid;
    adj.findChild<QAction*>(QStringLiteral("MenuItemSelectAll"))->trigger();
    adj.findChild<QAction*>(QStringLiteral("MenuItemCopySelected"))->trigger();
    const QStringList lines = Services.FakeClipboard.Text.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 27);
    EXPECT_EQ(lines[0], "Obj\tConnects\tCount\t");
    EXPECT_EQ(lines[7], "6\t1, 5, 7, 11\t4\t");
    EXPECT_EQ(lines[26], "25\t\t0\t");

    // The terminal set by class (CLASS 2: every third patch and the lone one), then one more in
    // the table.
    Services.DialogScripts.push_back([](QDialog& d) {
        // The script picks the first column and its first listed value, which gives CLASS value 2,
        // then accepts.
        auto& dialog = static_cast<TClassSelectDialog&>(d);
        dialog.VarCombo->setCurrentIndex(0);
        dialog.ValuesList->setCurrentRow(0);
        return QDialog::Accepted;
    });
    Form->TSetSelectByClassButton->click();
    EXPECT_EQ(Form->Session().TerminalSet().TrueCount(), 10);
    EXPECT_EQ(Form->Session().TerminalSetDescription(), "by column CLASS value 2");
    TSHPGrid& grid = *Form->SHPBrowserForm->Grid;
    // Including one grid selection raises the set from 10 to 11 terminals.
    grid.SetSelection({1, 2, 1, 2});
    grid.TSetInclude();
    EXPECT_EQ(Form->Session().TerminalSet().TrueCount(), 11);
    EXPECT_EQ(Status(), "Ready to run");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Form->TSetCountLabel->text() == "11 object(s)"; }, kWaitMs));
    // The lone patch cannot be joined: it leaves the tree one edge short.
    grid.SetSelection({1, 26, 1, 26});
    // Excluding patch 25 leaves the 10 terminals the run then logs.
    grid.TSetExclude();

    // Individual resistance from RES.
    Form->MobilityPIRCheck->click();
    Form->PIRColumnCombo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so the test
    // emits it to reach the form as a pick would.
    emit Form->PIRColumnCombo->activated(1);
    Run();
    const QStringList log = Form->Session().Log();
    const QString text = log.join(u'\n');
    EXPECT_TRUE(text.contains("Run 1 ************* ")) << text.toStdString();
    EXPECT_TRUE(log.contains("Terminal Set manual: 10 objects")) << text.toStdString();
    EXPECT_TRUE(log.contains("Travel Matrix from Mobility shapefile column \"RES\""));
    EXPECT_TRUE(log.contains("MST Paths Weight Statistics"));
    EXPECT_EQ(Form->PathsForm->StatsMemo->toPlainText(), text);
    EXPECT_EQ(Form->PathsForm->PGrid->RowCount(), 10); // members − 1 paths, and the header
    EXPECT_TRUE(Form->SaveResultsButton->isEnabled());
    // The interaction browser shows the session's own travel matrix, compared by pointer.
    EXPECT_EQ(Form->InteractForm->Grid->TM.get(), Form->Session().TravelMatrix());
    EXPECT_TRUE(Form->InteractForm->Grid->SortingEnabled());

    // The transit density against an independent reference.
    {
        CORVANE_REQUIRE_PYTHON("networkx");
        EXPECT_EQ(Column("transit density"), ReferenceDensity(Form->Session(), Dir.path()));
    }

    // The "Map" page: the coverage coloured by transit density, the MST paths and the nodes;
    // the view centred on the block's middle patch and magnified, the lone square far off.
    Form->resize(1280, 760);
    auto& map = dynamic_cast<TMapForm&>(Form->MapForm->Form());
    ASSERT_EQ(Form->BrowsersPageControl->currentWidget(), Form->MapSheet);
    EXPECT_EQ(map.PathsLayer->ObjCount(), 9);
    map.SelectObject(12);
    map.MF->CenterToSelection(false);
    map.MC->SetScale(map.Map()->Scale() / 25);
    map.MF->SyncControls(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return map.MC->FrontGeneration() == map.MC->Generation() && map.MC->DrawingComplete;
        },
        kWaitMs));
    SaveScreenshot(*Form, QStringLiteral("main_form_map"));
    Form->SHPOpenBrowserButton->click();
    SaveScreenshot(*Form, QStringLiteral("main_form"));

    // A second run over the same settings keeps the travel matrix.
    const TTravelMatrix* matrix = Form->Session().TravelMatrix();
    Run();
    // Compared by pointer: the same settings reuse the matrix object rather than building a new
    // one.
    EXPECT_EQ(Form->Session().TravelMatrix(), matrix);
    EXPECT_EQ(Form->Session().RunCount(), 2);

    // Save both files.
    const QString results = QDir(Dir.path()).filePath(QStringLiteral("results"));
    ASSERT_TRUE(QDir().mkpath(results));
    Services.DialogScripts.push_back([&](QDialog& d) {
        auto& dialog = static_cast<TSaveResultsDialog&>(d);
        // 2 runs times three result columns each (td, smstpw, smstps) make the 6 additional
        // columns, which ogrinfo finds below.
        EXPECT_EQ(dialog.TransitDensityLabel->text(),
                  "You have results for 2 run(s). A copy of original shapefile will be created "
                  "with 6 additional column(s).");
        dialog.PathLabel->setText(results);
        dialog.TransitDensityCheck->setChecked(true);
        dialog.MSTEdgesCheck->setChecked(true);
        return QDialog::Accepted;
    });
    Form->SaveResultsButton->click();
    EXPECT_TRUE(Services.Messages.isEmpty()) << Services.Messages.join(u'\n').toStdString();
    {
        CORVANE_REQUIRE_TOOL(ogrinfo, "ogrinfo");
        const corvane::testing::TToolResult patches = corvane::testing::RunTool(
            ogrinfo, {"-al", "-so", QDir(results).filePath("block Results.shp")});
        EXPECT_EQ(patches.ExitCode, 0) << patches.Err.toStdString();
        // The patches file holds all 26 patches, and the last run's MST file holds its 9 paths as
        // lines.
        EXPECT_TRUE(patches.Out.contains("Feature Count: 26")) << patches.Out.toStdString();
        for (const char* column : {"td1:", "td2:", "smstpw1:", "smstpw2:", "smstps1:", "smstps2:"})
            EXPECT_TRUE(patches.Out.contains(QLatin1String(column))) << column;
        const corvane::testing::TToolResult paths = corvane::testing::RunTool(
            ogrinfo, {"-al", "-so", QDir(results).filePath("block MST Run 2.shp")});
        EXPECT_EQ(paths.ExitCode, 0) << paths.Err.toStdString();
        EXPECT_TRUE(paths.Out.contains("Feature Count: 9")) << paths.Out.toStdString();
        EXPECT_TRUE(paths.Out.contains("Line String")) << paths.Out.toStdString();
    }

    // Clear Results.
    Form->PathsForm->ClearButton->click();
    // Clearing drops the runs, leaves the paths grid at two rows and the density column at "-",
    // and restarts the log with its version line once a tick writes it.
    EXPECT_FALSE(Form->SaveResultsButton->isEnabled());
    EXPECT_EQ(Form->Session().RunCount(), 0);
    EXPECT_EQ(Form->PathsForm->PGrid->RowCount(), 2);
    EXPECT_EQ(Column("transit density").value(0), "-");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Session().Log().isEmpty(); }, kWaitMs));
    EXPECT_TRUE(Form->Session().Log().value(0).startsWith("Corvane "));
}

TEST_F(MainFormTest, AStopDuringThePathsCountsNoRun) {
    Load(BlockSpec());
    TSHPGrid& grid = *Form->SHPBrowserForm->Grid;
    grid.SetSelection({1, 1, 1, grid.RowCount() - 1});
    grid.TSetInclude();
    // The run is held in its paths stage until the click stops it.
    const auto gate = std::make_shared<TJobGate>();
    // The gate blocks the run at its paths stage. WaitReached returns once the work is there, so
    // the stop click below lands mid-stage.
    Form->Session().SetPathsGate(gate);
    Form->RunButton->click();
    gate->WaitReached();
    ASSERT_EQ(Form->Session().StatusStep(), kStatusComputingPaths);
    EXPECT_FALSE(Form->SaveResultsButton->isEnabled());
    // A click on the progress bar stops the run at once. The stopped run is not counted, and the
    // form returns to step 4 with no message.
    QTest::mouseClick(Form->ProgressBar, Qt::LeftButton);
    EXPECT_FALSE(Form->Session().RunActive());
    EXPECT_EQ(Form->PendingLabel->text(), "stopping...");
    EXPECT_EQ(Form->Session().RunCount(), 0);
    EXPECT_FALSE(Form->SaveResultsButton->isEnabled());
    EXPECT_EQ(Status(), "Ready to run");
    EXPECT_TRUE(Form->RunButton->isEnabled());
    EXPECT_TRUE(Form->PathsForm->ClearButton->isEnabled());
    EXPECT_TRUE(Services.Messages.isEmpty());
}

// Save writes the MST paths file of a run only with that run's tree: it is disabled while a run
// is active, and once a rebuilt travel matrix has discarded the tree (a run stopped after the
// rebuild, or a rebuild refused) the MST output is left out with a message, the file of the last
// saved run as it was.
TEST_F(MainFormTest, ASaveNeverEmptiesTheMSTFileOfARun) {
    Load(BlockSpec());
    Form->SHPBrowserForm->Grid->SetSelection({1, 1, 1, 5});
    Form->SHPBrowserForm->Grid->TSetInclude();
    Run();
    const int paths = static_cast<int>(Form->Session().MSTPaths().size());
    ASSERT_GT(paths, 0);
    const QString results = QDir(Dir.path()).filePath(QStringLiteral("results"));
    ASSERT_TRUE(QDir().mkpath(results));
    // Queues a script that saves into results with MST edges always on and patch results as asked,
    // then clicks Save. results is captured by reference and outlives every call.
    const auto save = [&](bool patchResults) {
        Services.DialogScripts.push_back([&results, patchResults](QDialog& d) {
            auto& dialog = static_cast<TSaveResultsDialog&>(d);
            dialog.PathLabel->setText(results);
            dialog.TransitDensityCheck->setChecked(patchResults);
            dialog.MSTEdgesCheck->setChecked(true);
            return QDialog::Accepted;
        });
        Form->SaveResultsButton->click();
    };
    save(true);
    ASSERT_TRUE(Services.Messages.isEmpty()) << Services.Messages.join(u'\n').toStdString();
    const QString run1 = QDir(results).filePath(QStringLiteral("block MST Run 1.shp"));
    // Run 1's MST file has one feature per path, and each later check reads it back unchanged.
    ASSERT_EQ(FeatureCount(run1), paths);

    // Another rule; the run held in its paths stage.
    const auto gate = std::make_shared<TJobGate>();
    Form->Session().SetPathsGate(gate);
    Form->MobilityPIRCheck->click();
    Form->PIRColumnCombo->setCurrentIndex(1);
    emit Form->PIRColumnCombo->activated(1);
    Form->RunButton->click();
    gate->WaitReached();
    // While a run is active Save is disabled, and calling its handler directly opens no dialog and
    // writes nothing.
    EXPECT_FALSE(Form->SaveResultsButton->isEnabled());
    const qsizetype dialogs = Services.Dialogs.size();
    Form->SaveResultsButtonClick();
    EXPECT_EQ(Services.Dialogs.size(), dialogs);
    EXPECT_EQ(FeatureCount(run1), paths);

    // Stopped: run 1's results stay to be saved, its tree is gone.
    QTest::mouseClick(Form->ProgressBar, Qt::LeftButton);
    ASSERT_FALSE(Form->Session().RunActive());
    EXPECT_TRUE(Form->SaveResultsButton->isEnabled());
    save(true);
    // The one message is kMSTPathsNotHeld. The run 1 file keeps its paths, while the patch results
    // file is still written with all 26 patches.
    EXPECT_EQ(Services.Messages, QStringList{kMSTPathsNotHeld});
    EXPECT_EQ(FeatureCount(run1), paths);
    EXPECT_EQ(FeatureCount(QDir(results).filePath(QStringLiteral("block Results.shp"))), 26);

    // Run 2, saved; then the transfer matrix without a file: the run is refused.
    Services.Messages.clear();
    Form->Session().SetPathsGate(nullptr);
    Run();
    ASSERT_EQ(Form->Session().RunCount(), 2);
    save(false);
    const QString run2 = QDir(results).filePath(QStringLiteral("block MST Run 2.shp"));
    ASSERT_EQ(FeatureCount(run2), paths);
    Form->MobilityPatchTransferMatrixCheck->click();
    // The transfer matrix rule without a file is refused at the click, so no run starts and Save
    // stays enabled for run 2. The refusal's message comes before the save's.
    Form->RunButton->click();
    EXPECT_TRUE(Form->SaveResultsButton->isEnabled());
    save(false);
    EXPECT_EQ(Services.Messages,
              (QStringList{"Patch Transfer Matrix needs a file", kMSTPathsNotHeld}));
    EXPECT_EQ(FeatureCount(run2), paths);
}

TEST_F(MainFormTest, AStopDuringTheTopologyLeavesTheCoverageWithoutOne) {
    // The topology is held under way until the click stops it.
    const auto gate = std::make_shared<TJobGate>();
    // The gate holds the topology under way, so the status stays at step 2 until the click.
    Form->Session().SetTopologyGate(gate);
    File = WriteCoverage(Dir.path(), QStringLiteral("held"), BlockSpec(20));
    Services.FileAnswers.push_back(File);
    Form->SHPLoadButton->click();
    ASSERT_EQ(Status(), "Creating topology...");
    gate->WaitReached();
    ASSERT_FALSE(Form->Session().TopologyReady());
    QTest::mouseClick(Form->ProgressBar, Qt::LeftButton);
    // Stopping drops the topology but keeps the loaded shapefile. The form goes back to step 0
    // with its panels hidden and no borders on the map.
    EXPECT_EQ(Form->Session().Topology(), nullptr);
    EXPECT_NE(Form->Session().Shapefile(), nullptr);
    EXPECT_EQ(Form->PendingLabel->text(), "stopping...");
    EXPECT_EQ(Status(), "Please open coverage to start");
    EXPECT_FALSE(Form->ProgressBar->isVisible());
    EXPECT_FALSE(Form->PendingLabel->isVisible());
    EXPECT_FALSE(Form->TopoPanel->isVisible());
    EXPECT_FALSE(Form->RunButton->isEnabled());
    EXPECT_TRUE(Form->SHPLoadButton->isEnabled());
    EXPECT_EQ(Form->MapForm->ResultLayers().Borders.ObjCount(), 0);
    EXPECT_TRUE(Services.Messages.isEmpty());
    // Later ticks collect nothing; a click now does nothing; another coverage loads as usual.
    const int64_t ticks = Form->TimerCount();
    // Two further ticks show that nothing from the stopped topology is collected late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->TimerCount() >= ticks + 2; }, kWaitMs));
    EXPECT_EQ(Status(), "Please open coverage to start");
    QTest::mouseClick(Form->ProgressBar, Qt::LeftButton);
    // Cleared so the next topology runs without being held.
    Form->Session().SetTopologyGate(nullptr);
    Load(BlockSpec());
    EXPECT_EQ(Status(), "Please select Terminal Set");
    EXPECT_TRUE(Services.Messages.isEmpty());
}

// A click on the map while Load's file chooser is open selects nothing; once Load is over,
// whichever way it ended, the map answers clicks again.
TEST_F(MainFormTest, TheMapAnswersNoClickWhileACoverageLoads) {
    // Without the lone square the block fills the view, a patch many pixels wide.
    TCoverageSpec block = BlockSpec();
    // Rings and records both end with the lone square, so one pop_back each removes it and keeps
    // the two lists matched.
    block.Rings.pop_back();
    block.Records.pop_back();
    Load(block);
    auto& map = dynamic_cast<TMapForm&>(Form->MapForm->Form());
    Form->BrowsersPageControl->setCurrentWidget(Form->MapSheet);
    // A left click at the middle of patch 12, and what the map selected.
    const auto clickPatch = [&] {
        map.SelectionLabel->clear();
        map.MC->wMap()->SelectionClear();
        TPoint at;
        // Converts the geographic point, given in degrees and passed as radians, to map
        // coordinates, then through the viewport to device pixels. A point the projection cannot
        // place returns a label no case expects.
        if (!map.MC->rMap()->Projection().Geo2Scr({DegToRad(19.025), DegToRad(50.025)}, at))
            return QStringLiteral("off the map");
        const TPoint px = map.MC->MapViewport().DC->LPtoDP(at);
        QTest::mouseClick(map.MC, Qt::LeftButton, {}, QPoint(px.x, px.y));
        return map.SelectionLabel->text();
    };
    ASSERT_EQ(clickPatch(), "object 12");

    const QString bad = QDir(Dir.path()).filePath(QStringLiteral("bad.shp"));
    corvane::testing::WriteFileBytes(bad, "not a shapefile");
    const struct {
        const char* What;
        QString Answer;
        QString ClickAfter;
    } cases[] = {
        {"cancelled", QString(), "object 12"},
        {"loaded", File, "object 12"},
        {"failed", bad, QString()},
    };
    // Each case clicks the map from inside the file chooser; the label stays empty and nothing is
    // selected, whatever the answer. After a cancel or a reload patch 12 is found again, and after
    // the failed load the click selects nothing.
    for (const auto& c : cases) {
        QString clickWhileOpen = QStringLiteral("no chooser");
        Services.WhileFileChooserOpen = [&] { clickWhileOpen = clickPatch(); };
        Services.FileAnswers.push_back(c.Answer);
        Form->SHPLoadButton->click();
        Services.WhileFileChooserOpen = nullptr;
        EXPECT_EQ(clickWhileOpen, QString()) << c.What;
        EXPECT_FALSE(map.Map()->SelectionCountIsNonzero()) << c.What;
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->SHPLoadButton->isEnabled(); }, kWaitMs))
            << c.What;
        // Step 2 is topology creation; waiting past it lets a reload finish before the map is
        // clicked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StatusStep() != 2; }, kWaitMs)) << c.What;
        EXPECT_TRUE(Form->MapForm->CanReactMouse()) << c.What;
        EXPECT_EQ(clickPatch(), c.ClickAfter) << c.What;
    }
    // Only the failed load reports a message.
    EXPECT_EQ(Services.Messages.size(), 1);
}

TEST_F(MainFormTest, AMissingTransferMatrixFileLeavesNoMatrixBehind) {
    Load(BlockSpec());
    Form->SHPBrowserForm->Grid->SetSelection({1, 1, 1, 5});
    Form->SHPBrowserForm->Grid->TSetInclude();
    Run();
    ASSERT_NE(Form->InteractForm->Grid->TM, nullptr);

    // The transfer matrix rule without a file refuses the run and also drops the previous run's
    // matrix. The interaction grid is left with no matrix and two columns.
    Form->MobilityPatchTransferMatrixCheck->click();
    Form->RunButton->click();
    EXPECT_EQ(Services.Messages, QStringList({"Patch Transfer Matrix needs a file"}));
    EXPECT_FALSE(Form->Session().RunActive());
    EXPECT_EQ(Form->InteractForm->Grid->TM, nullptr);
    EXPECT_EQ(Form->InteractForm->Grid->ColCount(), 2);
    EXPECT_EQ(Status(), "Ready to run");
    EXPECT_TRUE(Form->RunButton->isEnabled());
    EXPECT_TRUE(Form->SHPLoadButton->isEnabled());
}

TEST_F(MainFormTest, ASecondLoadForgetsTheRunsOfTheFirst) {
    Load(TBrowserSession::Spec(), QStringLiteral("patches"));
    // A class-resistance table read for this coverage.
    const QString table = QDir(Dir.path()).filePath(QStringLiteral("pcr.txt"));
    // A tab-separated class-resistance table keyed by CLASS. Its only value column, summer, is
    // chosen on load.
    corvane::testing::WriteFileBytes(table, "CLASS\tsummer\n2\t2.5\n10\t7.5\n5\t0.5\n");
    Services.FileAnswers.push_back(table);
    Form->PTRLoadButton->click();
    EXPECT_EQ(Form->PTRColumnCombo->currentText(), "summer");
    Form->MobilityPTRCheck->click();
    Form->SHPBrowserForm->Grid->SetSelection({1, 1, 1, 4});
    Form->SHPBrowserForm->Grid->TSetInclude();
    Run();
    ASSERT_EQ(Form->Session().RunCount(), 1);
    ASSERT_GT(Form->PathsForm->PGrid->RowCount(), 2);
    // Patch 1's class resistance, 7.5, comes from the table, and the log names the file and the
    // column.
    EXPECT_EQ(Column("patch class resistance").value(1), "7.5");
    EXPECT_TRUE(Form->Session().Log().join(u'\n').contains("pcr.txt, column \"summer\""));

    // A larger coverage: nothing of the first is shown or read.
    Load(BlockSpec());
    EXPECT_EQ(Form->Session().RunCount(), 0);
    EXPECT_FALSE(Form->SaveResultsButton->isEnabled());
    EXPECT_EQ(Form->PathsForm->PGrid->RowCount(), 2);
    EXPECT_EQ(Form->InteractForm->Grid->TM, nullptr);
    // 27 grid rows for 26 patches, each showing "-" where the first coverage had results.
    EXPECT_EQ(Form->SHPBrowserForm->Grid->RowCount(), 27);
    EXPECT_EQ(Column("transit density").value(0), "-");
    EXPECT_EQ(Column("patch class resistance"), QStringList(26, QStringLiteral("-")));
    EXPECT_EQ(Form->TSetCountLabel->text(), "0 object(s)");

    // A file that is no coverage.
    const QString bad = QDir(Dir.path()).filePath(QStringLiteral("bad.shp"));
    corvane::testing::WriteFileBytes(bad, "not a shapefile");
    Services.FileAnswers.push_back(bad);
    // A file that fails to load reports one message and returns to step 0, with Load usable again
    // and Run disabled.
    Form->SHPLoadButton->click();
    ASSERT_EQ(Services.Messages.size(), 1);
    EXPECT_TRUE(Services.Messages[0].startsWith("Cannot load coverage. "));
    EXPECT_EQ(Status(), "Please open coverage to start");
    EXPECT_TRUE(Form->SHPLoadButton->isEnabled());
    EXPECT_FALSE(Form->RunButton->isEnabled());
    EXPECT_EQ(Form->SHPBrowserForm->Grid->ColCount(), 3);
}

} // namespace
