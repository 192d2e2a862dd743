// Opens a map in the navigation frame, for looking at the map view by eye; with --grab it saves
// the window once the map is drawn and quits. For tests; not installed.
#include "foundation/core/errors.h"
#include "mapview/map_control.h"
#include "mapview/map_navigation_frame.h"
#include "widgets/widget_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

using namespace corvane;

// Takes at most one map file and an optional --grab PNG path; any other argument prints usage and
// exits with 2.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    QString mapFile, grabTo;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--grab" && i + 1 < args.size())
            grabTo = args[++i];
        else if (!args[i].startsWith(u"--") && mapFile.isEmpty())
            mapFile = args[i];
        else {
            std::fprintf(stderr, "usage: corvane-mapview [MAP.tlw] [--grab OUT.png]\n");
            return 2;
        }
    }
    TWidgetServices services;
    TMapNavigationFrame frame(nullptr, &services);
    // The frame gets this control through Setup, so the frame drives the control's map.
    auto* control = new TMapControl1(nullptr, &services);
    frame.Setup(control, true);
    // A map that fails to open prints its message and exits with 1 before any window shows.
    try {
        control->Open(mapFile);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    frame.setWindowTitle(mapFile.isEmpty() ? QStringLiteral("corvane-mapview") : mapFile);
    frame.resize(800, 600);
    frame.show();
    frame.SyncControls(true);
    // Without --grab the window stays until the user closes it.
    if (grabTo.isEmpty())
        return QApplication::exec();
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    // Every 50 ms this checks whether the front image has reached the current generation, waiting
    // at most 60 seconds, then saves a grab of the frame and exits with 0, or with 1 if saving
    // fails.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (control->FrontGeneration() != control->Generation() && waited.elapsed() < 60000)
            return;
        const bool saved = frame.grab().save(grabTo);
        QApplication::exit(saved ? 0 : 1);
    });
    poll.start(50);
    return QApplication::exec();
}
