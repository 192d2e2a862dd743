/*
 * Drives the application's dialogs through their own widgets, found by object name or reached as
 * public members, and reads back what each dialog makes of the choices. The class-select dialog
 * turns one column value of a coverage table into a terminal set. The save-results and folder
 * dialogs ask the fake services for a folder; the services answer from queued FolderAnswers in
 * order and record each request, so a test can check the title, OK label and start folder the
 * dialog passed. Dialog scripts stand in for a modal exec, and screenshots are saved only after
 * the window is exposed.
 */
#include "app/class_select_dialog.h"
#include "app/message_dialog.h"
#include "app/save_results_dialog.h"
#include "widgets/folder_dialog.h"
#include "widgets/style.h"

#include "engine/coverage.h"
#include "foundation/graph/integer_set.h"
#include "support/fake_services.h"
#include "support/window_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>

using namespace corvane;
using namespace corvane::test;

namespace {

// A coverage's table without its geometry: CLASS holds 3, 1, 3 and a null value; FLAG Booleans;
// NAME texts.
std::unique_ptr<TShapefile> FixtureCoverage(const QString& name) {
    auto shp = std::make_unique<TShapefile>(name);
    shp->RowCount = 4;
    shp->ColCount = 3;
    for (const char* column : {"CLASS", "FLAG", "NAME"})
        shp->ColDefs.push_back({QString::fromLatin1(column), {}, 0});
    // Data is held column by column: each inner list is one column's four rows. So the CLASS value
    // 3 sits in rows 0 and 2 and the null in row 3, which the tests below expect as members {0, 2}
    // and {3}.
    shp->Data = {
        {TVariant(3.0), TVariant(1.0), TVariant(3.0), TVariant::Null()},
        {TVariant(true), TVariant(false), TVariant(true), TVariant(true)},
        {TVariant(QStringLiteral("b")), TVariant(QStringLiteral("a")),
         TVariant(QStringLiteral("b")), TVariant(QStringLiteral(""))},
    };
    return shp;
}

// Item texts in display order, so a comparison also checks how the dialog sorts its values.
QStringList Lines(const QListWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines << list.item(i)->text();
    return lines;
}

// Copies TrueList into a vector, in the order TrueList gives, so gtest can compare and print the
// members.
std::vector<int> Members(const TIntegerSet& set) {
    return {set.TrueList().begin(), set.TrueList().end()};
}

} // namespace

