#pragma once

#include "foundation/core/arrays.h"
#include "foundation/core/points.h"
#include "foundation/graph/large_pages.h"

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

// A node numbering that puts neighbours near each other in memory: entry i is the node placed
// at i. Each connected part is laid out breadth first from its lowest node, neighbours in list
// order.
TArrayOfInteger LocalityOrder(const TGraphAdjacencyIndexList& adj);

// The order of the points along a space-filling curve over their box, which keeps points near
// each other in the plane near each other in the order: entry i is the index of the point
// placed at i. Points on one spot keep their index order; points that are not finite go last.
TArrayOfInteger SpaceFillingOrder(const std::vector<TDoublePoint>& points);

// A node of a search tree whose predecessor's place among the node's arcs does not fit the tree's
// byte (or that has no arc back to it, in a one-way list): the predecessor, in local numbers.
struct TFarPredecessor {
    int32_t Local = 0;
    int32_t Pred = 0;
};
// Sorted by Local.
using TFarPredecessors = std::vector<TFarPredecessor>;

// A graph prepared for many searches: its nodes renumbered by a given order (local node i is
// node Node(i) of the adjacency list), each node's arcs with their weights in one flat array,
// read once from the weight callback.
//
// A search tree over it takes one byte per node: the place, among the node's arcs, of the arc to
// its predecessor; kNoPredecessor for the source and unreached nodes; kFarPredecessor when there
// is no such place below kFarPredecessor, the predecessor then being listed among the tree's far
// ones.
class TSearchGraph {
public:
    static constexpr uint8_t kNoPredecessor = 0xFF;
    static constexpr uint8_t kFarPredecessor = 0xFE;

    // order is a permutation of the adjacency list's nodes; empty gives LocalityOrder(adj).
    TSearchGraph(const TGraphAdjacencyIndexList& adj, TEdgeWeightFunction weight,
                 TArrayOfInteger order = {});

    int NodeCount() const { return static_cast<int>(m_node.size()); }
    int32_t Local(int node) const { return m_local[node]; }
    int32_t Node(int local) const { return m_node[local]; }
    int64_t MemoryConsumed() const;

    // The local node before local on its path in the tree, -1 for none.
    int32_t Predecessor(const uint8_t* tree, const TFarPredecessors& far, int local) const;

private:
    friend class TShortestPathSearch;
#pragma pack(push, 4)
    // 12 bytes: a node's arcs fill fewer cache lines.
    struct TArc {
        double Weight;
        int32_t Target;
    };
#pragma pack(pop)
    TArrayOfInteger m_node, m_local;
    // The arcs of local node i are m_arcs[m_offsets[i], m_offsets[i + 1]).
    TLargePageVector<int64_t> m_offsets;
    TLargePageVector<TArc> m_arcs;
};

// The buffers of a shortest-path search, kept for the next search on the same thread.
class TShortestPathSearch {
public:
    // The tree of ShortestPathTree over the graph's weights, in the graph's tree format: tree
    // gets NodeCount bytes, FarPredecessors() the predecessors that do not fit them. Ties resolve
    // on the nodes' numbers in the adjacency list, so the tree is the same whatever the order
    // the graph was laid out in.
    void Run(const TSearchGraph& graph, int localSource, uint8_t* tree);
    const TFarPredecessors& FarPredecessors() const { return m_far; }
    // After Run: the weights along the node's path summed from the source in path order, as
    // a path's weight is summed; kUnreachedDistance when it was not reached.
    double Distance(int local) const { return m_dist[local]; }

    struct TQueued {
        double Dist;
        int32_t Tie;
        int32_t Local;
    };

private:
    TLargePageVector<double> m_dist;
    TLargePageVector<int32_t> m_pos, m_pred;
    std::vector<TQueued> m_heap;
    TFarPredecessors m_far;
};

// The path from target back to the source, target left out; empty for the source itself or an
// unreached target.
TNodePath PathFromPredecessors(const TArrayOfInteger& pred, int target);
// path reversed with node appended; an empty path stays empty.
TNodePath ReversePathAppend(const TNodePath& path, int node);

} // namespace corvane
