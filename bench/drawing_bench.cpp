// Drawing through the device context and writing TIFF: 50,000 filled and outlined polygons of 40
// nodes on a 1920 x 1080 raster in the map's mapping, and a 10,000 x 10,000 8-bit TIFF written
// row by row, next to gdal_translate writing the same raster in the same run.
#include "graphics/tiff.h"
#include "graphics/viewport.h"
#include "platform/dib.h"
#include "platform/surfaces.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "memory_usage.h"
#include "time_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace corvane;

namespace {

constexpr int kPolygons = 50000;
constexpr int kNodes = 40;
// At 8 bits a pixel the test raster holds 10,000 x 10,000 bytes, which main prints as 100 MB.
constexpr int kTiffSide = 10000;

// Irregular star-shaped rings spread over the view, in logical units of a 96-dpi viewport at
// zoom 1 (about 14 logical units a pixel), 4 to 40 pixels across.
const std::vector<std::vector<TPoint>>& Polygons() {
    // The rings are built on the first call and kept. The fixed seed 13 gives the same geometry on
    // every run and to every benchmark that draws them.
    static const std::vector<std::vector<TPoint>> polygons = [] {
        std::mt19937 rng(13);
        std::uniform_real_distribution<double> cx(-960, 960), cy(-540, 540), radius(2, 20),
            wobble(0.6, 1.0);
        // 254/96 is about 2.646, its square about 7.0, so a pixel spans about 14.0 logical units.
        const double unitsPerPixel = 2 * std::pow(254.0 / 96, 2);
        std::vector<std::vector<TPoint>> all(kPolygons);
        for (auto& ring : all) {
            const double x = cx(rng), y = cy(rng), r = radius(rng);
            // Each ring holds exactly kNodes points and is left open: no point repeats the first.
            for (int k = 0; k < kNodes; ++k) {
                // Angles step by 360/40 = 9 degrees. Each node's distance is 0.6r to r, so a ring
                // of radius 20 px has nodes 12 to 20 px from its centre.
                const double a = 2 * M_PI * k / kNodes, d = r * wobble(rng);
                // Pixel positions are scaled to logical units and truncated, so a centre at x =
                // 100 px lands at about 1400 units.
                ring.push_back(TPoint{int32_t((x + d * std::cos(a)) * unitsPerPixel),
                                      int32_t((y + d * std::sin(a)) * unitsPerPixel)});
            }
        }
        return all;
    }();
    return polygons;
}

void BM_FillAndOutlinePolygons(benchmark::State& state) {
    const auto& polygons = Polygons();
    auto vp = TBitmapViewport::CreatePx(1920, 1080, 96, 24);
    vp->SetMapping(mmAnisotropic, 960, 540);
    vp->SetZoom(1.0);
    Dc& dc = *vp->DC;
    // The pen is selected once and kept. Only the brush changes per polygon, so each draw also
    // pays for one brush selection.
    dc.SelectPen(TPen{psSolid, 0, RGBColor(20, 20, 60)});
    for (auto _ : state) {
        for (size_t i = 0; i < polygons.size(); ++i) {
            // Each polygon gets a new solid brush derived from its index.
            dc.SelectBrush(SolidBrush(RGBColor(int(i * 37), int(i * 91), int(i * 13))));
            dc.Polygon(polygons[i]);
        }
        // Reading one pixel after each pass uses the drawing's result, so the drawing loop is not
        // dropped.
        benchmark::DoNotOptimize(vp->Bitmap->Pixel(960, 540));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons);
}

// An 8-bit bitmap held as the device-independent rows a writer reads.
class TMemoryDib : public IDibSection {
public:
    // m_rowBytes is both the stride of m_bits and the amount ReadScanLine copies per row. m_bits
    // is sized from it, which relies on m_rowBytes being declared before m_bits.
    TMemoryDib(int32_t w, int32_t h)
        : m_rowBytes(DibRowBytes(w, 8)), m_bits(size_t(m_rowBytes) * h) {
        m_header.biWidth = w;
        m_header.biHeight = h;
        m_header.biBitCount = 8;
        // 3780 pixels a metre times 0.0254 m an inch is about 96 dpi.
        m_header.biXPelsPerMeter = m_header.biYPelsPerMeter = 3780;
        // Every byte, including any bytes past the row width, gets a fixed value derived from its
        // offset, so the data is the same each run.
        for (size_t i = 0; i < m_bits.size(); ++i)
            m_bits[i] = uint8_t((i * 7) ^ (i >> 11));
        // There is one palette entry per 8-bit index, each built from its index.
        for (int i = 0; i < 256; ++i)
            m_table.push_back(TRGBQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0});
    }
    TBitmapInfoHeader DibHeader() const override { return m_header; }
    std::vector<TRGBQuad> DibColorTable() const override { return m_table; }
    // This copies exactly m_rowBytes bytes of row `line`. `dest` must hold that many, and `line`
    // must lie in 0..height-1.
    void ReadScanLine(int32_t line, uint8_t* dest) const override {
        std::memcpy(dest, m_bits.data() + size_t(line) * size_t(m_rowBytes), size_t(m_rowBytes));
    }

private:
    TBitmapInfoHeader m_header;
    int64_t m_rowBytes;
    std::vector<uint8_t> m_bits;
    std::vector<TRGBQuad> m_table;
};

