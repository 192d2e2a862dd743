#pragma once

#include "foundation/core/points.h"

#include <vector>

namespace corvane {

// Two boxes that no point can share: some side of one lies beyond the facing side of the other.
// A comparison with NaN is never true, so a box with NaN in it is apart from nothing.
inline bool BoxesApart(const TDoubleBox& a, const TDoubleBox& b) {
    return a.P2.x < b.P1.x || b.P2.x < a.P1.x || a.P2.y < b.P1.y || b.P2.y < a.P1.y;
}

// A packed tree of boxes, built once, that finds the boxes a query box may touch without looking
// at each. What it finds is always a superset of the boxes not BoxesApart from the query: the
// caller's own test decides, so a search through the index answers as a loop over every box does.
class TBoxIndex {
public:
    explicit TBoxIndex(const std::vector<TDoubleBox>& boxes);

    // Appends to found the items (positions in the boxes given) whose boxes are not apart from
    // box, in no particular order; every item when box holds NaN.
    void Query(const TDoubleBox& box, std::vector<int>& found) const;

private:
    struct TLevel {
        std::vector<TDoubleBox> Boxes; // node k covers children k * kFanout .. of the level below
    };
    static constexpr int kFanout = 16;

    std::vector<int> m_items;            // in the order of the leaves
    std::vector<TDoubleBox> m_itemBoxes; // the same order
    std::vector<TLevel> m_levels;        // from the leaves' parents up to the root
    std::vector<int> m_wild;             // items whose boxes hold NaN, found by every query
};

} // namespace corvane
