// Six successive disjoint sets of 1,000 terminals run one after another through one session on
// the generated 1,000,000-patch coverage, as a user runs class by class over one travel matrix.
// After each set the process's resident memory and the bytes of the kept shortest-path trees are
// reported, with the set's wall time; the machine's load average beside them. The first argument
// is the trees' budget in MiB, 0 for the generator's own (a quarter of the physical memory).
//
// The coverage is written once into a temporary folder, or into the folder named by
// CORVANE_SCALE_DIR, where it is kept and reused by later runs.
#include "memory_usage.h"
#include "scale_coverage.h"

#include "engine/paths_generator.h"
#include "engine/session.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <thread>

using namespace corvane;

namespace {

constexpr int kInnerVertices = 2;
constexpr int kSets = 6;
constexpr int kTerminals = 1000;

void BM_KeptTreesSixSets(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int64_t budgetMiB = state.range(1);
    const QString file = bench::ScaleCoverageFile(side, false, kInnerVertices);
    std::vector<int> pool(static_cast<size_t>(side) * side);
    std::iota(pool.begin(), pool.end(), 0);
    std::shuffle(pool.begin(), pool.end(), std::mt19937(11));

    for (auto _ : state) {
        malloc_trim(0);
        state.counters["load_before"] = bench::LoadAverage();
        TMapObjectContainer shp, borders, orphans, nodes, paths;
        auto factory = [] { return std::make_unique<TGeomObject>(); };
        TEngineSession session({shp, borders, orphans, nodes, paths, factory, factory});
        session.LoadCoverage(file);
        while (!session.TopologyReady())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        session.FinishTopology();
        session.RecalcTravelMatrixAndPaths();
        if (budgetMiB > 0)
            session.SetKeptTreeBudget(budgetMiB << 20);
        state.counters["start_MiB"] = bench::ResidentMiB();
        double sum = 0;
        for (int s = 0; s < kSets; ++s) {
            session.ClearTerminals();
            session.IncludeTerminals(TArrayOfInteger(pool.begin() + s * kTerminals,
                                                     pool.begin() + (s + 1) * kTerminals));
            const auto t0 = std::chrono::steady_clock::now();
            session.StartRun();
            while (!session.RunCompleted())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            session.FinishRun();
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            sum += wall;
            const std::string n = std::to_string(s + 1);
            state.counters["set" + n + "_s"] = wall;
            state.counters["set" + n + "_MiB"] = bench::ResidentMiB();
            state.counters["set" + n + "_trees_MiB"] =
                session.PathsGenerator()->KeptTreeBytes() / 1048576.0;
            state.counters["set" + n + "_trees"] = session.PathsGenerator()->PredCount();
            // As it goes: the six sets take long.
            std::fprintf(stderr,
                         "set %d: %.1f s, resident %.0f MiB, trees %.0f MiB (%d), load %.2f\n",
                         s + 1, wall, state.counters["set" + n + "_MiB"].value,
                         state.counters["set" + n + "_trees_MiB"].value,
                         session.PathsGenerator()->PredCount(), bench::LoadAverage());
        }
        state.counters["sets_s"] = sum;
        state.counters["load_after"] = bench::LoadAverage();
    }
}

BENCHMARK(BM_KeptTreesSixSets)
    ->ArgsProduct({{1000}, {0, 2048}})
    ->ArgNames({"side", "budget_MiB"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
