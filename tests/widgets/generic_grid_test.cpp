/*
 * Drives TGenericGrid through TFixtureGrid, a five-column subclass over an in-memory row list. The
 * tests check sorting, the order and inverse order tables, copying as text, block selection, the
 * mapping between physical and displayed rows, and the find form. Grid row 0 is the header, so
 * display rows run from 1 and RowCount is the data size plus one, while grid column c is Qt model
 * and header section c - 1. Each fixture test puts a line edit and the grid in one window, calls
 * Setup and waits for the window to become active, which the focus tests depend on. TFakeServices
 * records beeps and clipboard text for the tests to read back.
 */
#include "widgets/generic_grid.h"
#include "widgets/grid_find_form.h"

#include "foundation/text/locale_service.h"
#include "support/fake_services.h"
#include "support/window_test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane;
using namespace corvane::test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One data row. Value may be NaN, which exercises both sorting and the "NAN" text.
struct TFixtureRow {
    QString Name;
    double Value;
    QString Class;
    QString Note;
};

// Columns: 0 "Obj" (the row's index), 1 "Name", 2 "Value" (numbers, NaN never less), 3 "Class",
// 4 "Note".
class TFixtureGrid : public TGenericGrid {
public:
    explicit TFixtureGrid(IAppServices& services, std::vector<TFixtureRow> rows)
        : TGenericGrid(services), Rows(std::move(rows)) {
        setObjectName(QStringLiteral("FixtureGrid"));
    }

    void Setup() override {
        SetColCount(5);
        TGenericGrid::Setup();
    }
    void Reset() override {
        // One extra row for the fixed header row 0.
        SetRowCount(static_cast<int>(Rows.size()) + 1);
        TGenericGrid::Reset();
    }
    QString HeaderText(int c) const override {
        static const QStringList headers{"Obj", "Name", "Value", "Class", "Note"};
        return headers.value(c);
    }
    QString CellText(int c, int r) const override {
        // Rows outside the list give empty text instead of indexing Rows.
        if (r < 0 || r >= static_cast<int>(Rows.size()))
            return QString();
        const TFixtureRow& row = Rows[static_cast<size_t>(r)];
        switch (c) {
        case 0:
            return QString::number(r);
        case 1:
            return row.Name;
        case 2:
            // Values other than NaN go through the locale, so the fixture's US locale gives a '.'
            // separator.
            return std::isnan(row.Value) ? QStringLiteral("NAN") : LocaleFloatToStr(row.Value);
        case 3:
            return row.Class;
        default:
            return row.Note;
        }
    }
    bool CellLess(int a, int b, int order) const override {
        if (order == 2)
            return Rows[static_cast<size_t>(a)].Value < Rows[static_cast<size_t>(b)].Value;
        // Class first, then Name, so in the class sort the two A "alpha" rows come before "bravo".
        if (order == 3)
            return TwoStepLess(a, b, 3, 1);
        return TGenericGrid::CellLess(a, b, order);
    }
    void ReactClick() override {
        ++Clicks;
        // ClicksFromMap counts only the clicks that arrive while fBlockClickBack is set, that is,
        // those caused by SetPhRow after BlockClickBack.
        ClicksFromMap += fBlockClickBack ? 1 : 0;
        TGenericGrid::ReactClick();
    }

