/*
 * Tests for TGeomObject: how a list of nodes is split into parts, the single-node case, part and
 * false-border walks, false-border chain arithmetic, geometry blobs in the current and legacy byte
 * forms, and copying. Objects are built from coordinate lists through Make, or loaded from blobs
 * built byte by byte with Put and CurrentBlob, so the expected byte counts can be checked
 * directly. A blob is saved, checked with IsValidGeometryBlob and loaded again; a blob that fails
 * the check makes the load throw and leaves the object blank.
 */
#include "graphics/geom_object.h"

#include "foundation/variant/variant_errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace corvane {
namespace {

using Points = std::vector<TDoublePoint>;

// The node count comes from the vector, so an empty vector creates an object with zero nodes.
std::unique_ptr<TGeomObject> Make(const Points& pts, int imType) {
    return TGeomObject::CreateFromCoordPoints(int(pts.size()), pts.data(), imType);
}

// Copies the part sizes: Sub() points at NoSub() int32 counts, one node count per part, e.g. {5,
// 4} for two closed rings.
std::vector<int32_t> Parts(const TGeomObject& g) {
    return {g.Sub(), g.Sub() + g.NoSub()};
}

// Appends the raw bytes of v in the host's byte order, so these blobs match only a reader with the
// same endianness.
template <typename T> void Put(QByteArray& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// A current-form blob assembled field by field.
QByteArray CurrentBlob(uint8_t imType, uint8_t flags, const Points& nodes,
                       const TArrayOfNodesChain& chains) {
    // Layout: four single bytes (0, type, flags, 0), NP as int32 at offset 4, six doubles for box
    // and label point ending at offset 56, then the optional chain section, then 16 bytes per
    // node; three nodes and no chains give 8 + 48 + 48 = 104 bytes.
    QByteArray s;
    Put<uint8_t>(s, 0);
    Put<uint8_t>(s, imType);
    Put<uint8_t>(s, flags);
    Put<uint8_t>(s, 0);
    Put<int32_t>(s, int32_t(nodes.size()));
    // Box (0,0)-(1,1) and label point (0.5,0.5) are written whatever the nodes are, so the tests
    // can see whether a load keeps or recomputes them.
    for (double v : {0.0, 0.0, 1.0, 1.0, 0.5, 0.5})
        Put<double>(s, v);
    // Flag bit 0x01 announces the false-border section: an int32 count at offset 56 followed by
    // Start/Finish pairs.
    if (flags & 1) {
        Put<int32_t>(s, int32_t(chains.size()));
        for (const TNodesChain& c : chains) {
            Put<int32_t>(s, c.Start);
            Put<int32_t>(s, c.Finish);
        }
    }
    for (const TDoublePoint& p : nodes) {
        Put<double>(s, p.x);
        Put<double>(s, p.y);
    }
    return s;
}

// A node equal to the first node of the current part closes that part and the next node starts a
// new one; nodes left over at the end form an unclosed last part.
TEST(GeomObject, PartsFromTheNodeList) {
    struct Case {
        const char* what;
        Points pts;
        int imType;
        std::vector<int32_t> parts;
    };
    const Case cases[] = {
        {"one ring", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, kImArea, {5}},
        {"two rings",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 5}},
         kImArea,
         {5, 4}},
        {"unclosed last ring",
         {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}},
         kImArea,
         {4, 3}},
        {"line of two parts",
         {{0, 0}, {1, 0}, {2, 0}, {0, 0}, {5, 5}, {6, 5}, {7, 5}},
         kImLine,
         {3, 3}},
        {"a run back to the previous part's first node joins that part",
         {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {1, 1}, {2, 1}, {0, 0}},
         kImArea,
         {7}},
        {"one node", {{3, 4}}, kImPoint, {1}},
        {"no node", {}, kImBlank, {0}},
        // -0.0 differs from 0.0, so the first ring does not close and nothing does.
        {"negative zero",
         {{0, 0}, {1, 0}, {1, 1}, {-0.0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 5}},
         kImArea,
         {8}},
        {"positive zero",
         {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 5}},
         kImArea,
         {4, 4}},
    };
    // An object counts as multi-part exactly when the split gives more than one part.
    for (const Case& c : cases) {
        const auto g = Make(c.pts, c.imType);
        EXPECT_EQ(Parts(*g), c.parts) << c.what;
        EXPECT_EQ(g->IsMultiSub(), c.parts.size() > 1) << c.what;
    }
}