TEST(ClassSelectDialogTest, ListsDistinctValuesWithCountsAndBuildsTheSet) {
    const auto coverage = FixtureCoverage(QStringLiteral("patches.shp"));
    TClassSelectDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Define Classes"));
    dialog.Setup(coverage.get());
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("VarCombo"));
    auto* values = dialog.findChild<QListWidget*>(QStringLiteral("ValuesList"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OKBtn"));
    ASSERT_TRUE(combo && values && ok);
    // Before a column is chosen the combo has no current index and OK stays disabled.
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_FALSE(ok->isEnabled());

    combo->setCurrentIndex(0);
    // Choosing a column lists its distinct values with their row counts but builds no set yet. The
    // null is listed first as "<empty>", and 3 occurs in two of the four rows, hence "3 (2)".
    EXPECT_EQ(Lines(*values), (QStringList{"<empty> (1)", "1 (1)", "3 (2)"}));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(dialog.TSet(0), nullptr);
    EXPECT_EQ(dialog.Describe(), QStringLiteral("by column CLASS"));

    // Row 2 is "3 (2)": the one set built spans all 4 rows of the coverage and holds rows 0 and 2,
    // and asking for a second set gives null.
    values->setCurrentRow(2);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.TSetCount(), 1);
    auto set = dialog.TSet(0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Size(), 4);
    EXPECT_EQ(Members(*set), (std::vector<int>{0, 2}));
    EXPECT_EQ(dialog.Describe(), QStringLiteral("by column CLASS value 3"));
    EXPECT_EQ(dialog.TSet(1), nullptr);

    // A null value equals a null value.
    values->setCurrentRow(0);
    EXPECT_EQ(Members(*dialog.TSet(0)), (std::vector<int>{3}));
    // The null has no text, so the description ends right after "value ".
    EXPECT_EQ(dialog.Describe(), QStringLiteral("by column CLASS value "));

    // Another column disables OK until one of its values is chosen; Booleans read "1" and "0".
    combo->setCurrentIndex(1);
    EXPECT_FALSE(ok->isEnabled());
    // FLAG is true in rows 0, 2 and 3, giving "1 (3)" against "0 (1)".
    EXPECT_EQ(Lines(*values), (QStringList{"0 (1)", "1 (3)"}));
    values->setCurrentRow(1);
    EXPECT_EQ(Members(*dialog.TSet(0)), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(dialog.Describe(), QStringLiteral("by column FLAG value 1"));

    combo->setCurrentIndex(2);
    // An empty string is a value of its own, listed with empty text; "<empty>" is kept for the
    // null.
    EXPECT_EQ(Lines(*values), (QStringList{" (1)", "a (1)", "b (2)"}));

    // Selects "a" so the screenshot shows a chosen value.
    values->setCurrentRow(1);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    SaveScreenshot(dialog, QStringLiteral("class_select_dialog"));

    // A second coverage starts again with nothing chosen.
    const auto second = FixtureCoverage(QStringLiteral("second.shp"));
    // Setup on another coverage clears the chosen column and its values, so OK is disabled again.
    dialog.Setup(second.get());
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(values->count(), 0);
    EXPECT_FALSE(ok->isEnabled());
    // A null coverage leaves no columns and no set.
    dialog.Setup(nullptr);
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(dialog.TSet(0), nullptr);
}

TEST(ClassSelectDialogTest, NaNsAndOneNumberOfTwoTypesAreOneClassEach) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TShapefile coverage(QStringLiteral("mixed.shp"));
    coverage.RowCount = 4;
    coverage.ColCount = 1;
    coverage.ColDefs.push_back({QStringLiteral("CLASS"), {}, 0});
    // NaN compares unequal to itself under IEEE rules, yet the two NaNs in rows 0 and 2 make one
    // class. The integer 2 in row 1 and the double 2.0 in row 3 make another, listed first as "2
    // (2)". Only the NaN line's count is fixed here, not its text.
    coverage.Data = {{TVariant(nan), TVariant(int64_t(2)), TVariant(nan), TVariant(2.0)}};
    TClassSelectDialog dialog;
    dialog.Setup(&coverage);
    dialog.VarCombo->setCurrentIndex(0);
    ASSERT_EQ(dialog.ValuesList->count(), 2);
    EXPECT_EQ(dialog.ValuesList->item(0)->text(), "2 (2)");
    dialog.ValuesList->setCurrentRow(0);
    EXPECT_EQ(Members(*dialog.TSet(0)), (std::vector<int>{1, 3}));
    dialog.ValuesList->setCurrentRow(1);
    EXPECT_TRUE(dialog.ValuesList->item(1)->text().endsWith(" (2)"));
    EXPECT_EQ(Members(*dialog.TSet(0)), (std::vector<int>{0, 2}));
}

TEST(ClassSelectDialogTest, ADoubleClickClosesOnlyOnAValue) {
    const auto coverage = FixtureCoverage(QStringLiteral("patches.shp"));
    TClassSelectDialog dialog;
    dialog.Setup(coverage.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("VarCombo"));
    auto* values = dialog.findChild<QListWidget*>(QStringLiteral("ValuesList"));
    combo->setCurrentIndex(0);

    // A double click 3 pixels above the viewport's bottom, below the three value lines, leaves the
    // dialog open.
    QTest::mouseDClick(values->viewport(), Qt::LeftButton, {},
                       QPoint(5, values->viewport()->height() - 3));
    EXPECT_TRUE(dialog.isVisible());

    const QRect line = values->visualItemRect(values->item(1));
    // The first click selects the value "1" on row 1; the double click on it then accepts the
    // dialog.
    QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, line.center());
    QTest::mouseDClick(values->viewport(), Qt::LeftButton, {}, line.center());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Describe(), QStringLiteral("by column CLASS value 1"));
}

