// The engine's run on a planar mesh of 100,000 patches with 1,000 terminals: the paths stage on
// every processor, then the terminal weight matrix, the MST and the per-patch measures, with the
// time and peak memory of each stage; once with the patches in mesh order, once shuffled.
#include "memory_usage.h"
#include "planar_graph.h"

#include "engine/mst.h"
#include "engine/paths_generator.h"
#include "engine/travel_matrix.h"
#include "engine/weight_matrix.h"
#include "foundation/graph/integer_set.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>

using namespace corvane;

namespace {

constexpr int kSide = 316;
constexpr int kTerminals = 1000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_EngineRun(benchmark::State& state) {
    // range(0) is 0 or 1, from the Arg(0) and Arg(1) registrations below.
    const bool shuffled = state.range(0) != 0;
    const bench::TPlanarGraph mesh = bench::MakePlanarGraph(kSide);
    const int n = mesh.N;
    std::vector<int> number(n);
    // number maps each mesh node to the index the engine sees. It is either the identity or a
    // fixed-seed shuffle, which scatters neighbouring nodes across the index range.
    std::iota(number.begin(), number.end(), 0);
    if (shuffled)
        std::shuffle(number.begin(), number.end(), std::mt19937(11));

    for (auto _ : state) {
        // Memory is measured from this per-iteration baseline, so the mesh and the number table
        // built above are excluded.
        const double baseMiB = bench::ResidentMiB();
        bench::ResetPeakResident();
        TTravelMatrix matrix(n);
        TArrayOfGraphEdge edges;
        for (const TGraphEdge& e : mesh.Edges) {
            *matrix.GetItemWritePtr(number[e.LeftNode], number[e.RightNode]) =
                mesh.Weight(e.LeftNode, e.RightNode);
            edges.push_back(TGraphEdge::Make(number[e.LeftNode], number[e.RightNode]));
        }
        const TGraphAdjacencyIndexList adj = AdjacencyFromEdges(edges, n);
        TIntegerSet terminals;
        terminals.SetSize(n);
        std::mt19937 rng(5);
        while (terminals.TrueCount() < kTerminals)
            terminals.SetItem(number[static_cast<int>(rng() % n)], true);
        const double graphMiB = bench::ResidentMiB() - baseMiB;

        TPathsGenerator generator(matrix, adj);
        auto t0 = std::chrono::steady_clock::now();
        generator.Start(terminals.TrueList());
        // Start returns before the stage finishes. Polling every 5 ms makes paths_s accurate only
        // to about that step.
        while (!generator.Ready())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double pathsSeconds = Seconds(t0);
        const double pathsPeakMiB = bench::PeakResidentMiB() - baseMiB;

        // The peak is reset again, so mst_peak_MiB covers the weight matrix, the MST and the
        // measures but not the paths stage.
        bench::ResetPeakResident();
        t0 = std::chrono::steady_clock::now();
        auto w = TerminalSetWeightMatrix(terminals, generator);
        const double weightSeconds = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        TSuspectedEdge suspected;
        const TPathEnumeration mst = ComputeMST(terminals, w.get(), suspected);
        const double mstSeconds = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        const TArrayOfWeight weights = PathWeights(generator, mst);
        const TArrayOfInteger density = ComputeTransitDensity(n, generator, mst);
        TArrayOfEdgeWeight nodeWeight;
        TArrayOfInteger nodeSteps;
        LightestIncidentMSTPaths(n, weights, generator, mst, nodeWeight, nodeSteps);
        const double measuresSeconds = Seconds(t0);
        const double restPeakMiB = bench::PeakResidentMiB() - baseMiB;

        state.counters["paths_s"] = pathsSeconds;
        state.counters["weights_s"] = weightSeconds;
        state.counters["mst_s"] = mstSeconds;
        state.counters["measures_s"] = measuresSeconds;
        state.counters["graph_MiB"] = graphMiB;
        state.counters["matrix_MiB"] = matrix.MemoryConsumed() / 1048576.0;
        state.counters["paths_peak_MiB"] = pathsPeakMiB;
        state.counters["mst_peak_MiB"] = restPeakMiB;
        // This is 4 bytes per node per terminal. For n = 100,000 it is 4e8 bytes, about 381.5 MiB.
        state.counters["tree_budget_MiB"] = 4.0 * n * kTerminals / 1048576.0;
        state.counters["mst_paths"] = static_cast<double>(mst.size());
        state.counters["threads"] = TGenericSteppedJob::NoProcessors();
    }
}

// Each argument runs exactly one iteration, so every counter is from that single run.
BENCHMARK(BM_EngineRun)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("shuffled")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
