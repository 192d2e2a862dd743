// The engine's road through the session at 100,000, 300,000 and 1,000,000 patches of a generated
// Voronoi-like coverage, in file (row) order and in shuffled record order, with 1,000 terminals:
// load, topology job, result layers, travel matrix, paths, MST and measures, collecting the run
// and the save. Each stage reports its wall time, the process's CPU time and its peak resident
// memory; the machine's load average is reported beside them.
//
// The coverages are written once into a temporary folder, or into the folder named by
// CORVANE_SCALE_DIR, where they are kept and reused by later runs.
#include "memory_usage.h"
#include "scale_coverage.h"

#include "engine/session.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

using namespace corvane;

namespace {

constexpr int kInnerVertices = 2; // per side: rings of 19 vertices
constexpr int kTerminals = 1000;

void BM_EngineScale(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const bool shuffled = state.range(1) != 0;
    const QString file = bench::ScaleCoverageFile(side, shuffled, kInnerVertices);
    const bench::TCellCoverage cells(side, side, kInnerVertices, shuffled);
    // The same cells are terminals in either order.
    std::vector<int> recordOfCell(cells.CellOfRecord.size());
    for (size_t i = 0; i < recordOfCell.size(); ++i)
        recordOfCell[cells.CellOfRecord[i]] = static_cast<int>(i);
    std::mt19937 rng(5);
    TArrayOfInteger terminals;
    while (static_cast<int>(terminals.size()) < kTerminals)
        terminals.push_back(recordOfCell[rng() % recordOfCell.size()]);

    for (auto _ : state) {
        malloc_trim(0);
        const double loadBefore = bench::LoadAverage();
        double peakMiB = 0, wallSum = 0, cpuSum = 0;
        auto stage = [&](const char* name, auto&& work) {
            bench::ResetPeakResident();
            const double cpu0 = bench::CpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            work();
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const double cpu = bench::CpuSeconds() - cpu0;
            const double peak = bench::PeakResidentMiB();
            peakMiB = std::max(peakMiB, peak);
            wallSum += wall;
            cpuSum += cpu;
            state.counters[std::string(name) + "_s"] = wall;
            state.counters[std::string(name) + "_cpu"] = cpu;
            state.counters[std::string(name) + "_MiB"] = peak;
        };
        auto waitUntil = [](auto&& done) {
            while (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };

        TMapObjectContainer shp, borders, orphans, nodes, paths;
        auto factory = [] { return std::make_unique<TGeomObject>(); };
        {
            TEngineSession session({shp, borders, orphans, nodes, paths, factory, factory});
            stage("load", [&] { session.LoadCoverage(file); });
            stage("topology", [&] { waitUntil([&] { return session.TopologyReady(); }); });
            stage("layers", [&] { session.FinishTopology(); });
            session.IncludeTerminals(terminals);
            stage("matrix", [&] { session.RecalcTravelMatrixAndPaths(); });
            session.StartRun();
            stage("paths", [&] {
                waitUntil([&] {
                    return session.StatusStep() == kStatusComputingMST || session.RunCompleted();
                });
            });
            stage("mst", [&] { waitUntil([&] { return session.RunCompleted(); }); });
            stage("finish", [&] { session.FinishRun(); });
            QTemporaryDir out;
            stage("save", [&] { session.SaveResults(out.path(), true, true); });
            state.counters["mst_paths"] = static_cast<double>(session.MSTPaths().size());
            state.counters["connections"] = static_cast<double>(session.Topology()->Cnt.size());
        }
        state.counters["road_s"] = wallSum;
        state.counters["road_cpu"] = cpuSum;
        state.counters["peak_MiB"] = peakMiB;
        state.counters["patches"] = side * side;
        state.counters["load_before"] = loadBefore;
        state.counters["load_after"] = bench::LoadAverage();
    }
}

BENCHMARK(BM_EngineScale)
    ->ArgsProduct({{316, 548, 1000}, {0, 1}})
    ->ArgNames({"side", "shuffled"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
