// A map of 100,000 polygons exported as the result map's copy does: the frame of +-1000 tenths
// of a millimetre (200 mm) at 600 dpi, 24 bits, as PNG and as TIFF; the time of an export and
// the memory it needs beyond the map.
#include "graphics/drawer_square.h"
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

#include <cstdio>
#include <memory>
#include <random>

using namespace corvane;
using namespace corvane::bench;

namespace {

constexpr int kPolygons = 100000;
constexpr int kDpi = 600;

TMap& Map() {
    static TMap* map = [] {
        auto* m = new TMap;
        m->OpenDefault();
        m->SetFrameRect(-1000, -1000, 1000, 1000);
        auto layer = std::make_unique<TRangeMapLayer>();
        layer->SetImType(litAREA);
        for (int r = 0; r < 8; ++r) {
            TDrawer* d = layer->AutoDrawers().GetItem(0, r);
            d->SetFillColor(RGBColor(30 * r, 200 - 20 * r, 120));
        }
        // The frame spans about 200 km at 1 : 1 000 000: polygons of about a kilometre over it.
        std::mt19937 rng(23);
        AddRandomPolygons(*layer, kPolygons, {{18.0, 51.1}, {21.0, 52.9}}, 0.002, 0.008, rng);
        for (int i = 0; i < kPolygons; ++i)
            layer->ObjAssignAutoDrawer(i, i % 8);
        m->AddLayer(std::move(layer));
        return m;
    }();
    return *map;
}

void Export(benchmark::State& state, const char* name) {
    TMap& m = Map();
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QString::fromLatin1(name));
    double extraMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = ResidentMiB();
        ResetPeakResident();
        state.ResumeTiming();
        m.RasterExport(file, {}, kDpi, 24, 90, false);
        state.PauseTiming();
        extraMiB = PeakResidentMiB() - before;
        state.ResumeTiming();
    }
    state.counters["peakBeyondMapMiB"] = extraMiB;
    state.counters["fileMiB"] = double(QFile(file).size()) / (1 << 20);
}

void BM_ExportPNG(benchmark::State& state) {
    Export(state, "map.png");
}

void BM_ExportTIFF(benchmark::State& state) {
    Export(state, "map.tif");
}

BENCHMARK(BM_ExportPNG)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_ExportTIFF)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

} // namespace

int main(int argc, char** argv) {
    bench::TOffscreenApp<> app(argc, argv);
    Map();
    std::printf("%d polygons of %d nodes, a frame of 200 x 200 mm at %d dpi\n", kPolygons,
                kPolygonNodes, kDpi);
    TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
