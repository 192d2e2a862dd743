// Shapefile reading and writing: 100,000 polygons of 20 nodes with 10 attribute columns, read
// with the shapefile reader and written with the shapefile writer, against ogr2ogr copying the
// same shapefile in the same run. MB/s count the size of the shapefile (.shp, .shx and .dbf).
#include "foundation/core/numeric.h"
#include "graphics/geom_object.h"
#include "tables/shape_exporter.h"
#include "tables/shape_importer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "time_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using namespace corvane;

namespace {

// Polygon i sits in grid column i % kGridColumns and row i / kGridColumns, so 100,000 polygons
// fill 400 columns by 250 rows; polygon 401, for example, is centred at 14.01, 50.01 degrees.
constexpr int kPolygons = 100000;
constexpr int kColumns = 10;
constexpr int kRingNodes = 20;
constexpr int kGridColumns = 400;

// Images[i] and Values[i] describe polygon i; each Values entry holds kColumns cells in the order
// Write declares its columns.
struct TData {
    std::vector<TVariant> Images;
    std::vector<std::vector<TVariant>> Values;
};

// Irregular rings on a grid of 0.01-degree cells, and attributes of every kind.
const TData& Data() {
    // Built once, on the first call, and shared by every benchmark.
    static const TData data = [] {
        TData d;
        d.Images.reserve(kPolygons);
        d.Values.reserve(kPolygons);
        std::vector<TDoublePoint> ring(kRingNodes);
        for (int i = 0; i < kPolygons; ++i) {
            const double cx = 14.0 + 0.01 * (i % kGridColumns);
            const double cy = 50.0 + 0.01 * (i / kGridColumns);
            // k runs from 0 to 18, giving 19 distinct nodes at falling angles, so the ring runs
            // clockwise. The radius stays within 0.004 ± 0.0005 degrees, which keeps neighbours
            // 0.01 degrees apart from touching.
            for (int k = 0; k < kRingNodes - 1; ++k) {
                const double a = -2 * M_PI * k / (kRingNodes - 1);
                const double r = 0.004 + 0.0005 * std::sin(7.0 * a + i);
                ring[size_t(k)] = {DegToRad(cx + r * std::cos(a)), DegToRad(cy + r * std::sin(a))};
            }
            // The twentieth node repeats the first and closes the ring.
            ring.back() = ring.front();
            d.Images.push_back(TGeomObject::CreateFromCoordPoints(kRingNodes, ring.data(), kImArea)
                                   ->AsVariantGeom());
            // Cells follow the column order of Write; the date runs over 3000 day numbers from
            // 40000, and the strings hold Polish letters.
            d.Values.push_back({
                TVariant(int32_t(i + 1)),
                TVariant(1.2345 * i + 0.001),
                TVariant(0.04 + i * 1e-7),
                TVariant(int32_t(i % 17)),
                TVariant(QStringLiteral("Płat nr %1").arg(i)),
                TVariant(i % 3 ? QStringLiteral("łąka") : QStringLiteral("las")),
                TVariant::FromDate(40000.0 + i % 3000),
                TVariant(i % 2 == 0),
                TVariant(1.0 / (i + 1)),
                TVariant(int64_t(i) * 1000003),
            });
        }
        return d;
    }();
    return data;
}

// Declares ten columns matching TData's cells and creates the files. Each record then takes all
// its cells, then its geometry, before AppendRecord; Close ends the shapefile.
void Write(const QString& name) {
    TESRIShapeExporter w(name);
    w.AddColumn(QStringLiteral("ID"), TExtUnitype{varInteger}, 0);
    w.AddColumn(QStringLiteral("AREA"), TExtUnitype{varDouble}, 0);
    w.AddColumn(QStringLiteral("PERIMETER"), TExtUnitype{varDouble}, 0);
    w.AddColumn(QStringLiteral("CLASS"), TExtUnitype{varSmallint}, 0);
    // Names reach 13 characters ("Płat nr 99999"), within the width of 24.
    w.AddColumn(QStringLiteral("NAME"), TExtUnitype{varUString}, 24);
    w.AddColumn(QStringLiteral("HABITAT"), TExtUnitype{varUString}, 16);
    w.AddColumn(QStringLiteral("SURVEYED"), TExtUnitype{varDate}, 0);
    w.AddColumn(QStringLiteral("PROTECTED"), TExtUnitype{varBoolean}, 0);
    w.AddColumn(QStringLiteral("WEIGHT"), TExtUnitype{varDouble}, 0);
    w.AddColumn(QStringLiteral("CODE"), TExtUnitype{varInt64}, 0);
    w.CreateOnDisk();
    const TData& d = Data();
    for (int i = 0; i < kPolygons; ++i) {
        for (int c = 0; c < kColumns; ++c)
            w.SetVData(c, d.Values[size_t(i)][size_t(c)]);
        w.SetImage(d.Images[size_t(i)]);
        w.AppendRecord();
    }
    w.Close();
}

// One temporary folder for the whole process; Qt removes it when the object is destroyed at exit.
QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

// The source is written on the first call only; later calls return the same path without writing.
QString Source() {
    static const QString name = [] {
        const QString n = Dir().filePath(QStringLiteral("source.shp"));
        Write(n);
        return n;
    }();
    return name;
}

int64_t ShapefileBytes(const QString& shp) {
    // Drops "shp" but keeps the dot, so ".../source.shp" becomes ".../source." and the three
    // extensions can be appended.
    const QString base = shp.left(shp.size() - 3);
    return QFileInfo(base + QStringLiteral("shp")).size() +
           QFileInfo(base + QStringLiteral("shx")).size() +
           QFileInfo(base + QStringLiteral("dbf")).size();
}

// All three benchmarks report the source's size, so their MB/s measure the same amount of data.
void Count(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * ShapefileBytes(Source()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons);
}

void BM_ReadShapefile(benchmark::State& state) {
    const QString source = Source();
    for (auto _ : state) {
        TESRIShapeImporter r(source);
        r.Open();
        int64_t n = 0;
        // Every cell and the geometry's bytes are fetched, so each record is fully read.
        while (r.NextRecord()) {
            for (int c = 0; c < r.ColumnCount(); ++c)
                benchmark::DoNotOptimize(r.GetVData(c));
            n += r.Image().BytesValue().size();
        }
        benchmark::DoNotOptimize(n);
    }
    Count(state);
}

void BM_WriteShapefile(benchmark::State& state) {
    // Makes sure the source exists outside the timed loop, so only the write of the target is
    // measured.
    Source();
    const QString target = Dir().filePath(QStringLiteral("written.shp"));
    for (auto _ : state)
        Write(target);
    Count(state);
}

void BM_Ogr2OgrCopy(benchmark::State& state) {
    const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    // A skipped run is not stored by TTimeReporter, so main then prints no ratio.
    if (ogr2ogr.isEmpty()) {
        state.SkipWithError("ogr2ogr is not installed");
        return;
    }
    const QString source = Source();
    const QString target = Dir().filePath(QStringLiteral("copied.shp"));
    for (auto _ : state) {
        QProcess p;
        // -overwrite lets each iteration replace copied.shp; ogr2ogr takes the destination before
        // the source.
        p.start(ogr2ogr, {QStringLiteral("-overwrite"), QStringLiteral("-f"),
                          QStringLiteral("ESRI Shapefile"), target, source});
        // The wait is limited to 600,000 ms, that is ten minutes.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("ogr2ogr failed");
            return;
        }
    }
    Count(state);
}

BENCHMARK(BM_ReadShapefile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_WriteShapefile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Ogr2OgrCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // This is the first call to Source, so the source shapefile is written here, before any
    // benchmark runs.
    std::printf("Shapefile: %d polygons of %d nodes, %d columns, %.1f MB\n", kPolygons, kRingNodes,
                kColumns, ShapefileBytes(Source()) / 1e6);
    bench::TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.Times;
    // Ratios of real times per iteration: a value above 1 means slower than ogr2ogr's copy.
    if (t.count("BM_ReadShapefile") && t.count("BM_WriteShapefile") && t.count("BM_Ogr2OgrCopy"))
        std::printf("Ratio to ogr2ogr's copy: read %.2f, write %.2f, read + write %.2f\n",
                    t.at("BM_ReadShapefile") / t.at("BM_Ogr2OgrCopy"),
                    t.at("BM_WriteShapefile") / t.at("BM_Ogr2OgrCopy"),
                    (t.at("BM_ReadShapefile") + t.at("BM_WriteShapefile")) /
                        t.at("BM_Ogr2OgrCopy"));
    return 0;
}
