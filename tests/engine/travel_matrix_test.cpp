/*
 * Checks the sparse travel matrix and the dense weight matrix. (a, b) and (b, a) name one item,
 * and unwritten pairs read as no connection. Path times add up along a node list, and memory stays
 * proportional to patches plus edges whatever their numbering. The travel matrix is also filled
 * from topology connections in three ways: border lengths, per-patch mobility rules and a layer of
 * border lines.
 */
#include "engine/travel_matrix.h"
#include "engine/weight_matrix.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <tuple>

using namespace corvane;

TEST(TravelMatrixTest, UnwrittenPairsReadAsNoConnection) {
    TTravelMatrix m(200);
    *m.GetItemWritePtr(5, 8) = 2.0;
    *m.GetItemWritePtr(9, 8) = 0.5;
    EXPECT_EQ(m.WeightFunction(8, 5), 2.0);
    // Written as (5,8), read back in either order.
    EXPECT_EQ(m.WeightFunction(5, 8), 2.0);
    EXPECT_EQ(*m.GetItemReadPtr(8, 9), 0.5);
    // Same row and same old 64-block as a written pair, still no connection.
    EXPECT_EQ(m.WeightFunction(8, 6), kNoConnection);
    EXPECT_EQ(m.WeightFunction(199, 0), kNoConnection);
    // Only the two written pairs count.
    EXPECT_EQ(m.ItemCount(), 2);
    // A pair created for writing reads as no connection until written.
    m.GetItemWritePtr(3, 4);
    EXPECT_EQ(m.WeightFunction(4, 3), kNoConnection);
    *m.GetItemWritePtr(5, 8) = 3.0;
    EXPECT_EQ(m.WeightFunction(5, 8), 3.0);
    // (5,8) written twice counts once, and the unwritten (3,4) counts too.
    EXPECT_EQ(m.ItemCount(), 3);
}

TEST(TravelMatrixTest, NodePathTimeSum) {
    TTravelMatrix m(10);
    *m.GetItemWritePtr(5, 8) = 1.25;
    *m.GetItemWritePtr(8, 9) = 2.5;
    *m.GetItemWritePtr(9, 1) = kBlockedEdge;
    // Sums the steps between consecutive nodes: 1.25 for (5,8) plus 2.5 for (8,9).
    EXPECT_EQ(m.NodePathTimeSum({5, 8, 9}), 3.75);
    EXPECT_EQ(m.NodePathTimeSum({}), kNoConnection);
    // One node has no step, so 0; an empty path gives kNoConnection.
    EXPECT_EQ(m.NodePathTimeSum({7}), 0.0);
    // A blocked step keeps the sum at or above kBlockedEdge.
    EXPECT_GE(m.NodePathTimeSum({5, 8, 9, 1}), kBlockedEdge);
}

TEST(TravelMatrixTest, MemoryDoesNotDependOnPatchOrder) {
    // The same mesh of edges with its patches numbered in order and shuffled.
    const int n = 20000;
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), std::mt19937(7));
    TTravelMatrix ordered(n), shuffled(n);
    // Each patch links to the next and to the one 141 further, 19,999 + 19,859 = 39,858 edges,
    // written once in natural numbering and once through the permutation.
    for (int i = 0; i + 1 < n; ++i)
        for (int d : {1, 141}) {
            if (i + d >= n)
                continue;
            *ordered.GetItemWritePtr(i, i + d) = 1.0;
            *shuffled.GetItemWritePtr(perm[i], perm[i + d]) = 1.0;
        }
    EXPECT_EQ(ordered.ItemCount(), shuffled.ItemCount());
    // Shuffled numbering may cost at most 20% more than ordered.
    EXPECT_LT(shuffled.MemoryConsumed(), ordered.MemoryConsumed() * 12 / 10);
    // Proportional to patches plus edges: a few dozen bytes each.
    EXPECT_LT(shuffled.MemoryConsumed(), 64 * (n + shuffled.ItemCount()));
}

TEST(WeightMatrixTest, SymmetricItemsStartAtZero) {
    TWeightMatrix w(3);
    EXPECT_EQ(w.Item(2, 1), 0.0);
    *w.GetItemWritePtr(0, 2) = 7.5;
    EXPECT_EQ(w.WeightFunction(2, 0), 7.5);
    EXPECT_EQ(w.Item(0, 2), 7.5);
    // Both orders give one address: a single stored item per unordered pair.
    EXPECT_EQ(w.GetItemReadPtr(0, 2), w.GetItemReadPtr(2, 0));
    EXPECT_EQ(w.MemoryConsumed(), 48);
}

