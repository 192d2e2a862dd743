// A range layer of labels over 100,000 records of an in-memory keyed table: generated from a
// range expression and a label expression, and synchronised after a tenth of the records changed
// their value and their name.
#include "graphics/geom_object.h"
#include "maps/range_layer.h"
#include "tests/data/memory_table.h"

#include <benchmark/benchmark.h>

#include <numbers>

using namespace corvane;

namespace {

constexpr int kRecords = 100000;
const QString kTable = QStringLiteral("/bench/parcels.dbf");

// A point a little apart from its neighbours, as a geometry blob.
TVariant PointBlob(int i) {
    const double deg = std::numbers::pi / 180;
    const TDoublePoint p{(14 + (i % 400) * 0.01) * deg, (50 + (i / 400) * 0.01) * deg};
    QByteArray blob;
    TGeomObject::CreateFromCoordPoints(1, &p, kImPoint)->SaveGeometryBlob(blob);
    return TVariant::FromAnsiString(blob);
}

// ID (key), VAL, NAME, GEOM.
struct TBenchTable {
    test::TMemoryDatabase Db;
    test::TMemoryTableData& Table;

    TBenchTable()
        : Table(Db.Add(kTable,
                       {{QStringLiteral("ID"), kUniInteger, 10},
                        {QStringLiteral("VAL"), kUniNumber, 12},
                        {QStringLiteral("NAME"), kUniText, 20},
                        {QStringLiteral("GEOM"), kUniBlob, 10}},
                       {1})) {
        for (int i = 0; i < kRecords; ++i)
            Table.AddRow({TVariant(int64_t(i)), TVariant((i * 37 % 1000) / 10.0),
                          TVariant(QStringLiteral("Działka %1").arg(i)), PointBlob(i)});
    }
};

TBenchTable& Table() {
    static TBenchTable* t = new TBenchTable;
    return *t;
}

// Five ranges of VAL, each record labelled with its NAME.
std::unique_ptr<TRangeMapLayer> LabelLayer() {
    auto l = std::make_unique<TRangeMapLayer>();
    l->SetImType(litLABEL);
    l->DataSourceName = kTable;
    l->ImageName = QStringLiteral("GEOM");
    l->Range1ExprStr = QStringLiteral("VAL");
    l->LabelExprStr = QStringLiteral("NAME");
    for (int r = 0; r < 5; ++r) {
        TTextMapRange range;
        range.Lo = QString::number(r * 20);
        range.Hi = QString::number(r * 20 + 20);
        l->SetRange1(r + 1, range);
    }
    return l;
}

void BM_GenerateRangeLayer(benchmark::State& state) {
    Table();
    auto l = LabelLayer();
    int64_t records = 0;
    for (auto _ : state) {
        l->Generate();
        records += kRecords;
    }
    if (l->ObjCount() != kRecords || !l->ErrorReport.isEmpty())
        state.SkipWithError("not every record made its label");
    state.SetItemsProcessed(records);
}
BENCHMARK(BM_GenerateRangeLayer)->Unit(benchmark::kMillisecond);

// Each round changes another tenth of the records; the layer examines all of them.
void BM_SynchronizeAfterATenthChanged(benchmark::State& state) {
    test::TMemoryTableData& t = Table().Table;
    auto l = LabelLayer();
    l->Generate();
    int round = 0;
    int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = round % 10; i < kRecords; i += 10) {
            t.Rows[size_t(i)][1] = TVariant(((i + round) * 37 % 1000) / 10.0);
            t.Rows[size_t(i)][2] = TVariant(QStringLiteral("Działka %1/%2").arg(i).arg(round));
        }
        state.ResumeTiming();
        l->Synchronize(false);
        records += kRecords;
    }
    if (l->ObjCount() != kRecords || l->SyncInfo.SynchronizedCount != kRecords)
        state.SkipWithError("the synchronisation lost labels");
    // Every object whose record gives it drawers counts as changed, not only the tenth.
    state.counters["changed"] = l->SyncInfo.ChangedCount;
    state.SetItemsProcessed(records);
}
BENCHMARK(BM_SynchronizeAfterATenthChanged)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
