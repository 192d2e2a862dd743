/*
 * Tests how a line layer writes its selection to a streamer and reads it back, and how it reads a
 * record of node parts. The fixture's Save and Load wrap SaveSelectionToStreamer and
 * LoadSelectionFromStreamer over an in-memory streamer, and Ints builds the expected bytes. A
 * record holds a count, the selected indices and, depending on the flags, the objects, their flags
 * and a count of node lists. Each refused record must throw EReadError and leave the layer exactly
 * as State captured it, whether it is read in place or as new objects.
 */
#include "foundation/io/streamer.h"
#include "selection_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace corvane;
using namespace corvane::testing;

namespace {

using Lists = std::vector<TArrayOfInteger>;
using Points = std::vector<TDoublePoint>;

// Three lines of 3, 4 and 5 nodes.
class SelectionRecord : public ::testing::Test {
protected:
    // Object i gets i + 3 nodes at (k, i + 3) degrees and the id i + 3. Later checks rely on this:
    // object 1 has 4 nodes and id 4, and object 2 has 5 nodes.
    SelectionRecord() {
        Layer.SetImType(litLINE);
        for (int n = 3; n <= 5; ++n) {
            Points p;
            for (int k = 0; k < n; ++k)
                p.push_back({double(k), double(n)});
            Layer.NewObj(Degrees(p))->SetId({TVariant(int32_t(n))});
        }
    }

    // The flags choose which sections are written after the indices. The fourth argument to
    // SaveSelectionToStreamer is always false here.
    QByteArray Save(bool objects, bool flags, bool nodes) {
        auto s = LayerStreamer(kMapFileVersion);
        Layer.SaveSelectionToStreamer(*s, objects, false, flags, nodes);
        return StreamBytes(*s);
    }
    // With recreate set, stored objects are read as new objects instead of overwriting the ones at
    // their indices.
    void Load(const QByteArray& bytes, bool objects, bool recreate, bool flags) {
        auto s = StreamerOver(bytes, kMapFileVersion);
        Layer.LoadSelectionFromStreamer(*s, objects, recreate, flags);
    }

    // What a refused record must leave as it was.
    struct TState {
        // Pointers are kept as well as contents, so an object swapped for an equal copy still
        // counts as a change.
        std::vector<const TAbstractDrawable*> Objects;
        std::vector<Points> Nodes;
        std::vector<uint32_t> Flags;
        std::vector<int> Selected;
        Lists NodeLists;
        // The error report is compared too, so a refusal may not log to the layer either.
        QStringList Errors;
        bool operator==(const TState&) const = default;
    };
    // Objects are read by layer index, while selection and node lists are read in selection order.
    TState State() const {
        TState s;
        for (int i = 0; i < Layer.ObjCount(); ++i) {
            s.Objects.push_back(Layer.Obj(i));
            s.Nodes.push_back(NodesOf(Geom(Layer, i)));
            s.Flags.push_back(Layer.Obj(i)->Flags);
        }
        s.Selected = SelectedIndices(Layer);
        s.NodeLists = NodeLists(Layer);
        s.Errors = Layer.ErrorReport;
        return s;
    }

