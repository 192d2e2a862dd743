#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace corvane::testing {

// The test command sets CORVANE_REQUIRE_TOOLS: there a missing judge is a failure, so a lost
// package turns the run red instead of skipping quietly.
inline bool ToolsRequired() {
    return !qEnvironmentVariableIsEmpty("CORVANE_REQUIRE_TOOLS");
}

// A program of the system's packages (/usr/bin first, where python3 has the Debian modules the
// test command installs), else on the PATH; empty when not installed.
inline QString FindTool(const QString& name) {
    QString found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin")});
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name);
    return found;
}

struct TToolResult {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// The environment of a machine without a display: no X or Wayland server, no platform chosen.
inline QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    return env;
}

// Runs a program to its end; an empty environment inherits this one.
inline TToolResult RunTool(const QString& program, const QStringList& args,
                           const QString& workDir = QString(), const QByteArray& input = {},
                           const QProcessEnvironment& env = QProcessEnvironment()) {
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    TToolResult r;
    if (!p.waitForStarted(30000))
        return r;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return r;
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// True when python3 can import every module named (space-separated).
inline bool PythonHas(const QString& modules) {
    const QString python = FindTool(QStringLiteral("python3"));
    if (python.isEmpty())
        return false;
    QString imports = modules;
    imports.replace(QLatin1Char(' '), QLatin1Char(','));
    return RunTool(python, {QStringLiteral("-c"), QStringLiteral("import ") + imports}).ExitCode ==
           0;
}

} // namespace corvane::testing

// Declares var as the path of the named program, or skips the test (fails it under the test
// command) when it is not installed.
#define CORVANE_REQUIRE_TOOL(var, name)                                                            \
    const QString var = ::corvane::testing::FindTool(QStringLiteral(name));                        \
    if (var.isEmpty()) {                                                                           \
        if (::corvane::testing::ToolsRequired())                                                   \
            FAIL() << name " is not installed";                                                    \
        GTEST_SKIP() << name " is not installed";                                                  \
    }

// Skips (or fails under the test command) unless python3 imports the modules.
#define CORVANE_REQUIRE_PYTHON(modules)                                                            \
    if (!::corvane::testing::PythonHas(QStringLiteral(modules))) {                                 \
        if (::corvane::testing::ToolsRequired())                                                   \
            FAIL() << "python3 with " modules " is not installed";                                 \
        GTEST_SKIP() << "python3 with " modules " is not installed";                               \
    }
