#include "support/tools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Ends a child process however the test leaves.
struct TChild {
    QProcess Process;
    ~TChild() {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(5000);
        }
    }
};

#ifdef CORVANE_PROGRAM
// The program under a real X server for a few seconds: a start-up that fails only with a display
// (the platform plugin, the first paint, the first timer ticks) ends it early.
TEST(ProgramTest, StartsUnderARealXServerAndShowsItsWindow) {
    CORVANE_REQUIRE_TOOL(xvfb, "Xvfb");
    CORVANE_REQUIRE_TOOL(import, "import");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    TChild server;
    server.Process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                QStringLiteral("-screen"), QStringLiteral("0"),
                                QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
    ASSERT_TRUE(server.Process.waitForStarted(10000));
    QByteArray number;
    while (!number.contains('\n') && server.Process.waitForReadyRead(10000))
        number += server.Process.readAllStandardOutput();
    ASSERT_TRUE(number.trimmed().size() > 0) << "Xvfb gave no display";
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    TChild program;
    program.Process.setProcessEnvironment(env);
    program.Process.setWorkingDirectory(dir.path());
    program.Process.start(QStringLiteral(CORVANE_PROGRAM), {});
    ASSERT_TRUE(program.Process.waitForStarted(10000));
    // Still running after three seconds: it started, drew and ticked.
    EXPECT_FALSE(program.Process.waitForFinished(3000))
        << program.Process.readAllStandardError().toStdString();

    QDir().mkpath(QStringLiteral(CORVANE_TEST_OUTPUT));
    const QString shot =
        QDir(QStringLiteral(CORVANE_TEST_OUTPUT)).filePath(QStringLiteral("main_window_xvfb.png"));
    const corvane::testing::TToolResult r = corvane::testing::RunTool(
        import, {QStringLiteral("-display"), display, QStringLiteral("-window"),
                 QStringLiteral("root"), shot});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_GT(QFileInfo(shot).size(), 0);
    EXPECT_EQ(program.Process.state(), QProcess::Running);
}

// Without a display the program says so in one line and how to start it, and ends without the
// abort (and core dump) of Qt's platform plugin: whether no display is named or the one named
// cannot be opened.
TEST(ProgramTest, WithoutADisplayItSaysSoAndEnds) {
    QProcessEnvironment unreachable = corvane::testing::WithoutDisplay();
    unreachable.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
    // Wayland chosen with no compositor to be found, whether or not its plugin is installed.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment wayland = corvane::testing::WithoutDisplay();
    wayland.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    wayland.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const struct {
        QProcessEnvironment Env;
        QString Reason;
    } cases[] = {
        {corvane::testing::WithoutDisplay(), "(neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {unreachable, "(the display \":4711\" cannot be opened)"},
        {wayland, "(n"},
    };
    for (const auto& c : cases) {
        const corvane::testing::TToolResult r =
            corvane::testing::RunTool(QStringLiteral(CORVANE_PROGRAM), {}, QString(), {}, c.Env);
        EXPECT_EQ(r.ExitCode, 1) << r.Err.toStdString();
        const QStringList lines = r.Err.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << r.Err.toStdString();
        EXPECT_TRUE(lines[0].startsWith(
            QStringLiteral("Corvane cannot open its window: there is no display ") + c.Reason))
            << lines[0].toStdString();
        // "no Wayland display could be opened", or, with its plugin not installed, "neither
        // DISPLAY nor WAYLAND_DISPLAY is set; the Qt platform plugin "wayland" is not installed".
        if (c.Env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
            EXPECT_TRUE(
                lines[0].contains(u"(no Wayland display could be opened)") ||
                lines[0].contains(u"; the Qt platform plugin \"wayland\" is not installed)"))
                << lines[0].toStdString();
        }
        EXPECT_TRUE(
            lines[0].endsWith(QStringLiteral("xvfb-run -a ") +
                              QFileInfo(QStringLiteral(CORVANE_PROGRAM)).canonicalFilePath()))
            << lines[0].toStdString();
    }
}
#endif

} // namespace
