#pragma once

#include "foundation/graph/graph.h"

#include <cmath>
#include <random>
#include <vector>

namespace corvane::bench {

// A jittered square grid triangulated by one diagonal per cell: a planar mesh of side × side
// nodes and about three edges per node, with Euclidean edge weights. Fixed seed.
struct TPlanarGraph {
    std::vector<double> X, Y;
    TArrayOfGraphEdge Edges;
    TGraphAdjacencyIndexList Adj;
    int N = 0;

    double Weight(int a, int b) const {
        const double dx = X[a] - X[b], dy = Y[a] - Y[b];
        return std::sqrt(dx * dx + dy * dy);
    }
};

inline TPlanarGraph MakePlanarGraph(int side, unsigned seed = 42) {
    TPlanarGraph g;
    g.N = side * side;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.35, 0.35);
    g.X.resize(g.N);
    g.Y.resize(g.N);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            g.X[r * side + c] = c + jitter(rng);
            g.Y[r * side + c] = r + jitter(rng);
        }
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int i = r * side + c;
            if (c + 1 < side)
                g.Edges.push_back(TGraphEdge::Make(i, i + 1));
            if (r + 1 < side)
                g.Edges.push_back(TGraphEdge::Make(i, i + side));
            if (c + 1 < side && r + 1 < side)
                g.Edges.push_back((rng() & 1) ? TGraphEdge::Make(i, i + side + 1)
                                              : TGraphEdge::Make(i + 1, i + side));
        }
    g.Adj = AdjacencyFromEdges(g.Edges, g.N);
    return g;
}

} // namespace corvane::bench
