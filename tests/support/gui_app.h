#pragma once

#include "support/offscreen.h"

#include <QGuiApplication>

namespace corvane::testing {

// Text is measured and drawn with the fonts of a QGuiApplication: made once, offscreen, on the
// thread that first asks (the tests' main thread), and kept until the process ends.
inline bool EnsureGuiApp() {
    if (qGuiApp)
        return true;
    if (QCoreApplication::instance())
        return false;
    corvane::testing::UseOffscreenUnlessSet();
    static int argc = 1;
    static char name[] = "corvane-tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return true;
}

} // namespace corvane::testing
