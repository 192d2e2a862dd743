#include "foundation/graph/graph.h"

#include "foundation/core/errors.h"

#include <algorithm>
#include <cmath>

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

using TQueued = TShortestPathSearch::TQueued;

// A 4-ary min-heap of nodes with decrease-key over buffers its owner keeps, ordered by distance,
// the highest tie first among equal distances. Each entry carries its key, so that sifting reads
// contiguous memory; pos[v] is the place of node v, kAbsent before it is queued and kSettled
// after it came out. Keys are distinct (a node is queued once), so the order the nodes come out
// in does not depend on how the heap is arranged inside.
class TNodeHeap {
public:
    static constexpr int32_t kAbsent = -1;
    static constexpr int32_t kSettled = -2;

    TNodeHeap(std::vector<TQueued>& items, int32_t* pos) : m_items(items), m_pos(pos) {
        m_items.clear();
    }

    bool Empty() const { return m_items.empty(); }
    size_t Size() const { return m_items.size(); }
    // The node at place i, 0 being the next to come out.
    int32_t At(size_t i) const { return m_items[i].Local; }

    // Node v has a shorter distance d: queued, moved up, or left alone once settled.
    void Lower(int v, double d, int32_t tie) {
        const int32_t at = m_pos[v];
        if (at >= 0) {
            m_items[static_cast<size_t>(at)].Dist = d;
            SiftUp(static_cast<size_t>(at));
        } else if (at == kAbsent) {
            m_items.push_back({d, tie, v});
            SiftUp(m_items.size() - 1);
        }
    }

    int Pop() {
        const int top = m_items.front().Local;
        m_pos[top] = kSettled;
        const TQueued last = m_items.back();
        m_items.pop_back();
        if (!m_items.empty()) {
            m_items.front() = last;
            SiftDown(0);
        }
        return top;
    }

private:
    static constexpr size_t kArity = 4;

    // Without short-circuits, so that choosing among children compiles to conditional moves.
    static bool Before(const TQueued& a, const TQueued& b) {
        return (a.Dist < b.Dist) | ((a.Dist == b.Dist) & (a.Tie > b.Tie));
    }

    void Place(size_t i, const TQueued& e) {
        m_items[i] = e;
        m_pos[e.Local] = static_cast<int32_t>(i);
    }

    void SiftUp(size_t i) {
        const TQueued e = m_items[i];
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
        const TQueued e = m_items[i];
        const size_t n = m_items.size();
        for (;;) {
            const size_t first = i * kArity + 1;
            if (first >= n)
                break;
            size_t best = first;
            if (first + kArity <= n) {
                const TQueued* c = &m_items[first];
                const size_t b01 = Before(c[1], c[0]) ? 1 : 0;
                const size_t b23 = Before(c[3], c[2]) ? 3 : 2;
                best += Before(c[b23], c[b01]) ? b23 : b01;
            } else {
                for (size_t c = first + 1; c < n; ++c)
                    if (Before(m_items[c], m_items[best]))
                        best = c;
            }
            if (!Before(m_items[best], e))
                break;
            Place(i, m_items[best]);
            i = best;
        }
        Place(i, e);
    }

    std::vector<TQueued>& m_items;
    int32_t* m_pos;
};

// Settles the nodes nearest first, the highest tie first among equal distances, and relaxes every
// arc of each with a strict comparison. dist and pos must hold kUnreachedDistance and kAbsent;
// pred is written for every node reached. tieOf(v) is the number that breaks ties of v;
// settle(u, heap, relax) calls relax(v, weight) for every arc of the settled node u in order.
template <typename TieOf, typename Settle>
void Search(int source, double* dist, int32_t* pred, int32_t* pos, std::vector<TQueued>& items,
            TieOf tieOf, Settle settle) {
    TNodeHeap heap(items, pos);
    dist[source] = 0;
    pred[source] = -1;
    heap.Lower(source, 0, tieOf(source));
    while (!heap.Empty()) {
        const int u = heap.Pop();
        const double du = dist[u];
        settle(u, heap, [&](int v, double weight) {
            const double d = du + weight;
            if (dist[v] > d) {
                dist[v] = d;
                pred[v] = u;
                heap.Lower(v, d, tieOf(v));
            }
        });
    }
}

} // namespace

