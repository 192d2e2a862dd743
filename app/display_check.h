#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace corvane {

// Why the program's window has no display to open on, or an empty string when it may have one:
// the platform chosen by "-platform" or QT_QPA_PLATFORM, else X or Wayland, needs its server.
QString MissingDisplay(const QStringList& arguments, const QProcessEnvironment& environment);

// The one line that says so and how the program can be started.
QString NoDisplayLine(const QString& reason, const QString& program);

// Why Qt could open no display, from the messages it gave while the application was made and the
// fatal one it ended with; empty when the fatal error is of another kind. DISPLAY names the X
// display that was tried.
QString DisplayFailure(const QStringList& messages, const QString& fatal,
                       const QProcessEnvironment& environment);

// Qt ends a program whose display it cannot open with an abort and a core dump. While a guard
// lives (around the making of the application) Qt's messages are held; if Qt gives up on the
// display, whatever its platform, the guard prints NoDisplayLine and ends the program with
// status 1 instead; another fatal error is passed on with the held messages. Messages of a start
// that succeeds are passed on when the guard goes.
class TDisplayGuard {
public:
    explicit TDisplayGuard(const QString& program);
    ~TDisplayGuard();
    TDisplayGuard(const TDisplayGuard&) = delete;
    TDisplayGuard& operator=(const TDisplayGuard&) = delete;
};

} // namespace corvane
