#pragma once

#include "tests/support/offscreen.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace corvane::bench {

// Drawing benchmarks need an application object for fonts and images, but no display unless
// the caller names a platform.
template <class TApp = QGuiApplication> class TOffscreenApp {
public:
    TOffscreenApp(int& argc, char** argv)
        : fApp((corvane::testing::UseOffscreenUnlessSet(), argc), argv) {
        benchmark::Initialize(&argc, argv);
    }
    TApp& App() { return fApp; }

private:
    TApp fApp;
};

} // namespace corvane::bench
