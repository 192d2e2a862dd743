#include "geom_builders.h"

#include "foundation/geo/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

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

// What the checks of rings give when every pair of edges and of rings is tried, for a closed area
// without repeated nodes: the code and the nodes signalled.
std::pair<int, Ints> PairwiseRingChecks(const TGeomObject& g) {
    const Points pts = Nodes(g);
    std::vector<int> first, count;
    for (const int32_t c : PartCounts(g)) {
        first.push_back(first.empty() ? 1 : first.back() + count.back());
        count.push_back(c);
    }
    const auto node = [&](int k) { return pts[size_t(k - 1)]; };
    TDoublePoint p;
    const size_t parts = first.size();
    for (size_t s = 0; s < parts; ++s) {
        const int f = first[s], n = count[s];
        for (int i = 1; i <= n - 1; ++i) {
            if (i <= n - 2 && node(f + i - 1) == node(f + i + 1))
                return {5, {f + i - 1, f + i}};
            for (int j = i + 2; j <= n - 1; ++j) {
                const TDoublePoint a = node(f + i - 1), b = node(f + i);
                const TDoublePoint c = node(f + j - 1), d = node(f + j);
                if (SegmentIntersection({a, b}, {c, d}, p) == 0)
                    continue;
                const int shared = int(a == c) + int(a == d) + int(b == c) + int(b == d);
                if (shared == 0 || shared == 2)
                    return {5, {f + j - 1, f + j}};
            }
        }
    }
    for (size_t s = 0; s < parts; ++s) {
        for (size_t t = s + 1; t < parts; ++t) {
            for (int i = 1; i < count[s]; ++i) {
                for (int j = 1; j < count[t]; ++j) {
                    if (SegmentIntersection({node(first[s] + i - 1), node(first[s] + i)},
                                            {node(first[t] + j - 1), node(first[t] + j)}, p) > 0)
                        return {6, {first[t] + j - 1, first[t] + j}};
                }
            }
        }
    }
    for (size_t s = 0; s < parts; ++s) {
        int around = 0;
        for (size_t t = 0; t < parts; ++t)
            around += t != s &&
                      PointInPolygon(node(first[s]), count[t], &pts[size_t(first[t] - 1)], nullptr);
        const double turn = DoubleSignedArea(count[s], &pts[size_t(first[s] - 1)]);
        if ((around % 2 == 1 && turn < 0) || (around % 2 == 0 && turn > 0)) {
            Ints ring;
            for (int k = first[s]; k < first[s] + count[s]; ++k)
                ring.push_back(k);
            return {around % 2 == 1 ? 8 : 7, ring};
        }
    }
    return {0, {}};
}

// A clockwise circle of n nodes about c, closed.
Points Circle(int n, double radius, TDoublePoint c = {0, 0}) {
    Points ring;
    for (int k = 0; k < n; ++k) {
        const double a = -2 * std::numbers::pi * k / n;
        ring.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
    ring.push_back(ring.front());
    return ring;
}

// A square of the side with its south-west corner at c, clockwise, or counter-clockwise.
Points Square(TDoublePoint c, double side, bool clockwise = true) {
    Points ring{c, {c.x, c.y + side}, {c.x + side, c.y + side}, {c.x + side, c.y}, c};
    if (!clockwise)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

// Large shapes whose first fault, in the order the pairs are tried, is not the first one met
// along the rings: the checks answer as the pairwise loops do.
TEST(GeomTopology, LargeShapesAnswerAsThePairwiseLoops) {
    // Spikes: node k moved out beyond node m of the circle, so that its edges cross the circle
    // there. The last spike crosses the earliest edges.
    Points spikes = Circle(3000, 1);
    for (const auto& [k, m] : {std::pair{600, 2000}, {1500, 1510}, {2900, 100}})
        spikes[size_t(k)] = {spikes[size_t(m)].x * 1.2, spikes[size_t(m)].y * 1.2};

    // Squares apart on a grid; 1400 and 1200 are moved onto square 20, 900 half onto 901.
    const auto gridCorner = [](int k) { return TDoublePoint{(k % 40) * 2.0, (k / 40) * 2.0}; };
    Points squares;
    for (int k = 0; k < 1500; ++k) {
        TDoublePoint c = gridCorner(k);
        if (k == 1200 || k == 1400)
            c = {gridCorner(20).x + 0.25 * (k / 200 - 5), gridCorner(20).y + 0.25};
        if (k == 900)
            c = {gridCorner(901).x - 0.5, gridCorner(901).y};
        squares = JoinedRings(squares, Square(c, 1));
    }

    // Squares each with a hole; hole 250 turns clockwise and outer ring 280 counter-clockwise.
    Points holed;
    for (int k = 0; k < 300; ++k) {
        const TDoublePoint c = gridCorner(k);
        holed = JoinedRings(holed, Square(c, 1, k != 280));
        holed = JoinedRings(holed, Square({c.x + 0.25, c.y + 0.25}, 0.5, k == 250));
    }
    // Every hole before every outer ring, and outer ring 10 counter-clockwise: hole 250 still
    // comes first.
    Points holesFirst;
    for (int k = 0; k < 300; ++k)
        holesFirst = JoinedRings(
            holesFirst, Square({gridCorner(k).x + 0.25, gridCorner(k).y + 0.25}, 0.5, k == 250));
    for (int k = 0; k < 300; ++k)
        holesFirst = JoinedRings(holesFirst, Square(gridCorner(k), 1, k != 10));

    // A detailed shore with hundreds of lakes; lake 200 turns clockwise.
    Points lakes = Circle(4000, 40, {40, 40});
    for (int k = 0; k < 300; ++k)
        lakes = JoinedRings(lakes, Square({20 + (k % 20) * 2.0, 20 + (k / 20) * 2.0}, 1, k == 200));

    // A well-formed ring that zigzags across a wide box.
    Points zigzag;
    for (int k = 0; k < 2000; ++k)
        zigzag.push_back({k % 2 == 0 ? 0.0 : 1.0, k * 0.001});
    zigzag.insert(zigzag.end(), {{-0.1, 1.999}, {-0.1, -0.1}, {0, -0.1}, {0, 0}});
    std::reverse(zigzag.begin(), zigzag.end());

    struct TCase {
        const char* what;
        const Points* nodes;
        int code;
    };
    const TCase cases[] = {
        {"circle with spikes", &spikes, 5},
        {"squares, some crossing", &squares, 6},
        {"squares with holes, one hole clockwise", &holed, 8},
        {"holes first, one outer ring counter-clockwise", &holesFirst, 8},
        {"shore with lakes, one clockwise", &lakes, 8},
        {"zigzag", &zigzag, 0},
    };
    for (const TCase& c : cases) {
        const auto g = Geom(kImArea, *c.nodes);
        const auto [code, signal] = PairwiseRingChecks(*g);
        ASSERT_EQ(code, c.code) << c.what;
        Ints found{-99};
        EXPECT_EQ(g->CheckTopo(&found), code) << c.what;
        if (code != 0) {
            EXPECT_EQ(found, signal) << c.what;
        }
    }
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