TEST(FolderDialogTest, ChoicesAndWhatTheSaveDialogMakesOfThem) {
    QTemporaryDir dir;
    const QString physical = QDir(dir.path()).filePath(QStringLiteral("results"));
    ASSERT_TRUE(QDir().mkpath(physical));
    struct TCase {
        const char* Name;
        std::optional<TFolderChoice> Answer;
        QString Path, Error;
        bool OkEnabled;
    };
    // A choice with an empty path is refused with an error naming its display name, and an empty
    // choice gets a generic error. Only a real path fills the path label and enables OK.
    const TCase cases[] = {
        {"a folder", TFolderChoice{physical, "results"}, physical, "", true},
        {"a place without a path", TFolderChoice{"", "Music"}, "",
         "Cannot use \"Music\". Please select physical folder.", false},
        {"no folder at all", TFolderChoice{}, "", "Invalid folder", false},
    };
    for (const TCase& c : cases) {
        // Fresh services and dialog for each case, so exactly one folder request is recorded per
        // case.
        TFakeServices services;
        TSaveResultsDialog dialog(services);
        services.FolderAnswers.push_back(c.Answer);
        QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("SelectFolderButton")),
                          Qt::LeftButton);
        ASSERT_EQ(services.FolderRequests.size(), 1u) << c.Name;
        EXPECT_EQ(services.FolderRequests[0].Title,
                  QStringLiteral("Select folder to place Corvane files"));
        // The save dialog sets no OK label of its own.
        EXPECT_EQ(services.FolderRequests[0].OkLabel, QString());
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("PathLabel"))->text(), c.Path) << c.Name;
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("ErrorLabel"))->text(), c.Error)
            << c.Name;
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->isEnabled(),
                  c.OkEnabled)
            << c.Name;
    }
}

TEST(FolderDialogTest, ACancelledChoiceChangesNothing) {
    TFakeServices services;
    QTemporaryDir dir;
    TSaveResultsDialog dialog(services);
    services.FolderAnswers.push_back(TFolderChoice{dir.path(), "chosen"});
    dialog.SelectFolderButtonClick();
    // A cancelled choice (nullopt) leaves the path and OK as the first choice set them.
    services.FolderAnswers.push_back(std::nullopt);
    dialog.SelectFolderButtonClick();
    EXPECT_EQ(dialog.PathLabel->text(), dir.path());
    EXPECT_TRUE(dialog.OKButton->isEnabled());
    // The next save dialog of the session opens where this one was left.
    const TSaveResultsDialog next(services);
    EXPECT_EQ(next.PathLabel->text(), dir.path());
    // Constructing the next dialog makes no request. The last recorded request is the cancelled
    // second click, which already started in the folder chosen first.
    EXPECT_EQ(services.FolderRequests.back().StartFolder, dir.path());
}

TEST(FolderDialogTest, OnlyDialogsWithAnIdentifierRememberTheirFolder) {
    TFakeServices services;
    QTemporaryDir dir;
    const QUuid id = QUuid::createUuid();
    {
        // Both dialogs in this block are destroyed at its end, so what follows reads only what
        // outlived them.
        TFolderDialog first(services, id);
        first.SetTitles(QStringLiteral("Pick"), QStringLiteral("Use"));
        services.FolderAnswers.push_back(TFolderChoice{dir.path(), "picked"});
        ASSERT_TRUE(first.Show(nullptr));
        EXPECT_EQ(services.FolderRequests.back().OkLabel, QStringLiteral("Use"));
        TFolderDialog anonymous(services);
        services.FolderAnswers.push_back(TFolderChoice{dir.path(), "picked"});
        ASSERT_TRUE(anonymous.Show(nullptr));
    }
    const TFolderDialog again(services, id);
    // A dialog built with the same identifier opens on the folder and display name picked by the
    // first. One without an identifier falls back to the cleaned current path.
    EXPECT_EQ(again.GetFileSysPath(), dir.path());
    EXPECT_EQ(again.GetDisplayName(), QStringLiteral("picked"));
    const TFolderDialog anonymous(services);
    EXPECT_EQ(anonymous.GetFileSysPath(), QDir::cleanPath(QDir::currentPath()));

    // The folder it opens in: a path that names no folder is ignored.
    TFolderDialog opening(services);
    // SetDisplayName with a path that names no folder keeps the current-path default. An existing
    // folder becomes the cleaned path, and the chooser starts there even when it is cancelled.
    opening.SetDisplayName(dir.filePath(QStringLiteral("no such folder")));
    EXPECT_EQ(opening.GetFileSysPath(), QDir::cleanPath(QDir::currentPath()));
    opening.SetDisplayName(dir.path());
    EXPECT_EQ(opening.GetFileSysPath(), QDir::cleanPath(dir.path()));
    services.FolderAnswers.push_back(std::nullopt);
    EXPECT_FALSE(opening.Show(nullptr));
    EXPECT_EQ(services.FolderRequests.back().StartFolder, QDir::cleanPath(dir.path()));
}

