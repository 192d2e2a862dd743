#pragma once

#include "foundation/core/points.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace corvane {

// Two boxes that no point can share: some side of one lies beyond the facing side of the other.
// A comparison with NaN is never true, so a box with NaN in it is apart from nothing.
inline bool BoxesApart(const TDoubleBox& a, const TDoubleBox& b) {
    return a.P2.x < b.P1.x || b.P2.x < a.P1.x || a.P2.y < b.P1.y || b.P2.y < a.P1.y;
}

inline bool BoxHasNaN(const TDoubleBox& b) {
    return std::isnan(b.P1.x) || std::isnan(b.P1.y) || std::isnan(b.P2.x) || std::isnan(b.P2.y);
}

// A packed tree of the boxes of items 0, 1, ..., built once, that finds the boxes a query box may
// touch without looking at each: exactly those not BoxesApart from it, as a loop over every box
// finds them, when each box runs from P1 up to P2. A box with NaN in it is found by every query.
class TBoxIndex {
public:
    // Items placed one by one, each by its own box (item k has boxes[k]).
    explicit TBoxIndex(std::vector<TDoubleBox> boxes);
    // Items that follow each other along chains, such as the edges of rings: runs of neighbours
    // in one chain share a leaf, and runs of such leaves a node, which makes the tree cheap to
    // build. A chain starts at item 0 and at each of chainStarts (ascending).
    TBoxIndex(std::vector<TDoubleBox> boxes, const std::vector<int>& chainStarts);

    const TDoubleBox& Box(int item) const { return m_boxes[static_cast<size_t>(item)]; }

    // Calls found(item) for the items first <= item < last whose boxes are not apart from box, in
    // no particular order and each once; every item in that range when box holds NaN. found may
    // lower last (it is read again after each call), and later items are then passed over.
    template <class F>
    void Search(const TDoubleBox& box, int first, const int& last, F&& found) const;

private:
    // A leaf holds up to kFanout items: m_items[Begin] .. m_items[End - 1], or with no m_items (a
    // tree of chains) the items Begin .. End - 1. Every other node holds up to kFanout nodes of
    // the level below, Begin .. End - 1. The items under a node lie from LeastItem to
    // GreatestItem.
    struct TNode {
        TDoubleBox Box;
        int Begin, End;
        int LeastItem, GreatestItem;
    };
    static constexpr int kFanout = 16;
    // Items are numbered by int, so no tree is deeper than this.
    static constexpr int kMaxLevels = 10;

    static void Expand(TDoubleBox& u, const TDoubleBox& b) {
        ExpandCoordBox(u, b.P1);
        ExpandCoordBox(u, b.P2);
    }
    // Runs, each a leaf, and their groups, the nodes above them, whose boxes are made here: the
    // groups are placed by sort-tile packing, and the levels above built.
    void BuildOverRuns(std::vector<TNode> runs, std::vector<TNode> groups);
    // Nodes holding kFanout consecutive nodes of the top level, up to the root.
    void BuildLevels();

    std::vector<TDoubleBox> m_boxes; // by item
    std::vector<int> m_items;        // in the order of the leaves; none in a tree of chains
    std::vector<std::vector<TNode>> m_levels; // the leaves first, the root last
    std::vector<int> m_wild; // ascending: items whose boxes hold NaN, found by every query
};

template <class F>
void TBoxIndex::Search(const TDoubleBox& box, int first, const int& last, F&& found) const {
    for (const int item : m_wild)
        if (item >= first && item < last)
            found(item);
    if (m_levels.empty())
        return;
    const bool everything = BoxHasNaN(box);
    struct TVisit {
        int Level;
        int Node;
        bool Inside; // within the query box, and so all below it
    };
    // Depth-first: at most kFanout - 1 siblings wait on each level.
    std::array<TVisit, kFanout * kMaxLevels> stack;
    int top = 0;
    stack[top++] = {static_cast<int>(m_levels.size()) - 1, 0, everything};
    while (top > 0) {
        const TVisit v = stack[--top];
        const TNode& node = m_levels[static_cast<size_t>(v.Level)][static_cast<size_t>(v.Node)];
        if (node.GreatestItem < first || node.LeastItem >= last)
            continue;
        const TDoubleBox& b = node.Box;
        bool inside = v.Inside;
        if (!inside) {
            if (BoxesApart(box, b))
                continue;
            // A node within the query box holds nothing apart from it.
            inside = b.P1.x >= box.P1.x && b.P2.x <= box.P2.x && b.P1.y >= box.P1.y &&
                     b.P2.y <= box.P2.y;
        }
        if (v.Level > 0) {
            for (int c = node.End; c-- > node.Begin;)
                stack[top++] = {v.Level - 1, c, inside};
            continue;
        }
        for (int k = node.Begin; k < node.End; ++k) {
            const int item = m_items.empty() ? k : m_items[static_cast<size_t>(k)];
            if (item >= first && item < last &&
                (inside || !BoxesApart(box, m_boxes[static_cast<size_t>(item)])))
                found(item);
        }
    }
}

} // namespace corvane