namespace {
using TConnections = TShapefileTopology::TArrayOfConnection;
// Every connection gets the same border {1, 2}; these tests vary only its patches.
TConnections Connections(std::initializer_list<std::pair<int, int>> pairs) {
    TConnections cnt;
    for (auto [a, b] : pairs)
        cnt.push_back({a, b, {1, 2}});
    return cnt;
}
} // namespace

TEST(TravelMatrixInitTest, FromBorderLengths) {
    struct {
        std::initializer_list<std::pair<int, int>> pairs;
        std::vector<double> lengths;
        std::vector<std::tuple<int, int, double>> expected;
    } cases[] = {
        // One connection: S = 1/L and its weight is 0.
        {{{0, 1}}, {2.5}, {{0, 1, 0.0}}},
        // Lengths 1 and 3 of different pairs: S = 4/3.
        {{{0, 1}, {1, 2}}, {1.0, 3.0}, {{0, 1, 0.25}, {1, 2, 0.75}, {0, 2, kNoConnection}}},
        // Two borders of one pair add up: L = 4, the only pair weighs 0.
        {{{0, 1}, {0, 1}}, {1.0, 3.0}, {{0, 1, 0.0}}},
    };
    // The expected weights fit w = 1 − (1/L)/S, S being the sum of 1/L over all pairs: L = 1 gives
    // 1 − 1/(4/3) = 0.25, L = 3 gives 1 − (1/3)/(4/3) = 0.75.
    for (const auto& c : cases) {
        TTravelMatrix m(3);
        m.InitFromBorderLengths(Connections(c.pairs), c.lengths);
        for (auto [a, b, w] : c.expected)
            EXPECT_DOUBLE_EQ(m.WeightFunction(b, a), w) << a << "-" << b;
    }
}

TEST(TravelMatrixInitTest, FromMobilityRules) {
    const double nan = std::nan("");
    // Class values of patches 0 to 3: 2, 4, a negative value and NaN.
    const std::vector<double> cls{2, 4, -1, nan};
    const std::vector<double> ind{1, 3, 0, 0};
    auto classR = [&](int n) { return cls[n]; };
    auto indR = [&](int n) { return ind[n]; };
    auto half = [](int, int) { return 0.5; };
    const TConnections cnt = Connections({{0, 1}, {1, 2}, {0, 3}});
    struct {
        bool useClass, useInd, useTransfer;
        // With classes alone 0–1 weighs 3, the mean of 2 and 4, and edges touching the -1 or NaN
        // class are blocked; individual values alone give 1 plus their mean, e.g. 1 + (1 + 3)/2;
        // transfer alone gives its 0.5; no rule gives 1.
        double w01, w12, w03;
    } cases[] = {
        {true, false, false, 3.0, kBlockedEdge, kBlockedEdge},
        {true, true, true, 2.5, kBlockedEdge, kBlockedEdge},
        {false, true, false, 1 + 2.0, 1 + 1.5, 1 + 0.5},
        {false, false, true, 0.5, 0.5, 0.5},
        {false, false, false, 1.0, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        TTravelMatrix m(4);
        // A nullptr function leaves that rule out.
        m.InitFromMobility(cnt, c.useClass ? TNodeResistanceFunction(classR) : nullptr,
                           c.useInd ? TNodeResistanceFunction(indR) : nullptr,
                           c.useTransfer ? TTransferResistanceFunction(half) : nullptr);
        EXPECT_EQ(m.WeightFunction(0, 1), c.w01);
        EXPECT_EQ(m.WeightFunction(1, 2), c.w12);
        EXPECT_EQ(m.WeightFunction(0, 3), c.w03);
    }
}

TEST(TravelMatrixInitTest, FromBordersLayer) {
    // Two borders of lengths 1° and 3° of latitude (the lengths' ratio is all that counts).
    TMapObjectContainer borders;
    const double deg = 3.14159265358979323846 / 180;
    for (double len : {1.0, 3.0}) {
        // A meridian segment from latitude 0 to len degrees, in radians.
        const TDoublePoint line[] = {{0, 0}, {0, len * deg}};
        auto o = std::make_unique<TGeomObject>();
        o->SetFromCoordPoints(2, line, kImLine);
        borders.AddObj(std::move(o));
    }
    TTravelMatrix m(3);
    // The lengths 1 and 3 must give the same 0.25 and 0.75 as in FromBorderLengths.
    m.InitFromBorders(Connections({{0, 1}, {1, 2}}), borders);
    EXPECT_NEAR(m.WeightFunction(0, 1), 0.25, 1e-12);
    EXPECT_NEAR(m.WeightFunction(2, 1), 0.75, 1e-12);
}