// A single node has no node array of its own: cPoint aliases the box's first corner and Sub
// aliases the header's NP, so the one part size is NP itself.
TEST(GeomObject, SingleNodeLivesInTheBox) {
    const auto g = Make({{0.25, -0.5}}, kImPoint);
    EXPECT_EQ(g->NP(), 1);
    EXPECT_EQ(g->cPoint(), &g->cBox().P1);
    EXPECT_EQ(g->cBox(), (TDoubleBox{{0.25, -0.5}, {0.25, -0.5}}));
    EXPECT_EQ(g->Sub(), &g->Header().NP);
    EXPECT_EQ(*g->LastcPoint(), (TDoublePoint{0.25, -0.5}));
    EXPECT_EQ(g->ImTypeName(), QStringLiteral("Punkt"));

    // A blank object has no last node and an empty box.
    const auto blank = Make({}, kImBlank);
    EXPECT_TRUE(blank->IsBlank());
    EXPECT_EQ(blank->LastcPoint(), nullptr);
    EXPECT_TRUE(IsCoordBoxEmpty(blank->cBox()));
}

// The box is the min/max over all parts; its centre is ((0+6)/2, (-1+6)/2) = (3, 2.5).
TEST(GeomObject, BoxClosureAndChains) {
    const auto g = Make({{0, 0}, {2, -1}, {1, 3}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 5}}, kImArea);
    EXPECT_EQ(g->cBox(), (TDoubleBox{{0, -1}, {6, 6}}));
    EXPECT_EQ(g->cBoxCenter(), (TDoublePoint{3, 2.5}));
    EXPECT_TRUE(g->IsClosedCoord());
    // Chains are 1-based and inclusive: rings of 4 nodes each give {1,4} and {5,8}.
    EXPECT_EQ(g->SubsAsChains(), (TArrayOfNodesChain{{1, 4}, {5, 8}}));

    const auto open = Make({{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}}, kImArea);
    EXPECT_FALSE(open->IsClosedCoord());

    // The first line chain runs to node 4, so it also covers the connector back to (0,0), and a
    // line is never reported closed even though one part returns to its start.
    const auto line = Make({{0, 0}, {1, 0}, {2, 0}, {0, 0}, {5, 5}, {6, 5}, {7, 5}}, kImLine);
    EXPECT_EQ(line->SubsAsChains(), (TArrayOfNodesChain{{1, 4}, {5, 7}}));
    EXPECT_FALSE(line->IsClosedCoord());

    struct Name {
        int imType;
        const char* name;
    };
    for (const Name& n : {Name{0, "Bez obrazu"}, Name{16, "Prostokąt"}, Name{64, "Linia"},
                          Name{128, "Powierzchnia"}, Name{2, ""}}) {
        // ImplyImType only retypes; value 2 is no known type and gives an empty name.
        g->ImplyImType(n.imType);
        EXPECT_EQ(g->ImTypeName(), QString::fromUtf8(n.name));
    }
}

