/*
 * Builds the packed tree that Search walks. Items whose boxes hold NaN go to m_wild, and the rest
 * are cut into leaves of up to kFanout items. BuildLevels then stacks parent levels until a single
 * root remains. One constructor orders loose boxes by sort-tile packing of their middles. The
 * other keeps chain neighbours together in leaves and packs only the groups of leaves. Every node
 * records its box and the least and greatest item below it, and Search uses these to skip item
 * ranges.
 */
#include "foundation/geo/box_index.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Sort keys only place boxes near each other; a box reaching to both infinities sorts as 0.
double Middle(double a, double b) {
    // Halving each side before adding keeps the sum finite for boxes near the double limit. An
    // infinite span gives -inf + inf, which is NaN, and that is mapped to 0.
    const double m = a / 2 + b / 2;
    return std::isnan(m) ? 0 : m;
}

// Sort-tile packing of boxes into groups of fanout: vertical slices by x, each cut by y. Gives the
// order in which consecutive groups of fanout are to be taken.
std::vector<int> PackingOrder(const std::vector<TDoubleBox>& boxes, size_t fanout) {
    struct TKeyed {
        double X, Y;
        int Position;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        keyed.push_back({Middle(boxes[i].P1.x, boxes[i].P2.x), Middle(boxes[i].P1.y, boxes[i].P2.y),
                         static_cast<int>(i)});
    const size_t n = keyed.size();
    // Worked example: n = 100 and fanout 16 give 7 groups and ceil(sqrt 7) = 3 slices of 48. The
    // keys sorted by x are then cut into 48, 48 and 4, and each slice is re-sorted by y.
    const size_t groups = (n + fanout - 1) / fanout;
    const auto slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
    const size_t sliceSize = slices * fanout;
    std::sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        // Ties fall back to Position, so equal keys always come out in item order whatever
        // std::sort does with them.
        return a.X < b.X || (a.X == b.X && a.Position < b.Position);
    });
    for (size_t from = 0; from < n; from += sliceSize) {
        const auto to = keyed.begin() + static_cast<std::ptrdiff_t>(std::min(n, from + sliceSize));
        std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(from), to,
                  [](const TKeyed& a, const TKeyed& b) {
                      return a.Y < b.Y || (a.Y == b.Y && a.Position < b.Position);
                  });
    }
    std::vector<int> order;
    order.reserve(n);
    for (const TKeyed& k : keyed)
        order.push_back(k.Position);
    return order;
}

} // namespace

TBoxIndex::TBoxIndex(std::vector<TDoubleBox> boxes) : m_boxes(std::move(boxes)) {
    // placed holds only the boxes without NaN, and items maps each index in placed back to its
    // item number. This is how PackingOrder's indexes are translated below.
    std::vector<TDoubleBox> placed;
    std::vector<int> items;
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (BoxHasNaN(m_boxes[i])) {
            m_wild.push_back(static_cast<int>(i));
        } else {
            placed.push_back(m_boxes[i]);
            items.push_back(static_cast<int>(i));
        }
    }
    m_items.reserve(items.size());
    for (const int k : PackingOrder(placed, kFanout))
        m_items.push_back(items[static_cast<size_t>(k)]);
    std::vector<TNode> leaves;
    leaves.reserve((m_items.size() + kFanout - 1) / kFanout);
    for (size_t from = 0; from < m_items.size(); from += kFanout) {
        const size_t to = std::min(m_items.size(), from + kFanout);
        // For these leaves, Begin and End index m_items, not item numbers. The least and greatest
        // items start at the first item and widen over the leaf.
        TNode leaf{EmptyCoordBox(), static_cast<int>(from), static_cast<int>(to), m_items[from],
                   m_items[from]};
        for (size_t k = from; k < to; ++k) {
            Expand(leaf.Box, m_boxes[static_cast<size_t>(m_items[k])]);
            leaf.LeastItem = std::min(leaf.LeastItem, m_items[k]);
            leaf.GreatestItem = std::max(leaf.GreatestItem, m_items[k]);
        }
        leaves.push_back(leaf);
    }
    // When every box holds NaN, or there are none, m_levels stays empty and Search reports only
    // m_wild.
    if (leaves.empty())
        return;
    m_levels.push_back(std::move(leaves));
    BuildLevels();
}

