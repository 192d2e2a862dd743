// Exports of 100,000 records with polygons from an in-memory table to MIF/MID and to a
// shapefile, next to ogr2ogr converting the same polygons (read from the shapefile this export
// writes) to MIF and to a shapefile in one run. Items are records.
#include "time_reporter.h"

#include "data/exports.h"
#include "foundation/core/numeric.h"
#include "graphics/geom_object.h"
#include "tests/data/memory_table.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace corvane;

namespace {

constexpr int kRecords = 100000;
constexpr int kRingNodes = 16;
const TArrayOfInteger kFields = {1, 2, 3, 4};
constexpr int kImageField = 5;

const QDir& Dir() {
    // The folder is created once, on the first call, and reused by every export and by ogr2ogr's
    // output.
    static QTemporaryDir* dir = new QTemporaryDir;
    static const QDir d(dir->path());
    return d;
}

// Table w (ID, NAZWA, POLE, DZIEN, IMAGE): a clockwise ring of kRingNodes nodes (the closing one
// included) around each point of a 400 x 250 grid.
test::TMemoryDatabase& Database() {
    static test::TMemoryDatabase* db = [] {
        auto* d = new test::TMemoryDatabase;
        auto& w = d->Add(QStringLiteral("w"), {{QStringLiteral("ID"), kUniInteger, 8},
                                               {QStringLiteral("NAZWA"), kUniText, 20},
                                               {QStringLiteral("POLE"), kUniNumber, 8},
                                               {QStringLiteral("DZIEN"), kUniDate, 8},
                                               {QStringLiteral("IMAGE"), kUniBlob, 10}});
        std::vector<TDoublePoint> ring(kRingNodes);
        for (int i = 0; i < kRecords; ++i) {
            // 100,000 records on 400 columns make 250 rows. Columns step 0.1 degrees from 14 and
            // rows 0.02 from 49, so record 401 is centred at (14.1, 49.02).
            const double cx = 14 + (i % 400) * 0.1;
            const double cy = 49 + (i / 400) * 0.02;
            for (int k = 0; k < kRingNodes; ++k) {
                // The angle uses k % 15, so node 15 returns to angle 0 and closes the ring on node
                // 0. The minus sign makes successive nodes run clockwise in 24-degree steps.
                const double a = -2 * std::numbers::pi * (k % (kRingNodes - 1)) / (kRingNodes - 1);
                // The half-widths of 0.04 and 0.008 degrees are below half the grid steps (0.05
                // and 0.01), so neighbouring rings do not touch. Coordinates are stored in
                // radians.
                ring[size_t(k)] = {DegToRad(cx + 0.04 * std::cos(a)),
                                   DegToRad(cy + 0.008 * std::sin(a))};
            }
            // DZIEN cycles through 1000 day numbers from 45000, and POLE grows by 0.125 per
            // record.
            w.AddRow({TVariant(int64_t(i)), TVariant(QStringLiteral("obszar %1").arg(i)),
                      TVariant(i * 0.125), TVariant::FromDate(45000 + i % 1000),
                      TGeomObject::CreateFromCoordPoints(kRingNodes, ring.data(), kImArea)
                          ->AsVariantGeom()});
        }
        return d;
    }();
    return *db;
}

template <typename TExport> void Export(benchmark::State& state, const QString& file, TExport e) {
    // The table is built before timing starts, so its cost is not charged to the first iteration.
    Database();
    for (auto _ : state) {
        // Each iteration opens a fresh data source on the table, so every export reads it from the
        // start.
        auto ds = Database().Open(QString(), QStringLiteral("w"));
        ds->Open(false, false);
        e(*ds, Dir().filePath(file));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_ExportMIF(benchmark::State& state) {
    Export(state, QStringLiteral("w.mif"), [](TDataSource& ds, const QString& file) {
        MapInfoExport(ds, file, kFields, kImageField);
    });
}

void BM_ExportSHP(benchmark::State& state) {
    Export(state, QStringLiteral("w.shp"), [](TDataSource& ds, const QString& file) {
        ESRIShapeExport2(ds, file, kFields, kImageField);
    });
}

// The shapefile the export writes, as ogr2ogr's source.
QString Source() {
    // The source is written once, by the same export as BM_ExportSHP, into its own file,
    // source.shp. Later writes of w.shp leave it unchanged.
    static const QString source = [] {
        const QString file = Dir().filePath(QStringLiteral("source.shp"));
        auto ds = Database().Open(QString(), QStringLiteral("w"));
        ds->Open(false, false);
        ESRIShapeExport2(*ds, file, kFields, kImageField);
        return file;
    }();
    return source;
}

void Ogr2Ogr(benchmark::State& state, const QStringList& format, const QString& target) {
    const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    if (ogr2ogr.isEmpty()) {
        state.SkipWithError("ogr2ogr is not installed");
        return;
    }
    const QString source = Source();
    QDir out(Dir().filePath(QStringLiteral("ogr")));
    for (auto _ : state) {
        // Clearing and recreating the output folder is excluded from timing, and each conversion
        // starts in an empty folder.
        state.PauseTiming();
        out.removeRecursively();
        out.mkpath(QStringLiteral("."));
        state.ResumeTiming();
        QProcess p;
        // Format options come first, then the destination, then the source, in the order ogr2ogr
        // takes them.
        p.start(ogr2ogr, format + QStringList{out.filePath(target), source});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("ogr2ogr failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_Ogr2OgrMIF(benchmark::State& state) {
    Ogr2Ogr(state,
            {QStringLiteral("-f"), QStringLiteral("MapInfo File"), QStringLiteral("-dsco"),
             QStringLiteral("FORMAT=MIF")},
            QStringLiteral("ogr.mif"));
}

void BM_Ogr2OgrSHP(benchmark::State& state) {
    Ogr2Ogr(state, {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile")},
            QStringLiteral("ogr.shp"));
}

BENCHMARK(BM_ExportMIF)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ExportSHP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Ogr2OgrMIF)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Ogr2OgrSHP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("%d records, polygons of %d nodes, %d columns\n", kRecords, kRingNodes,
                int(kFields.size()));
    bench::TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.Times;
    // A pair is printed only when both benchmarks ran. A value above 1 means our export took
    // longer than ogr2ogr.
    const auto ratio = [&](const char* ours, const char* theirs) {
        if (t.count(ours) && t.count(theirs))
            std::printf("%s / %s: %.2f\n", ours, theirs, t.at(ours) / t.at(theirs));
    };
    ratio("BM_ExportMIF", "BM_Ogr2OgrMIF");
    ratio("BM_ExportSHP", "BM_Ogr2OgrSHP");
    return 0;
}