TEST(GeomObject, PartWalkMarksBridgesAndConnectors) {
    // Line parts 1-3 and 5-7 with connector 4.
    const auto line = Make({{0, 0}, {1, 0}, {2, 0}, {0, 0}, {5, 5}, {6, 5}, {7, 5}}, kImLine);
    // SubTraversalNextNode must be called once per node before its flags are read; the flags then
    // describe the node just reached.
    TSubTraversalStruct t;
    line->SubTraversalInit(t);
    std::vector<int> starting, bridges, invisible;
    for (int n = 1; n <= line->NP(); ++n) {
        line->SubTraversalNextNode(t);
        if (t.IsStarting)
            starting.push_back(n);
        if (t.IsBridge)
            bridges.push_back(n);
        // Node 3 ends the first part and node 4 is the connector, so the segments leaving both are
        // hidden; the last node is left out because no segment leaves it.
        if (t.IsInvisible && n < line->NP())
            invisible.push_back(n);
    }
    EXPECT_EQ(starting, (std::vector<int>{1, 5}));
    EXPECT_EQ(bridges, (std::vector<int>{4}));
    EXPECT_EQ(invisible, (std::vector<int>{3, 4}));

    const auto area =
        Make({{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 5}}, kImArea);
    area->SubTraversalInit(t);
    starting.clear();
    bridges.clear();
    for (int n = 1; n <= area->NP(); ++n) {
        area->SubTraversalNextNode(t);
        if (t.IsStarting)
            starting.push_back(n);
        if (t.IsBridge)
            bridges.push_back(n);
    }
    // For areas the closing node of the first ring, node 4, is the bridge to the second ring.
    EXPECT_EQ(starting, (std::vector<int>{1, 5}));
    EXPECT_EQ(bridges, (std::vector<int>{4}));
}

TEST(GeomObject, FalseBorderWalk) {
    Points pts;
    for (int i = 0; i < 10; ++i)
        pts.push_back({double(i), 0});
    const auto g = Make(pts, kImLine);
    // A chain (a, b) hides the segments from nodes a to b-1, so (2,4) and (7,9) make nodes 2, 3, 7
    // and 8 invisible.
    g->AddFalseBorder(2, 4);
    g->AddFalseBorder(7, 9);
    TFalseBorderTraversalStruct t;
    g->FBTraversalInit(t);
    std::vector<int> invisible;
    for (int n = 1; n < g->NP(); ++n) {
        g->FBTraversalNextNode(t);
        if (t.IsInvisible)
            invisible.push_back(n);
    }
    EXPECT_EQ(invisible, (std::vector<int>{2, 3, 7, 8}));
    // The walk ends with CurrentOrNextFB at -1 once every chain has been passed.
    EXPECT_EQ(t.CurrentOrNextFB, -1);
}

TEST(GeomObject, FalseBordersStayNormal) {
    Points pts;
    for (int i = 0; i < 10; ++i)
        pts.push_back({double(i), 0});
    const auto g = Make(pts, kImLine);
    // Chains that touch merge ((2,4) and (4,6) give (2,6)), a zero-length chain is dropped, and
    // (0,99) is clamped to the node range 1..10.
    g->AddFalseBorder(2, 4);
    g->AddFalseBorder(4, 6);
    EXPECT_EQ(g->FalseBorder(), (TArrayOfNodesChain{{2, 6}}));
    g->AddFalseBorder(5, 5);
    EXPECT_EQ(g->FalseBorder(), (TArrayOfNodesChain{{2, 6}}));
    g->AddFalseBorder(0, 99);
    EXPECT_EQ(g->FalseBorder(), (TArrayOfNodesChain{{1, 10}}));

    // The chains set here normalise to {2,9}; toggling the run 3..5 cuts it out and leaves {2,3}
    // and {5,9}.
    g->SetFalseBorders({{8, 9}, {2, 8}});
    EXPECT_EQ(g->ToggleFalseBorder({3, 4, 5}), 1);
    EXPECT_EQ(g->FalseBorder(), (TArrayOfNodesChain{{2, 3}, {5, 9}}));
    g->SetFalseBorders({{2, 8}});
    EXPECT_EQ(g->ToggleFalseBorder({2, 3, 4, 5, 6, 7, 8}), 1);
    EXPECT_TRUE(g->FalseBorder().empty());
    // A lone node is no run; the other run is added.
    EXPECT_EQ(g->ToggleFalseBorder({1, 5, 6}), 1);
    EXPECT_EQ(g->FalseBorder(), (TArrayOfNodesChain{{5, 6}}));
    g->SetFalseBorders({{2, 8}});
    // Toggling a run at the edge of a chain trims it: {2,3,4} turns {2,8} into {4,8}, then {6,7,8}
    // turns it into {4,6}.
    EXPECT_EQ(g->ToggleFalseBorder({2, 3, 4}), 1);
    EXPECT_EQ(g->FalseBorder(), (TArrayOfNodesChain{{4, 8}}));
    EXPECT_EQ(g->ToggleFalseBorder({6, 7, 8}), 1);
    EXPECT_EQ(g->FalseBorder(), (TArrayOfNodesChain{{4, 6}}));
}

