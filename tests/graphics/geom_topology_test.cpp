#include "geom_builders.h"

#include "foundation/geo/plane_geometry.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Points = std::vector<TDoublePoint>;
using Ints = TArrayOfInteger;

const Points kClockwise{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}};
const Points kCounterClockwise{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};

Points JoinedRings(Points a, const Points& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(GeomTopology, MessagesOfTheCodes) {
    const char* expected[] = {"OK",
                              "Zdegenerowany obiekt",
                              "Zdegenerowany obiekt cząstkowy",
                              "Podwójne węzły",
                              "Błąd zamknięcia",
                              "Samoprzecięcia wewnątrz obiektów cząstkowych",
                              "Przecięcia pomiędzy obiektami cząstkowymi",
                              "Poligon zewnętrzny przeciwny do zegara",
                              "Poligon wewnętrzny zgodny z zegarem"};
    for (int code = 0; code <= 8; ++code)
        EXPECT_EQ(TGeomObject::CheckTopoMessage(code), QString::fromUtf8(expected[code]));
    EXPECT_EQ(TGeomObject::CheckTopoMessage(9), QString());
    EXPECT_EQ(TGeomObject::CheckTopoMessage(-1), QString());
}

// Small shapes, their code and the nodes signalled.
TEST(GeomTopology, CodesOfSmallShapes) {
    const Points holeCw{{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}};
    const Points holeCcw{{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}};
    struct TCase {
        const char* what;
        int imType;
        Points nodes;
        int code;
        Ints signal;
    };
    const TCase cases[] = {
        {"no nodes", kImArea, {}, 0, {}},
        {"clockwise square", kImArea, kClockwise, 0, {}},
        {"counter-clockwise square", kImArea, kCounterClockwise, 7, {1, 2, 3, 4, 5}},
        {"square with a clockwise hole",
         kImArea,
         JoinedRings(kClockwise, holeCw),
         8,
         {6, 7, 8, 9, 10}},
        {"square with a counter-clockwise hole", kImArea, JoinedRings(kClockwise, holeCcw), 0, {}},
        {"last ring not closed", kImArea, {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, 4, {4}},
        {"bow-tie", kImArea, {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}, 5, {3, 4}},
        {"two overlapping rings",
         kImArea,
         JoinedRings(kClockwise, {{2, 2}, {2, 6}, {6, 6}, {6, 2}, {2, 2}}),
         6,
         {6, 7}},
        {"area of two nodes", kImArea, {{0, 0}, {1, 1}}, 1, {1, 2}},
        {"area with a two-node ring",
         kImArea,
         JoinedRings(kClockwise, {{7, 7}, {8, 8}}),
         2,
         {6, 7}},
        {"line of one node", kImLine, {{0, 0}}, 1, {1}},
        {"line with a repeated node", kImLine, {{0, 0}, {1, 0}, {1, 0}, {2, 0}}, 3, {3}},
        {"line part of one node", kImLine, {{0, 0}, {1, 0}, {0, 0}, {5, 5}}, 2, {4}},
        {"crossing line", kImLine, {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 0, {}},
        {"point", kImPoint, {{3, 3}}, 0, {}},
    };
    for (const TCase& c : cases) {
        const auto g = Geom(c.imType, c.nodes);
        Ints signal{-99};
        EXPECT_EQ(g->CheckTopo(&signal), c.code) << c.what;
        if (c.code != 0) {
            EXPECT_EQ(signal, c.signal) << c.what;
        }
        EXPECT_EQ(g->CheckTopo(nullptr), c.code) << c.what;
    }
}

TEST(GeomTopology, EmbeddingAndOrientationOfRings) {
    // An island inside a hole of an outer ring: outer clockwise, hole counter-clockwise, island
    // clockwise again.
    const Points outer{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const Points hole{{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};
    const Points island{{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}};
    const auto g = Geom(kImArea, JoinedRings(JoinedRings(outer, hole), island));
    ASSERT_EQ(g->NoSub(), 3);
    EXPECT_EQ(g->GetSubEmbedding(), (Ints{0, 1, 2}));
    const TArrayOfDouble products = g->GetSubCrossProducts();
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(products[0], -200);
    EXPECT_EQ(products[1], 72);
    EXPECT_EQ(products[2], -8);
    Ints signal;
    EXPECT_EQ(g->CheckSubOrientation(&signal), 0);
    EXPECT_EQ(g->CheckTopo(&signal), 0);
    EXPECT_TRUE(g->CheckInnerSubCrossings(nullptr));
    EXPECT_TRUE(g->CheckInterSubCrossings(nullptr));
}

TEST(GeomTopology, ResampleSnapsToAKilometreGridAndThins) {
    // A line along the equator with nodes 10 m apart, wobbling by a metre: after snapping to
    // 1 km cells about one node per kilometre is left, and thinning keeps only the ends of what
    // has become a straight line.
    const double metre = 0.001 / kEarthRadiusKm;
    Points nodes;
    for (int k = 0; k <= 1000; ++k)
        nodes.push_back({(10 * k + 0.3) * metre, (k % 2) * metre});
    auto line = Geom(kImLine, nodes);
    line->Resample(1);
    const double cell = 1 / kEarthRadiusKm;
    ASSERT_EQ(line->NP(), 2);
    EXPECT_DOUBLE_EQ(line->cPoint()[0].x, 0);
    EXPECT_DOUBLE_EQ(line->cPoint()[1].x, 10 * cell);
    EXPECT_EQ(line->cPoint()[1].y, 0);
    EXPECT_TRUE(line->IsLine());

    // A zigzag keeps its corners: one node per kilometre cell it visits, less the straight ones.
    Points zigzag;
    for (int k = 0; k <= 400; ++k) {
        const int leg = k / 100;
        const double along = k % 100;
        zigzag.push_back(
            {(10 * k) * metre, (leg % 2 == 0 ? 10 * along : 1000 - 10 * along) * metre});
    }
    auto z = Geom(kImLine, zigzag);
    z->Resample(1);
    EXPECT_EQ(z->NP(), 5);
    EXPECT_EQ(z->cPoint()[1].y, cell);

    auto unchanged = Geom(kImLine, nodes);
    unchanged->Resample(0);
    EXPECT_EQ(unchanged->NP(), 1001);
}

TEST(GeomTopology, ZeroAreaRingsAreDropped) {
    const Points flat{{5, 5}, {6, 6}, {7, 7}, {5, 5}};
    auto g =
        Geom(kImArea, JoinedRings(JoinedRings(kClockwise, flat), {{1, 1}, {2, 1}, {2, 2}, {1, 1}}));
    ASSERT_EQ(g->NoSub(), 3);
    g->AddFalseBorder(1, 2);
    g->EliminateZeroAreaSubs();
    EXPECT_EQ(g->NoSub(), 2);
    EXPECT_EQ(g->NP(), 9);
    EXPECT_TRUE(g->IsArea());
    EXPECT_FALSE(g->HasFalseBorders());
    EXPECT_EQ(g->cBox(), (TDoubleBox{{0, 0}, {4, 4}}));

    // Line parts: a straight one is dropped and the others joined again by a connector.
    auto lines = Geom(
        kImLine, {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {5, 5}, {6, 6}, {5, 5}, {7, 7}, {7, 8}, {8, 8}});
    ASSERT_EQ(PartCounts(*lines), (std::vector<int32_t>{3, 2, 3}));
    lines->EliminateZeroAreaSubs();
    EXPECT_EQ(Nodes(*lines), (Points{{0, 0}, {0, 1}, {1, 1}, {0, 0}, {7, 7}, {7, 8}, {8, 8}}));
    EXPECT_EQ(PartCounts(*lines), (std::vector<int32_t>{3, 3}));
}

} // namespace
} // namespace corvane
