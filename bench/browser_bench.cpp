// The browsers: the MST paths grid of 5,000 paths of 100 steps sorted by "Path", and the
// coverage browser opened on a 100,000-patch coverage after a run and sorted by transit density;
// the whole road on that coverage through the main window beside the engine session alone.
#include "coverage_mesh.h"
#include "quiet_services.h"
#include "tests/support/offscreen.h"

#include "app/main_form.h"
#include "app/paths_form.h"
#include "app/save_results_dialog.h"
#include "app/shp_browser_form.h"
#include "engine/coverage.h"
#include "engine/paths_generator.h"
#include "engine/session.h"
#include "engine/travel_matrix.h"
#include "foundation/core/numeric.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"
#include "tables/shape_exporter.h"
#include "widgets/style.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

using namespace corvane;

namespace {

// WriteMesh builds a kSide × kSide mesh, and the CELL, ROW and COL columns are computed from
// kSide, so changing it changes every attribute.
constexpr int kSide = 316;      // 99,856 patches
constexpr int kTerminals = 100; // of the run whose transit density is sorted
// With kSteps 100, sources are drawn from columns and rows 100..200, so a target up to 100 edges
// away stays inside 0..300, the last index being kLattice - 1.
constexpr int kLattice = 301;   // patches per side of the paths' graph
constexpr int kSources = 50;    // each with kTargets paths
constexpr int kTargets = 100;
constexpr int kSteps = 100;
constexpr int kRoadTerminals = 1000; // of the whole road through the window

// Shared by the two grid benchmarks; the whole road uses its own TRoadServices.
bench::TQuietServices g_services;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A lattice of unit edges and, from kSources patches in its middle, paths to kTargets patches
// kSteps edges away each: every shortest path has kSteps steps.
struct TPathsFixture {
    // Each lattice patch gets up to four neighbours in Adj. A matrix entry of 1.0 is written only
    // when the neighbour's index is smaller, so each undirected edge is written once, in the
    // (larger, smaller) slot.
    TPathsFixture() : Matrix(kLattice * kLattice) {
        const int n = kLattice * kLattice;
        Adj.resize(static_cast<size_t>(n));
        auto at = [](int x, int y) { return y * kLattice + x; };
        for (int y = 0; y < kLattice; ++y)
            for (int x = 0; x < kLattice; ++x) {
                const int p = at(x, y);
                for (const auto& [dx, dy] : {std::pair(0, -1), {-1, 0}, {1, 0}, {0, 1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= kLattice || ny >= kLattice)
                        continue;
                    Adj[static_cast<size_t>(p)].push_back(at(nx, ny));
                    if (at(nx, ny) < p)
                        *Matrix.GetItemWritePtr(p, at(nx, ny)) = 1.0;
                }
            }
        // The fixed seed gives the same sources and targets on every run, so sort times compare
        // across runs.
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> middle(kSteps, kLattice - 1 - kSteps);
        std::uniform_int_distribution<int> offset(-kSteps, kSteps);
        TArrayOfInteger sources;
        for (int s = 0; s < kSources; ++s) {
            const int x = middle(rng), y = middle(rng);
            sources.push_back(at(x, y));
            for (int t = 0; t < kTargets; ++t) {
                const int dx = offset(rng);
                // Here |dx| + |dy| is always kSteps; for example dx = -30 gives dy = ±70. On a
                // unit-edge lattice that is the shortest path length, so each of the 5,000 paths
                // has exactly 100 steps. Repeated source–target pairs are possible.
                const int dy = (rng() % 2 ? 1 : -1) * (kSteps - std::abs(dx));
                Paths.push_back({at(x, y), at(x + dx, y + dy)});
                Weights.push_back(kSteps);
            }
        }
        // The constructor body runs after Matrix and Adj are built, so the generator gets filled
        // structures. The construction then blocks, polling WaitReady(100) until it returns true,
        // with no timeout.
        Generator = std::make_unique<TPathsGenerator>(Matrix, Adj);
        Generator->Start(sources);
        while (!Generator->WaitReady(100)) {
        }
    }

    TTravelMatrix Matrix;
    TGraphAdjacencyIndexList Adj;
    TPathEnumeration Paths;
    TArrayOfWeight Weights;
    std::unique_ptr<TPathsGenerator> Generator;
};

void BM_SortPathsByPath(benchmark::State& state) {
    // The fixture is static, so the lattice and the generator's work are built once, on the first
    // call and before the timed loop, and shared by all repetitions.
    static const TPathsFixture fixture;
    TPathsGrid grid(g_services);
    grid.Setup();
    double reset = 0, sort = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Reset and the sort are timed apart with steady_clock and averaged per iteration into the
        // reset_s and sort_s counters.
        grid.Reset(fixture.Paths, fixture.Weights, fixture.Generator.get());
        reset += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        // The timed sort is a click on the fixed cell of column 3, row 0.
        grid.FixedCellClick(3, 0);
        sort += Seconds(t0);
    }
    // Every path has kSteps steps, so column 5 of the row GetPhRow(1) maps to must read "100"; any
    // other text marks the run as an error.
    if (grid.CellText(5, grid.GetPhRow(1)) != QString::number(kSteps))
        state.SkipWithError("a path of the wrong length");
    state.counters["paths"] = static_cast<double>(fixture.Paths.size());
    state.counters["reset_s"] = reset / static_cast<double>(state.iterations());
    state.counters["sort_s"] = sort / static_cast<double>(state.iterations());
}

// Writes the mesh as a polygon shapefile with five attribute columns.
QString WriteMesh(const QString& folder) {
    // One inner vertex per edge and file order, so record i is cell i.
    const bench::TCoverageMesh mesh = bench::MakeCoverageMesh(kSide, 1, false);
    const QString name = QDir(folder).filePath("mesh.shp");
    TESRIShapeExporter writer(name);
    const TExtUnitype integer = TExtUnitype::Create(varInteger);
    const TExtUnitype number = TExtUnitype::Create(varDouble);
    writer.AddColumn(QStringLiteral("CELL"), integer, 0);
    writer.AddColumn(QStringLiteral("ROW"), integer, 0);
    writer.AddColumn(QStringLiteral("COL"), integer, 0);
    writer.AddColumn(QStringLiteral("X"), number, 0);
    writer.AddColumn(QStringLiteral("Y"), number, 0);
    // All columns must be added before CreateOnDisk, and records follow it.
    writer.CreateOnDisk();
    for (size_t i = 0; i < mesh.Rings.size(); ++i) {
        bench::SetRingImage(writer, mesh.Rings[i]);
        // ROW and COL come from the cell index: cell 1000 gives row 3 (1000 / 316) and column 52
        // (1000 - 948). X and Y hold the ring's first vertex in degrees, while SetRingImage stores
        // the image in radians.
        const int cell = mesh.CellOfRecord[i];
        writer.SetVData(0, TVariant(int32_t(cell)));
        writer.SetVData(1, TVariant(int32_t(cell / kSide)));
        writer.SetVData(2, TVariant(int32_t(cell % kSide)));
        writer.SetVData(3, TVariant(mesh.Rings[i][0].x));
        writer.SetVData(4, TVariant(mesh.Rings[i][0].y));
        writer.AppendRecord();
    }
    writer.Close();
    return name;
}

// The session after a load, the topology and a run.
struct TCoverageFixture {
    // Session is declared after Dir and the five containers, so they are built before it and
    // destroyed after it. The same Factory fills both factory slots.
    TCoverageFixture() : Session({Shp, Borders, Orphans, Nodes, Paths, Factory, Factory}) {
        Session.LoadCoverage(WriteMesh(Dir.path()));
        // FinishTopology is called only once TopologyReady holds, and FinishRun only after
        // RunCompleted; the polls sleep 5 ms and have no timeout.
        while (!Session.TopologyReady())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Session.FinishTopology();
        TArrayOfInteger terminals;
        const int patches = Session.Shapefile()->RowCount;
        for (int t = 0; t < kTerminals; ++t)
            terminals.push_back(static_cast<int>(static_cast<int64_t>(t) * patches / kTerminals));
        Session.IncludeTerminals(terminals);
        Session.StartRun();
        while (!Session.RunCompleted())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Session.FinishRun();
    }

