#pragma once

#include "engine/paths_generator.h"
#include "engine/travel_matrix.h"
#include "foundation/graph/integer_set.h"

#include <chrono>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace corvane::test {

// A graph given as weighted edges, with its travel matrix, adjacency list and a generator.
struct TEngineGraph {
    TEngineGraph(int n, const std::vector<std::tuple<int, int, double>>& edges) : Matrix(n) {
        TArrayOfGraphEdge list;
        for (auto [a, b, w] : edges) {
            *Matrix.GetItemWritePtr(a, b) = w;
            list.push_back(TGraphEdge::Make(a, b));
        }
        Adj = AdjacencyFromEdges(list, n);
        Generator = std::make_unique<TPathsGenerator>(Matrix, Adj);
    }

    // Starts the generator over the set's members and waits for it.
    void Solve(const TIntegerSet& set) {
        Generator->Start(set.TrueList());
        while (!Generator->Ready())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    TTravelMatrix Matrix;
    TGraphAdjacencyIndexList Adj;
    std::unique_ptr<TPathsGenerator> Generator;
};

inline TIntegerSet MakeSet(int size, std::initializer_list<int> members) {
    TIntegerSet s;
    s.SetSize(size);
    for (int m : members)
        s.SetItem(m, true);
    return s;
}

} // namespace corvane::test