    TMapLayer Layer;
};

// Each value is appended as 4 bytes in host order, so the expected records assume the streamer's
// integers use that same order.
QByteArray Ints(std::initializer_list<int32_t> values) {
    QByteArray b;
    for (const int32_t v : values)
        b.append(reinterpret_cast<const char*>(&v), 4);
    return b;
}

TEST_F(SelectionRecord, TwoBareObjectsTakeSixteenBytesInIndexOrder) {
    Layer.SelectionSelectByIndex({2, 0});
    const QByteArray bytes = Save(false, false, true);
    // The bytes are a count of 2, the indices 0 and 2 in ascending order, and a node-list count of
    // 0. Writing also sorts the layer's own selection.
    EXPECT_EQ(bytes, Ints({2, 0, 2, 0}));
    EXPECT_EQ(SelectedIndices(Layer), (std::vector<int>{0, 2})) << "sorted for writing";

    Layer.SelectionClear();
    Load(bytes, false, false, false);
    EXPECT_EQ(SelectedIndices(Layer), (std::vector<int>{0, 2}));
}

TEST_F(SelectionRecord, NodeListsFollowTheirObjects) {
    const TArrayOfInteger nodes{1, 3};
    Layer.SelectionAdd(Layer.Obj(2), &nodes);
    Layer.SelectionAdd(Layer.Obj(1));
    const QByteArray bytes = Save(false, false, true);
    // The count is 2, then indices 1 and 2, then 2 lists with one per selected object: 0 nodes for
    // object 1, and 2 nodes (1 and 3) for object 2. Without nodes the list section is just a zero
    // count.
    EXPECT_EQ(bytes, Ints({2, 1, 2, 2, 0, 2, 1, 3}));
    EXPECT_EQ(Save(false, false, false), Ints({2, 1, 2, 0}));

    Layer.SelectionClear();
    Load(bytes, false, false, false);
    EXPECT_EQ(SelectedIndices(Layer), (std::vector<int>{1, 2}));
    EXPECT_EQ(NodeLists(Layer), (Lists{{}, {1, 3}}));
}

TEST_F(SelectionRecord, ObjectsAndFlagsComeBackInPlaceOrAsNewObjects) {
    // The same round trip runs once in place and once with new objects.
    for (const bool recreate : {false, true}) {
        const TArrayOfInteger nodes{2};
        Layer.SelectionClear();
        Layer.SelectionAdd(Layer.Obj(1), &nodes);
        Layer.Obj(1)->Flags = kFlagMoved;
        const Points before = NodesOf(Geom(Layer, 1));
        const QByteArray bytes = Save(true, true, true);

        // The object is edited, then its stored state comes back.
        Geom(Layer, 1).DeleteLastNode();
        Layer.Obj(1)->Flags = 0;
        Layer.Obj(1)->SetId({});
        Layer.SelectionClear();
        // The old pointer tells whether the object was overwritten in place or replaced.
        const TAbstractDrawable* old = Layer.Obj(1);
        Load(bytes, true, recreate, true);
        EXPECT_EQ(Layer.Obj(1) == old, !recreate);
        EXPECT_EQ(NodesOf(Geom(Layer, 1)), before);
        EXPECT_EQ(Layer.Obj(1)->Flags, kFlagMoved);
        // The id was cleared above, so 4 must come from the record. It is object 1's id from the
        // fixture.
        EXPECT_EQ(Layer.Obj(1)->Id(), TArrayOfVariant{TVariant(int32_t(4))});
        // A loaded object ends up with the layer's automatic drawer for (0, 0) as its only drawer.
        EXPECT_EQ(Layer.Obj(1)->GetDrawers(), TArrayOfDrawer{Layer.AutoDrawers().FindItem(0, 0)});
        EXPECT_EQ(SelectedIndices(Layer), std::vector<int>{1});
        EXPECT_EQ(NodeLists(Layer), (Lists{{2}}));
        // Recreating replaces the object at its index rather than appending, so the count stays 3.
        EXPECT_EQ(Layer.ObjCount(), 3);
    }
}

struct TCorruption {
    const char* What;
    std::function<QByteArray(QByteArray)> Change;
    bool Objects = false;
    // Read as new objects, a record of another kind may fit.
    bool InPlaceOnly = false;
};

// Valid record: N = 2, indices 0 and 2, the objects, their flags, two node lists.
TEST_F(SelectionRecord, RecordsThatDoNotFitAreRefusedWithTheLayerUnchanged) {
    // The bare record's offsets are: 0 the count, 4 and 8 the indices, 12 the list count, 16 and
    // 20 the list lengths, and 24 and 28 the nodes. Nodes count from 1, so for object 2 (5 nodes)
    // node 5 is valid, 6 is past the end and 0 is refused. Moving the second index to object 1 (4
    // nodes) makes node 5 missing.
    const TArrayOfInteger nodes{2, 5};
    Layer.SelectionAdd(Layer.Obj(0));
    Layer.SelectionAdd(Layer.Obj(2), &nodes);
    const QByteArray bare = Save(false, false, true);
    const QByteArray full = Save(true, true, true);
    const auto put = [](QByteArray b, int at, int32_t v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    const int listsAt = 12;
    const TCorruption cases[] = {
        {"a negative count", [&](QByteArray b) { return put(b, 0, -1); }},
        {"more objects than the layer", [&](QByteArray b) { return put(b, 0, 4); }},
        {"a count beyond the bytes", [&](QByteArray b) { return put(b, 0, 3).left(12); }},
        {"an index past the objects", [&](QByteArray b) { return put(b, 8, 3); }},
        {"a negative index", [&](QByteArray b) { return put(b, 4, -7); }},
        {"an index twice", [&](QByteArray b) { return put(b, 8, 0); }},
        {"more lists than objects", [&](QByteArray b) { return put(b, listsAt, 3); }},
        {"a list longer than the bytes",
         [&](QByteArray b) { return put(b, listsAt + 8, 1 << 28); }},
        {"a node past the object's", [&](QByteArray b) { return put(b, listsAt + 12, 6); }},
        {"node 0", [&](QByteArray b) { return put(b, listsAt + 16, 0); }},
        {"nodes that the object at the index lacks", [&](QByteArray b) { return put(b, 8, 1); }},
        {"a short record", [&](QByteArray b) { return b.left(b.size() - 2); }},
        {"an unknown object kind", [&](QByteArray b) { return b.replace(12, 1, "\x63", 1); }, true},
        {"an object of another kind in place",
         [&](QByteArray b) { return b.replace(12, 1, "\x0B", 1); }, true, true},
        {"a short object", [&](QByteArray b) { return b.left(40); }, true},
    };
    // The lists of the bare record: 2, then 0 nodes, then 2 nodes: 2 and 5.
    ASSERT_EQ(bare.mid(listsAt), Ints({2, 0, 2, 2, 5}));
    const TState before = State();
    for (const TCorruption& c : cases) {
        // Cases that change stored objects start from the full record. All others start from the
        // bare one.
        const QByteArray bytes = c.Change(c.Objects ? full : bare);
        for (const bool recreate : {false, true}) {
            if (recreate && c.InPlaceOnly)
                continue;
            EXPECT_THROW(Load(bytes, c.Objects, recreate, false), EReadError)
                << c.What << (recreate ? " (new objects)" : "");
            // The layer must be unchanged after every refused read, in every mode.
            EXPECT_EQ(State(), before) << c.What;
        }
    }
}

TEST_F(SelectionRecord, BorrowedObjectsAreNotReplaced) {
    Layer.SelectionSelectByIndex({1});
    const QByteArray bytes = Save(true, false, false);
    TMapLayer borrower;
    borrower.SetImType(litLINE);
    borrower.BorrowObjectsOf(Layer);
    auto s = StreamerOver(bytes, kMapFileVersion);
    // A layer that borrows another layer's objects refuses to recreate them. The shared object
    // stays the same pointer.
    EXPECT_THROW(borrower.LoadSelectionFromStreamer(*s, true, true, false), EReadError);
    EXPECT_EQ(borrower.Obj(1), Layer.Obj(1));
}

// A nodes record is a part count, then for each part a point count followed by x and y doubles.
TEST(LayerNodesRecord, PartsOfPointsAreAppendedOrRefusedWhole) {
    auto w = LayerStreamer(kMapFileVersion);
    w->WriteInteger(2);
    w->WriteInteger(1);
    w->WriteDouble(1.5);
    w->WriteDouble(-2.5);
    w->WriteInteger(2);
    for (double v : {3.0, 4.0, 5.0, 6.0})
        w->WriteDouble(v);
    const QByteArray bytes = StreamBytes(*w);

    TArrayOfCoordPoint nodes{{9, 9}};
    auto s = StreamerOver(bytes, kMapFileVersion);
    // The points are appended after those already in the array, not in place of them.
    TMapLayer::LoadNodesFromStreamer(*s, nodes);
    EXPECT_EQ(nodes, (TArrayOfCoordPoint{{9, 9}, {1.5, -2.5}, {3, 4}, {5, 6}}));

    // There are three bad forms: the last double cut off, a part count of 1 << 30, and the second
    // part's count at offset 24 set to -1. That offset follows 4 + 4 + 8 + 8 bytes. Each must
    // leave the array as it was.
    for (const QByteArray& bad :
         {bytes.left(bytes.size() - 8), QByteArray(bytes).replace(0, 4, Ints({1 << 30})),
          QByteArray(bytes).replace(24, 4, Ints({-1}))}) {
        TArrayOfCoordPoint kept{{9, 9}};
        auto r = StreamerOver(bad, kMapFileVersion);
        EXPECT_THROW(TMapLayer::LoadNodesFromStreamer(*r, kept), EReadError);
        EXPECT_EQ(kept, (TArrayOfCoordPoint{{9, 9}}));
    }
}

} // namespace
