/*
 * Starts the program. When the environment and arguments show no display, it prints one line on
 * stderr and ends with status 1. Otherwise it makes the application under a display guard, so that
 * Qt's own display failure ends the same way. Once the application exists the guard goes, the
 * style is applied, and the main window is shown and runs the event loop.
 */
#include "app/display_check.h"
#include "app/main_form.h"
#include "widgets/style.h"
#include "widgets/widget_services.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The executable's real path from /proc, with argv[0] as the fallback when the link cannot be
    // read, so the printed xvfb-run command names the program.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString program = self.isEmpty() ? arguments.value(0) : self;
    const QString missing =
        corvane::MissingDisplay(arguments, QProcessEnvironment::systemEnvironment());
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(corvane::NoDisplayLine(missing, program)));
        return 1;
    }
    auto guard = std::make_unique<corvane::TDisplayGuard>(program, arguments);
    QApplication app(argc, argv);
    // Dropped right after construction: messages held during start-up are passed on, and later
    // ones reach Qt's handler directly.
    guard.reset();
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    corvane::ApplySlateClassico(app);
    corvane::TWidgetServices services;
    // The main window makes the other forms: the browsers, the result map and the dialogs.
    corvane::TCorvaneMainForm mainForm(services);
    mainForm.show();
    return app.exec();
}
