#include "app/display_check.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct TDisplayCase {
    const char* Name;
    QStringList Arguments;
    QStringList Environment; // NAME=value
    QString Missing;
};

TEST(DisplayCheckTest, AWindowNeedsTheDisplayOfItsPlatform) {
    const QString none = QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    const QString noX = QStringLiteral("DISPLAY is not set");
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
        env.insert(QStringLiteral("HOME"), QStringLiteral("/root"));
        for (const QString& pair : c.Environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        const QStringList arguments = QStringList{QStringLiteral("corvane")} + c.Arguments;
        EXPECT_EQ(MissingDisplay(arguments, env), c.Missing) << c.Name;
    }
}

} // namespace
} // namespace corvane