TEST(GeomObject, ChainRoutines) {
    EXPECT_EQ(NodesToChains({3, 4, 5, 9, 10}), (TArrayOfNodesChain{{3, 5}, {9, 10}}));
    EXPECT_TRUE(NodesToChains({}).empty());
    EXPECT_EQ(ChainsToNodes({{3, 5}, {9, 10}}), (TArrayOfInteger{3, 4, 5, 9, 10}));
    TNodesChain c;
    // Overlap {1,5} and {3,9} is {3,5}; {1,3} and {3,9} share only node 3, which is no chain, so
    // the result is false.
    EXPECT_TRUE(IntersectChains({1, 5}, {3, 9}, c));
    EXPECT_EQ(c, (TNodesChain{3, 5}));
    EXPECT_FALSE(IntersectChains({1, 3}, {3, 9}, c));
    EXPECT_EQ(IntersectChainLists({{1, 5}, {7, 9}}, {{4, 8}}),
              (TArrayOfNodesChain{{4, 5}, {7, 8}}));
    // The gaps over 1..10 share their end nodes with the given chains, so {3,5},{7,8} leave
    // {1,3},{5,7},{8,10}.
    EXPECT_EQ(ComplementChains({{3, 5}, {7, 8}}, 10),
              (TArrayOfNodesChain{{1, 3}, {5, 7}, {8, 10}}));
    EXPECT_EQ(ComplementChains({{1, 5}, {7, 10}}, 10), (TArrayOfNodesChain{{5, 7}}));
    EXPECT_EQ(ComplementChains({}, 10), (TArrayOfNodesChain{{1, 10}}));
}

TEST(GeomObject, BlobLengthsAndFlags) {
    auto line = Make({{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}}, kImLine);
    QByteArray s;
    line->SaveGeometryBlob(s);
    // 56 header bytes plus 3 nodes of 16 bytes give 104; the saved flags byte is 0x02 without
    // false borders.
    ASSERT_EQ(s.size(), 104);
    EXPECT_EQ(uint8_t(s[1]), kImLine);
    EXPECT_EQ(uint8_t(s[2]), 0x02);
    EXPECT_TRUE(IsValidGeometryBlob(s));

    // Two chains on a three-node line exist only as stored bytes; loading merges them.
    const QByteArray twoChains =
        CurrentBlob(kImLine, 0x03, {{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}}, {{1, 2}, {2, 3}});
    // 104 bytes plus a 4-byte count and two 8-byte chains give 124.
    ASSERT_EQ(twoChains.size(), 124);
    bool legacy = true;
    EXPECT_TRUE(IsValidGeometryBlob(twoChains, &legacy));
    EXPECT_FALSE(legacy);
    line->LoadGeometryBlob(twoChains);
    // Chains {1,2} and {2,3} touch at node 2 and are merged into {1,3}, so the resave holds one
    // chain: 56 + 4 + 8 + 48 = 116 bytes.
    EXPECT_EQ(line->FalseBorder(), (TArrayOfNodesChain{{1, 3}}));
    line->SaveGeometryBlob(s);
    EXPECT_EQ(s.size(), 116);
    EXPECT_EQ(uint8_t(s[2]), 0x03);

    Points pts;
    for (int i = 0; i < 6; ++i)
        pts.push_back({double(i), 0});
    auto six = Make(pts, kImLine);
    six->AddFalseBorder(1, 2);
    six->AddFalseBorder(4, 6);
    six->SaveGeometryBlob(s);
    // Header, count, two chains and six nodes: 56 + 4 + 16 + 96 bytes.
    EXPECT_EQ(s.size(), 56 + 4 + 16 + 96);
    EXPECT_EQ(uint8_t(s[2]), 0x03);

    auto blank = Make({}, kImBlank);
    blank->SaveGeometryBlob(s);
    // A blank object saves nothing at all.
    EXPECT_TRUE(s.isEmpty());
}

