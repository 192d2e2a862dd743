// A map of six area layers of 100,000 polygons each read from its file, in sequence and with the
// read-ahead loader: the time of a load, the peak memory of the load and what the loaded map
// keeps, and the most bytes the loader held ahead of the reader.
#include "maps/map.h"
#include "maps/range_layer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "map_polygons.h"
#include "memory_usage.h"
#include "offscreen_app.h"
#include "time_reporter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <random>

using namespace corvane;
using namespace corvane::bench;

namespace {

// Six layers of 100,000 polygons each, so a whole load must end with 600,000 objects.
constexpr int kLayers = 6;
constexpr int kPolygons = 100000;

// Dir owns the folder that holds the saved map. Size is the map's size on disk. LargestBlock is
// Size divided by the layer count, an average per layer, and is only printed.
struct TSample {
    QTemporaryDir Dir;
    QString FileName;
    int64_t Size = 0;
    int64_t LargestBlock = 0;
};

TSample& Sample() {
    // Built on the first call and never deleted, so the folder and its file stay for every
    // benchmark that follows.
    static TSample* sample = [] {
        auto* s = new TSample;
        s->FileName = QDir(s->Dir.path()).filePath(QStringLiteral("six layers.tlw"));
        TMap map;
        map.OpenDefault();
        // One generator with a fixed seed serves all six layers in turn, so the layers differ from
        // each other but the file is the same on every run.
        std::mt19937 rng(22);
        for (int l = 0; l < kLayers; ++l) {
            auto layer = std::make_unique<TRangeMapLayer>();
            layer->SetName(QStringLiteral("areas %1").arg(l + 1));
            layer->SetImType(litAREA);
            AddRandomPolygons(*layer, kPolygons, {{14, 49}, {24, 55}}, 0.001, 0.01, rng);
            layer->SetDefaultObjectDrawers();
            map.AddLayer(std::move(layer));
        }
        map.SaveAs(s->FileName);
        s->Size = map.ByteSizeOnDisk();
        // For example, a 60 MiB file gives 10 MiB a block.
        s->LargestBlock = s->Size / kLayers;
        return s;
    }();
    return *sample;
}

void Load(benchmark::State& state, bool ahead) {
    TSample& s = Sample();
    double peakMiB = 0, mapMiB = 0;
    int64_t overhead = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Heap freed by the previous iteration's map goes back to the system before the baseline
        // is read, so the figures hold only this load.
        malloc_trim(0);
        const double before = ResidentMiB();
        ResetPeakResident();
        state.ResumeTiming();
        {
            TMap map;
            map.Load(s.FileName, ahead);
            // The checks and memory readings are left out of the timing. mapMiB is read while the
            // map is still alive, so it is what the loaded map keeps.
            state.PauseTiming();
            int objects = 0;
            for (int n = 1; n <= map.NoLayers(); ++n)
                objects += map.GetLayer(n)->ObjCount();
            if (objects != kLayers * kPolygons || !map.ErrorReport.isEmpty())
                state.SkipWithError("the map did not load whole");
            // The counters keep only the last iteration's values.
            overhead = map.MaxLoadOverhead;
            peakMiB = PeakResidentMiB() - before;
            mapMiB = ResidentMiB() - before;
            state.ResumeTiming();
        }
    }
    state.counters["fileMiB"] = double(s.Size) / (1 << 20);
    state.counters["peakMiB"] = peakMiB;
    state.counters["mapMiB"] = mapMiB;
    state.counters["aheadMiB"] = double(overhead) / (1 << 20);
    // Each iteration counts 6 × 100,000 = 600,000 objects.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayers * kPolygons);
}

void BM_MapLoadInSequence(benchmark::State& state) {
    Load(state, false);
}

void BM_MapLoadAhead(benchmark::State& state) {
    Load(state, true);
}

BENCHMARK(BM_MapLoadInSequence)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10.0);
BENCHMARK(BM_MapLoadAhead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10.0);

} // namespace

int main(int argc, char** argv) {
    bench::TOffscreenApp<> app(argc, argv);
    TSample& s = Sample();
    std::printf("A map file of %d layers of %d polygons of %d nodes: %.1f MiB, blocks of about "
                "%.1f MiB\n",
                kLayers, kPolygons, kPolygonNodes, double(s.Size) / (1 << 20),
                double(s.LargestBlock) / (1 << 20));
    TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed only when both benchmarks ran, for example when a filter left neither out. A result
    // below 1 means the read-ahead loader was faster.
    if (reporter.Times.count("BM_MapLoadInSequence") && reporter.Times.count("BM_MapLoadAhead"))
        std::printf("read ahead / in sequence: %.2f of the time\n",
                    reporter.Times["BM_MapLoadAhead"] / reporter.Times["BM_MapLoadInSequence"]);
    return 0;
}