    // The display order as physical rows.
    std::vector<int> Shown() const {
        std::vector<int> rows;
        // Starts at 1 to skip the header row.
        for (int d = 1; d < RowCount(); ++d)
            rows.push_back(GetPhRow(d));
        return rows;
    }
    // OrderTable holds one entry per data row, and InvOrderTable must undo it:
    // InvOrderTable[OrderTable[k]] == k for every k. The size ASSERT returns before any indexing
    // if the sizes differ.
    void ExpectInverse() const {
        ASSERT_EQ(OrderTable.size(), static_cast<size_t>(RowCount() - 1));
        for (size_t k = 0; k < OrderTable.size(); ++k)
            EXPECT_EQ(InvOrderTable[static_cast<size_t>(OrderTable[k])], static_cast<int>(k));
    }
    QString ShownHeader(int c) const {
        // Grid column c is header section c - 1, so column 0 cannot be read this way.
        return model()->headerData(c - 1, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QAction* Item(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

    std::vector<TFixtureRow> Rows;
    int Clicks = 0;
    int ClicksFromMap = 0;
};

// Six rows with a repeated Name, a repeated Value of 4.5, a NaN and an empty Note, so ties, NaN
// and empty text all occur.
std::vector<TFixtureRow> FixtureRows() {
    return {
        {"delta", 4.5, "B", "abxab"}, {"alpha", kNaN, "A", "xab"}, {"charlie", 2, "B", ""},
        {"bravo", -1, "A", "Ab"},     {"echo", 4.5, "C", "b"},     {"alpha", 0, "A", "zz"},
    };
}

class GenericGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window.resize(520, 260);
        auto* layout = new QVBoxLayout(&Window);
        Other = new QLineEdit(&Window);
        Other->setObjectName(QStringLiteral("OtherControl"));
        Grid = new TFixtureGrid(Services, FixtureRows());
        // addWidget reparents both widgets to Window, which then deletes them.
        layout->addWidget(Other);
        layout->addWidget(Grid);
        Grid->Setup();
        Window.show();
        Window.activateWindow();
        // The find form and focus tests need the window to be active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    // Centre of the header section for grid column c, used for simulated header clicks.
    int SectionCentreX(int c) const {
        QHeaderView* h = Grid->horizontalHeader();
        return h->sectionViewportPosition(c - 1) + h->sectionSize(c - 1) / 2;
    }

    // Members are destroyed in reverse order. Window and the grid it owns therefore go before
    // Services, which the grid was built with, and the locale is restored last.
    TScopedFormatSettings Locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    TFakeServices Services;
    QWidget Window;
    QLineEdit* Other = nullptr;
    TFixtureGrid* Grid = nullptr;
};

} // namespace

TEST_F(GenericGridTest, SortsInvertsAndKeepsTheInverseTable) {
    EXPECT_EQ(Grid->Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    Grid->ExpectInverse();

    struct TStep {
        int Column;
        std::vector<int> Expected;
        QString Arrow;
    };
    // Texts by the locale's collation; numbers by value with NaN never less (its place is
    // whatever the quicksort leaves, so only the others are checked in order); a second click
    // reverses; column 0 is the physical order.
    const std::vector<TStep> steps{
        {1, {1, 5, 3, 2, 0, 4}, "▲ "}, {1, {4, 0, 2, 3, 5, 1}, "▼ "}, {0, {0, 1, 2, 3, 4, 5}, "▲ "},
        {0, {5, 4, 3, 2, 1, 0}, "▼ "}, {3, {1, 5, 3, 2, 0, 4}, "▲ "},
    };
    // Name ascending gives alpha(1), alpha(5), bravo(3), charlie(2), delta(0), echo(4). The second
    // click reverses the whole list, ties included.
    for (const TStep& step : steps) {
        Grid->FixedCellClick(step.Column, 0);
        EXPECT_EQ(Grid->Shown(), step.Expected) << "column " << step.Column;
        Grid->ExpectInverse();
        // Column 0 has no header section to read, so its arrow is not checked.
        if (step.Column > 0) {
            EXPECT_EQ(Grid->ShownHeader(step.Column), step.Arrow + Grid->HeaderText(step.Column));
        }
    }

    // A newly chosen column starts ascending.
    Grid->FixedCellClick(2, 0);
    Grid->ExpectInverse();
    std::vector<double> values;
    for (int p : Grid->Shown())
        if (!std::isnan(Grid->Rows[static_cast<size_t>(p)].Value))
            values.push_back(Grid->Rows[static_cast<size_t>(p)].Value);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // All five non-NaN values are present and in order; the NaN row may sit anywhere.
    EXPECT_EQ(values.size(), 5u);
    // The arrow has moved to column 2, so Name is shown plain.
    EXPECT_EQ(Grid->ShownHeader(1), QStringLiteral("Name"));
}

TEST_F(GenericGridTest, HeaderAndCornerClicksSortAndABlockedClickBeeps) {
    // A real click on the Name section sorts exactly like FixedCellClick(1, 0).
    QTest::mouseClick(Grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(SectionCentreX(1), 5));
    EXPECT_EQ(Grid->CurrentOrder(), 1);
    EXPECT_EQ(Grid->Shown(), (std::vector<int>{1, 5, 3, 2, 0, 4}));
    // Sorting is all a header click does.
    EXPECT_EQ(Grid->Clicks, 0);
    EXPECT_EQ(Grid->Selection().Top, Grid->Selection().Bottom);

    // The first direct QAbstractButton child is the corner button. Two clicks on it sort by column
    // 0 and then invert.
    auto* corner = Grid->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(corner, nullptr);
    QTest::mouseClick(corner, Qt::LeftButton);
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_EQ(Grid->CurrentOrder(), 0);
    EXPECT_TRUE(Grid->Inverted());
    EXPECT_EQ(Grid->Shown(), (std::vector<int>{5, 4, 3, 2, 1, 0}));

    // With sorting off, a header click leaves the order unchanged and beeps once at 500 Hz for 70
    // ms.
    Grid->SetSortingEnabled(false);
    QTest::mouseClick(Grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(SectionCentreX(2), 5));
    EXPECT_EQ(Grid->CurrentOrder(), 0);
    EXPECT_EQ(Grid->Shown(), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    ASSERT_EQ(Services.Beeps.size(), 1u);
    EXPECT_EQ(Services.Beeps[0].FrequencyHz, 500);
    EXPECT_EQ(Services.Beeps[0].DurationMs, 70);
    // Without sorting no arrow is shown.
    EXPECT_EQ(Grid->ShownHeader(1), QStringLiteral("Name"));
}

TEST_F(GenericGridTest, ResetAfterADescendingSortShowsTheReversePhysicalOrder) {
    Grid->FixedCellClick(1, 0);
    Grid->FixedCellClick(1, 0);
    ASSERT_TRUE(Grid->Inverted());
    Grid->Rows.push_back({"foxtrot", 7, "D", "new"});
    // Reset drops the sort column to -1 but keeps the direction. The seven rows, including the new
    // physical row 6, are therefore shown in reverse physical order.
    Grid->Reset();
    EXPECT_EQ(Grid->CurrentOrder(), -1);
    EXPECT_TRUE(Grid->Inverted());
    EXPECT_EQ(Grid->Shown(), (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
    Grid->ExpectInverse();
    EXPECT_EQ(Grid->ShownHeader(1), QStringLiteral("Name"));
    // A new Setup forgets the direction.
    Grid->Setup();
    EXPECT_FALSE(Grid->Inverted());
    EXPECT_EQ(Grid->Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(GenericGridTest, AsTextJoinsCellsWithTabsAndLinesWithCrLf) {
    Grid->FixedCellClick(1, 0);
    // The rectangle is Left, Top, Right, Bottom: columns 3-4 of display rows 2-3, which after the
    // Name sort are physical rows 5 and 3. With headers, the output gains a header line and the
    // Obj column in front of each line.
    EXPECT_EQ(Grid->AsText({3, 2, 4, 3}, true),
              QStringLiteral("Obj\tClass\tNote\r\n5\tA\tzz\r\n3\tA\tAb"));
    EXPECT_EQ(Grid->AsText({3, 2, 4, 3}, false), QStringLiteral("A\tzz\r\nA\tAb"));
    // A single cell gives its text with no trailing line break.
    EXPECT_EQ(Grid->AsText({1, 1, 1, 1}, false), QStringLiteral("alpha"));
}

TEST_F(GenericGridTest, CtrlCCopiesTheSelectionThroughAsText) {
    Grid->setFocus();
    // Unsorted, display rows 1-2 are physical rows 0 and 1. Ctrl+C includes headers by default.
    Grid->SetSelection({3, 1, 4, 2});
    QTest::keyClick(Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Services.FakeClipboard.Text,
              QStringLiteral("Obj\tClass\tNote\r\n0\tB\tabxab\r\n1\tA\txab"));

    // The include-headers action toggles its check. Once it is off, copying drops both the header
    // line and the Obj column.
    Grid->Item("MenuItemIncludeHeaders")->trigger();
    EXPECT_FALSE(Grid->Item("MenuItemIncludeHeaders")->isChecked());
    Grid->Item("MenuItemCopySelected")->trigger();
    EXPECT_EQ(Services.FakeClipboard.Text, QStringLiteral("B\tabxab\r\nA\txab"));

    Grid->Item("MenuItemClearClipboard")->trigger();
    EXPECT_EQ(Services.FakeClipboard.Text, QString());
}

TEST_F(GenericGridTest, SelectAllAndSelectBlock) {
    Grid->Item("MenuItemSelectAll")->trigger();
    // Select all covers grid columns 1-4 and all six data rows, and the tooltip counts the rows.
    EXPECT_EQ(Grid->Selection(), (TGridRect{1, 1, 4, 6}));
    EXPECT_EQ(Grid->toolTip(), QStringLiteral("6 rows selected"));

    // A cell whose neighbours differ is a block of one.
    Grid->SetCurrentCell(3, 3);
    // Display row 3 is class B between two A rows, and a one-row selection clears the tooltip.
    Grid->Item("MenuItemSelectBlock")->trigger();
    EXPECT_EQ(Grid->Selection(), (TGridRect{3, 3, 3, 3}));
    EXPECT_EQ(Grid->toolTip(), QString());

    // Sorted by class, the three "A" rows stand together.
    Grid->FixedCellClick(3, 0);
    // Display row 2 lies inside the A group, which spans rows 1-3.
    Grid->SetCurrentCell(3, 2);
    Grid->Item("MenuItemSelectBlock")->trigger();
    EXPECT_EQ(Grid->Selection(), (TGridRect{3, 1, 3, 3}));
    EXPECT_EQ(Grid->toolTip(), QStringLiteral("3 rows selected"));
    // The current cell ends at the block's bottom.
    EXPECT_EQ(Grid->Row(), 3);
}

TEST_F(GenericGridTest, PhRowFollowsTheOrderAndAMapClickIsNotEchoed) {
    Grid->FixedCellClick(1, 0);
    Grid->Clicks = 0;
    // After the Name sort, physical row 2 (charlie) is at display row 4. SetPhRow moves there and
    // fires one ReactClick.
    Grid->SetPhRow(2);
    EXPECT_EQ(Grid->Row(), 4);
    EXPECT_EQ(Grid->PhRow(), 2);
    EXPECT_EQ(Grid->Clicks, 1);
    EXPECT_EQ(Grid->ClicksFromMap, 0);

    // BlockClickBack marks the click from the next SetPhRow, which ReactClick then sees with
    // fBlockClickBack set.
    Grid->BlockClickBack();
    Grid->SetPhRow(0);
    EXPECT_EQ(Grid->PhRow(), 0);
    EXPECT_EQ(Grid->Clicks, 2);
    EXPECT_EQ(Grid->ClicksFromMap, 1);

    // The next click is the user's again; a click on the current cell counts too.
    const QRect cell = Grid->visualRect(Grid->model()->index(Grid->Row() - 1, 0));
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(Grid->Clicks, 3);
    EXPECT_EQ(Grid->ClicksFromMap, 1);

    // An out-of-range physical row leaves the current row unchanged.
    Grid->SetPhRow(99);
    EXPECT_EQ(Grid->PhRow(), 0);
}

TEST(GridFindMatchTest, PositionsCaseAndEmptyText) {
    struct TCase {
        QString Search, Cell;
        TGridFindForm::TPosition Position;
        bool MatchCase, Expected;
    };
    // Matching ignores case unless MatchCase is set, also for non-ASCII letters such as ł against
    // Ł. posWholeCell needs the whole cell, so a trailing space fails. An empty search matches
    // only an empty cell.
    const TCase cases[] = {
        {"ab", "abxab", TGridFindForm::posAtEnd, false, false},
        {"ab", "xab", TGridFindForm::posAtEnd, false, true},
        {"ab", "a", TGridFindForm::posAtEnd, false, false},
        {"ab", "b", TGridFindForm::posAtEnd, false, false},
        {"ab", "abx", TGridFindForm::posAtStart, false, true},
        {"ab", "xab", TGridFindForm::posAtStart, false, false},
        {"ab", "xaby", TGridFindForm::posAny, false, true},
        {"AB", "xaby", TGridFindForm::posAny, true, false},
        {"ab", "AB", TGridFindForm::posWholeCell, false, true},
        {"ab", "AB", TGridFindForm::posWholeCell, true, false},
        {"ab", "ab ", TGridFindForm::posWholeCell, false, false},
        {"", "", TGridFindForm::posAny, false, true},
        {"", "x", TGridFindForm::posAny, false, false},
        {"ł", "ŁÓDŹ", TGridFindForm::posAtStart, false, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GridFindMatches(c.Search, c.Cell, c.Position, c.MatchCase), c.Expected)
            << c.Search.toStdString() << " in " << c.Cell.toStdString();
}

TEST_F(GenericGridTest, FindWalksTheCurrentColumnWithoutWrapping) {
    TGridFindForm& form = Grid->FindForm();
    // Column 4 is Note. With posAtEnd, the first hit searching down from row 1 is row 2 ("xab").
    Grid->SetCurrentCell(4, 1);
    form.Edit->setText(QStringLiteral("ab"));
    form.PositionCombo->setCurrentIndex(TGridFindForm::posAtEnd);
    Grid->Find(true);
    EXPECT_EQ(Grid->Row(), 2);
    // "Ab" ends with the text in capitals; "b" and "zz" do not.
    Grid->Find(true);
    EXPECT_EQ(Grid->Row(), 4);
    EXPECT_FALSE(form.StatusLabel->isVisibleTo(&form));

    // When nothing matches further down, the current row stays put. The status label appears and
    // blinks on a 400 ms timer, and one timeout hides it and stops the timer.
    Grid->Find(true);
    EXPECT_EQ(Grid->Row(), 4);
    EXPECT_TRUE(form.StatusLabel->isVisibleTo(&form));
    EXPECT_EQ(form.StatusLabel->text(), QStringLiteral("no more matches"));
    EXPECT_TRUE(form.BlinkTimer->isActive());
    EXPECT_EQ(form.BlinkTimer->interval(), 400);
    QSignalSpy blink(form.BlinkTimer, &QTimer::timeout);
    // The 30-second limit only bounds the wait for that single timeout.
    ASSERT_TRUE(blink.wait(30000));
    EXPECT_FALSE(form.StatusLabel->isVisibleTo(&form));
    EXPECT_FALSE(form.BlinkTimer->isActive());

    // An empty search text stops at the next empty cell, upwards too.
    form.Edit->clear();
    form.PositionCombo->setCurrentIndex(TGridFindForm::posAny);
    // Searching up from row 6, the first empty Note is at display row 3.
    Grid->SetCurrentCell(4, 6);
    Grid->Find(false);
    EXPECT_EQ(Grid->Row(), 3);

    // Match case.
    form.Edit->setText(QStringLiteral("ab"));
    form.CaseCheckBox->setChecked(true);
    // With case matching, "Ab" at row 4 no longer matches and nothing else below does, so the row
    // stays at 2. Without case matching, the search reaches row 4.
    Grid->SetCurrentCell(4, 2);
    Grid->Find(true);
    EXPECT_EQ(Grid->Row(), 2);
    form.CaseCheckBox->setChecked(false);
    Grid->Find(true);
    EXPECT_EQ(Grid->Row(), 4);
}

TEST_F(GenericGridTest, FindNeedsTwoDataRowsAndAnEmptyGridStaysCalm) {
    // With a single data row, Find does nothing, not even show the status.
    Grid->Rows.resize(1);
    Grid->Reset();
    Grid->FindForm().Edit->setText(QStringLiteral("zzz"));
    Grid->Find(true);
    EXPECT_FALSE(Grid->FindForm().StatusLabel->isVisibleTo(&Grid->FindForm()));

    // With no data rows only the header row remains. Sorting, selecting, finding and copying must
    // all run without a data row, and copying yields the header line alone.
    Grid->Rows.clear();
    Grid->Reset();
    EXPECT_EQ(Grid->RowCount(), 1);
    EXPECT_TRUE(Grid->Shown().empty());
    Grid->ExpectInverse();
    Grid->Find(true);
    Grid->FixedCellClick(1, 0);
    Grid->Item("MenuItemSelectAll")->trigger();
    Grid->Item("MenuItemSelectBlock")->trigger();
    Grid->Item("MenuItemCopySelected")->trigger();
    EXPECT_EQ(Services.FakeClipboard.Text, QStringLiteral("Obj\tName\tValue\tClass\tNote"));
    EXPECT_FALSE(Grid->FindForm().StatusLabel->isVisibleTo(&Grid->FindForm()));
}

TEST_F(GenericGridTest, TheFindFormBelongsToTheGridWithTheFocus) {
    TGridFindForm& form = Grid->FindForm();
    // Until a grid with a current cell has the focus, the form's buttons are off and its title is
    // plain. After that, the title names the current column's header.
    EXPECT_FALSE(form.NextButton->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Find"));

    Grid->setFocus();
    Grid->SetCurrentCell(1, 1);
    EXPECT_TRUE(form.NextButton->isEnabled());
    EXPECT_TRUE(form.PrevButton->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Find in Name"));

    // Ctrl+F shows the form; the focus moving there keeps the buttons.
    Grid->Item("MenuItemFind")->trigger();
    EXPECT_TRUE(form.isVisible());
    // A tool window counts as active with its parent, so wait for the focus itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Edit->hasFocus(); }));
    EXPECT_TRUE(form.NextButton->isEnabled());
    form.Edit->setText(QStringLiteral("alpha"));
    // From display row 1 ("delta"), Next reaches the first "alpha" at row 2. Prev finds nothing
    // above and shows the status instead.
    QTest::mouseClick(form.NextButton, Qt::LeftButton);
    EXPECT_EQ(Grid->Row(), 2);
    QTest::mouseClick(form.PrevButton, Qt::LeftButton);
    EXPECT_EQ(Grid->Row(), 2);
    EXPECT_TRUE(form.StatusLabel->isVisibleTo(&form));
    SaveScreenshot(form, QStringLiteral("grid_find_form"));

    // Another control of the grid's own window takes the buttons away.
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Window; }));
    Grid->setFocus();
    // Moving Tab focus to the line edit detaches the form from the grid.
    Other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(form.NextButton->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Find"));
    QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(GenericGridTest, Screenshot) {
    Grid->Rows.clear();
    // Forty rows make the grid scroll. Because 37 and 41 share no factor, i * 37 % 41 gives forty
    // distinct names. The two clicks below sort by Value descending.
    for (int i = 0; i < 40; ++i)
        Grid->Rows.push_back({QStringLiteral("patch %1").arg(i * 37 % 41), i * 0.25 - 3,
                              QString(QChar(u'A' + i % 4)), i % 3 ? QStringLiteral("ok") : ""});
    Grid->Reset();
    Grid->FixedCellClick(2, 0);
    Grid->FixedCellClick(2, 0);
    Grid->SetSelection({1, 3, 3, 6});
    SaveScreenshot(Window, QStringLiteral("generic_grid"));
}
