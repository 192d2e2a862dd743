/*
 * Tests of the map object container: capacity that grows in steps of 1024, insertion and removal
 * with index checks, destroyed slots left empty until PackObjects drops them, a stable sort by id
 * that also permutes a caller's order array, and lookup by id. Stub drawables add to a shared
 * counter when freed, so the tests can see which objects the container owns and frees, including
 * when it only borrows them. Node, part and length totals are summed over geometries and other
 * drawables.
 */
#include "graphics/map_object_container.h"

#include "foundation/geo/plane_geometry.h"
#include "foundation/graph/integer_set.h"
#include "geom_builders.h"
#include "graphics/drawable_group.h"
#include "graphics/geom_object.h"
#include "stub_drawable.h"

#include <gtest/gtest.h>

#include <numbers>
#include <numeric>

namespace corvane {
namespace {

TArrayOfVariant Key(int k) {
    return {TVariant(int32_t(k))};
}

std::unique_ptr<TStubDrawable> Stub(int key, int* destroyed = nullptr) {
    return std::make_unique<TStubDrawable>(key, destroyed);
}

// Reads the first id element of every slot, in slot order; used only where every slot holds a stub
// with a one-number id.
std::vector<int> Keys(const TMapObjectContainer& c) {
    std::vector<int> keys;
    for (int i = 0; i < c.ObjCount(); ++i)
        keys.push_back(int(c.Obj(i)->Id().at(0).IntValue()));
    return keys;
}

// Capacity goes up in whole steps of 1024: 1024 objects fill it exactly, and the 1025th brings it
// to 2048.
TEST(MapObjectContainer, GrowsBy1024) {
    TMapObjectContainer c;
    EXPECT_EQ(c.Capacity(), 0);
    for (int i = 0; i < 1024; ++i)
        c.AddObj(Stub(i));
    EXPECT_EQ(c.Capacity(), 1024);
    c.AddObj(Stub(1024));
    EXPECT_EQ(c.Capacity(), 2048);
    EXPECT_EQ(c.ObjCount(), 1025);
    EXPECT_EQ(c.Obj(1024)->Id(), Key(1024));
}

TEST(MapObjectContainer, InsertRemoveAndPack) {
    int destroyed = 0;
    TMapObjectContainer c;
    for (int i = 1; i <= 3; ++i)
        c.AddObj(Stub(i, &destroyed));
    // With three objects, index 3 appends at the end; an index equal to the count is allowed, but
    // 6 with five objects is refused, and so is -1.
    c.InsertObj(Stub(4, &destroyed), 3);
    c.InsertObj(Stub(0, &destroyed), 0);
    EXPECT_EQ(Keys(c), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_THROW(c.InsertObj(Stub(9), 6), ERangeError);
    EXPECT_THROW(c.InsertObj(Stub(9), -1), ERangeError);

    // RemoveObj hands the object back unfreed, so the unique_ptr now owns it and the counter stays
    // untouched.
    std::unique_ptr<TAbstractDrawable> last(c.RemoveObj(4));
    EXPECT_EQ(last->Id(), Key(4));
    EXPECT_EQ(c.ObjCount(), 4);
    std::unique_ptr<TAbstractDrawable> first(c.RemoveObj(0));
    EXPECT_EQ(Keys(c), (std::vector<int>{1, 2, 3}));
    EXPECT_THROW(c.RemoveObj(3), ERangeError);
    EXPECT_THROW(c.Obj(3), ERangeError);
    EXPECT_THROW(c.DestroyObj(-1), ERangeError);

    c.AddObj(Stub(5, &destroyed));
    c.AddObj(Stub(6, &destroyed));
    // Keys are now 1, 2, 3, 5, 6; destroying slots 1 and 3 frees keys 2 and 5 but leaves null
    // slots, which Obj2Index finds at 1 until PackObjects closes them up to 1, 3, 6.
    c.DestroyObj(1);
    c.DestroyObj(3);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(c.Obj2Index(nullptr), 1);
    c.PackObjects();
    EXPECT_EQ(Keys(c), (std::vector<int>{1, 3, 6}));
    EXPECT_NE(c.ObjStamp(), 0);
    EXPECT_EQ(c.Obj2Index(nullptr), -1);
    EXPECT_EQ(c.Obj2Index(c.Obj(2)), 2);
    EXPECT_EQ(c.Obj2Index(first.get()), -1);

    // Only the three remaining objects are freed here, 2 + 3 = 5; the two removed ones are still
    // held by the unique_ptrs.
    c.DestroyAndRemoveAll();
    EXPECT_EQ(destroyed, 5);
    EXPECT_EQ(c.ObjCount(), 0);
    EXPECT_EQ(c.Capacity(), 0);
}

TEST(MapObjectContainer, SortKeepsTheOldOrder) {
    TMapObjectContainer c;
    auto add = [&c](TArrayOfVariant key) {
        auto s = std::make_unique<TStubDrawable>();
        s->SetId(key);
        c.AddObj(std::move(s));
    };
    add({TVariant(int32_t(2))});
    add({TVariant(int32_t(1)), TVariant(int32_t(5))});
    add({TVariant(int32_t(1))});
    add({});
    TArrayOfInteger order{0, 1, 2, 3};
    // An empty id sorts first and a shorter id before a longer one that starts the same way; order
    // ends up giving each new slot's old index, here 3, 2, 1, 0.
    c.SortObjectsById(order);
    EXPECT_EQ(order, (TArrayOfInteger{3, 2, 1, 0}));
    EXPECT_TRUE(c.Obj(0)->Id().empty());
    EXPECT_EQ(c.Obj(1)->Id(), Key(1));
    EXPECT_EQ(c.Obj(2)->Id().size(), 2u);
    EXPECT_EQ(c.FindObjectById({TVariant(int32_t(1)), TVariant(int32_t(5))}), 2);
    EXPECT_EQ(c.FindObjectById({}), 0);

    TArrayOfInteger tooShort{0, 1};
    EXPECT_THROW(c.SortObjectsById(tooShort), ERangeError);
}

// Numbers compare by value, so -3 comes first and 100 last, and both 9s are kept; keys[order[i]]
// checks that order maps every new slot back to its old one.
TEST(MapObjectContainer, SortsNumbersByValue) {
    TMapObjectContainer c;
    const int keys[] = {10, 9, 100, -3, 9, 0};
    for (int k : keys)
        c.AddObj(Stub(k));
    TArrayOfInteger order(6);
    std::iota(order.begin(), order.end(), 0);
    c.SortObjectsById(order);
    EXPECT_EQ(Keys(c), (std::vector<int>{-3, 0, 9, 9, 10, 100}));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(keys[order[size_t(i)]], Keys(c)[size_t(i)]);
}

// Even keys fill 0 to 9 objects; each odd key falls into a gap between them, and -1 falls before
// the first, so neither may be found.
TEST(MapObjectContainer, FindAtEveryPosition) {
    for (int n = 0; n <= 9; ++n) {
        TMapObjectContainer c;
        for (int i = 0; i < n; ++i)
            c.AddObj(Stub(2 * i));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(c.FindObjectById(Key(2 * i)), i) << n << " objects, slot " << i;
            EXPECT_EQ(c.FindObjectById(Key(2 * i + 1)), -1) << n << " objects, after " << i;
        }
        EXPECT_EQ(c.FindObjectById(Key(-1)), -1);
    }
}

TEST(MapObjectContainer, BorrowedObjectsAreNotFreed) {
    int destroyed = 0;
    TMapObjectContainer owner;
    for (int i = 0; i < 3; ++i)
        owner.AddObj(Stub(i, &destroyed));
    {
        TMapObjectContainer borrower;
        borrower.AddObj(Stub(99, &destroyed));
        // Borrowing frees the borrower's own stub 99, which brings the counter to 1; leaving the
        // scope frees none of the owner's objects.
        borrower.BorrowObjects(owner);
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(borrower.ObjectsBorrowed());
        EXPECT_EQ(borrower.ObjCount(), 3);
        EXPECT_EQ(borrower.Obj(2), owner.Obj(2));
    }
    EXPECT_EQ(destroyed, 1);
    {
        TMapObjectContainer borrower;
        borrower.BorrowObjects(owner);
        // Destroying, packing and removing on a borrower free nothing and leave the owner's keys
        // unchanged. Once emptied, the borrower is no longer borrowing, so stub 7 is owned and
        // freed at the end of the scope.
        borrower.DestroyObj(0);
        borrower.PackObjects();
        borrower.DestroyAndRemoveAll();
        EXPECT_EQ(destroyed, 1);
        EXPECT_FALSE(borrower.ObjectsBorrowed());
        // Emptied, it owns what it receives afterwards.
        borrower.AddObj(Stub(7, &destroyed));
    }
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(Keys(owner), (std::vector<int>{0, 1, 2}));
}

TEST(MapObjectContainer, TemplatesArraysAndCapacity) {
    int destroyed = 0;
    {
        TMapObjectContainer c;
        for (int i = 0; i < 4; ++i)
            c.AddObj(Stub(i, &destroyed));
        // The template gives the old index for each new slot; templates with repeated,
        // out-of-range or too few indices are refused and leave the order unchanged.
        c.OrderByTemplate({2, 0, 3, 1});
        EXPECT_EQ(Keys(c), (std::vector<int>{2, 0, 3, 1}));
        EXPECT_EQ(c.Capacity(), 4);
        EXPECT_THROW(c.OrderByTemplate({0, 0, 1, 2}), ERangeError);
        EXPECT_THROW(c.OrderByTemplate({0, 1, 2, 4}), ERangeError);
        EXPECT_THROW(c.OrderByTemplate({0, 1}), ERangeError);
        EXPECT_EQ(Keys(c), (std::vector<int>{2, 0, 3, 1}));

        c.SetCapacity(10);
        EXPECT_EQ(c.Capacity(), 10);
        // Capacity may not fall below the four objects held.
        EXPECT_THROW(c.SetCapacity(3), ERangeError);
        // The new array must be a rearrangement of the same objects; swapping gives 1, 0, 3, 2,
        // and each object is still freed only once, 4 in all.
        TArrayOfAbstractDrawable a(c.Obj().begin(), c.Obj().begin() + 4);
        std::swap(a[0], a[3]);
        c.SetObjArray(a);
        EXPECT_EQ(Keys(c), (std::vector<int>{1, 0, 3, 2}));
        EXPECT_THROW(c.SetObjArray({}), ERangeError);
    }
    EXPECT_EQ(destroyed, 4);
}

TEST(MapObjectContainer, NodeAndPartCounts) {
    TMapObjectContainer c;
    const TDoublePoint rings[] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 5}};
    c.AddObj(TGeomObject::CreateFromCoordPoints(8, rings, kImArea));
    c.AddObj(TGeomObject::CreateFromCoordPoints(1, rings, kImPoint));
    c.AddObj(std::make_unique<TDrawableGroup>());
    c.AddObj(Stub(1));
    // The area counts its 8 nodes and 2 rings; the point, the group and the stub each count 1 node
    // and 1 part.
    EXPECT_EQ(c.NodeCount(), 8 + 1 + 1);
    EXPECT_EQ(c.SubpolyCount(), 2 + 1 + 1);
}

