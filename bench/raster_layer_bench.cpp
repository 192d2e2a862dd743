// A raster layer of an 8000 x 8000 BMP file of 8 bits a pixel drawn into a 1920 x 1080 view at
// 96 dpi: zoomed in at the file's 72 dots an inch (the view shows a part of the picture, cut to
// whole pixels) and zoomed out so that the whole picture fits the view, each with the colour
// table corrected and as stored; and the file read.
#include "foundation/geo/projections/projections.h"
#include "graphics/jpeg_reader.h"
#include "graphics/viewport.h"
#include "maps/raster_layer.h"
#include "platform/dib.h"
#include "platform/surfaces.h"

#include <QFile>
#include <QTemporaryDir>

#include "memory_usage.h"
#include "offscreen_app.h"
#include "time_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace corvane;

namespace {

constexpr int kSide = 8000;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr int32_t k72Dpi = 2835;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// Diagonal bands over a 256-colour palette.
QString WritePicture() {
    const QString path = Folder().filePath(QStringLiteral("big.bmp"));
    TBitmapInfoHeader h;
    h.biWidth = kSide;
    h.biHeight = kSide;
    h.biBitCount = 8;
    h.biSizeImage = uint32_t(kSide) * kSide;
    h.biXPelsPerMeter = k72Dpi;
    h.biYPelsPerMeter = k72Dpi;
    h.biClrUsed = 256;
    const uint32_t offBits = 14 + 40 + 1024;
    const uint32_t fileSize = offBits + h.biSizeImage;
    std::vector<uint8_t> head(offBits, 0);
    head[0] = 'B';
    head[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        head[size_t(2 + i)] = uint8_t(fileSize >> (8 * i));
        head[size_t(10 + i)] = uint8_t(offBits >> (8 * i));
    }
    h.WriteTo(head.data() + 14);
    for (int c = 0; c < 256; ++c) {
        uint8_t* q = head.data() + 54 + 4 * c;
        q[0] = uint8_t(c);
        q[1] = uint8_t(255 - c);
        q[2] = uint8_t((c * 7) & 255);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(reinterpret_cast<const char*>(head.data()), qint64(head.size()));
    std::vector<char> row(kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x)
            row[size_t(x)] = char(((x + y) / 40) & 255);
        f.write(row.data(), kSide);
    }
    return path;
}

TRasterMapLayer& Layer() {
    static TRasterMapLayer layer;
    return layer;
}

struct TView {
    std::unique_ptr<TBitmapViewport> VP =
        TBitmapViewport::CreatePx(kViewWidth, kViewHeight, 96, 24);
    TCylEqDProjection Proj;
    TRect Rect;
    TView() {
        VP->SetMapping(mmAnisotropic, kViewWidth / 2, kViewHeight / 2);
        VP->SetZoom(1.0);
        Proj.SetScale(1e6);
        Proj.SetResolution(VP->Resolution());
        Rect = VP->lgBoundsRect();
    }
};

// density: pixels per metre of the picture; corrected: through the corrected colour table.
void Draw(benchmark::State& state, int32_t density, bool corrected) {
    static TView view;
    TRasterMapLayer& l = Layer();
    l.XPelsPerMeter = density;
    l.YPelsPerMeter = density;
    l.CanCorrect = corrected;
    for (auto _ : state)
        l.Draw(*view.VP, view.Proj, view.Rect, {}, false, false);
    state.counters["pixels"] = double(kViewWidth) * kViewHeight;
}

// 72 dots an inch: an image pixel is 1.33 screen pixels, the view shows 1440 x 810 of them.
void BM_DrawZoomedIn(benchmark::State& state) {
    Draw(state, k72Dpi, true);
}
void BM_DrawZoomedInAsStored(benchmark::State& state) {
    Draw(state, k72Dpi, false);
}
// The whole picture on 1000 screen rows.
void BM_DrawWhole(benchmark::State& state) {
    Draw(state, 3780 * kSide / 1000, true);
}

void BM_ReadFile(benchmark::State& state) {
    TRasterMapLayer l;
    l.SetRasterFileName(Folder().filePath(QStringLiteral("big.bmp")));
    l.SetIsDeviceIndependent(true);
    for (auto _ : state) {
        l.Load();
        benchmark::DoNotOptimize(l.Bitmap());
    }
}

BENCHMARK(BM_DrawZoomedIn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_DrawZoomedInAsStored)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_DrawWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    bench::TOffscreenApp<> app(argc, argv);
    const QString path = WritePicture();
    bench::ResetPeakResident();
    const double before = bench::ResidentMiB();
    TRasterMapLayer& l = Layer();
    l.SetRasterFileName(path);
    l.SetIsDeviceIndependent(true);
    l.Generate();
    if (!l.Bitmap()) {
        std::fprintf(stderr, "%s\n", qPrintable(l.ErrorReport.join(QLatin1Char('\n'))));
        return 1;
    }
    std::printf("%d x %d pixels, 8 bits, %.0f MiB held, %.0f MiB peak while read; a %d x %d view\n",
                kSide, kSide, bench::ResidentMiB() - before, bench::PeakResidentMiB() - before,
                kViewWidth, kViewHeight);
    bench::TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_DrawZoomedIn", "BM_DrawZoomedInAsStored", "BM_DrawWhole"})
        if (reporter.Times.count(name))
            std::printf("%-24s %8.1f ms a drawing (target 150)\n", name, reporter.Times.at(name));
    return 0;
}
