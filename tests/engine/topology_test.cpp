/*
 * Checks the topology builder stage by stage and as a whole. It covers the point inventory (raw
 * vertex references, blocks of references at one location, their reordering and the orphans), the
 * connectivity stage that turns shared locations into borders between patches, the background job
 * with its readiness, completion and termination, and the export of borders and orphans as map
 * layers. Small hand-drawn rings pin exact results. Seeded random rings check the one-pass
 * builders against the staged ones and against a literal pair-directory model, and large layers
 * must finish within a time limit. Vertex numbers in references and borders count from 1 within
 * each ring, as the expected values show.
 */
#include "engine/common_pairs.h"
#include "engine/topology.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>
#include <random>
#include <thread>

using namespace corvane;
using TTopo = TShapefileTopology;

namespace {

// A layer of areas, each given as its ring's vertices (the first repeated at the end).
class TLayer : public TMapObjectContainer {
public:
    TLayer(std::initializer_list<std::vector<TDoublePoint>> rings) {
        for (const auto& ring : rings)
            Add(ring);
    }
    // Vertex k of the list becomes vertex number k + 1 in the topology's references and borders;
    // the closing repeat is a vertex of its own.
    void Add(const std::vector<TDoublePoint>& ring) {
        AddObj(TGeomObject::CreateFromCoordPoints(static_cast<int>(ring.size()), ring.data(),
                                                  kImArea));
    }
};

// Polls with no time limit, so a hung build hangs the test; the large cases use CollectWithin
// instead.
void Collect(TTopo& topo) {
    while (!topo.InitReady())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Rings of 2 to maxVertices + 1 vertices on a side × side lattice, each closed by its first
// vertex; with repeats, about one vertex in four repeats the one before.
void AddRandomRings(TLayer& layer, std::mt19937& rng, int patches, int maxVertices, int side,
                    bool repeats) {
    for (int o = 0; o < patches; ++o) {
        std::vector<TDoublePoint> ring;
        // n lies in 2 .. maxVertices + 1 before the closing vertex; maxVertices 8 gives 2 to 9,
        // then 3 to 10 counting the repeat of the first.
        const int n = 2 + static_cast<int>(rng() % maxVertices);
        for (int v = 0; v < n; ++v) {
            // The first vertex is never a repeat, since nothing precedes it; the extra draw is
            // taken only when repeats are on, so the random sequence differs between the two
            // modes.
            if (repeats && v > 0 && rng() % 4 == 0)
                ring.push_back(ring.back());
            else
                ring.push_back({double(rng() % side), double(rng() % side)});
        }
        ring.push_back(ring.front());
        layer.Add(ring);
    }
}

// Collects the topology unless it takes longer than a minute: a hang check, not a measure.
bool CollectWithin(TTopo& topo, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!topo.InitReady()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The connectivity stage as first described: every two references of different patches in a
// block make a pair; the pairs of each two patches are sorted and cut into borders.
TTopo::TArrayOfConnection LiteralConnectivity(const TTopo::TArrayOfPointReference& points,
                                              const TTopo::TBlockInventory& blocks) {
    // Keyed with the later reference's patch first, so std::map visits pairs of patches by higher
    // patch, then lower: (1,0), (2,0), (2,1), the order the expected Cnt lists use.
    std::map<std::pair<int, int>, TCommonPairs> directory;
    // Every i < j inside one block, i.e. every two references to one location, quadratic in the
    // block's size; pairs within one patch add nothing.
    for (size_t b = 0; b < blocks.size(); ++b)
        for (int i = blocks[b].StartIndex; i <= blocks[b].EndIndex; ++i)
            for (int j = i + 1; j <= blocks[b].EndIndex; ++j)
                if (points[i].ObjIndex != points[j].ObjIndex)
                    directory[{points[j].ObjIndex, points[i].ObjIndex}].AddPair(
                        points[i].PtIndex, points[j].PtIndex, static_cast<int>(b));
    TTopo::TArrayOfConnection cnt;
    for (auto& [key, pairs] : directory) {
        pairs.Sort();
        // A chain whose pairs all lie in one block is a single shared location, not a run of
        // edges, and is dropped; this is what empties the corner-touch and doubled-point cases.
        for (const TCommonPairs::TChain& chain : pairs.MakeBorderChains(true)) {
            bool onePoint = true;
            for (const auto& p : chain)
                onePoint = onePoint && p.Block == chain.front().Block;
            if (onePoint)
                continue;
            // The earlier reference's patch goes first and the border lists that patch's vertex
            // numbers, Pt1.
            TTopo::TConnection c{key.second, key.first, {}};
            for (const auto& p : chain)
                c.Border.push_back(p.Pt1);
            cnt.push_back(c);
        }
    }
    return cnt;
}

// Clockwise rings (x right, y up).
const std::vector<TDoublePoint> kLeft{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
// Shares the edge x = 1 with kLeft but runs it the other way: kLeft goes (1,1) to (1,0), kRight
// (1,0) to (1,1).
const std::vector<TDoublePoint> kRight{{1, 0}, {1, 1}, {2, 1}, {2, 0}, {1, 0}};

} // namespace

namespace corvane {
// Defined in the connection's own namespace so gtest finds it by argument-dependent lookup and
// prints (patch1, patch2: border) in failure messages.
void PrintTo(const TShapefileTopology::TConnection& c, std::ostream* os) {
    *os << "(" << c.ObjIndex1 << ", " << c.ObjIndex2 << ": " << ::testing::PrintToString(c.Border)
        << ")";
}
} // namespace corvane

TEST(TopologyTest, PointInventoryOfTwoSquares) {
    TLayer layer{kLeft, kRight};
    TTopo::TArrayOfPointReference pts = TTopo::BuildRawPts(layer);
    // Five references per ring, the closing repeat counted.
    ASSERT_EQ(pts.size(), 10u);
    // Blocks are built with true on the raw order and used to reorder; the false pass on the
    // reordered array gives the blocks checked below.
    TTopo::TBlockInventory blocks = TTopo::BuildBlockInventory(pts, layer, true);
    pts = TTopo::ReorderRawPtsByBlocks(pts, blocks);
    blocks = TTopo::BuildBlockInventory(pts, layer, false);
    // Locations in order of their lowest (patch, vertex): (0,0) (0,1) (1,1) (1,0) (2,1) (2,0).
    const TTopo::TBlockInventory expected{{0, 1}, {2, 2}, {3, 4}, {5, 7}, {8, 8}, {9, 9}};
    EXPECT_EQ(blocks, expected);
    // (1,0) is vertex 4 of patch 0 and vertices 1 and 5 of patch 1, so block 5..7 lists them by
    // patch, then vertex.
    EXPECT_EQ(pts[5], (TTopo::TPointReference{0, 4}));
    EXPECT_EQ(pts[6], (TTopo::TPointReference{1, 1}));
    EXPECT_EQ(pts[7], (TTopo::TPointReference{1, 5}));
    // Here these are the starts of the blocks at (0,0), (0,1), (2,1) and (2,0), each referenced by
    // one patch only; the (0,0) block holds two references, both of patch 0.
    EXPECT_EQ(TTopo::FindOrphans(pts, blocks), (TArrayOfInteger{0, 2, 8, 9}));
    EXPECT_TRUE(TTopo::BuildBlockInventory({}, layer, true).empty());
}

TEST(TopologyTest, ConnectionsOfSmallShapes) {
    struct {
        const char* what;
        // Patch 0 of "edge through the lower ring's start" begins at (1, 0.5), so its border {5,
        // 1, 2} runs (1,1), (1,0.5), (1,0), going from its last distinct vertex on to vertex 1
        // rather than to the closing repeat 6.
        std::vector<std::vector<TDoublePoint>> rings;
        // Expected connections as (lower patch, higher patch, lower patch's vertex numbers along
        // the edge); in "two separate borders" patch 0's edge (1,2)–(1,1) faces patch 2, splitting
        // its border with patch 1 into {3, 4} and {5, 6}.
        TTopo::TArrayOfConnection cnt;
        // One neighbour list per patch, present even when empty.
        TGraphAdjacencyIndexList adj;
        // Orphan count; the corner touch leaves six, three private corners per square, while the
        // shared (1,1) is no orphan though it makes no border.
        size_t orphans;
    } cases[] = {
        {"two squares sharing an edge", {kLeft, kRight}, {{0, 1, {3, 4}}}, {{1}, {0}}, 4},
        {"touching at a corner only",
         {kLeft, {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}},
         {},
         {{}, {}},
         6},
        {"same winding along the edge: no border",
         {kLeft, {{1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0}}},
         {},
         {{}, {}},
         4},
        {"edge through the lower ring's start",
         {{{1, 0.5}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0.5}},
          {{1, 0}, {1, 0.5}, {1, 1}, {2, 1}, {2, 0}, {1, 0}}},
         {{0, 1, {5, 1, 2}}},
         {{1}, {0}},
         4},
        {"two separate borders of one pair",
         {{{0, 0}, {0, 3}, {1, 3}, {1, 2}, {1, 1}, {1, 0}, {0, 0}},
          {{1, 0}, {1, 1}, {1.5, 1}, {1.5, 2}, {1, 2}, {1, 3}, {2, 3}, {2, 0}, {1, 0}},
          {{1, 1}, {1, 2}, {1.5, 2}, {1.5, 1}, {1, 1}}},
         {{0, 1, {3, 4}}, {0, 1, {5, 6}}, {0, 2, {4, 5}}, {1, 2, {2, 3, 4, 5}}},
         {{1, 2}, {0, 2}, {0, 1}},
         4},
        {"rings touching in one doubled point: no border",
         {{{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}},
          {{2, 1}, {1, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 1}}},
         {},
         {{}, {}},
         6},
        {"a lone patch", {kLeft}, {}, {{}}, 4},
    };
    for (const auto& c : cases) {
        TLayer layer{};
        for (const auto& ring : c.rings)
            layer.Add(ring);
        // Construction starts the build; results are read only after Collect reports it ready.
        TTopo topo(layer);
        Collect(topo);
        EXPECT_TRUE(topo.InitOK) << c.what;
        EXPECT_TRUE(topo.InitExceptionInfo.Msg.isEmpty()) << c.what;
        EXPECT_EQ(topo.Cnt, c.cnt) << c.what;
        EXPECT_EQ(topo.Adj, c.adj) << c.what;
        EXPECT_EQ(topo.OrphPts.size(), c.orphans) << c.what;
        EXPECT_EQ(topo.InitPctDone(), 100);
    }
}

TEST(TopologyTest, EmptyLayerGivesAnEmptyTopology) {
    TLayer layer{};
    TTopo topo(layer);
    Collect(topo);
    EXPECT_TRUE(topo.InitOK);
    EXPECT_TRUE(topo.Cnt.empty() && topo.OrphPts.empty() && topo.Adj.empty());
}

TEST(TopologyTest, LayersOfBordersAndOrphans) {
    TLayer layer{kLeft, kRight};
    TTopo topo(layer);
    Collect(topo);
    auto factory = [] { return std::make_unique<TGeomObject>(); };
    TMapObjectContainer borders, orphans;
    // One line per connection in Cnt order, its id the lower patch; one point per orphan, its id
    // the orphan's index into the references.
    topo.Borders2Layer(factory, borders);
    topo.OrphanPoints2Layer(factory, orphans);
    ASSERT_EQ(borders.ObjCount(), 1);
    const auto& line = static_cast<const TGeomObject&>(*borders.Obj(0));
    EXPECT_EQ(line.ImType(), kImLine);
    ASSERT_EQ(line.NP(), 2);
    // The line follows patch 0's vertex order, vertices 3 and 4.
    EXPECT_EQ(line.cPoint()[0], (TDoublePoint{1, 1}));
    EXPECT_EQ(line.cPoint()[1], (TDoublePoint{1, 0}));
    EXPECT_EQ(line.Id(), (TArrayOfVariant{TVariant(int32_t(0))}));
    ASSERT_EQ(orphans.ObjCount(), 4);
    // The fourth orphan is reference 9, the (2,0) corner of patch 1.
    const auto& p = static_cast<const TGeomObject&>(*orphans.Obj(3));
    EXPECT_EQ(p.ImType(), kImPoint);
    EXPECT_EQ(p.cPoint()[0], (TDoublePoint{2, 0}));
    EXPECT_EQ(p.Id(), (TArrayOfVariant{TVariant(int32_t(9))}));
}

TEST(TopologyTest, TerminatedJobEndsWithoutResultOrRecord) {
    TLayer layer{};
    for (int i = 0; i < 400; ++i) {
        const double x = i % 20, y = i / 20;
        layer.Add({{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}, {x, y}});
    }
    // Held under way until the stop.
    const auto gate = std::make_shared<TJobGate>();
    TTopo topo(layer, gate);
    // Returns once the job has reached the gate, so the termination below lands while the job is
    // under way.
    gate->WaitReached();
    EXPECT_FALSE(topo.InitReady());
    topo.InitTerminateAndWaitFor();
    EXPECT_TRUE(topo.InitReady());
    // A terminated job is ready but neither succeeds nor records a failure.
    EXPECT_FALSE(topo.InitOK);
    EXPECT_FALSE(topo.InitExceptionInfo.Failed());
}

TEST(TopologyTest, OnePassInventoryMatchesTheStages) {
    // Also with places written as -0 beside +0 and NaNs of two kinds, which compare equal while
    // their bits differ.
    std::mt19937 rng(3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int trial = 0; trial < 150; ++trial) {
        TLayer layer{};
        // 1 to 30 patches on a 5 × 5 lattice, so x runs 0 to 4.
        AddRandomRings(layer, rng, 1 + static_cast<int>(rng() % 30), 8, 5, false);
        // Trials with trial % 3 == 0 keep plain values; the others turn some x = 0 into -0, and
        // trial % 3 == 2 also turns x = 4 into NaN of either sign.
        if (trial % 3 != 0)
            for (int o = 0; o < layer.ObjCount(); ++o) {
                auto& g = static_cast<TGeomObject&>(*layer.Obj(o));
                for (int v = 0; v < g.NP(); ++v) {
                    double& x = g.cPoint()[v].x;
                    if (x == 0 && rng() % 2)
                        x = -0.0;
                    else if (trial % 3 == 2 && x == 4)
                        x = rng() % 2 ? nan : -nan;
                }
            }
        TTopo::TArrayOfPointReference pts = TTopo::BuildRawPts(layer);
        pts = TTopo::ReorderRawPtsByBlocks(pts, TTopo::BuildBlockInventory(pts, layer, true));
        TTopo::TBlockInventory blocks;
        // The one-pass builder must give the staged reference order and, through its out
        // parameter, the blocks of the second staged pass.
        ASSERT_EQ(TTopo::BuildRawPtsByBlocks(layer, {}, &blocks), pts) << trial;
        ASSERT_EQ(blocks, TTopo::BuildBlockInventory(pts, layer, false)) << trial;
    }
}

TEST(TopologyTest, ConnectivityMatchesThePairDirectory) {
    // Rings on a small lattice: many shared, repeated and back-and-forth vertices.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 300; ++trial) {
        const int patches = 2 + static_cast<int>(rng() % 12);
        TLayer layer{};
        // 2 to 13 patches on a 3 × 3 lattice with repeats, so locations are shared many times and
        // back-and-forth runs are common.
        AddRandomRings(layer, rng, patches, 12, 3, true);
        const TTopo::TArrayOfPointReference pts = TTopo::BuildRawPtsByBlocks(layer);
        const TTopo::TBlockInventory blocks = TTopo::BuildBlockInventory(pts, layer, false);
        TTopo::TArrayOfConnection cnt;
        int64_t memory = 0;
        // The lambda answers false to every call; memory receives a figure this test does not
        // read.
        TTopo::BuildConnectivity(
            pts, blocks, patches, [] { return false; }, cnt, memory);
        // The stage and the quadratic model must agree exactly, order included.
        ASSERT_EQ(cnt, LiteralConnectivity(pts, blocks)) << "trial " << trial;
    }
}

TEST(TopologyTest, ManyVerticesOnOneSpotStayLinear) {
    // Two patches whose 10,000 vertices each lie on one spot: no border, in bounded time.
    TLayer layer{};
    for (int o = 0; o < 2; ++o)
        layer.Add(std::vector<TDoublePoint>(10000, TDoublePoint{0.25, 0.5}));
    TTopo topo(layer);
    ASSERT_TRUE(CollectWithin(topo));
    EXPECT_TRUE(topo.InitOK);
    // No border, since every chain stays in that one block, and no orphan, since the block holds
    // both patches.
    EXPECT_TRUE(topo.Cnt.empty());
    EXPECT_TRUE(topo.OrphPts.empty());
}

TEST(TopologyTest, ThinWedgesMeetingAtOneCentre) {
    // 6,000 wedges around one centre: each shares one edge with either neighbour.
    const int wedges = 6000;
    TLayer layer{};
    auto rim = [&](int i) {
        // Negative angle steps make each wedge clockwise like kLeft; i % wedges makes rim(wedges)
        // exactly rim(0), so the last wedge closes onto wedge 0.
        const double a = -2 * std::numbers::pi * (i % wedges) / wedges;
        return TDoublePoint{std::cos(a), std::sin(a)};
    };
    for (int i = 0; i < wedges; ++i)
        layer.Add({{0, 0}, rim(i), rim(i + 1), {0, 0}});
    TTopo topo(layer);
    ASSERT_TRUE(CollectWithin(topo));
    ASSERT_TRUE(topo.InitOK) << topo.InitExceptionInfo.Msg.toStdString();
    // One connection per neighbouring pair around the full circle.
    EXPECT_EQ(topo.Cnt.size(), size_t(wedges));
    for (const auto& neighbours : topo.Adj)
        ASSERT_EQ(neighbours.size(), 2u);
    // Wedge 0 meets wedge 1 along its second edge.
    EXPECT_EQ(topo.Cnt[0], (TTopo::TConnection{0, 1, {3, 4}}));
}

TEST(TopologyTest, LargeShuffledCoverageMatchesTheStagesOnSeveralThreads) {
    // Squares with three vertices inside every side, enough of them for every stage to work on
    // several threads, in shuffled record order; places on x = 0 written as -0 by some patches
    // and +0 by others, and a few NaN vertices.
    const int side = 120;
    std::vector<int> order(side * side);
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 rng(11);
    std::shuffle(order.begin(), order.end(), rng);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TLayer layer{};
    for (int cell : order) {
        // x0 runs from -60 to 59, putting a column of squares on each side of x = 0; y0 runs from
        // 0 to 119.
        const double x0 = cell % side - side / 2, y0 = cell / side;
        const TDoublePoint corners[] = {{x0, y0}, {x0, y0 + 1}, {x0 + 1, y0 + 1}, {x0 + 1, y0}};
        std::vector<TDoublePoint> ring;
        // Four vertices per side at quarter steps, 16 in all, 17 with the closing repeat; corners
        // go clockwise like kLeft.
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) {
                const TDoublePoint &a = corners[c], &b = corners[(c + 1) % 4];
                ring.push_back({a.x + (b.x - a.x) * k / 4, a.y + (b.y - a.y) * k / 4});
            }
        ring.push_back(ring.front());
        for (TDoublePoint& p : ring) {
            // Rows with y0 % 3 == 0 write their x = 0 vertices as -0, equal to +0 under == but
            // different in bits.
            if (p.x == 0 && int(y0) % 3 == 0)
                p.x = -0.0;
            // Cells 5, 1002, … (15 in all) turn the midpoints of their two vertical sides into
            // NaN.
            if (cell % 997 == 5 && p.y == y0 + 0.5)
                p.y = nan;
        }
        layer.Add(ring);
    }
    TTopo::TArrayOfPointReference pts = TTopo::BuildRawPts(layer);
    pts = TTopo::ReorderRawPtsByBlocks(pts, TTopo::BuildBlockInventory(pts, layer, true));
    TTopo::TBlockInventory blocks;
    ASSERT_EQ(TTopo::BuildRawPtsByBlocks(layer, {}, &blocks), pts);
    ASSERT_EQ(blocks, TTopo::BuildBlockInventory(pts, layer, false));