TEST(GeomObject, BlobRoundTripKeepsEveryBit) {
    // Negative zeros and a tiny value check that nodes pass through the blob bit for bit.
    const Points pts{{-0.0, 0.0}, {1e-300, -2.5}, {3.14159, 1.5}, {0.0, -0.0}, {-0.0, 0.0}};
    auto g = Make(pts, kImArea);
    g->SetId({TVariant(int32_t(7))});
    g->Flags = 0x40000001;
    g->LabelPoint() = {0.7, 0.8};
    g->AddFalseBorder(2, 3);
    const TVariant v = g->AsVariantGeom();
    EXPECT_EQ(v.VarType(), varString);
    ASSERT_TRUE(IsValidGeometryBlob(v));

    const auto back = TGeomObject::CreateFromVariantGeom(v);
    ASSERT_EQ(back->NP(), 5);
    // The nodes are compared bytewise, since operator== would treat -0.0 and 0.0 as equal.
    EXPECT_EQ(std::memcmp(back->cPoint(), pts.data(), sizeof(TDoublePoint) * 5), 0);
    EXPECT_TRUE(std::signbit(back->cPoint()[0].x));
    EXPECT_FALSE(std::signbit(back->cPoint()[3].x));
    EXPECT_EQ(back->cBox(), g->cBox());
    EXPECT_EQ(back->Header().LabelPoint, (TDoublePoint{0.7, 0.8}));
    EXPECT_EQ(back->FalseBorder(), g->FalseBorder());
    EXPECT_EQ(Parts(*back), Parts(*g));
    EXPECT_EQ(back->ImType(), kImArea);
    // Keys and object flags are not part of the geometry.
    EXPECT_TRUE(back->Id().empty());
    EXPECT_EQ(back->Flags, 0u);

    QByteArray again;
    back->SaveGeometryBlob(again);
    // Saving the loaded object gives back the exact bytes of the first save.
    EXPECT_EQ(again, v.BytesValue());

    // The box is taken from the blob, not recomputed.
    g->cBox() = {{-9, -9}, {9, 9}};
    back->SetAsVariantGeom(g->AsVariantGeom());
    EXPECT_EQ(back->cBox(), (TDoubleBox{{-9, -9}, {9, 9}}));

    // A single node comes back in the box's first corner.
    auto point = Make({{0.5, 0.25}}, kImPoint);
    const auto p2 = TGeomObject::CreateFromVariantGeom(point->AsVariantGeom());
    EXPECT_EQ(p2->NP(), 1);
    EXPECT_EQ(p2->cPoint()[0], (TDoublePoint{0.5, 0.25}));
}

TEST(GeomObject, BlobEdgeCountsLoadAsStored) {
    // A single node is the stored node, whatever box the writer put in the header.
    const auto point = TGeomObject::CreateFromVariantGeom(
        TVariant::FromAnsiString(CurrentBlob(kImPoint, 0x02, {{0.3, 0.4}}, {})));
    ASSERT_EQ(point->NP(), 1);
    EXPECT_EQ(point->cPoint()[0], (TDoublePoint{0.3, 0.4}));
    EXPECT_EQ(point->cBox(), (TDoubleBox{{0.3, 0.4}, {0.3, 0.4}}));

    // The false-border flag with no chain at all.
    const auto line = TGeomObject::CreateFromVariantGeom(
        TVariant::FromAnsiString(CurrentBlob(kImLine, 0x03, {{0.1, 0.2}, {0.3, 0.4}}, {})));
    EXPECT_EQ(line->NP(), 2);
    EXPECT_FALSE(line->HasFalseBorders());
}