TEST(MapObjectContainer, TotalLengthSumsTheGeometries) {
    constexpr double kKmPerDegree = kEarthRadiusKm * std::numbers::pi / 180;
    TMapObjectContainer c;
    EXPECT_EQ(c.TotalLength(), 0);
    // Two parts of 2° and 3° along the equator; the connector back to the first part's start
    // counts, as in LineLength.
    c.AddObj(GeomDeg(kImLine, {{0, 0}, {2, 0}, {0, 0}, {10, 0}, {13, 0}}));
    // The 2° part, the 2° connector back to its start, then the 3° part: 7° in all.
    const double line = (2 + 2 + 3) * kKmPerDegree;
    EXPECT_NEAR(c.TotalLength(), line, 1e-9);
    // An area's rings, the bridge between them left out.
    auto area = GeomDeg(
        kImArea, {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}});
    ASSERT_EQ(area->NoSub(), 2);
    const double rings = area->LineLength();
    // The tolerance is loose because edges off the equator do not measure exactly one degree of
    // arc per degree.
    EXPECT_NEAR(rings, (16 + 4) * kKmPerDegree, 0.05 * kKmPerDegree);
    c.AddObj(std::move(area));
    // Points, groups and other drawables have no length; an emptied slot is passed over.
    c.AddObj(GeomDeg(kImPoint, {{5, 5}}));
    c.AddObj(std::make_unique<TDrawableGroup>());
    c.AddObj(Stub(1));
    c.AddObj(GeomDeg(kImLine, {{0, 0}, {0, 1}}));
    // Slot 5 is the last line; once it is destroyed its 1° drops out of the total.
    c.DestroyObj(5);
    EXPECT_NEAR(c.TotalLength(), line + rings, 1e-9);
}

} // namespace
} // namespace corvane
