#include "widgets/about_form.h"
#include "widgets/version_info.h"

#include "support/tools.h"
#include "support/window_test_support.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using namespace corvane::test;
using namespace corvane::testing;

namespace {

const QString kFixture = QStringLiteral(CORVANE_VERSION_FIXTURE);

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QString VersionError(const QString& file) {
    try {
        TVersionInfo info(file);
    } catch (const EVersionInfo& e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(VersionInfoTest, TheTestProgramCarriesTheProjectVersion) {
    const TVersionInfo info(QCoreApplication::applicationFilePath());
    const QStringList project = QStringLiteral(CORVANE_PROJECT_VERSION).split(u'.');
    EXPECT_EQ(info.MajorVersion(), project.value(0).toUInt());
    EXPECT_EQ(info.MinorVersion(), project.value(1).toUInt());
    EXPECT_EQ(info.ReleaseVersion(), project.value(2).toUInt());
    EXPECT_EQ(info.Build(), QStringLiteral(CORVANE_BUILD_NUMBER).toUInt());
    EXPECT_EQ(info.ProductName(), QStringLiteral("Corvane"));
    EXPECT_EQ(info.ProductVersion(), QStringLiteral(CORVANE_PROJECT_VERSION));
    EXPECT_EQ(info.InternalName(), QStringLiteral("widgets_tests"));
    EXPECT_EQ(info.LangIDStr(), QStringLiteral("040904B0"));
    EXPECT_EQ(info.Language(), QStringLiteral("English (United States)"));
#ifdef NDEBUG
    EXPECT_FALSE(info.DebugBuild());
#else
    EXPECT_TRUE(info.DebugBuild());
#endif
}

TEST(VersionInfoTest, NumbersFlagsTranslationAndStringsOfTheFixture) {
    const TVersionInfo info(kFixture);
    EXPECT_EQ(info.MajorVersion(), 1);
    EXPECT_EQ(info.MinorVersion(), 2);
    EXPECT_EQ(info.ReleaseVersion(), 3);
    EXPECT_EQ(info.Build(), 45);
    // 0x2A: pre-release, private build, special build.
    EXPECT_FALSE(info.DebugBuild());
    EXPECT_TRUE(info.PreRelease());
    EXPECT_FALSE(info.Patched());
    EXPECT_TRUE(info.PrivateBuild());
    EXPECT_FALSE(info.InfoInferred());
    EXPECT_TRUE(info.SpecialBuild());
    EXPECT_EQ(info.LangIDStr(), QStringLiteral("041504E2"));
    EXPECT_EQ(info.Language(), QStringLiteral("Polish"));
    EXPECT_EQ(info.CompanyName(), QStringLiteral("Zażółć gęślą jaźń"));
    EXPECT_EQ(info.ProductName(), QStringLiteral("Corvane fixture"));
    EXPECT_EQ(info.FileVersion(), QStringLiteral("1.2.3.45"));
    EXPECT_EQ(info.OriginalFileName(), QStringLiteral("version_fixture"));
    // Present but empty, and 300 characters cut to 254.
    EXPECT_EQ(info.LegalTrademarks(), QString());
    EXPECT_EQ(info.Comments(), QStringLiteral("0123456789").repeated(30).left(254));
    EXPECT_EQ(info.StringValue(QStringLiteral("NoSuchKey")), QString());
}

TEST(VersionInfoTest, ReadelfShowsTheSection) {
    CORVANE_REQUIRE_TOOL(readelf, "readelf");
    const TToolResult sections =
        RunTool(readelf, {QStringLiteral("-S"), QStringLiteral("-W"), kFixture});
    ASSERT_EQ(sections.ExitCode, 0) << sections.Err.toStdString();
    EXPECT_TRUE(sections.Out.contains(QString::fromLatin1(TVersionInfo::SectionName())));
    const TToolResult dump =
        RunTool(readelf,
                {QStringLiteral("-p"), QString::fromLatin1(TVersionInfo::SectionName()), kFixture});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    for (const char* entry : {"CORVANE-VERSION-1", "\\FileVersion=1.2.3.45", "\\FileFlags=0x2A",
                              "\\VarFileInfo\\Translation=041504E2",
                              "\\StringFileInfo\\041504E2\\ProductName=Corvane fixture"})
        EXPECT_TRUE(dump.Out.contains(QString::fromLatin1(entry))) << entry;
}

TEST(VersionInfoTest, FilesWithoutABlockFailInPolish) {
    const QString expected = QStringLiteral("Plik nie ma informacji o wersji");
    EXPECT_EQ(VersionError(QStringLiteral("/bin/true")), expected);
    QTemporaryDir dir;
    EXPECT_EQ(VersionError(dir.filePath(QStringLiteral("missing"))), expected);
    EXPECT_EQ(VersionError(dir.path()), expected);

    // The fixture damaged in every field the reader follows: no crash, no huge read, the error.
    const QByteArray good = ReadAll(kFixture);
    ASSERT_GT(good.size(), 64);
    ASSERT_EQ(good[4], 2) << "a 64-bit fixture";
    const auto put16 = [](QByteArray& b, int at, uint16_t v) {
        qToLittleEndian<uint16_t>(v, b.data() + at);
    };
    const auto put64 = [](QByteArray& b, int at, uint64_t v) {
        qToLittleEndian<uint64_t>(v, b.data() + at);
    };
    const std::vector<std::pair<const char*, std::function<void(QByteArray&)>>> damages{
        {"not elf", [](QByteArray& b) { b[1] = 'X'; }},
        {"bad class", [](QByteArray& b) { b[4] = 7; }},
        {"truncated header", [](QByteArray& b) { b.truncate(40); }},
        {"truncated sections", [](QByteArray& b) { b.truncate(b.size() / 2); }},
        {"section table past the end", [&](QByteArray& b) { put64(b, 0x28, 1ull << 40); }},
        {"huge section count", [&](QByteArray& b) { put16(b, 0x3C, 0xFFFE); }},
        {"name table out of range", [&](QByteArray& b) { put16(b, 0x3E, 0xFFF0); }},
        {"tiny entries", [&](QByteArray& b) { put16(b, 0x3A, 8); }},
        {"no section table", [&](QByteArray& b) { put64(b, 0x28, 0); }},
    };
    for (const auto& [name, damage] : damages) {
        QByteArray bad = good;
        damage(bad);
        EXPECT_EQ(VersionError(WriteFile(dir, QString::fromLatin1(name), bad)), expected) << name;
    }
}

TEST(AboutFormTest, ShowsVersionAndBuildAndClosesOnAPanelClick) {
    TAboutForm about(nullptr, kFixture);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Corvane"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("VersionLabel"))->text(), "1.2.3");
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("BuildLabel"))->text(), "45");
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("Label1"))->text(), "Version");
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("Label2"))->text(), "Build");
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("Label3"))->text(), "Corvane");
    EXPECT_EQ(about.findChild<QCommandLinkButton*>(QStringLiteral("CancelBtn"))->text(), " Close");
    EXPECT_EQ(about.size(), QSize(500, 462));

    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    SaveScreenshot(about, QStringLiteral("about_form"));
    QTest::mouseClick(about.findChild<QFrame*>(QStringLiteral("Panel3")), Qt::LeftButton, {},
                      QPoint(250, 200));
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Rejected);
}

TEST(AboutFormTest, TheProgramsOwnVersionAndNoneWithoutABlock) {
    TAboutForm about;
    const TVersionInfo own(QCoreApplication::applicationFilePath());
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("BuildLabel"))->text(),
              QString::number(own.Build()));
    EXPECT_THROW(TAboutForm(nullptr, QStringLiteral("/bin/true")), EVersionInfo);
}