TEST(GeomObject, LegacyBlob) {
    QByteArray s;
    // The legacy form has three leading bytes with no padding byte, an int32 NP, six floats and
    // float nodes: 3 + 4 + 24 + 16 = 47 bytes.
    Put<uint8_t>(s, 0);
    Put<uint8_t>(s, kImLine);
    Put<uint8_t>(s, 0);
    Put<int32_t>(s, 2);
    for (float v : {0.0f, 0.0f, 1.0f, 2.0f, 0.5f, 1.0f})
        Put<float>(s, v);
    for (float v : {0.1f, 2.0f, 1.0f, 0.0f})
        Put<float>(s, v);
    ASSERT_EQ(s.size(), 47);
    bool legacy = false;
    EXPECT_TRUE(IsValidGeometryBlob(TVariant::FromAnsiString(s), &legacy));
    EXPECT_TRUE(legacy);
    // One byte short or one byte extra makes the legacy blob invalid.
    EXPECT_FALSE(IsValidGeometryBlob(s.left(46)));
    EXPECT_FALSE(IsValidGeometryBlob(s + QByteArray(1, '\0')));

    const auto g = TGeomObject::CreateFromVariantGeom(TVariant::FromAnsiString(s));
    // The stored flags byte is 0, yet the loaded header reports 0x02.
    EXPECT_EQ(g->Header().Flags, 0x02);
    EXPECT_EQ(g->ImType(), kImLine);
    ASSERT_EQ(g->NP(), 2);
    // Nodes are widened from float, so the expected x is double(0.1f), which differs from 0.1.
    EXPECT_EQ(g->cPoint()[0], (TDoublePoint{double(0.1f), 2.0}));
    EXPECT_EQ(g->cPoint()[1], (TDoublePoint{1.0, 0.0}));
    EXPECT_EQ(g->cBox(), (TDoubleBox{{0, 0}, {1, 2}}));
    EXPECT_EQ(g->Header().LabelPoint, (TDoublePoint{0.5, 1}));

    // With false borders: F and its chains follow the header.
    QByteArray fb;
    Put<uint8_t>(fb, 0);
    Put<uint8_t>(fb, kImLine);
    Put<uint8_t>(fb, 1);
    Put<int32_t>(fb, 3);
    for (int i = 0; i < 6; ++i)
        Put<float>(fb, 0);
    Put<int32_t>(fb, 1);
    Put<int32_t>(fb, 1);
    Put<int32_t>(fb, 2);
    for (int i = 0; i < 6; ++i)
        Put<float>(fb, float(i));
    // 31 header bytes, a 4-byte count, one 8-byte chain and three float nodes of 8 bytes each.
    ASSERT_EQ(fb.size(), 31 + 4 + 8 + 24);
    ASSERT_TRUE(IsValidGeometryBlob(fb));
    const auto h = TGeomObject::CreateFromVariantGeom(TVariant::FromAnsiString(fb));
    EXPECT_EQ(h->FalseBorder(), (TArrayOfNodesChain{{1, 2}}));
    EXPECT_EQ(h->cPoint()[2], (TDoublePoint{4, 5}));
}

