#include "foundation/geo/box_index.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

bool HasNaN(const TDoubleBox& b) {
    return std::isnan(b.P1.x) || std::isnan(b.P1.y) || std::isnan(b.P2.x) || std::isnan(b.P2.y);
}

// Sort keys only place boxes near each other; a box reaching to both infinities sorts as 0.
double Middle(double a, double b) {
    const double m = a / 2 + b / 2;
    return std::isnan(m) ? 0 : m;
}

TDoubleBox Union(const TDoubleBox* boxes, size_t count) {
    TDoubleBox u = EmptyCoordBox();
    for (size_t i = 0; i < count; ++i) {
        ExpandCoordBox(u, boxes[i].P1);
        ExpandCoordBox(u, boxes[i].P2);
    }
    return u;
}

std::vector<TDoubleBox> Parents(const std::vector<TDoubleBox>& children, size_t fanout) {
    std::vector<TDoubleBox> parents;
    parents.reserve((children.size() + fanout - 1) / fanout);
    for (size_t k = 0; k < children.size(); k += fanout)
        parents.push_back(Union(children.data() + k, std::min(fanout, children.size() - k)));
    return parents;
}

} // namespace

TBoxIndex::TBoxIndex(const std::vector<TDoubleBox>& boxes) {
    struct TKeyed {
        double X, Y;
        int Item;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (HasNaN(boxes[i]))
            m_wild.push_back(static_cast<int>(i));
        else
            keyed.push_back({Middle(boxes[i].P1.x, boxes[i].P2.x),
                             Middle(boxes[i].P1.y, boxes[i].P2.y), static_cast<int>(i)});
    }
    if (keyed.empty())
        return;
    // Sort-tile packing: vertical slices by x, each cut into leaves by y.
    const size_t n = keyed.size();
    const size_t leaves = (n + kFanout - 1) / kFanout;
    const auto slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
    const size_t sliceSize = slices * kFanout;
    std::sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        return a.X < b.X || (a.X == b.X && a.Item < b.Item);
    });
    for (size_t from = 0; from < n; from += sliceSize) {
        const auto to = keyed.begin() + static_cast<std::ptrdiff_t>(std::min(n, from + sliceSize));
        std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(from), to,
                  [](const TKeyed& a, const TKeyed& b) {
                      return a.Y < b.Y || (a.Y == b.Y && a.Item < b.Item);
                  });
    }
    m_items.reserve(n);
    m_itemBoxes.reserve(n);
    for (const TKeyed& k : keyed) {
        m_items.push_back(k.Item);
        m_itemBoxes.push_back(boxes[static_cast<size_t>(k.Item)]);
    }
    m_levels.push_back({Parents(m_itemBoxes, kFanout)});
    while (m_levels.back().Boxes.size() > 1)
        m_levels.push_back({Parents(m_levels.back().Boxes, kFanout)});
}

void TBoxIndex::Query(const TDoubleBox& box, std::vector<int>& found) const {
    found.insert(found.end(), m_wild.begin(), m_wild.end());
    if (m_items.empty())
        return;
    if (HasNaN(box)) {
        found.insert(found.end(), m_items.begin(), m_items.end());
        return;
    }
    struct TVisit {
        int Level; // -1 for the items
        size_t Node;
    };
    // Depth-first: at most kFanout entries wait on each level.
    std::vector<TVisit> stack;
    stack.reserve(static_cast<size_t>(kFanout) * (m_levels.size() + 1));
    stack.push_back({static_cast<int>(m_levels.size()) - 1, 0});
    while (!stack.empty()) {
        const TVisit v = stack.back();
        stack.pop_back();
        if (BoxesApart(box, m_levels[static_cast<size_t>(v.Level)].Boxes[v.Node]))
            continue;
        const size_t first = v.Node * kFanout;
        if (v.Level == 0) {
            const size_t last = std::min(m_items.size(), first + kFanout);
            for (size_t i = first; i < last; ++i)
                if (!BoxesApart(box, m_itemBoxes[i]))
                    found.push_back(m_items[i]);
            continue;
        }
        const size_t below = m_levels[static_cast<size_t>(v.Level) - 1].Boxes.size();
        for (size_t c = std::min(below, first + kFanout); c-- > first;)
            stack.push_back({v.Level - 1, c});
    }
}

} // namespace corvane