TBoxIndex::TBoxIndex(std::vector<TDoubleBox> boxes, const std::vector<int>& chainStarts)
    : m_boxes(std::move(boxes)) {
    // Runs of up to kFanout items within a chain, none with NaN: the leaves, in item order; and
    // groups of up to kFanout runs that follow each other in a chain.
    std::vector<TNode> runs, groups;
    runs.reserve(m_boxes.size() / kFanout + chainStarts.size() + 1);
    auto nextChain = chainStarts.begin();
    const auto count = static_cast<int>(m_boxes.size());
    for (int i = 0; i < count; ++i) {
        const TDoubleBox& b = m_boxes[static_cast<size_t>(i)];
        // chainStarts is ascending, so one forward cursor tells whether i starts a chain, even
        // when some starts fall on NaN items.
        while (nextChain != chainStarts.end() && *nextChain < i)
            ++nextChain;
        const bool chainStart = nextChain != chainStarts.end() && *nextChain == i;
        if (BoxHasNaN(b)) {
            m_wild.push_back(i);
            continue;
        }
        // An item joins the last run only if it comes straight after that run in the same chain. A
        // NaN item in between leaves End one short of i, so the next item starts a new run.
        const bool follows = !runs.empty() && !chainStart && runs.back().End == i;
        // A full run in an unbroken chain starts a new run but stays in the same group until that
        // group holds kFanout runs. A group's Begin and End count runs, so the group's End is
        // raised once for each new run.
        if (!follows || runs.back().End - runs.back().Begin == kFanout) {
            const auto run = static_cast<int>(runs.size());
            if (!follows || groups.back().End - groups.back().Begin == kFanout)
                groups.push_back({b, run, run, i, i});
            // Begin == End == i here, and the increment below makes the run hold item i.
            runs.push_back({b, i, i, i, i});
            ++groups.back().End;
        }
        Expand(runs.back().Box, b);
        ++runs.back().End;
        runs.back().GreatestItem = i;
        groups.back().GreatestItem = i;
    }
    BuildOverRuns(std::move(runs), std::move(groups));
}

// Group boxes are made from their runs first, because packing sorts the groups by those boxes.
// Each group's runs are then copied as consecutive leaves in packed order, and the group's Begin
// and End are rewritten to index the new leaf level.
void TBoxIndex::BuildOverRuns(std::vector<TNode> runs, std::vector<TNode> groups) {
    if (runs.empty())
        return;
    std::vector<TDoubleBox> groupBoxes;
    groupBoxes.reserve(groups.size());
    for (TNode& g : groups) {
        for (int k = g.Begin; k < g.End; ++k)
            Expand(g.Box, runs[static_cast<size_t>(k)].Box);
        groupBoxes.push_back(g.Box);
    }
    std::vector<TNode> leaves, placed;
    leaves.reserve(runs.size());
    placed.reserve(groups.size());
    for (const int k : PackingOrder(groupBoxes, kFanout)) {
        TNode group = groups[static_cast<size_t>(k)];
        const auto begin = static_cast<int>(leaves.size());
        leaves.insert(leaves.end(), runs.begin() + group.Begin, runs.begin() + group.End);
        group.Begin = begin;
        group.End = static_cast<int>(leaves.size());
        placed.push_back(group);
    }
    m_levels.push_back(std::move(leaves));
    m_levels.push_back(std::move(placed));
    BuildLevels();
}

// Requires m_levels to hold at least one level. For example, 300 leaves give levels of 19, 2 and 1
// nodes.
void TBoxIndex::BuildLevels() {
    while (m_levels.back().size() > 1) {
        const std::vector<TNode>& children = m_levels.back();
        std::vector<TNode> parents;
        parents.reserve((children.size() + kFanout - 1) / kFanout);
        for (size_t from = 0; from < children.size(); from += kFanout) {
            const size_t to = std::min(children.size(), from + kFanout);
            TNode parent{children[from].Box, static_cast<int>(from), static_cast<int>(to),
                         children[from].LeastItem, children[from].GreatestItem};
            for (size_t k = from + 1; k < to; ++k) {
                Expand(parent.Box, children[k].Box);
                parent.LeastItem = std::min(parent.LeastItem, children[k].LeastItem);
                parent.GreatestItem = std::max(parent.GreatestItem, children[k].GreatestItem);
            }
            parents.push_back(parent);
        }
        m_levels.push_back(std::move(parents));
    }
}

} // namespace corvane
