#pragma once

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace corvane::bench {

// Drawing benchmarks need an application object for fonts and images, but no display unless
// the caller names a platform.
template <class TApp = QGuiApplication> class TOffscreenApp {
public:
    TOffscreenApp(int& argc, char** argv) : fApp((UseOffscreenUnlessSet(), argc), argv) {
        benchmark::Initialize(&argc, argv);
    }
    TApp& App() { return fApp; }

private:
    static void UseOffscreenUnlessSet() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApp fApp;
};

} // namespace corvane::bench
