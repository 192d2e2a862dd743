// Our shortest-path tree against Boost Graph Library's Dijkstra on the same planar mesh of
// 100,000 nodes from the same 16 sources, in one process; prints the ratio of the times.
#include "planar_graph.h"

#include "time_reporter.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cstdio>
#include <map>
#include <string>

using namespace corvane;

namespace {

const bench::TPlanarGraph& Graph() {
    static const bench::TPlanarGraph g = bench::MakePlanarGraph(316);
    return g;
}

std::vector<int> Sources() {
    std::vector<int> s;
    for (int i = 0; i < 16; ++i)
        s.push_back(static_cast<int>((static_cast<long long>(i) * 7919 * 613) % Graph().N));
    return s;
}

void BM_OursCallback(benchmark::State& state) {
    const auto& g = Graph();
    auto weight = [&](int a, int b) { return g.Weight(a, b); };
    for (auto _ : state)
        for (int s : Sources())
            benchmark::DoNotOptimize(ShortestPathTree(g.Adj, weight, s));
}

// The engine's kernel: the graph laid out once along a space-filling curve of the nodes, as the
// engine lays out patches by their centroids, and the search's buffers reused.
void BM_OursSearch(benchmark::State& state) {
    const auto& g = Graph();
    std::vector<TDoublePoint> points(g.N);
    for (int i = 0; i < g.N; ++i)
        points[i] = {g.X[i], g.Y[i]};
    const TSearchGraph graph(
        g.Adj, [&](int a, int b) { return g.Weight(a, b); }, SpaceFillingOrder(points));
    TShortestPathSearch search;
    std::vector<uint8_t> tree(g.N);
    for (auto _ : state)
        for (int s : Sources()) {
            search.Run(graph, graph.Local(s), tree.data());
            benchmark::DoNotOptimize(tree.data());
        }
}

using TBoostGraph =
    boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                          boost::property<boost::edge_weight_t, double>>;

void BM_Boost(benchmark::State& state) {
    const auto& g = Graph();
    TBoostGraph bg(g.N);
    for (const TGraphEdge& e : g.Edges)
        boost::add_edge(e.LeftNode, e.RightNode, g.Weight(e.LeftNode, e.RightNode), bg);
    std::vector<TBoostGraph::vertex_descriptor> pred(g.N);
    std::vector<double> dist(g.N);
    for (auto _ : state)
        for (int s : Sources()) {
            boost::dijkstra_shortest_paths(
                bg, static_cast<TBoostGraph::vertex_descriptor>(s),
                boost::predecessor_map(pred.data()).distance_map(dist.data()));
            benchmark::DoNotOptimize(pred.data());
        }
}

BENCHMARK(BM_OursCallback)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OursSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Boost)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("Planar mesh: %d nodes, %zu edges, 16 sources per iteration\n", Graph().N,
                Graph().Edges.size());
    bench::TTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The CPU times count when other work shares the machine.
    for (const auto* t : {&reporter.Times, &reporter.CpuTimes})
        if (t->count("BM_Boost") && t->count("BM_OursCallback") && t->count("BM_OursSearch"))
            std::printf("Ratio ours/Boost in %s time: %.2f with the weight callback, %.2f on the "
                        "search graph\n",
                        t == &reporter.Times ? "real" : "CPU",
                        t->at("BM_OursCallback") / t->at("BM_Boost"),
                        t->at("BM_OursSearch") / t->at("BM_Boost"));
    return 0;
}
