#include "engine/common_pairs.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {
TCommonPairs PairsOf(std::initializer_list<TCommonPairs::TPtPair> pairs) {
    TCommonPairs c;
    for (const auto& p : pairs)
        c.AddPair(p.Pt1, p.Pt2, p.Block);
    c.Sort();
    return c;
}
} // namespace

TEST(CommonPairsTest, BordersFromSharedVertices) {
    struct {
        const char* what;
        TCommonPairs pairs;
        bool contiguity;
        TArrayOfArrayOfInteger borders;
    } cases[] = {
        {"one shared point", PairsOf({{3, 7, 0}}), true, {}},
        {"an edge, rings running opposite ways", PairsOf({{2, 5, 0}, {3, 4, 1}}), true, {{2, 3}}},
        {"the same way: no border", PairsOf({{2, 4, 0}, {3, 5, 1}}), true, {}},
        {"two separate edges",
         PairsOf({{1, 9, 0}, {2, 8, 1}, {5, 4, 2}, {6, 3, 3}}),
         true,
         {{1, 2}, {5, 6}}},
        {"corner touch beside an edge", PairsOf({{1, 9, 0}, {2, 8, 1}, {5, 4, 2}}), true, {{1, 2}}},
        // The higher patch's ring starts inside the border: its first and last vertex (1 and 9)
        // lie on vertex 5 of the lower one.
        {"higher ring wraps",
         PairsOf({{3, 3, 0}, {4, 2, 1}, {5, 1, 2}, {5, 9, 2}, {6, 8, 3}}),
         true,
         {{3, 4, 5, 6}}},
        {"higher ring wraps, unchecked",
         PairsOf({{3, 3, 0}, {4, 2, 1}, {5, 1, 2}, {5, 9, 2}, {6, 8, 3}}),
         false,
         {{3, 4, 5}, {5, 6}}},
        // The lower patch's ring starts inside the border: vertices 8, 9 = 1, 2 of a 9-vertex ring.
        {"lower ring wraps",
         PairsOf({{1, 4, 7}, {2, 3, 8}, {8, 6, 5}, {9, 5, 7}}),
         true,
         {{8, 1, 2}}},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.pairs.MakeBorders(c.contiguity), c.borders) << c.what;
}
