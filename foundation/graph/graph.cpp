#include "foundation/graph/graph.h"

#include <algorithm>

namespace corvane {

TGraphAdjacencyIndexList AdjacencyFromEdges(const TArrayOfGraphEdge& edges, int n) {
    TGraphAdjacencyIndexList adj(static_cast<size_t>(std::max(n, 0)));
    for (const TGraphEdge& e : edges) {
        adj[e.LeftNode].push_back(e.RightNode);
        adj[e.RightNode].push_back(e.LeftNode);
    }
    for (auto& list : adj)
        SortIntegers(list);
    return adj;
}

namespace {

// A 4-ary min-heap of nodes with decrease-key, ordered by (distance, highest index first). Each
// entry carries its key so that sifting reads contiguous memory.
class TNodeHeap {
public:
    explicit TNodeHeap(size_t n) : m_pos(n, kAbsent) { m_items.reserve(std::min<size_t>(n, 4096)); }

    bool Empty() const { return m_items.empty(); }
    bool Contains(int v) const { return m_pos[v] >= 0; }
    bool WasQueued(int v) const { return m_pos[v] != kAbsent; }

    void Push(int v, double d) {
        m_items.push_back({d, v});
        SiftUp(m_items.size() - 1);
    }
    void Decrease(int v, double d) {
        const size_t i = static_cast<size_t>(m_pos[v]);
        m_items[i].Dist = d;
        SiftUp(i);
    }

    int Pop() {
        const int top = m_items.front().Node;
        m_pos[top] = kSettled;
        const TEntry last = m_items.back();
        m_items.pop_back();
        if (!m_items.empty()) {
            m_items.front() = last;
            SiftDown(0);
        }
        return top;
    }

private:
    struct TEntry {
        double Dist;
        int Node;
    };
    static constexpr int kAbsent = -1;
    static constexpr int kSettled = -2;
    static constexpr size_t kArity = 4;

    static bool Before(const TEntry& a, const TEntry& b) {
        return a.Dist < b.Dist || (a.Dist == b.Dist && a.Node > b.Node);
    }

    void Place(size_t i, const TEntry& e) {
        m_items[i] = e;
        m_pos[e.Node] = static_cast<int>(i);
    }

    void SiftUp(size_t i) {
        const TEntry e = m_items[i];
        while (i > 0) {
            const size_t parent = (i - 1) / kArity;
            if (!Before(e, m_items[parent]))
                break;
            Place(i, m_items[parent]);
            i = parent;
        }
        Place(i, e);
    }

    void SiftDown(size_t i) {
        const TEntry e = m_items[i];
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
            if (!Before(m_items[best], e))
                break;
            Place(i, m_items[best]);
            i = best;
        }
        Place(i, e);
    }

    std::vector<TEntry> m_items;
    std::vector<int> m_pos;
};

// forEachNeighbour(u, f) calls f(v, weight) for every adjacency entry of u, in order.
template <typename ForEachNeighbour>
TArrayOfInteger Search(size_t n, int source, ForEachNeighbour forEachNeighbour) {
    if (source < 0 || static_cast<size_t>(source) >= n)
        return {};
    TArrayOfInteger pred(n, -1);
    std::vector<double> dist(n, kUnreachedDistance);
    TNodeHeap heap(n);
    dist[source] = 0;
    heap.Push(source, 0);
    while (!heap.Empty()) {
        const int u = heap.Pop();
        const double du = dist[u];
        forEachNeighbour(u, [&](int v, double weight) {
            const double d = du + weight;
            if (dist[v] > d) {
                dist[v] = d;
                pred[v] = u;
                if (heap.Contains(v))
                    heap.Decrease(v, d);
                else if (!heap.WasQueued(v))
                    heap.Push(v, d);
            }
        });
    }
    return pred;
}

} // namespace

TArrayOfInteger ShortestPathTree(const TGraphAdjacencyIndexList& adj, TEdgeWeightFunction weight,
                                 int source) {
    return Search(adj.size(), source, [&](int u, auto relax) {
        for (int v : adj[u])
            relax(v, weight(u, v));
    });
}

TArrayOfInteger ShortestPathTree(const TCompactGraph& graph, int source) {
    return Search(static_cast<size_t>(graph.NodeCount()), source, [&](int u, auto relax) {
        const int64_t end = graph.Offsets[u + 1];
        for (int64_t k = graph.Offsets[u]; k < end; ++k)
            relax(graph.Targets[k], graph.Weights[k]);
    });
}

TCompactGraph CompactGraph(const TGraphAdjacencyIndexList& adj, TEdgeWeightFunction weight) {
    TCompactGraph g;
    g.Offsets.reserve(adj.size() + 1);
    g.Offsets.push_back(0);
    for (const auto& list : adj)
        g.Offsets.push_back(g.Offsets.back() + static_cast<int64_t>(list.size()));
    g.Targets.reserve(static_cast<size_t>(g.Offsets.back()));
    g.Weights.reserve(static_cast<size_t>(g.Offsets.back()));
    for (size_t u = 0; u < adj.size(); ++u)
        for (int v : adj[u]) {
            g.Targets.push_back(v);
            g.Weights.push_back(weight(static_cast<int>(u), v));
        }
    return g;
}

int64_t TCompactGraph::MemoryConsumed() const {
    return static_cast<int64_t>(Offsets.capacity() * sizeof(int64_t) +
                                Targets.capacity() * sizeof(int32_t) +
                                Weights.capacity() * sizeof(double));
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
