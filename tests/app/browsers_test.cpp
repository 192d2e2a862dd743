/*
 * Tests the four browser forms against TBrowserSession's seven-patch coverage, with TRecordingMap
 * writing down each request a grid sends to the map. A grid's CellText takes a physical row, which
 * is the patch, path or border index, while display row 0 is the header and display rows 1 and on
 * map to physical rows through GetPhRow. A click on display row 0 sorts by that column, and a
 * click on the same column again reverses the order. Each grid keeps a snapshot of what it showed
 * at its last Setup or Reset, so new session data or a freed session object shows only after that
 * call. The tests trace runs with the individual resistance on, where the edges 0-1, 1-2 and 2-3
 * weigh 1, 2 and 3.
 */
#include "app/browser_cells.h"
#include "app/interact_form.h"
#include "app/paths_form.h"
#include "app/shp_browser_form.h"
#include "app/topo_browser_form.h"

#include "browser_fixture.h"
#include "engine/paths_generator.h"
#include "engine/topology.h"
#include "engine/travel_matrix.h"
#include "support/fake_services.h"
#include "support/window_test_support.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace corvane;
using namespace corvane::test;

namespace {

// The cells of a grid's row, from column 0.
QStringList RowTexts(const TGenericGrid& grid, int physicalRow) {
    QStringList cells;
    for (int c = 0; c < grid.ColCount(); ++c)
        cells << grid.CellText(c, physicalRow);
    return cells;
}

QStringList Headers(const TGenericGrid& grid) {
    QStringList headers;
    for (int c = 0; c < grid.ColCount(); ++c)
        headers << grid.HeaderText(c);
    return headers;
}

// The physical rows in display order.
std::vector<int> Shown(const TGenericGrid& grid) {
    std::vector<int> rows;
    // Display row 0 is the header row, so display rows start at 1; an empty grid still has one
    // blank data row and gives one entry.
    for (int d = 1; d < grid.RowCount(); ++d)
        rows.push_back(grid.GetPhRow(d));
    return rows;
}

void ShowAndSave(QWidget& form, const QString& name) {
    form.show();
    // A failed ASSERT inside a helper only returns from the helper: the screenshot is skipped, and
    // the calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    SaveScreenshot(form, name);
}

// Map is only heard by a grid after SetResultMap; the tests that leave it out check cells alone.
class BrowsersTest : public ::testing::Test {
protected:
    TFakeServices Services;
    TRecordingMap Map;
    TBrowserSession S;
};

// ---- Coverage browser

TEST_F(BrowsersTest, CoverageGridColumnsAndCells) {
    TSHPBrowserForm form(Services, S.Session);
    TSHPGrid& grid = *form.Grid;
    // Before any coverage the grid is one blank row of three blank columns.
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Headers(grid), QStringList({"", "", ""}));
    EXPECT_EQ(RowTexts(grid, 0), QStringList({"", "", ""}));

    S.Load();
    grid.Setup();
    // Seven patches plus the header row.
    EXPECT_EQ(grid.RowCount(), 8);
    // Obj and TSet, then the five attribute columns in file order, then the derived columns;
    // columns 10 to 14 are the ones the run and the topology fill.
    EXPECT_EQ(Headers(grid),
              QStringList({"Obj", "TSet", "CLASS", "RES", "NAME", "WET", "NOTE", "geom.type",
                           "geom.sub count", "geom.point count", "transit density",
                           "patch class resistance", "connect count", "sh.MST path weight",
                           "sh.MST path steps"}));
    // The logical WET value T shows as 1 and RES 0.0 as 0; without a run the result columns show
    // "-".
    EXPECT_EQ(RowTexts(grid, 0), QStringList({"0", "", "2", "0", "alpha", "1", "", "polygon", "1",
                                              "5", "-", "-", "1", "-", "-"}));
    EXPECT_EQ(RowTexts(grid, 4), QStringList({"4", "", "", "0", "echo", "1", "", "polygon", "1",
                                              "5", "-", "-", "0", "-", "-"}));
    EXPECT_EQ(grid.CellText(8, 5), "2"); // two rings
    // Patch 5 is two closed squares of five points each: 2 × 5 = 10.
    EXPECT_EQ(grid.CellText(9, 5), "10");
    // Physical row 7 is past the seven patches and gives an empty cell rather than failing.
    EXPECT_EQ(grid.CellText(2, 7), ""); // past the coverage
    const auto& adj = S.Session.Topology()->Adj;
    // The connect count column is the size of each patch's adjacency list.
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(grid.CellText(12, r), QString::number(adj[static_cast<size_t>(r)].size())) << r;