TArrayOfInteger ShortestPathTree(const TGraphAdjacencyIndexList& adj, TEdgeWeightFunction weight,
                                 int source) {
    const size_t n = adj.size();
    if (source < 0 || static_cast<size_t>(source) >= n)
        return {};
    TArrayOfInteger pred(n, -1);
    std::vector<double> dist(n, kUnreachedDistance);
    std::vector<int32_t> pos(n, TNodeHeap::kAbsent);
    std::vector<TQueued> heap;
    Search(
        source, dist.data(), pred.data(), pos.data(), heap, [](int v) { return v; },
        [&](int u, const TNodeHeap&, auto relax) {
            for (int v : adj[u])
                relax(v, weight(u, v));
        });
    return pred;
}

TArrayOfInteger LocalityOrder(const TGraphAdjacencyIndexList& adj) {
    const int n = static_cast<int>(adj.size());
    TArrayOfInteger order;
    order.reserve(static_cast<size_t>(n));
    std::vector<char> placed(static_cast<size_t>(n), 0);
    for (int start = 0; start < n; ++start) {
        if (placed[start])
            continue;
        placed[start] = 1;
        order.push_back(start);
        for (size_t head = order.size() - 1; head < order.size(); ++head)
            for (int v : adj[order[head]])
                if (!placed[v]) {
                    placed[v] = 1;
                    order.push_back(v);
                }
    }
    return order;
}