TEST(GeomObject, InvalidBlobs) {
    const Points three{{0, 0}, {1, 0}, {2, 0}};
    const QByteArray good = CurrentBlob(kImLine, 0x02, three, {});
    ASSERT_TRUE(IsValidGeometryBlob(good));

    QByteArray badType = good;
    badType[1] = 2;
    QByteArray negativeNP = good;
    const int32_t minusOne = -1;
    // NP sits at offset 4 and, when flag 0x01 is set, the chain count at offset 56.
    std::memcpy(negativeNP.data() + 4, &minusOne, 4);
    // Cut to the 56 header bytes, so the huge NP has no node data behind it.
    QByteArray hugeNP = good.left(56);
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(hugeNP.data() + 4, &huge, 4);
    QByteArray hugeF = CurrentBlob(kImLine, 0x03, three, {{1, 2}});
    std::memcpy(hugeF.data() + 56, &huge, 4);
    QByteArray negativeF = CurrentBlob(kImLine, 0x03, three, {{1, 2}});
    std::memcpy(negativeF.data() + 56, &minusOne, 4);
    // F announced, but the blob ends before its field.
    QByteArray noRoomForF = good.left(56);
    noRoomForF[2] = 0x03;
    const int32_t zero = 0;
    std::memcpy(noRoomForF.data() + 4, &zero, 4);
    // NP is 0 and 0x01 is set, but only 2 of the 4 bytes of the chain count remain.
    noRoomForF = noRoomForF.left(58);

    const QByteArray bad[] = {good.left(good.size() - 1),
                              good + QByteArray(1, '\0'),
                              badType,
                              negativeNP,
                              hugeNP,
                              hugeF,
                              negativeF,
                              noRoomForF,
                              good.left(30),
                              good.left(40)};
    for (const QByteArray& b : bad) {
        EXPECT_FALSE(IsValidGeometryBlob(b)) << b.size();
        TGeomObject g;
        // Each bad blob makes the load throw EGeometryError and leaves the object blank.
        EXPECT_THROW(g.LoadGeometryBlob(b), EGeometryError) << b.size();
        EXPECT_TRUE(g.IsBlank());
    }
    EXPECT_FALSE(IsValidGeometryBlob(TVariant::Null()));
    EXPECT_FALSE(IsValidGeometryBlob(TVariant(QStringLiteral("text"))));
    EXPECT_FALSE(IsValidGeometryBlob(TVariant(int32_t(5))));

    // A null variant loads as a blank object, while a text variant throws a cast error on load
    // even though the validity check merely returns false for it.
    const auto blank = TGeomObject::CreateFromVariantGeom(TVariant::Null());
    EXPECT_TRUE(blank->IsBlank());
    EXPECT_EQ(blank->ImType(), kImBlank);
    EXPECT_THROW(TGeomObject::CreateFromVariantGeom(TVariant(QStringLiteral("x"))),
                 EVariantTypeCastError);
}

TEST(GeomObject, LoadedFalseBordersAreNormalised) {
    Points pts;
    for (int i = 0; i < 10; ++i)
        pts.push_back({double(i), 0});
    const QByteArray s =
        CurrentBlob(kImLine, 0x03, pts, {{7, 50}, {-3, 2}, {5, 5}, {6, 8}, {3, 1}, {2, 4}});
    ASSERT_TRUE(IsValidGeometryBlob(s));
    TGeomObject g;
    g.LoadGeometryBlob(s);
    EXPECT_EQ(g.FalseBorder(), (TArrayOfNodesChain{{1, 4}, {6, 10}}));
}

TEST(GeomObject, CopiesAreIndependent) {
    auto g = Make({{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 5}}, kImArea);
    g->SetId({TVariant(int32_t(3)), TVariant(QStringLiteral("a"))});
    g->Flags = 0x8;
    g->AddFalseBorder(1, 3);
    // The clone keeps id, flags, parts and false borders but has its own node storage, so writing
    // to it leaves the original unchanged.
    const std::unique_ptr<TAbstractDrawable> clone = g->MakeClone();
    auto* c = dynamic_cast<TGeomObject*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Id(), g->Id());
    EXPECT_EQ(c->Flags, 0x8u);
    EXPECT_EQ(Parts(*c), (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(c->FalseBorder(), g->FalseBorder());
    EXPECT_NE(c->cPoint(), g->cPoint());
    c->cPoint()[1] = {9, 9};
    EXPECT_EQ(g->cPoint()[1], (TDoublePoint{1, 0}));

    // Copying a point over a polygon releases the polygon's storage.
    auto point = Make({{2, 3}}, kImPoint);
    // Copying a point over the clone also replaces its id and false borders, which the point does
    // not have.
    point->CopyContents(*c);
    EXPECT_EQ(c->NP(), 1);
    EXPECT_EQ(c->NoSub(), 1);
    EXPECT_EQ(c->cPoint()[0], (TDoublePoint{2, 3}));
    EXPECT_TRUE(c->FalseBorder().empty());
    EXPECT_TRUE(c->Id().empty());

    // Nodes may be set from the object's own storage.
    g->SetNodes(3, g->cPoint() + 4, false);
    EXPECT_EQ(g->cPoint()[0], (TDoublePoint{5, 5}));
    g->SetNodes(1, g->cPoint() + 2, false);
    EXPECT_EQ(g->cPoint()[0], (TDoublePoint{6, 6}));
}

} // namespace
} // namespace corvane
