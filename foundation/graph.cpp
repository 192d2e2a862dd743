/*
 * Builds adjacency lists from undirected edges, computes a shortest-path tree from one source, and
 * turns its predecessor array into paths. Both ShortestPathTree overloads run one Dijkstra
 * template over a 4-ary heap; they differ only in how an arc's weight is read, by node pair or by
 * the arc's place in its list. PathFromPredecessors walks back from a target, and
 * ReversePathAppend flips that walk into source-first order.
 */
#include "foundation/graph.h"

#include <algorithm>

namespace corvane {

TGraphAdjacencyIndexList AdjacencyFromEdges(const TArrayOfGraphEdge& edges, int n) {
    // A negative n gives no lists. Each edge goes into both endpoints' lists, so a self-loop lists
    // its node twice; endpoints must lie in [0, n).
    TGraphAdjacencyIndexList adj(static_cast<size_t>(std::max(n, 0)));
    for (const TGraphEdge& e : edges) {
        adj[e.LeftNode].push_back(e.RightNode);
        adj[e.RightNode].push_back(e.LeftNode);
    }
    // Sorting makes every search relax a node's neighbours by increasing index.
    for (auto& list : adj)
        SortIntegers(list);
    return adj;
}

namespace {

// A 4-ary min-heap of node indices with decrease-key, ordered by (distance, highest index first).
class TNodeHeap {
public:
    // m_pos holds each node's heap place, kAbsent before it is queued and kSettled after it is
    // popped.
    TNodeHeap(const double* dist, size_t n) : m_dist(dist), m_pos(n, kAbsent) {
        m_items.reserve(std::min<size_t>(n, 1024));
    }

    bool Empty() const { return m_items.empty(); }
    bool Contains(int v) const { return m_pos[v] >= 0; }
    // True for settled nodes too, so Search never queues a node twice.
    bool WasQueued(int v) const { return m_pos[v] != kAbsent; }

    void Push(int v) {
        m_items.push_back(v);
        SiftUp(m_items.size() - 1);
    }
    // v must be in the heap with a lowered distance, so sifting up alone restores the order.
    void Decreased(int v) { SiftUp(static_cast<size_t>(m_pos[v])); }

    int Pop() {
        const int top = m_items.front();
        m_pos[top] = kSettled;
        const int last = m_items.back();
        m_items.pop_back();
        if (!m_items.empty()) {
            m_items.front() = last;
            m_pos[last] = 0;
            SiftDown(0);
        }
        return top;
    }

private:
    static constexpr int kAbsent = -1;
    static constexpr int kSettled = -2;
    static constexpr size_t kArity = 4;

    bool Before(int a, int b) const {
        const double da = m_dist[a], db = m_dist[b];
        // Equal distances put the higher index first: at distance 2, node 7 comes out before node
        // 3.
        return da < db || (da == db && a > b);
    }

    void SiftUp(size_t i) {
        const int v = m_items[i];
        while (i > 0) {
            // Place i has children 4i+1 to 4i+4, so place 6 has parent (6-1)/4 = 1.
            const size_t parent = (i - 1) / kArity;
            const int p = m_items[parent];
            if (!Before(v, p))
                break;
            m_items[i] = p;
            m_pos[p] = static_cast<int>(i);
            i = parent;
        }
        m_items[i] = v;
        m_pos[v] = static_cast<int>(i);
    }

    void SiftDown(size_t i) {
        const int v = m_items[i];
        const size_t n = m_items.size();
        for (;;) {
            const size_t first = i * kArity + 1;
            if (first >= n)
                break;
            size_t best = first;
            const size_t end = std::min(first + kArity, n);
            for (size_t c = first + 1; c < end; ++c)
                if (Before(m_items[c], m_items[best]))
                    best = c;
            if (!Before(m_items[best], v))
                break;
            m_items[i] = m_items[best];
            m_pos[m_items[i]] = static_cast<int>(i);
            i = best;
        }
        m_items[i] = v;
        m_pos[v] = static_cast<int>(i);
    }

    const double* m_dist;
    std::vector<int> m_items;
    std::vector<int> m_pos;
};

// weightOf(u, k) is the weight of the edge from u to adj[u][k].
template <typename WeightOf>
TArrayOfInteger Search(const TGraphAdjacencyIndexList& adj, int source, WeightOf weightOf) {
    const size_t n = adj.size();
    // A source outside the graph gives an empty array rather than a tree.
    if (source < 0 || static_cast<size_t>(source) >= n)
        return {};
    TArrayOfInteger pred(n, -1);
    std::vector<double> dist(n, kUnreachedDistance);
    TNodeHeap heap(dist.data(), n);
    dist[source] = 0;
    heap.Push(source);
    while (!heap.Empty()) {
        const int u = heap.Pop();
        const double du = dist[u];
        const TArrayOfInteger& neighbours = adj[u];
        for (size_t k = 0; k < neighbours.size(); ++k) {
            const int v = neighbours[k];
            const double d = du + weightOf(u, k, v);
            // The strict comparison keeps the first predecessor found at an equal distance.
            if (dist[v] > d) {
                dist[v] = d;
                pred[v] = u;
                // A settled node fails both checks, so its distance changes but it is never queued
                // again.
                if (heap.Contains(v))
                    heap.Decreased(v);
                else if (!heap.WasQueued(v))
                    heap.Push(v);
            }
        }
    }
    return pred;
}

} // namespace

TArrayOfInteger ShortestPathTree(const TGraphAdjacencyIndexList& adj, TEdgeWeightFunction weight,
                                 int source) {
    // The arc's place is ignored; the callback is asked for each node pair.
    return Search(adj, source, [&](int u, size_t, int v) { return weight(u, v); });
}

TArrayOfInteger ShortestPathTree(const TGraphAdjacencyIndexList& adj,
                                 const TArrayOfArrayOfEdgeWeight& weights, int source) {
    // weights[u] must run parallel to adj[u], entry k weighing the arc to adj[u][k].
    return Search(adj, source, [&](int u, size_t k, int) { return weights[u][k]; });
}

TNodePath PathFromPredecessors(const TArrayOfInteger& pred, int target) {
    TNodePath path;
    if (target < 0 || static_cast<size_t>(target) >= pred.size())
        return path;
    // A tree has no cycles; the bound only guards against a corrupted array.
    for (int node = pred[target]; node != -1 && path.size() < pred.size(); node = pred[node])
        path.push_back(node);
    return path;
}

TNodePath ReversePathAppend(const TNodePath& path, int node) {
    if (path.empty())
        return {};
    TNodePath result(path.rbegin(), path.rend());
    result.push_back(node);
    return result;
}

} // namespace corvane
