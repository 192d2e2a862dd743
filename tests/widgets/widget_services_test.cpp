#include "widgets/qt_clipboard.h"
#include "widgets/widget_services.h"

#include "support/window_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace corvane;

TEST(WidgetServicesTest, AFolderWithoutAPathIsKnownByItsNameOnly) {
    struct TCase {
        QUrl Url;
        TFolderChoice Expected;
    };
    const TCase cases[] = {
        {QUrl::fromLocalFile(QStringLiteral("/home/user/results/")),
         {QStringLiteral("/home/user/results"), QStringLiteral("results")}},
        {QUrl::fromLocalFile(QStringLiteral("/")), {QStringLiteral("/"), QStringLiteral("/")}},
        {QUrl(QStringLiteral("smb://server/share/Projects")),
         {QString(), QStringLiteral("Projects")}},
        {QUrl(QStringLiteral("sftp://user:secret@host/")),
         {QString(), QStringLiteral("sftp://host/")}},
        {QUrl(), {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FolderChoiceFromUrl(c.Url), c.Expected) << c.Url.toString().toStdString();
}

TEST(WidgetServicesTest, WhatOneCommandPlacesStaysTogetherOnTheClipboard) {
    TQtClipboard clipboard;
    const int records = clipboard.RegisterFormat(QStringLiteral("CF_TELORDATA"));
    EXPECT_EQ(clipboard.RegisterFormat(QStringLiteral("CF_TELORDATA")), records);
    clipboard.SetData(records, QByteArray("\x01\x02", 2));
    clipboard.SetText(QStringLiteral("a\tb"));
    const QMimeData* placed = QApplication::clipboard()->mimeData();
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->hasFormat(QStringLiteral("application/x-telor-data")));
    EXPECT_EQ(placed->text(), QStringLiteral("a\tb"));
    EXPECT_TRUE(clipboard.HasData(records));
    EXPECT_EQ(clipboard.Data(records), QByteArray("\x01\x02", 2));

    // The next command's text replaces the whole content.
    QTest::qWait(1);
    clipboard.SetText(QStringLiteral("next"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("next"));
    EXPECT_FALSE(clipboard.HasData(records));
}
