#pragma once

#include "foundation/core/arrays.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace corvane {

// An undirected edge between two node indices.
struct TGraphEdge {
    int32_t LeftNode = 0;
    int32_t RightNode = 0;

    static TGraphEdge Make(int32_t left, int32_t right) { return {left, right}; }
    void Normalize() {
        if (LeftNode > RightNode)
            std::swap(LeftNode, RightNode);
    }
    bool operator==(const TGraphEdge&) const = default;
};

using TArrayOfGraphEdge = std::vector<TGraphEdge>;
// Entry i lists the neighbours of node i in ascending order, once per joining edge.
using TGraphAdjacencyIndexList = std::vector<TArrayOfInteger>;
using TNodePath = TArrayOfInteger;
using TArrayOfEdgeWeight = std::vector<double>;
using TArrayOfArrayOfEdgeWeight = std::vector<TArrayOfEdgeWeight>;

// Distance of a node the search has not reached.
constexpr double kUnreachedDistance = 1e306;

// The weight of the edge from node1 to node2: a non-owning reference to any callable, cheap to
// call in the search's inner loop. It must not outlive the callable it was made from.
class TEdgeWeightFunction {
public:
    template <typename F,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TEdgeWeightFunction>>>
    TEdgeWeightFunction(F&& f)
        : m_object(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          m_call([](void* object, int a, int b) {
              return static_cast<double>((*static_cast<std::remove_reference_t<F>*>(object))(a, b));
          }) {}

    double operator()(int node1, int node2) const { return m_call(m_object, node1, node2); }

private:
    void* m_object;
    double (*m_call)(void*, int, int);
};

TGraphAdjacencyIndexList AdjacencyFromEdges(const TArrayOfGraphEdge& edges, int n);

// Predecessors of a shortest-path tree from source: the node before each node on its path, -1
// for the source and for nodes not reached. Weights must not be negative. Among nodes at equal
// distance the one with the highest index is settled first, and a neighbour's predecessor changes
// only for a strictly shorter distance, so ties resolve exactly as a linear scan for the nearest
// node would resolve them. An empty graph or a source outside it gives an empty array.
TArrayOfInteger ShortestPathTree(const TGraphAdjacencyIndexList& adj, TEdgeWeightFunction weight,
                                 int source);

// An adjacency list with a weight per entry in three flat arrays, for many searches over one
// graph: the neighbours of node i are Targets[Offsets[i] .. Offsets[i + 1]).
struct TCompactGraph {
    std::vector<int64_t> Offsets;
    std::vector<int32_t> Targets;
    std::vector<double> Weights;

    int NodeCount() const { return Offsets.empty() ? 0 : static_cast<int>(Offsets.size()) - 1; }
    int64_t MemoryConsumed() const;
};
TCompactGraph CompactGraph(const TGraphAdjacencyIndexList& adj, TEdgeWeightFunction weight);
// The same tree as the callback form over the weights the compact graph was built with.
TArrayOfInteger ShortestPathTree(const TCompactGraph& graph, int source);

// The path from target back to the source, target left out; empty for the source itself or an
// unreached target.
TNodePath PathFromPredecessors(const TArrayOfInteger& pred, int target);
// path reversed with node appended; an empty path stays empty.
TNodePath ReversePathAppend(const TNodePath& path, int node);

} // namespace corvane
