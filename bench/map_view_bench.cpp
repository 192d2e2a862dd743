// The map view's drawing thread over one layer of 1,000,000 small areas in a 1000 x 800 window:
// how long wMap takes to stop a drawing under way, and how many objects the thread draws a second.
#include "maps/map.h"
#include "mapview/map_control.h"
#include "mapview/map_draw_thread.h"
#include "tests/support/offscreen.h"

#include <QApplication>
#include <QWindow>

#include "tests/mapview/map_view_fixture.h"
#include "time_reporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace corvane;
using namespace corvane::bench;

namespace {

constexpr int kObjects = 1000000;
// Global so that main can print it after the runs. It holds the worst stop over every iteration.
double gWorstStopMs = 0;

// Built once. The loop processes events for up to 500 rounds of 2 ms, about a second, until the
// window is exposed and the view can draw.
TMapControl1& Control() {
    static TMapControl1* control = [] {
        auto* c = new TMapControl1;
        c->AttachMap(testing::SquaresMap(kObjects));
        c->resize(1000, 800);
        c->show();
        for (int i = 0; i < 500 && !(c->windowHandle() && c->windowHandle()->isExposed()); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        c->MapViewport();
        return c;
    }();
    return *control;
}

void BM_StopLatency(benchmark::State& state) {
    TMapControl1& c = Control();
    for (auto _ : state) {
        // The drawing starts here. After 150 ms the thread must still be at it, or there is
        // nothing for wMap to stop.
        c.repaint();
        // Well into the drawing, as when the user acts while the map is being drawn.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (!c.IsDrawing()) {
            state.SkipWithError("the drawing ended before it was stopped");
            return;
        }
        // Only the wMap call is timed. SetIterationTime takes seconds, so 12 ms is reported as
        // 0.012.
        const auto t0 = std::chrono::steady_clock::now();
        c.wMap();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        gWorstStopMs = std::max(gWorstStopMs, ms);
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["worst_ms"] = gWorstStopMs;
}

void BM_ThreadDraw(benchmark::State& state) {
    TMapControl1& c = Control();
    // One snapshot is taken and shared by every thread below, so each drawing covers the same
    // view.
    const TMapDrawSnapshot s = c.MakeSnapshot();
    int breaks = 0;
    for (auto _ : state) {
        // Each iteration draws the whole layer on a new thread and waits for it to end.
        TMapDrawThread t(*c.rMap(), s, nullptr);
        t.Wait();
        breaks = t.BreakCallbackCount();
    }
    state.counters["breakAsked"] = breaks;
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

// With manual time, only the stop counts, not the repaint or the 150 ms wait.
BENCHMARK(BM_StopLatency)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_ThreadDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    // Set before the application object is made, because the platform is chosen when it is
    // constructed.
    corvane::testing::UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("One layer of %d areas of 5 nodes in a 1000 x 800 map view\n", kObjects);
    // Building the view here keeps its setup out of the first benchmark's time.
    Control();
    TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Times.count("BM_StopLatency"))
        std::printf("wMap stop latency %6.2f ms mean, %6.2f ms worst (target 50)\n",
                    reporter.Times["BM_StopLatency"], gWorstStopMs);
    if (reporter.Times.count("BM_ThreadDraw"))
        std::printf("BM_ThreadDraw %8.0f ms a drawing, %9.0f objects/s\n",
                    reporter.Times["BM_ThreadDraw"],
                    kObjects / (reporter.Times["BM_ThreadDraw"] / 1e3));
    return 0;
}
