// Loading a generated Voronoi-like coverage of 100,000 and 1,000,000 patches, in file and
// shuffled record order: the session's whole load, then apart the reading of the shapefile and
// the Nodes layer of the patches' centroids, twice: the second time into the memory the first
// gave back to the allocator. Each reports its wall time, the process's CPU time and the pages
// it touched for the first time (page faults), with the load average beside them.
//
// The coverages are those of engine_scale_bench: written once into a temporary folder, or into
// the folder named by CORVANE_SCALE_DIR, where they are kept and reused by later runs.
#include "scale_coverage.h"

#include "engine/coverage.h"
#include "engine/session.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>

using namespace corvane;

namespace {

constexpr int kInnerVertices = 2;

// Pages the process has touched for the first time (minor and major page faults).
double PageFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt + u.ru_majflt);
}

void BM_CoverageLoad(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const QString file = bench::ScaleCoverageFile(side, state.range(1) != 0, kInnerVertices);
    auto factory = [] { return std::make_unique<TGeomObject>(); };
    for (auto _ : state) {
        malloc_trim(0);
        const double loadBefore = bench::LoadAverage();
        auto stage = [&](const char* name, auto&& work) {
            const double cpu0 = bench::CpuSeconds(), faults0 = PageFaults();
            const auto t0 = std::chrono::steady_clock::now();
            work();
            state.counters[std::string(name) + "_s"] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.counters[std::string(name) + "_cpu"] = bench::CpuSeconds() - cpu0;
            state.counters[std::string(name) + "_faults"] = PageFaults() - faults0;
        };
        {
            TMapObjectContainer shp, borders, orphans, nodes, paths;
            TEngineSession session({shp, borders, orphans, nodes, paths, factory, factory});
            stage("load", [&] { session.LoadCoverage(file); });
        }
        // Apart, and again into the memory the first freed.
        for (const char* again : {"", "again_"}) {
            TMapObjectContainer shp, nodes;
            TShapefile coverage(file);
            stage((std::string(again) + "open").c_str(), [&] { coverage.Open(shp); });
            stage((std::string(again) + "nodes").c_str(),
                  [&] { coverage.Nodes2Layer(factory, nodes); });
        }
        state.counters["patches"] = side * side;
        state.counters["load_before"] = loadBefore;
        state.counters["load_after"] = bench::LoadAverage();
    }
}

BENCHMARK(BM_CoverageLoad)
    ->ArgsProduct({{316, 1000}, {0, 1}})
    ->ArgNames({"side", "shuffled"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