// One temporary folder is shared by all file-writing benchmarks. It is created on first use, and
// QTemporaryDir removes it when it is destroyed at exit.
QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

const TMemoryDib& Raster() {
    // The 100 MB raster is filled once, on first use, and shared by the writer benchmark and the
    // gdal source.
    static const TMemoryDib raster(kTiffSide, kTiffSide);
    return raster;
}

QString WrittenTiff() {
    return Dir().filePath(QStringLiteral("written.tif"));
}

// Set by BM_WriteTiff8Bit and read by main after all benchmarks have run.
double g_writerPeakMiB = 0;

void BM_WriteTiff8Bit(benchmark::State& state) {
    const TMemoryDib& raster = Raster();
    // The baseline is taken after Raster() has built the 100 MB raster. With the peak reset just
    // after, the counter measures only what writing adds above the raster.
    const double before = bench::ResidentMiB();
    bench::ResetPeakResident();
    for (auto _ : state) {
        TTIFF tiff;
        tiff.AssignDIBSection(raster);
        tiff.Save(WrittenTiff());
    }
    g_writerPeakMiB = bench::PeakResidentMiB() - before;
    // Bytes per iteration are the size of the file the last iteration left on disk.
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(WrittenTiff()).size());
    state.counters["peak_extra_MiB"] = g_writerPeakMiB;
}

// The same raster from a drawing surface: 32-bit pixels reduced to the colour cube row by row.
void BM_WriteTiffFromBitmapViewport(benchmark::State& state) {
    // The 2000 polygons are drawn once, before the timed loop. Only MakeGeoTIFF and Save are
    // measured.
    auto vp = TBitmapViewport::CreatePx(kTiffSide, kTiffSide, 96, 8);
    vp->SetMapping(mmAnisotropic, kTiffSide / 2, kTiffSide / 2);
    vp->SetZoom(1.0);
    for (size_t i = 0; i < 2000; ++i) {
        vp->DC->SelectBrush(SolidBrush(RGBColor(int(i * 37), int(i * 91), int(i * 13))));
        vp->DC->Polygon(Polygons()[i]);
    }
    const QString name = Dir().filePath(QStringLiteral("viewport.tif"));
    for (auto _ : state) {
        std::unique_ptr<TGeoTIFF> tiff = vp->MakeGeoTIFF();
        tiff->Save(name);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(name).size());
}

void BM_GdalTranslate8Bit(benchmark::State& state) {
    // gdal_translate is looked up on PATH. If it is absent, the benchmark reports an error instead
    // of timing.
    const QString gdal = QStandardPaths::findExecutable(QStringLiteral("gdal_translate"));
    if (gdal.isEmpty()) {
        state.SkipWithError("gdal_translate is not installed");
        return;
    }
    // The source TIFF is written here if it does not exist yet, so this benchmark also works when
    // run on its own through a filter.
    if (!QFileInfo::exists(WrittenTiff())) {
        TTIFF tiff;
        tiff.AssignDIBSection(Raster());
        tiff.Save(WrittenTiff());
    }
    const QString target = Dir().filePath(QStringLiteral("translated.tif"));
    for (auto _ : state) {
        QProcess p;
        // -q silences progress output, and -of GTiff sets the output format.
        p.start(gdal, {QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("GTiff"),
                       WrittenTiff(), target});
        // The wait is 600,000 ms, ten minutes. A timeout or a nonzero exit code ends the benchmark
        // with an error.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("gdal_translate failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(target).size());
}

BENCHMARK(BM_FillAndOutlinePolygons)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_WriteTiff8Bit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_GdalTranslate8Bit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_WriteTiffFromBitmapViewport)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    // Initialize consumes the benchmark flags, such as filters, from argc/argv.
    benchmark::Initialize(&argc, argv);
    std::printf(
        "Drawing: %d polygons of %d nodes on 1920 x 1080; TIFF: %d x %d, 8 bits (%.0f MB)\n",
        kPolygons, kNodes, kTiffSide, kTiffSide, double(kTiffSide) * kTiffSide / 1e6);
    bench::TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.Times;
    // The ratio and peak are printed only when both TIFF benchmarks ran; a filter may leave one
    // out.
    if (t.count("BM_WriteTiff8Bit") && t.count("BM_GdalTranslate8Bit"))
        std::printf("TIFF writer time / gdal_translate time: %.2f; writer's peak memory above the "
                    "raster: %.1f MiB\n",
                    t.at("BM_WriteTiff8Bit") / t.at("BM_GdalTranslate8Bit"), g_writerPeakMiB);
    return 0;
}
