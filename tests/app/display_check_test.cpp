/*
 * Checks the two display diagnoses. MissingDisplay tells, from arguments and environment alone,
 * why no window could open before Qt is started. DisplayFailure explains Qt's own messages and
 * fatal text once Qt has given up. Both give an empty string when the cause is not a missing or
 * unreachable display. Each case builds its own QProcessEnvironment, so the process's real
 * environment plays no part, and the argument list starts with a program name as argv does.
 */
#include "app/display_check.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Missing is the expected reason, empty when a window can open.
struct TDisplayCase {
    const char* Name;
    QStringList Arguments;
    QStringList Environment; // NAME=value
    QString Missing;
};

TEST(DisplayCheckTest, AWindowNeedsTheDisplayOfItsPlatform) {
    const QString none = QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    const QString noX = QStringLiteral("DISPLAY is not set");
    // The platform comes from -platform before QT_QPA_PLATFORM. Plugin options after a colon are
    // ignored, and only the first entry of a semicolon list counts. xcb needs DISPLAY or a
    // -display argument, offscreen needs nothing, and with no platform named either display
    // variable will do.
    const TDisplayCase cases[] = {
        {"nothing set", {}, {}, none},
        {"an X display", {}, {"DISPLAY=:0"}, {}},
        {"a Wayland display", {}, {"WAYLAND_DISPLAY=wayland-0"}, {}},
        {"X chosen without its display", {}, {"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=w"}, noX},
        {"X with plugin options", {}, {"QT_QPA_PLATFORM=xcb:nograb"}, noX},
        {"X named on the command line", {"-display", ":3"}, {"QT_QPA_PLATFORM=xcb"}, {}},
        {"offscreen needs none", {}, {"QT_QPA_PLATFORM=offscreen"}, {}},
        {"the argument wins", {"-platform", "offscreen"}, {"QT_QPA_PLATFORM=xcb"}, {}},
        {"the argument asks for X", {"-platform", "xcb"}, {"QT_QPA_PLATFORM=offscreen"}, noX},
        {"the first of a list", {}, {"QT_QPA_PLATFORM=offscreen;xcb"}, {}},
    };
    for (const TDisplayCase& c : cases) {
        QProcessEnvironment env;
        // Only HOME is set besides the case's pairs, showing that an unrelated variable counts as
        // no display.
        env.insert(QStringLiteral("HOME"), QStringLiteral("/root"));
        for (const QString& pair : c.Environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        const QStringList arguments = QStringList{QStringLiteral("corvane")} + c.Arguments;
        EXPECT_EQ(MissingDisplay(arguments, env), c.Missing) << c.Name;
    }
}

// What Qt says when it gives up on every platform it was asked for.
const QString kNoPlatform = QStringLiteral(
    "This application failed to start because no Qt platform plugin could be initialized. "
    "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: "
    "minimal, linuxfb, offscreen, xcb, eglfs, vnc, vkkhrdisplay, minimalegl.\n");

// Qt's messages at the making of the application, as its platform plugins give them, and the
// fatal one it ends with: a display that cannot be opened, or none named, is told as such; a
// plugin that does not load where a display is named, or any other fatal error, is not.
TEST(DisplayCheckTest, QtGivingUpForWantOfADisplayIsNoDisplay) {
    // A -display argument wins over DISPLAY, and of several the last wins, in its short or long
    // form. Reasons for several platforms are joined with "; " in message order. A display that
    // was set or named turns a plugin that failed to load into no reason at all, as does any fatal
    // text other than Qt giving up on its platforms.
    const QString xcbNotLoaded = QStringLiteral(
        "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.");
    const QString noWaylandPlugin =
        QStringLiteral("Could not find the Qt platform plugin \"wayland\" in \"\"");
    const QString none = QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    const struct {
        const char* Name;
        QStringList Messages;
        QString Fatal;
        QStringList Environment; // NAME=value
        QStringList Arguments;
        QString Reason;
    } cases[] = {
        {"X without a display",
         {"could not connect to display ", xcbNotLoaded},
         kNoPlatform,
         {},
         {},
         "no X display could be opened"},
        {"X with an unreachable display",
         {"could not connect to display :4711", xcbNotLoaded},
         kNoPlatform,
         {"DISPLAY=:4711"},
         {},
         "the display \":4711\" cannot be opened"},
        {"X with the display named on the command line before DISPLAY",
         {"could not connect to display :5", xcbNotLoaded},
         kNoPlatform,
         {"DISPLAY=:0"},
         {"-display", ":5"},
         "the display \":5\" cannot be opened"},
        {"X with the last of two displays named, the long way",
         {"could not connect to display :6", xcbNotLoaded},
         kNoPlatform,
         {"DISPLAY=:0"},
         {"-display", ":5", "--display", ":6"},
         "the display \":6\" cannot be opened"},
        {"Wayland not installed, no display named",
         {noWaylandPlugin},
         kNoPlatform,
         {},
         {},
         none + "; the Qt platform plugin \"wayland\" is not installed"},
        {"Wayland without its compositor",
         {"Failed to create wl_display (No such file or directory)",
          "Could not load the Qt platform plugin \"wayland\" in \"\" even though it was found."},
         kNoPlatform,
         {},
         {},
         "no Wayland display could be opened"},
        {"Wayland with a compositor that is gone",
         {"Failed to create wl_display (No such file or directory)",
          "Could not load the Qt platform plugin \"wayland\" in \"\" even though it was found."},
         kNoPlatform,
         {"WAYLAND_DISPLAY=wayland-9", "DISPLAY=:0"},
         {},
         "the Wayland display \"wayland-9\" cannot be opened"},
        {"a list of platforms, each failing",
         {noWaylandPlugin, "could not connect to display ", xcbNotLoaded},
         kNoPlatform,
         {},
         {},
         "the Qt platform plugin \"wayland\" is not installed; no X display could be opened"},
        {"a failure told in words Qt may use one day, no display named",
         {"QStandardPaths: XDG_RUNTIME_DIR not set"},
         kNoPlatform,
         {},
         {},
         none},
        {"xcb that does not load with DISPLAY set",
         {xcbNotLoaded},
         kNoPlatform,
         {"DISPLAY=:0"},
         {},
         ""},
        {"xcb that does not load for a library it lacks, with DISPLAY set",
         {"From 6.5.0, xcb-cursor0 or libxcb-cursor0 is needed to load the Qt xcb platform "
          "plugin.",
          "Cannot load library /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so: "
          "(libxcb-icccm.so.4: cannot open shared object file: No such file or directory)",
          xcbNotLoaded},
         kNoPlatform,
         {"DISPLAY=:0"},
         {},
         ""},
        {"xcb that does not load with a display named on the command line",
         {xcbNotLoaded},
         kNoPlatform,
         {},
         {"-display", ":3"},
         ""},
        {"Wayland not installed where an X display is named",
         {noWaylandPlugin},
         kNoPlatform,
         {"DISPLAY=:0"},
         {},
         ""},
        {"another fatal error",
         {"QStandardPaths: XDG_RUNTIME_DIR not set"},
         "Could not find DRM device!",
         {},
         {},
         ""},
        {"another fatal error after a platform that was missing but not needed",
         {noWaylandPlugin},
         "out of memory",
         {},
         {},
         ""},
    };
    for (const auto& c : cases) {
        // No HOME here: an empty environment stands for nothing set.
        QProcessEnvironment env;
        for (const QString& pair : c.Environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        const QStringList arguments = QStringList{QStringLiteral("corvane")} + c.Arguments;
        // Messages are passed apart from the fatal text that follows them.
        EXPECT_EQ(DisplayFailure(arguments, c.Messages, c.Fatal, env), c.Reason) << c.Name;
    }
}

} // namespace
} // namespace corvane
