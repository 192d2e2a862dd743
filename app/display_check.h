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

// Why Qt could open no display, from the program's arguments, the messages Qt gave while the
// application was made and the fatal one it ended with: a display that could not be opened (X's or
// Wayland's), or none named at all. Empty for any other failure, also a platform plugin that does
// not load where a display is named. The X display tried is the one "-display" names, else
// DISPLAY's; the Wayland display tried is WAYLAND_DISPLAY's.
QString DisplayFailure(const QStringList& arguments, const QStringList& messages,
                       const QString& fatal, const QProcessEnvironment& environment);

// Qt ends a program whose display it cannot open with an abort and a core dump. While a guard
// lives (around the making of the application) Qt's messages are held; if Qt gives up for want of
// a display (DisplayFailure), the guard prints NoDisplayLine and ends the program with status 1
// instead; any other fatal error is passed on with the held messages and ends as Qt ends it.
// Messages of a start that succeeds are passed on when the guard goes.
class TDisplayGuard {
public:
    TDisplayGuard(const QString& program, const QStringList& arguments);
    ~TDisplayGuard();
    TDisplayGuard(const TDisplayGuard&) = delete;
    TDisplayGuard& operator=(const TDisplayGuard&) = delete;
};

} // namespace corvane