    static std::unique_ptr<TGeomObject> Factory() { return std::make_unique<TGeomObject>(); }

    QTemporaryDir Dir;
    TMapObjectContainer Shp, Borders, Orphans, Nodes, Paths;
    TEngineSession Session;
};

void BM_OpenCoverageBrowserAndSort(benchmark::State& state) {
    // The load, topology and run happen once, on the first call, outside the open and sort
    // counters.
    static TCoverageFixture fixture;
    // The column sits five past the shapefile's own columns; the header check below ends the run
    // with an error if it is not "transit density".
    const int column = fixture.Session.Shapefile()->ColCount + 5; // "transit density"
    double open = 0, sort = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // A new browser is opened each iteration; it is destroyed at the end of the loop body,
        // after both timers, so its teardown is in neither counter.
        TSHPBrowserForm form(g_services, fixture.Session);
        open += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        form.Grid->FixedCellClick(column, 0);
        sort += Seconds(t0);
        if (form.Grid->HeaderText(column) != QStringLiteral("transit density"))
            state.SkipWithError("not the transit density");
    }
    state.counters["patches"] = fixture.Session.Shapefile()->RowCount;
    state.counters["open_s"] = open / static_cast<double>(state.iterations());
    state.counters["sort_s"] = sort / static_cast<double>(state.iterations());
}