    EXPECT_EQ(GeometryTypeText(0), "empty");
    EXPECT_EQ(GeometryTypeText(1), "point");
    EXPECT_EQ(GeometryTypeText(16), "rect");
    EXPECT_EQ(GeometryTypeText(64), "line");
    EXPECT_EQ(GeometryTypeText(128), "polygon");
    // A code with no name here gives "?".
    EXPECT_EQ(GeometryTypeText(2), "?");
    EXPECT_EQ(NumberText(std::numeric_limits<double>::quiet_NaN()), "NAN");
    // A weight this large shows as ∞, the value the unreached patches show after a run.
    EXPECT_EQ(WeightText(1e306), "∞");
    EXPECT_EQ(WeightText(0.25), "0.25");
    EXPECT_EQ(JoinedNumbers({}), "");
    EXPECT_EQ(JoinedNumbers({3, 1}), "3, 1");
}

TEST_F(BrowsersTest, CoverageGridReadsTheAdjacencyOnlyOfACollectedTopology) {
    TSHPBrowserForm form(Services, S.Session);
    S.File = WriteCoverage(S.Dir.path(), "patches", TBrowserSession::Spec());
    S.Session.LoadCoverage(S.File);
    // Setup takes its snapshot before the topology is collected, so the connect count column stays
    // blank.
    form.Grid->Setup(); // while the topology job may still run
    EXPECT_EQ(form.Grid->CellText(12, 0), "");
    form.Grid->FixedCellClick(12, 0);
    // Sorting by the blank column leaves the patches in their own order.
    EXPECT_EQ(Shown(*form.Grid), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    while (!S.Session.TopologyReady())
        QTest::qWait(2);
    ASSERT_TRUE(S.Session.FinishTopology());
    // Collecting the topology does not refresh the snapshot; only Reset does, after which patch 1
    // shows its two neighbours, 0 and 2.
    EXPECT_EQ(form.Grid->CellText(12, 0), "");
    form.Grid->Reset();
    EXPECT_EQ(form.Grid->CellText(12, 1), "2");
}

TEST_F(BrowsersTest, CoverageResultsAfterARunAndAfterClear) {
    TSHPBrowserForm form(Services, S.Session);
    TSHPGrid& grid = *form.Grid;
    S.Load();
    grid.Setup();
    S.Run({0, 3});
    grid.Reset();
    // The path 0-1-2-3 weighs 1 + 2 + 3; patches 1 and 2 end no MST path.
    const QStringList density{"1", "1", "1", "1", "0", "0", "0"};
    // Only the terminals 0 and 3 end an MST path, weighing 6 in 3 steps; each other patch shows ∞
    // and 0.
    const QStringList weight{"6", "∞", "∞", "6", "∞", "∞", "∞"};
    const QStringList steps{"3", "0", "0", "3", "0", "0", "0"};
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(grid.CellText(10, r), density[r]) << r;
        EXPECT_EQ(grid.CellText(13, r), weight[r]) << r;
        EXPECT_EQ(grid.CellText(14, r), steps[r]) << r;
        // TSet shows * for the two terminals.
        EXPECT_EQ(grid.CellText(1, r), r == 0 || r == 3 ? "*" : "") << r;
    }
    grid.FixedCellClick(13, 0);
    // Patches 0 and 3 tie at 6, so either may come first in the ascending sort by weight.
    EXPECT_TRUE(grid.GetPhRow(1) == 0 || grid.GetPhRow(1) == 3);
    grid.FixedCellClick(10, 0);
    // A new sort column sorts ascending, so the last display row, 7, holds the highest density, 1.
    EXPECT_EQ(grid.CellText(10, grid.GetPhRow(7)), "1");
    form.resize(1120, 240);
    ShowAndSave(form, QStringLiteral("shp_browser_form"));

    // Emptied results stay in the grid's snapshot until it is reset.
    S.Session.ClearResults();
    EXPECT_EQ(grid.CellText(13, 0), "6");
    grid.Reset();
    for (int c : {10, 13, 14})
        EXPECT_EQ(grid.CellText(c, 0), "-") << c;
}