TEST(SaveResultsDialogTest, ComponentsAsTheMainWindowUsesThem) {
    TFakeServices services;
    TSaveResultsDialog dialog(services);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save results"));
    // Defaults as checked: transit density on, MST edges off.
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("TransitDensityCheck"))->isChecked());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("MSTEdgesCheck"))->isChecked());
    EXPECT_EQ(dialog.findChild<QToolButton*>(QStringLiteral("SelectFolderButton"))->toolTip(),
              QStringLiteral("Change folder..."));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label3"))->text(),
              QStringLiteral("A line shapefile with MST edges will be created"));

    dialog.TransitDensityLabel->setText(
        QStringLiteral("You have results for 2 run(s). A copy of original shapefile will be "
                       "created with 6 additional column(s)."));
    // ExecDialog runs the next queued script in place of a modal loop and records the dialog's
    // object name. Changes the script makes stay on the dialog.
    services.DialogScripts.push_back([](QDialog& d) {
        auto& save = static_cast<TSaveResultsDialog&>(d);
        save.MSTEdgesCheck->setChecked(true);
        return QDialog::Accepted;
    });
    EXPECT_EQ(services.ExecDialog(dialog), QDialog::Accepted);
    EXPECT_TRUE(dialog.MSTEdgesCheck->isChecked());
    EXPECT_EQ(services.Dialogs, QStringList{QStringLiteral("SaveResultsDialog")});

    // A place with no path before the screenshot, so the dialog shows its error state.
    services.FolderAnswers.push_back(TFolderChoice{"", "Network"});
    dialog.SelectFolderButtonClick();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    SaveScreenshot(dialog, QStringLiteral("save_results_dialog"));
}

TEST(MessageDialogTest, CutsLongTextsAtAWord) {
    TMessageDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(dialog.findChild<QCommandLinkButton*>(QStringLiteral("OKButton"))->text(),
              QStringLiteral(" OK "));
    const QFont font = dialog.font();
    // The width is the advance of "one two three four", so no line holds more than that. With at
    // most 2 lines, the twelve words cannot all fit and the second line must be cut.
    const QStringList lines = WrapWithEllipsis(
        QStringLiteral("one two three four five six seven eight nine ten eleven twelve"), font,
        QFontMetrics(font).horizontalAdvance(QStringLiteral("one two three four")), 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…")));
    // The cut falls between words.
    const QString kept = lines[1].chopped(1);
    EXPECT_TRUE(QStringLiteral("one two three four five six seven eight nine ten eleven twelve")
                    .contains(kept + u' '))
        << kept.toStdString();
    // Text that fits comes back as its single unchanged line, with no ellipsis.
    EXPECT_EQ(WrapWithEllipsis(QStringLiteral("short"), font, 200, 2), QStringList{"short"});

    dialog.Label1->setText(QStringLiteral("Topology finished"));
    // A text many lines long, for the screenshot.
    dialog.Label2->setText(QStringLiteral("Found 0 solitary object(s). ").repeated(40));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    SaveScreenshot(dialog, QStringLiteral("message_dialog"));
    QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(SlateClassicoTest, FusionWithADarkPaletteAndTheStyleSheet) {
    // Reads the running application's palette and style sheet, so it checks what was installed
    // before the test, not anything set here. Lightness runs from 0 to 255.
    const QPalette palette = QApplication::palette();
    EXPECT_LT(palette.color(QPalette::Window).lightness(), 80);
    EXPECT_GT(palette.color(QPalette::WindowText).lightness(), 180);
    const QString sheet = SlateClassicoStyleSheet();
    EXPECT_FALSE(sheet.isEmpty());
    EXPECT_EQ(qApp->styleSheet(), sheet);
    // The About box's own colours, kept as 0x00BBGGRR, as #RRGGBB.
    EXPECT_TRUE(sheet.contains(QStringLiteral("#735E48")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("#B5A795")));
}
