// Data sources over in-memory keyed tables: an inner join of 100,000 rows with a keyed table of
// 10,000 rows through the SQL view, and building a navigator over 100,000 records and stepping
// through them by record number, on the table and on a view of it.
#include "data/sql.h"
#include "tests/data/memory_table.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace corvane;

namespace {

constexpr int kMasterRows = 100000;
constexpr int kSlaveRows = 10000;

// m (id, a, b): a names a row of d for nine rows in ten; d (k, v) is keyed by k.
test::TMemoryDatabase& Database() {
    static test::TMemoryDatabase* db = [] {
        auto* d = new test::TMemoryDatabase;
        std::mt19937 random(5);
        auto& m = d->Add(QStringLiteral("m"),
                         {{QStringLiteral("id"), kUniInteger, 8},
                          {QStringLiteral("a"), kUniInteger, 8},
                          {QStringLiteral("b"), kUniNumber, 8}},
                         {1});
        for (int i = 0; i < kMasterRows; ++i)
            m.AddRow({TVariant(int64_t(i)), TVariant(int64_t(random() % (kSlaveRows * 10 / 9))),
                      TVariant(i * 0.25)});
        auto& s = d->Add(
            QStringLiteral("d"),
            {{QStringLiteral("k"), kUniInteger, 8}, {QStringLiteral("v"), kUniText, 12}}, {1});
        std::vector<int> keys(kSlaveRows);
        std::iota(keys.begin(), keys.end(), 0);
        std::shuffle(keys.begin(), keys.end(), random);
        for (int k : keys)
            s.AddRow({TVariant(int64_t(k)), TVariant(QStringLiteral("v%1").arg(k))});
        return d;
    }();
    return *db;
}

// Opening the view and reading every field of every joined row; items are joined rows.
void BM_InnerJoin(benchmark::State& state) {
    Database();
    int64_t rows = 0;
    for (auto _ : state) {
        auto view =
            DataSourceFromName(QStringLiteral("SELECT id, b, v FROM m, d WHERE a = d.k"), {});
        view->Open(false, false);
        view->SetToBegin();
        while (view->GetNextRecord()) {
            for (int n = 1; n <= 3; ++n)
                benchmark::DoNotOptimize(view->GetFieldAsVariant(n));
            ++rows;
        }
    }
    state.SetItemsProcessed(rows);
}

// MakeNavig, then every record by number; items are records visited.
void Navigate(benchmark::State& state, std::unique_ptr<TDataSource> ds) {
    ds->Open(false, false);
    int64_t visited = 0;
    for (auto _ : state) {
        ds->MakeNavig();
        const int count = ds->RecordCount();
        for (int n = 1; n <= count; ++n) {
            ds->NavigGoto(n);
            ds->GetCurrentRecord(false);
            benchmark::DoNotOptimize(ds->GetFieldAsVariant(2));
        }
        visited += count;
    }
    state.SetItemsProcessed(visited);
}

void BM_NavigateTable(benchmark::State& state) {
    Navigate(state, Database().Open({}, QStringLiteral("m")));
}

void BM_NavigateView(benchmark::State& state) {
    Navigate(state, DataSourceFromName(QStringLiteral("SELECT id, a + 1 FROM m"), {}));
}

} // namespace

BENCHMARK(BM_InnerJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavigateTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavigateView)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