// The services of the road: the chooser gives the coverage, the save dialog the results folder.
class TRoadServices : public bench::TQuietServices {
public:
    // Every file chooser returns the written coverage, whatever the caption or filter.
    QString OpenFileName(QWidget*, const QString&, const QString&) override { return Coverage; }
    int ExecDialog(QDialog& dialog) override {
        // The cast is unchecked, so this override serves only a TSaveResultsDialog. It fills in
        // the folder and reports Accepted without showing the dialog.
        auto& save = static_cast<TSaveResultsDialog&>(dialog);
        save.PathLabel->setText(Folder);
        return QDialog::Accepted;
    }
    void ShowMessage(QWidget*, const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }

    QString Coverage, Folder;
};

// Spreads 1,000 indices evenly: with 99,856 patches, t = 1 gives 99 and t = 999 gives 99,756.
TArrayOfInteger SpreadTerminals(int patches) {
    TArrayOfInteger terminals;
    for (int t = 0; t < kRoadTerminals; ++t)
        terminals.push_back(static_cast<int>(static_cast<int64_t>(t) * patches / kRoadTerminals));
    return terminals;
}

// Load to the topology shown, a run of 1,000 terminals and the save: through the main window
// (its timer collects the jobs every 300 ms) and through the engine session alone.
void BM_WholeRoad(benchmark::State& state) {
    const bool window = state.range(0) == 1;
    QTemporaryDir dir;
    TRoadServices services;
    // The coverage is written once, before the loop, and results are saved into the same temporary
    // folder.
    services.Coverage = WriteMesh(dir.path());
    services.Folder = dir.path();
    double load = 0, run = 0, save = 0;
    for (auto _ : state) {
        if (window) {
            TCorvaneMainForm form(services);
            form.show();
            // Pumps events for up to 5 ms, then sleeps 1 ms, until done() holds. There is no
            // timeout, so a step that never finishes hangs the benchmark.
            auto waitFor = [&](auto done) {
                while (!done()) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            };
            // The load is timed only after the form's timer has counted at least one tick.
            waitFor([&] { return form.TimerCount() >= 1; });
            auto t0 = std::chrono::steady_clock::now();
            form.SHPLoadButton->click();
            waitFor([&] { return form.StatusStep() == 4; });
            load += Seconds(t0);
            form.Session().IncludeTerminals(SpreadTerminals(form.Session().Shapefile()->RowCount));
            t0 = std::chrono::steady_clock::now();
            form.RunButton->click();
            // The run counts as done only when the session is no longer active and the status step
            // is back at 4.
            waitFor([&] { return !form.Session().RunActive() && form.StatusStep() == 4; });
            run += Seconds(t0);
            t0 = std::chrono::steady_clock::now();
            form.SaveResultsButton->click();
            save += Seconds(t0);
            // Exactly one run must be recorded after the save, or the benchmark reports an error.
            if (form.Session().RunCount() != 1)
                state.SkipWithError("no run");
        } else {
            // The engine-only path repeats the fixture's sequence, but polls every 1 ms so its
            // times compare with the window's.
            TMapObjectContainer shp, borders, orphans, nodes, paths;
            TEngineSession session({shp, borders, orphans, nodes, paths, TCoverageFixture::Factory,
                                    TCoverageFixture::Factory});
            auto t0 = std::chrono::steady_clock::now();
            session.LoadCoverage(services.Coverage);
            while (!session.TopologyReady())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            session.FinishTopology();
            load += Seconds(t0);
            session.IncludeTerminals(SpreadTerminals(session.Shapefile()->RowCount));
            t0 = std::chrono::steady_clock::now();
            session.StartRun();
            while (!session.RunCompleted())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            session.FinishRun();
            run += Seconds(t0);
            t0 = std::chrono::steady_clock::now();
            session.SaveResults(services.Folder, true, false);
            save += Seconds(t0);
        }
    }
    // With Iterations(1), each counter is the time of a single pass.
    const double n = static_cast<double>(state.iterations());
    state.counters["load_s"] = load / n;
    state.counters["run_s"] = run / n;
    state.counters["save_s"] = save / n;
}

// Wall time is measured, because most of the work completes while these loops sleep or poll.
BENCHMARK(BM_SortPathsByPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCoverageBrowserAndSort)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: the engine session alone, 1: through the main window.
BENCHMARK(BM_WholeRoad)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Called before QApplication is built, because Qt chooses its platform plugin at that point.
    corvane::testing::UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    ApplySlateClassico(app);
    // Called after QApplication has taken its own arguments, so only benchmark flags remain to be
    // parsed.
    benchmark::Initialize(&argc, argv);
    std::printf("%d paths of %d steps; a coverage of %d patches after a run of %d terminals\n",
                kSources * kTargets, kSteps, kSide * kSide, kTerminals);
    benchmark::RunSpecifiedBenchmarks();
    // Returns 0 even when a benchmark skipped with an error.
    return 0;
}