namespace {

// The index of cell (x, y) along the Hilbert curve over a square of side cells (a power of 2).
uint64_t HilbertIndex(uint32_t side, uint32_t x, uint32_t y) {
    uint64_t d = 0;
    for (uint32_t s = side / 2; s > 0; s /= 2) {
        const uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
        d += uint64_t{s} * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = side - 1 - x;
                y = side - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

} // namespace

TArrayOfInteger SpaceFillingOrder(const std::vector<TDoublePoint>& points) {
    constexpr uint32_t kSide = 1u << 15;
    auto finite = [](const TDoublePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const TDoublePoint& p : points)
        if (finite(p)) {
            x0 = any ? std::min(x0, p.x) : p.x;
            x1 = any ? std::max(x1, p.x) : p.x;
            y0 = any ? std::min(y0, p.y) : p.y;
            y1 = any ? std::max(y1, p.y) : p.y;
            any = true;
        }
    const double scale = (kSide - 1) / std::max({x1 - x0, y1 - y0, 1e-300});
    // The curve's index above, the point's below: one sort orders both.
    std::vector<uint64_t> keys(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const TDoublePoint& p = points[i];
        const uint64_t h = finite(p)
                               ? HilbertIndex(kSide, static_cast<uint32_t>((p.x - x0) * scale),
                                              static_cast<uint32_t>((p.y - y0) * scale))
                               : uint64_t{kSide} * kSide;
        keys[i] = h << 32 | i;
    }
    std::sort(keys.begin(), keys.end());
    TArrayOfInteger order(points.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = static_cast<int32_t>(keys[i] & 0xFFFFFFFFu);
    return order;
}

TSearchGraph::TSearchGraph(const TGraphAdjacencyIndexList& adj, TEdgeWeightFunction weight,
                           TArrayOfInteger order)
    : m_node(order.empty() ? LocalityOrder(adj) : std::move(order)), m_local(adj.size(), -1) {
    if (m_node.size() != adj.size())
        throw ERangeError(QStringLiteral("The order is not a numbering of the graph's nodes"));
    for (size_t i = 0; i < m_node.size(); ++i) {
        const int32_t node = m_node[i];
        if (node < 0 || static_cast<size_t>(node) >= adj.size() || m_local[node] != -1)
            throw ERangeError(QStringLiteral("The order is not a numbering of the graph's nodes"));
        m_local[node] = static_cast<int32_t>(i);
    }
    m_offsets.reserve(adj.size() + 1);
    m_offsets.push_back(0);
    for (int32_t node : m_node)
        m_offsets.push_back(m_offsets.back() + static_cast<int64_t>(adj[node].size()));
    m_arcs.reserve(static_cast<size_t>(m_offsets.back()));
    for (int32_t node : m_node)
        for (int v : adj[node])
            m_arcs.push_back({weight(node, v), m_local[v]});
}

int64_t TSearchGraph::MemoryConsumed() const {
    return static_cast<int64_t>((m_node.capacity() + m_local.capacity()) * sizeof(int32_t) +
                                m_offsets.capacity() * sizeof(int64_t) +
                                m_arcs.capacity() * sizeof(TArc));
}

int32_t TSearchGraph::Predecessor(const uint8_t* tree, const TFarPredecessors& far,
                                  int local) const {
    const uint8_t arc = tree[local];
    if (arc == kNoPredecessor)
        return -1;
    if (arc == kFarPredecessor) {
        const auto at =
            std::lower_bound(far.begin(), far.end(), local,
                             [](const TFarPredecessor& f, int node) { return f.Local < node; });
        return at != far.end() && at->Local == local ? at->Pred : -1;
    }
    return m_arcs[static_cast<size_t>(m_offsets[local]) + arc].Target;
}

void TShortestPathSearch::Run(const TSearchGraph& graph, int localSource, uint8_t* tree) {
    const size_t n = static_cast<size_t>(graph.NodeCount());
    m_dist.assign(n, kUnreachedDistance);
    m_pos.assign(n, TNodeHeap::kAbsent);
    m_pred.resize(n);
    m_far.clear();
    if (localSource < 0 || static_cast<size_t>(localSource) >= n) {
        std::fill(tree, tree + n, TSearchGraph::kNoPredecessor);
        return;
    }
    const int32_t* node = graph.m_node.data();
    const int64_t* offsets = graph.m_offsets.data();
    const TSearchGraph::TArc* arcs = graph.m_arcs.data();
    const int32_t* pred = m_pred.data();
    size_t settled = 0;
    Search(
        localSource, m_dist.data(), m_pred.data(), m_pos.data(), m_heap,
        [node](int v) { return node[v]; },
        [&](int u, const TNodeHeap& heap, auto relax) {
            // The next node out is most often the heap's top now, and the one after among its
            // children: their arcs are fetched while this node's are relaxed.
            if (!heap.Empty()) {
                const char* next = reinterpret_cast<const char*>(arcs + offsets[heap.At(0)]);
                __builtin_prefetch(next);
                __builtin_prefetch(next + 64);
                for (size_t c = 1; c <= 4 && c < heap.Size(); ++c)
                    __builtin_prefetch(offsets + heap.At(c));
            }
            const int32_t before = pred[u];
            const int64_t begin = offsets[u], end = offsets[u + 1];
            int64_t back = -1;
            for (int64_t k = begin; k < end; ++k) {
                const int32_t v = arcs[k].Target;
                if (v == before && back < 0)
                    back = k - begin;
                relax(v, arcs[k].Weight);
            }
            if (back >= 0 && back < TSearchGraph::kFarPredecessor)
                tree[u] = static_cast<uint8_t>(back);
            else if (before < 0)
                tree[u] = TSearchGraph::kNoPredecessor;
            else {
                tree[u] = TSearchGraph::kFarPredecessor;
                m_far.push_back({u, before});
            }
            ++settled;
        });
    if (settled < n)
        for (size_t v = 0; v < n; ++v)
            if (m_pos[v] != TNodeHeap::kSettled)
                tree[v] = TSearchGraph::kNoPredecessor;
    std::sort(m_far.begin(), m_far.end(),
              [](const TFarPredecessor& a, const TFarPredecessor& b) { return a.Local < b.Local; });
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
