/*
 * Tests of the bookmark dialog, driven through its widgets as a user would drive them. Setup
 * either appends a new bookmark to edit, with the list disabled and the OK button reading "Dodaj",
 * or edits the given list, where the current row chooses the bookmark that the edit panel shows.
 * Each test clicks or types into the widgets and then reads the outcome back through Bookmarks(),
 * List and the panel's visibility.
 */
#include "mapview/bookmark_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "support/fake_services.h"
#include "support/window_test_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::TFakeServices;

// Three bookmarks named A, B and C, where only B opens with the map, so that a test can watch that
// flag move to another bookmark.
TArrayOfMapBookmark Three() {
    TArrayOfMapBookmark list(3);
    list[0].Name = u"A"_qs;
    list[1].Name = u"B"_qs;
    list[2].Name = u"C"_qs;
    list[1].DefaultForOpen = true;
    return list;
}

// The bookmark names in list order, for checking the order after deletes and swaps.
QStringList Names(const TArrayOfMapBookmark& list) {
    QStringList names;
    for (const TMapBookmark& b : list)
        names << b.Name;
    return names;
}

// Setup with true appends a fourth bookmark; a name of spaces only beeps once through the fake
// services and leaves the dialog unaccepted, while " Dom " is kept with its spaces.
TEST(BookmarkDialog, AddingNeedsANameOtherThanSpaces) {
    TFakeServices services;
    TMapBookmarkDialog d(&services);
    d.Setup(Three(), true);
    EXPECT_EQ(d.Bookmarks().size(), 4u);
    EXPECT_FALSE(d.List->isEnabled());
    EXPECT_EQ(d.windowTitle(), u"Nowy znacznik");
    EXPECT_EQ(d.OKButton->text(), u"Dodaj");
    d.NameEdit->setText(u"   "_qs);
    d.accept();
    EXPECT_EQ(services.Beeps.size(), 1u);
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.NameEdit->setText(u" Dom "_qs);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Bookmarks().back().Name, u" Dom ");
    EXPECT_TRUE(d.Bookmarks().back().KeepCenter);
}

// Checking either box clears the other, both in the widgets and in the bookmark of the current
// row.
TEST(BookmarkDialog, KeepScaleAndKeepRangeExcludeEachOther) {
    TMapBookmarkDialog d;
    d.Setup(Three(), false);
    d.List->setCurrentRow(0);
    EXPECT_EQ(d.OKButton->text(), u"OK");
    EXPECT_TRUE(d.EditPanel->isVisibleTo(&d));
    d.KeepScaleCheck->click();
    ASSERT_TRUE(d.KeepScaleCheck->isChecked());
    d.KeepRangeCheck->click();
    EXPECT_TRUE(d.KeepRangeCheck->isChecked());
    EXPECT_FALSE(d.KeepScaleCheck->isChecked());
    EXPECT_TRUE(d.Bookmarks()[0].KeepRange);
    EXPECT_FALSE(d.Bookmarks()[0].KeepScale);
    // Scale was cleared by the range click, so this click checks it again and clears range.
    d.KeepScaleCheck->click();
    EXPECT_FALSE(d.KeepRangeCheck->isChecked());
    EXPECT_FALSE(d.Bookmarks()[0].KeepRange);
}

// Making C the default clears B's flag, which Three set, and a typed name shows at once in the
// list row.
TEST(BookmarkDialog, OneBookmarkOpensWithTheMap) {
    TMapBookmarkDialog d;
    d.Setup(Three(), false);
    d.List->setCurrentRow(2);
    d.DefaultCheck->click();
    EXPECT_FALSE(d.Bookmarks()[1].DefaultForOpen);
    EXPECT_TRUE(d.Bookmarks()[2].DefaultForOpen);
    d.NameEdit->setText(u"Z"_qs);
    EXPECT_EQ(d.List->item(2)->text(), u"Z");
    EXPECT_EQ(d.Bookmarks()[2].Name, u"Z");
}

// Deleting the last row moves the current row to the new last row.
TEST(BookmarkDialog, DeleteAndSwapKeepTheSelectionInTheList) {
    TMapBookmarkDialog d;
    d.Setup(Three(), false);
    d.List->setCurrentRow(2);
    d.DeleteButton->click();
    EXPECT_EQ(Names(d.Bookmarks()), (QStringList{u"A"_qs, u"B"_qs}));
    EXPECT_EQ(d.List->currentRow(), 1);
    d.List->setCurrentRow(0);
    // Row 0 cannot move up, so A, B stays as it is.
    d.SwapUpButton->click();
    EXPECT_EQ(Names(d.Bookmarks()), (QStringList{u"A"_qs, u"B"_qs}));
    // The current row follows the bookmark it swapped, from 0 to 1.
    d.SwapDownButton->click();
    EXPECT_EQ(Names(d.Bookmarks()), (QStringList{u"B"_qs, u"A"_qs}));
    EXPECT_EQ(d.List->currentRow(), 1);
    d.SwapDownButton->click();
    EXPECT_EQ(Names(d.Bookmarks()), (QStringList{u"B"_qs, u"A"_qs}));
    d.SwapUpButton->click();
    EXPECT_EQ(Names(d.Bookmarks()), (QStringList{u"A"_qs, u"B"_qs}));
    EXPECT_EQ(d.List->currentRow(), 0);

    // Deleting the only bookmark empties the list and hides the edit panel.
    TMapBookmark only;
    only.Name = u"Jedyny"_qs;
    d.Setup({only}, false);
    d.List->setCurrentRow(0);
    d.DeleteButton->click();
    EXPECT_TRUE(d.Bookmarks().empty());
    EXPECT_EQ(d.List->count(), 0);
    EXPECT_FALSE(d.EditPanel->isVisibleTo(&d));
}

TEST(BookmarkDialog, OneInstanceForTheProgram) {
    // Each call returns the same named dialog object.
    EXPECT_EQ(&MapBookmarkDialog(), &MapBookmarkDialog());
    EXPECT_EQ(MapBookmarkDialog().objectName(), u"MapBookmarkDialog");
}

} // namespace
} // namespace corvane