    TTopo topo(layer);
    ASSERT_TRUE(CollectWithin(topo));
    ASSERT_TRUE(topo.InitOK);
    EXPECT_EQ(topo.RawPts, pts);
    // The full build must match the literal model on the same references.
    EXPECT_EQ(topo.Cnt, LiteralConnectivity(pts, blocks));
    // A 120 × 120 grid has 2 × 120 × 119 = 28,560 shared sides; the bound checked is 2 × 120 × 118
    // = 28,320.
    EXPECT_GT(topo.Cnt.size(), size_t(2 * side * (side - 2)));
    EXPECT_EQ(topo.OrphPts, TTopo::FindOrphans(pts, blocks));

    auto factory = [] { return std::make_unique<TGeomObject>(); };
    TMapObjectContainer borders;
    // The borders are appended after this object, so border k lands at index k + 1.
    borders.AddObj(std::make_unique<TGeomObject>());
    topo.Borders2Layer(factory, borders);
    ASSERT_EQ(borders.ObjCount(), static_cast<int>(topo.Cnt.size()) + 1);
    // The slots grow as they do one object at a time.
    EXPECT_EQ(borders.Capacity() % TMapObjectContainer::kGrowth, 0);
    EXPECT_LT(borders.Capacity() - borders.ObjCount(), TMapObjectContainer::kGrowth);
    for (size_t k = 0; k < topo.Cnt.size(); ++k) {
        const TTopo::TConnection& c = topo.Cnt[k];
        const auto& line = static_cast<const TGeomObject&>(*borders.Obj(static_cast<int>(k) + 1));
        ASSERT_EQ(line.Id(), (TArrayOfVariant{TVariant(c.ObjIndex1)})) << k;
        ASSERT_EQ(line.NP(), static_cast<int>(c.Border.size())) << k;
        const TDoublePoint* nodes =
            static_cast<const TGeomObject&>(*layer.Obj(c.ObjIndex1)).cPoint();
        for (size_t v = 0; v < c.Border.size(); ++v)
            ASSERT_TRUE(line.cPoint()[v].Equals(nodes[c.Border[v] - 1])) << k;
    }
}