TEST_F(BrowsersTest, CoverageClassResistanceColumn) {
    TSHPBrowserForm form(Services, S.Session);
    TSHPGrid& grid = *form.Grid;
    S.Load();
    grid.Setup();
    grid.SetUsePCR(true);
    // With class resistance on but no table loaded, the column shows "-".
    EXPECT_EQ(grid.CellText(11, 0), "-");

    const QString table = S.Dir.filePath("pcr.txt");
    // A tab-separated table mapping class 2 to 2.5, class 10 to 7.5 and class 5 to 0.5.
    corvane::testing::WriteFileBytes(table, "CLASS\tsummer\n2\t2.5\n10\t7.5\n5\t0.5\n");
    TMobilityDef def = S.Session.MobilityDef();
    def.UsePCR = true;
    def.PCRFilename = table;
    S.Session.SetMobilityDef(def);
    S.Session.RecalcTravelMatrixAndPaths();
    // No class is a class of its own, with the default resistance.
    const QStringList resistance{"2.5", "7.5", "2.5", "0.5", "1", "0.5", "7.5"};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(grid.CellText(11, r), resistance[r]) << r;
    grid.FixedCellClick(11, 0);
    std::vector<int> order = Shown(grid);
    for (size_t k = 1; k < order.size(); ++k)
        EXPECT_LE(grid.CellText(11, order[k - 1]).toDouble(),
                  grid.CellText(11, order[k]).toDouble());

    grid.SetUsePCR(false);
    // Turned off, the column is blank for every patch.
    EXPECT_EQ(grid.CellText(11, 0), "");
    grid.FixedCellClick(2, 0); // another column first, so the next click sorts anew
    grid.FixedCellClick(11, 0);
    EXPECT_EQ(Shown(grid), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

// Display rows 1 to 3 are patches 0, 1 and 2, so toggling takes out member 1 and adds 0 and 2.
TEST_F(BrowsersTest, TerminalSetCommandsActOnDisplayRows) {
    TSHPBrowserForm form(Services, S.Session);
    TSHPGrid& grid = *form.Grid;
    grid.SetResultMap(&Map);
    S.Load();
    grid.Setup();

    // A block of three rows of which one is a member.
    S.Session.IncludeTerminals({1});
    grid.SetSelection({1, 1, 1, 3});
    grid.TSetToggle();
    EXPECT_EQ(S.Session.TerminalSet().TrueList(), (TArrayOfInteger{0, 2}));
    EXPECT_EQ(S.Session.TerminalSetDescription(), "manual");
    // Each change reports the new set to the map and then asks for one refresh.
    EXPECT_EQ(Map.Calls, QStringList({"aset 0,2", "refresh"}));
    EXPECT_EQ(grid.CellText(1, 2), "*");

    // In a sorted view the commands take the patches shown.
    grid.FixedCellClick(4, 0); // NAME
    grid.FixedCellClick(4, 0); // descending: golf, foxtrot, ...
    ASSERT_EQ(Shown(grid), (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
    // In the descending order display rows 1 and 2 are patches 6 and 5, which are added.
    grid.SetSelection({1, 1, 4, 2});
    grid.TSetInclude();
    EXPECT_EQ(S.Session.TerminalSet().TrueList(), (TArrayOfInteger{0, 2, 5, 6}));
    // Display rows 2 to 5 are patches 5, 4, 3 and 2; excluding them leaves 0 and 6.
    grid.SetSelection({2, 2, 2, 5});
    grid.TSetExclude();
    EXPECT_EQ(S.Session.TerminalSet().TrueList(), (TArrayOfInteger{0, 6}));

    // Sorting by "TSet" brings the members up; a second click reverses.
    grid.FixedCellClick(1, 0);
    std::vector<int> order = Shown(grid);
    EXPECT_EQ(std::set<int>(order.begin(), order.begin() + 2), (std::set<int>{0, 6}));
    grid.FixedCellClick(1, 0);
    order = Shown(grid);
    EXPECT_EQ(std::set<int>(order.end() - 2, order.end()), (std::set<int>{0, 6}));

    Map.Calls.clear();
    grid.TSetClearAll();
    EXPECT_EQ(S.Session.TerminalSet().TrueCount(), 0);
    EXPECT_EQ(S.Session.TerminalSetDescription(), "empty");
    // Clearing reports an empty set, written as "aset " with nothing after it.
    EXPECT_EQ(Map.Calls, QStringList({"aset ", "refresh"}));
}

TEST_F(BrowsersTest, TerminalSetShortcutsAndMenu) {
    TSHPBrowserForm form(Services, S.Session);
    TSHPGrid& grid = *form.Grid;
    S.Load();
    grid.Setup();
    form.show();
    form.activateWindow();
    // Key clicks reach the grid only once its window is active and the grid has focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    grid.setFocus();
    grid.SetSelection({1, 3, 1, 4});
    // Ctrl with the keypad plus includes display rows 3 and 4, which are patches 2 and 3.
    QTest::keyClick(&grid, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(S.Session.TerminalSet().TrueList(), (TArrayOfInteger{2, 3}));
    grid.SetSelection({1, 4, 1, 5});
    // Ctrl+Space toggles patches 3 and 4: 3 leaves and 4 joins, giving {2, 4}.
    QTest::keyClick(&grid, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(S.Session.TerminalSet().TrueList(), (TArrayOfInteger{2, 4}));
    // Ctrl with the keypad minus excludes 3 and 4; only 4 was a member.
    QTest::keyClick(&grid, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(S.Session.TerminalSet().TrueList(), (TArrayOfInteger{2}));

    // The last five actions of the context menu: a separator and the four TSet commands, with &
    // marking the mnemonic letter.
    const QList<QAction*> items = grid.findChild<QMenu*>()->actions();
    QStringList captions;
    for (qsizetype k = items.size() - 5; k < items.size(); ++k)
        captions << (items[k]->isSeparator() ? QStringLiteral("-") : items[k]->text());
    EXPECT_EQ(captions,
              QStringList({"-", "TSet include", "TSet e&xclude", "TSet toggle", "TSet clear all"}));
}

TEST_F(BrowsersTest, TerminalSetCommandsWaitWhileARunIsUnderWay) {
    TSHPBrowserForm form(Services, S.Session);
    TSHPGrid& grid = *form.Grid;
    grid.SetResultMap(&Map);
    S.Load();
    grid.Setup();
    S.Session.IncludeTerminals({0, 3});
    S.Session.StartRun();
    ASSERT_TRUE(S.Session.RunActive());
    grid.SetSelection({1, 1, 1, 7});
    // While a run is under way both commands are ignored: the set stays {0, 3}, the run goes on,
    // and the map hears nothing.
    grid.TSetToggle();
    grid.TSetClearAll();
    EXPECT_TRUE(S.Session.RunActive());
    EXPECT_EQ(S.Session.TerminalSet().TrueList(), (TArrayOfInteger{0, 3}));
    EXPECT_TRUE(Map.Calls.isEmpty());
    // Opening the menu updates its items, which are disabled during the run.
    emit grid.findChild<QMenu*>()->aboutToShow();
    EXPECT_FALSE(grid.MenuItemTSetToggle->isEnabled());
    EXPECT_FALSE(grid.MenuItemTSetClearAll->isEnabled());
    S.Session.StopRun();
    // After the run stops the commands are enabled again once UpdateCommands is called.
    grid.UpdateCommands();
    EXPECT_TRUE(grid.MenuItemTSetInclude->isEnabled());
}

TEST_F(BrowsersTest, CoverageWithoutRowsOrWithoutCoverageIsSafe) {
    TSHPBrowserForm form(Services, S.Session);
    TSHPGrid& grid = *form.Grid;
    grid.SetResultMap(&Map);
    // No coverage: nothing happens, not even a map refresh.
    grid.SetCurrentCell(1, 1);
    grid.TSetClearAll();
    grid.TSetToggle();
    EXPECT_TRUE(Map.Calls.isEmpty());
    EXPECT_EQ(S.Session.TerminalSetDescription(), "empty");

    TCoverageSpec none = TBrowserSession::Spec();
    none.Rings.clear();
    none.Records.clear();
    none.Parts.clear();
    S.Load(none);
    grid.Setup();
    // A coverage with no records still gives all 15 columns but only the header row.
    EXPECT_EQ(grid.ColCount(), 15);
    EXPECT_EQ(grid.RowCount(), 1);
    grid.ReactClick();
    grid.findChild<QAction*>(QStringLiteral("MenuItemSelectAll"))->trigger();
    grid.TSetToggle();
    for (int c = 0; c < grid.ColCount(); ++c)
        grid.FixedCellClick(c, 0);
    // Of all these calls on an empty grid, a single empty set and one refresh reach the map.
    EXPECT_EQ(Map.Calls, QStringList({"aset ", "refresh"}));
}

TEST_F(BrowsersTest, CoverageRowClicksSelectOnTheMap) {
    TSHPBrowserForm form(Services, S.Session);
    TSHPGrid& grid = *form.Grid;
    grid.SetResultMap(&Map);
    S.Load();
    grid.Setup();
    grid.FixedCellClick(0, 0);
    // Two clicks on Obj sort descending, so display row 3 is patch 4, the patch the map is asked
    // to select.
    grid.FixedCellClick(0, 0); // 6, 5, ..., 0
    grid.SetCurrentCell(2, 3);
    EXPECT_EQ(Map.Calls, QStringList({"object 4"}));
    // A move from the map is not echoed back.
    grid.BlockClickBack();
    grid.SetPhRow(1);
    // Patch 1 is display row 6 in the descending order.
    EXPECT_EQ(grid.Row(), 6);
    EXPECT_EQ(Map.Calls, QStringList({"object 4"}));
}

// ---- Topology browser

TEST_F(BrowsersTest, AdjacencyGrid) {
    TTopoBrowserForm form(Services, S.Session);
    TAdjacencyGrid& grid = *form.AdjGrid;
    // Before any topology the grid is one blank row.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(RowTexts(grid, 0), QStringList({"", "", "", ""}));
    S.Load();
    grid.Setup();
    EXPECT_EQ(Headers(grid), QStringList({"Obj", "Connects", "Count", ""}));
    EXPECT_EQ(grid.RowCount(), 8);
    EXPECT_EQ(RowTexts(grid, 1), QStringList({"1", "0, 2", "2", ""}));
    // Patch 4 shares no border and shows an empty list and a count of 0.
    EXPECT_EQ(RowTexts(grid, 4), QStringList({"4", "", "0", ""}));
    // Patch 5 lists 6 once, though the two share two borders.
    EXPECT_EQ(RowTexts(grid, 5), QStringList({"5", "6", "1", ""}));
    grid.FixedCellClick(2, 0);
    // Sorting by count puts patch 4, the only one with count 0, first.
    EXPECT_EQ(grid.GetPhRow(1), 4);
    grid.FixedCellClick(1, 0);
    EXPECT_EQ(Shown(grid), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    // The snapshot outlives the topology it was taken from.
    S.Session.LoadCoverage(S.File);
    // Loading the coverage again starts a new topology, but the grid still shows its old snapshot.
    EXPECT_EQ(grid.CellText(1, 1), "0, 2");
    grid.Setup();
    // Set up while the new topology is being built, the grid is one blank row again.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.CellText(0, 0), "");
}

TEST_F(BrowsersTest, SharedBordersGrid) {
    TTopoBrowserForm form(Services, S.Session);
    TConnectivityGrid& grid = *form.ConnectivityGrid;
    grid.SetResultMap(&Map);
    EXPECT_EQ(grid.RowCount(), 2);
    // Without a topology a current-cell change sends nothing to the map.
    grid.SetCurrentCell(1, 1);
    EXPECT_TRUE(Map.Calls.isEmpty());

    S.Load();
    grid.Setup();
    EXPECT_EQ(Headers(grid), QStringList({"", "Obj1", "Obj2", "Border.Point Count", "Obj1.Pt"}));
    const auto& cnt = S.Session.Topology()->Cnt;
    ASSERT_EQ(grid.RowCount(), static_cast<int>(cnt.size()) + 1);
    QStringList pairs;
    for (size_t r = 0; r < cnt.size(); ++r) {
        const QStringList cells = RowTexts(grid, static_cast<int>(r));
        pairs << cells[1] + u'-' + cells[2];
        EXPECT_EQ(cells[3], QString::number(cnt[r].Border.size()));
        // The points column is a comma-separated list with one entry per border point.
        EXPECT_EQ(cells[4].count(u',') + 1, cnt[r].Border.size());
    }
    // Patch 5's two rings each share a border with patch 6.
    EXPECT_EQ(pairs.count("5-6"), 2);
    EXPECT_EQ(pairs.count("0-1"), 1);

    grid.FixedCellClick(2, 0);
    grid.SetCurrentCell(4, 1);
    const int first = grid.GetPhRow(1);
    // Sorted by Obj2, the lowest value, 1, belongs to the 0-1 border.
    EXPECT_EQ(grid.CellText(2, first), "1");
    // A cell click selects the border with the index of the physical row.
    EXPECT_EQ(Map.Calls, QStringList({QStringLiteral("border %1").arg(first)}));
    grid.BlockClickBack();
    grid.SetPhRow(0);
    EXPECT_EQ(Map.Calls.size(), 1);

    // A topology being built shows nothing, also before the grid is set up again.
    S.Session.LoadCoverage(S.File);
    EXPECT_EQ(grid.CellText(1, 0), "");
    grid.FixedCellClick(4, 0);
    grid.SetCurrentCell(1, 2);
    EXPECT_EQ(Map.Calls.size(), 1);
}

// ---- Travel-matrix browser

TEST_F(BrowsersTest, TravelMatrixGrid) {
    // A travel-matrix form needs no session: it shows only the matrix it is given.
    TInteractForm form(Services);
    TInteractGrid& grid = *form.Grid;
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Headers(grid), QStringList({"", ""}));
    EXPECT_EQ(RowTexts(grid, 0), QStringList({"", ""}));

    S.Load();
    S.Session.RecalcTravelMatrixAndPaths();
    form.AssignTravelMatrix(S.Session.SharedTravelMatrix());
    EXPECT_EQ(grid.ColCount(), 8);
    EXPECT_EQ(grid.RowCount(), 8);
    // Column 0 holds the row's patch, so column c shows patch c − 1.
    EXPECT_EQ(Headers(grid), QStringList({"", "0", "1", "2", "3", "4", "5", "6"}));
    const QStringList row0 = RowTexts(grid, 0);
    EXPECT_EQ(row0[0], "0");
    EXPECT_EQ(row0[1], "-");
    EXPECT_EQ(row0[2], LocaleFloatToStr(S.Session.TravelMatrix()->WeightFunction(0, 1)));
    // Patch 0 has no link to patch 2 and shows ∞; its own cell shows "-".
    EXPECT_EQ(row0[3], "∞");
    // Column 5 is patch 4 and physical row 4 is patch 4, so this is a diagonal cell.
    EXPECT_EQ(grid.CellText(5, 4), "-");

    // Sorting by patch 1's column: its neighbours first, the unconnected and itself last.
    grid.FixedCellClick(2, 0);
    const std::vector<int> order = Shown(grid);
    EXPECT_EQ(std::set<int>(order.begin(), order.begin() + 2), (std::set<int>{0, 2}));

    // While sorting is off a header click only beeps.
    grid.SetSortingEnabled(false);
    grid.FixedCellClick(3, 0);
    EXPECT_EQ(Shown(grid), order);
    ASSERT_EQ(Services.Beeps.size(), 1u);
    // The beep is a 500 Hz tone, and the order stays as it was.
    EXPECT_EQ(Services.Beeps[0].FrequencyHz, 500);

    // The grid keeps the matrix it shows alive after the session freed it.
    const std::weak_ptr<const TTravelMatrix> shown = S.Session.SharedTravelMatrix();
    S.Session.LoadCoverage(S.File);
    EXPECT_EQ(S.Session.TravelMatrix(), nullptr);
    ASSERT_FALSE(shown.expired());
    EXPECT_EQ(grid.CellText(2, 0), row0[2]);
    form.AssignTravelMatrix(nullptr);
    // The matrix is freed only when the form lets go of it, and the grid falls back to its blank 2
    // × 2 shape.
    EXPECT_TRUE(shown.expired());
    EXPECT_EQ(grid.ColCount(), 2);
}

// ---- MST paths browser

TEST_F(BrowsersTest, PathsGridAndStatistics) {
    TPathsForm form(Services, S.Session);
    TPathsGrid& grid = *form.PGrid;
    form.SetResultMap(&Map);
    EXPECT_EQ(grid.RowCount(), 2);
    // Before any run the grid is one blank row of six columns, and a click sends nothing to the
    // map.
    EXPECT_EQ(RowTexts(grid, 0), QStringList({"", "", "", "", "", ""}));
    grid.SetCurrentCell(1, 1);
    EXPECT_TRUE(Map.Calls.isEmpty());

    S.Load();
    S.Run({0, 1, 2, 3});
    form.Reset();
    EXPECT_EQ(Headers(grid), QStringList({"", "Obj1", "Obj2", "Path", "Weight", "No Steps"}));
    ASSERT_EQ(grid.RowCount(), 4);
    QStringList rows;
    for (int r = 0; r < 3; ++r) {
        const QStringList cells = RowTexts(grid, r);
        EXPECT_EQ(cells[0], QString::number(r));
        EXPECT_EQ(cells[5], "1");
        const int a = cells[1].toInt(), b = cells[2].toInt();
        EXPECT_EQ(cells[3], cells[1] + ", " + cells[2]);
        // The ends of a path may come in either order, so each row is written with the smaller end
        // first and the rows sorted.
        rows << QStringLiteral("%1-%2 %3").arg(std::min(a, b)).arg(std::max(a, b)).arg(cells[4]);
    }
    rows.sort();
    EXPECT_EQ(rows, QStringList({"0-1 1", "1-2 2", "2-3 3"}));
    grid.FixedCellClick(4, 0);
    grid.SetCurrentCell(3, 3);
    // Sorted by weight, display row 3 is the heaviest path, 2-3, weighing 3.
    EXPECT_EQ(grid.CellText(4, grid.PhRow()), "3");
    EXPECT_EQ(Map.Calls, QStringList({QStringLiteral("path %1").arg(grid.PhRow())}));

    // The collected run has logged its statistics; the memo shows the log.
    const QString rule(44, u'-');
    const QString header = QStringLiteral("Count\tSum\tMean\tStd.Dev.");
    const QStringList statistics{
        "", "MST Paths Weight Statistics", rule, header, "3\t6\t2\t0.816497",
        "", "MST Paths Steps Statistics",  rule, header, "3\t3\t1\t0"};
    EXPECT_EQ(S.Session.Log().mid(S.Session.Log().size() - 10), statistics);
    EXPECT_EQ(form.StatsMemo->toPlainText(), S.Session.Log().join(u'\n'));
    ShowAndSave(form, QStringLiteral("paths_form"));
    qsizetype before = S.Session.Log().size();
    form.AddStatistics();
    // Each AddStatistics appends the two blocks again.
    EXPECT_EQ(S.Session.Log().mid(before), statistics);
    EXPECT_EQ(form.StatsMemo->toPlainText(), S.Session.Log().join(u'\n'));

    // Patch 4 cannot be reached: one path short.
    S.Run({0, 1, 2, 3, 4});
    before = S.Session.Log().size();
    form.AddStatistics();
    QStringList block = S.Session.Log().mid(before);
    // Five terminals need four MST edges; with patch 4 cut off only three are found.
    EXPECT_EQ(block.value(1), "Complete MST cannot be found: 1 edge(s) missing");
    EXPECT_EQ(block.value(2), "Partial MST Paths Weight Statistics");
    EXPECT_EQ(block.value(7), "Partial MST Paths Steps Statistics");

    S.Run({2});
    before = S.Session.Log().size();
    form.AddStatistics();
    block = S.Session.Log().mid(before);
    EXPECT_EQ(block.value(1), "MST Paths Weight Statistics");
    // A single terminal gives no path, so the count and sum are 0 and the mean and deviation NAN.
    EXPECT_EQ(block.value(4), "0\t0\tNAN\tNAN");
    form.Reset();
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST_F(BrowsersTest, PathsGridSortsEqualEndsByTheOtherEnd) {
    TPathsForm form(Services, S.Session);
    TPathsGrid& grid = *form.PGrid;
    // Four paths with no path data: row 1 is the pair 1-7 of weight 3, with an empty path and 0
    // steps.
    grid.Reset({{2, 5}, {1, 7}, {2, 3}, {1, 2}}, {4, 3, 2, 1}, nullptr);
    EXPECT_EQ(RowTexts(grid, 1), QStringList({"1", "1", "7", "", "3", "0"}));
    grid.FixedCellClick(1, 0);
    // Obj1 is 1 in rows 3 and 1 and 2 in rows 2 and 0; each tie is ordered by Obj2: 2 < 7 and 3 <
    // 5.
    EXPECT_EQ(Shown(grid), (std::vector<int>{3, 1, 2, 0}));
    grid.FixedCellClick(2, 0);
    // Obj2 values 5, 7, 3 and 2 put rows 3, 2, 0 and 1 in that order.
    EXPECT_EQ(Shown(grid), (std::vector<int>{3, 2, 0, 1}));
    grid.FixedCellClick(4, 0);
    // The weights 4, 3, 2 and 1 sort rows 3, 2, 1 and 0.
    EXPECT_EQ(Shown(grid), (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(BrowsersTest, PathsGridKeepsItsPathsWhileARunIsUnderWay) {
    TPathsForm form(Services, S.Session);
    S.Load();
    S.Run({0, 1, 2, 3});
    form.Reset();
    ASSERT_EQ(form.PGrid->RowCount(), 4);
    // Other mobility rules: the next run rebuilds the matrix and empties the paths.
    TMobilityDef def = S.Session.MobilityDef();
    def.UsePIR = false;
    S.Session.SetMobilityDef(def);
    S.Session.StartRun();
    // A changed mobility rule makes StartRun drop the old MST paths at once.
    ASSERT_TRUE(S.Session.MSTPaths().empty());
    form.Reset();
    // During the run Reset keeps the rows it already shows rather than showing the emptied paths.
    EXPECT_EQ(form.PGrid->RowCount(), 4);
    EXPECT_EQ(form.PGrid->CellText(5, 0), "1");
    while (!S.Session.RunCompleted())
        QTest::qWait(5);
    S.Session.FinishRun();
    form.Reset();
    // The finished run gives the same three paths under the new rules.
    EXPECT_EQ(form.PGrid->RowCount(), 4);
}

TEST_F(BrowsersTest, RunLogLinesAndClearButton) {
    TPathsForm form(Services, S.Session);
    form.AddLog("Cor", false);
    form.AddLog("vane", false);
    form.AddLog("1.0", true);
    // With false a piece joins the last line and with true it starts a new one, so "Cor" and
    // "vane" make one line.
    EXPECT_EQ(S.Session.Log(), QStringList({"Corvane", "1.0"}));
    EXPECT_EQ(form.StatsMemo->toPlainText(), "Corvane\n1.0");
    QSignalSpy clear(&form, &TPathsForm::ClearResultsClicked);
    form.ClearButton->click();
    // The button only emits the signal; the results themselves are cleared elsewhere.
    EXPECT_EQ(clear.count(), 1);
    EXPECT_EQ(form.ClearButton->text(), "Clear Results");
}

TEST_F(BrowsersTest, TopologyAndTravelMatrixBrowsersWithData) {
    TTopoBrowserForm topo(Services, S.Session);
    TInteractForm matrix(Services);
    S.Load();
    S.Run({0, 3});
    topo.AdjGrid->Setup();
    topo.ConnectivityGrid->Setup();
    // The labels are set by hand so the screenshot shows them filled.
    topo.SolitaryLabel->setText(
        QStringLiteral("Found 1 solitary object(s). These may be identified on Coverage tab "
                       "using \"connect count\" column"));
    topo.OrphansLabel->setText(
        QStringLiteral("Found 4 orphan point(s). These will be visible on map with View | "
                       "Diagnostics option. Please look for orphans in inner area of coverage."));
    ShowAndSave(topo, QStringLiteral("topo_browser_form"));
    matrix.AssignTravelMatrix(S.Session.SharedTravelMatrix());
    ShowAndSave(matrix, QStringLiteral("interact_form"));
    EXPECT_EQ(topo.Label1->text(), "Adjacency");
    EXPECT_EQ(topo.Label2->text(), "Shared Borders");
}

} // namespace
