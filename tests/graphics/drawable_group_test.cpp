/*
 * Tests TDrawableGroup, a drawable that owns an ordered list of members and combines their
 * answers. TStubDrawable members let each test set a member's results and read back its call
 * count. The tests cover the defaults of an empty group, hit tests requiring all or any members,
 * stopping at the first visible member or failing transform, combined property masks, boxes and
 * positions, ownership through deletion and destruction, deep copies, frame drawing, and members
 * whose slots are not filled.
 */
#include "graphics/drawable_group.h"

#include "drawable_support.h"
#include "foundation/graph/integer_set.h"
#include "graphics/drawable.h"
#include "graphics/geom_object.h"
#include "stub_drawable.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The group keeps ownership and returns the added member. destroyed, when given, counts the stubs
// destroyed, as OwnsItsMembers checks.
TStubDrawable* AddStub(TDrawableGroup& g, int key, int* destroyed = nullptr) {
    return static_cast<TStubDrawable*>(
        g.AddMember(std::make_unique<TStubDrawable>(key, destroyed)));
}

TEST(DrawableGroup, WithoutMembers) {
    TDrawableGroup g;
    THitStru hit;
    EXPECT_EQ(g.AbstractPosition(), (TDoublePoint{0, 0}));
    EXPECT_FALSE(g.IsVisible(nullptr, nullptr, nullptr, nullptr));
    hit.Strong = true;
    // With no members, a strong hit test (every member must hit) holds and a weak one (any member)
    // fails.
    EXPECT_TRUE(g.HitTest(nullptr, hit));
    hit.Strong = false;
    EXPECT_FALSE(g.HitTest(nullptr, hit));
    EXPECT_TRUE(g.TransformForDrawing(nullptr, nullptr));
    // All bits set, and an inverted box with left above right, so combining with any member
    // narrows the mask and grows the box.
    EXPECT_EQ(g.SupportedProps(), 0xFFFFFFFFu);
    EXPECT_EQ(g.EnclosingAllBox(nullptr),
              (TRect{2147483647, 2147483647, -2147483647, -2147483647}));
    EXPECT_TRUE(g.GetDrawers().empty());
    EXPECT_TRUE(g.HitTestNodes(nullptr, hit).empty());
    EXPECT_EQ(g.HitTestLines(nullptr, hit), 0);
    EXPECT_FALSE(g.DeleteNodes({1}, 0));
    EXPECT_FALSE(g.ClosePolygon());
}

TEST(DrawableGroup, HitTestsAndVisibility) {
    struct Case {
        std::vector<bool> hits;
        bool strong;
        bool expected;
    };
    const Case cases[] = {
        {{false, true, false}, false, true},
        {{false, false}, false, false},
        {{true, true}, true, true},
        {{true, false, true}, true, false},
    };
    // A weak hit needs one member hit and a strong hit needs all. So {true, false, true} fails
    // when strong.
    for (const Case& c : cases) {
        TDrawableGroup g;
        for (bool h : c.hits)
            AddStub(g, 0)->Hit = h;
        THitStru hit;
        hit.Strong = c.strong;
        EXPECT_EQ(g.HitTest(nullptr, hit), c.expected);
    }

    TDrawableGroup g;
    AddStub(g, 1);
    AddStub(g, 2)->Visible = true;
    TStubDrawable* third = AddStub(g, 3);
    EXPECT_TRUE(g.IsVisible(nullptr, nullptr, nullptr, nullptr));
    // The check stops at the second, visible member and never asks the third.
    EXPECT_EQ(third->Calls, 0);
}

TEST(DrawableGroup, StopsAtTheFirstFailure) {
    TDrawableGroup g;
    TStubDrawable* a = AddStub(g, 1);
    TStubDrawable* b = AddStub(g, 2);
    TStubDrawable* c = AddStub(g, 3);
    EXPECT_TRUE(g.TranslateRotate(1, 0, 0, 1, nullptr, {}, nullptr));
    EXPECT_TRUE(g.FlagsAll(kFlagMoved));
    g.Flags = 0;
    b->Succeeds = false;
    // The second call stops at b, so c stays at the one call from the first run, and the group is
    // neither successful nor flagged moved. The flags were cleared first so a stale kFlagMoved
    // cannot pass this check.
    EXPECT_FALSE(g.TranslateRotate(1, 0, 0, 1, nullptr, {}, nullptr));
    EXPECT_FALSE(g.FlagsAny(kFlagMoved));
    EXPECT_EQ(a->Calls, 2);
    EXPECT_EQ(c->Calls, 1);
    EXPECT_FALSE(g.TransformForDrawing(nullptr, nullptr));
    EXPECT_EQ(c->Calls, 1);
}

TEST(DrawableGroup, MasksBoxesAndPositions) {
    TDrawableGroup g;
    TStubDrawable* a = AddStub(g, 1);
    TStubDrawable* b = AddStub(g, 2);
    a->Props = 0x1F8;
    b->Props = 0xF1F8;
    a->Box = {0, 0, 5, 5};
    b->Box = {-1, 2, 3, 9};
    a->Position = {4, 5};
    EXPECT_EQ(g.SupportedProps(), 0x1F8u);
    // Masks are combined with AND: 0x1F8 & 0xF1F8 = 0x1F8. The box takes the smallest left and top
    // (-1, 0) and the largest right and bottom (5, 9).
    EXPECT_EQ(g.EnclosingAllBox(nullptr), (TRect{-1, 0, 5, 9}));
    EXPECT_EQ(g.AbstractPosition(), (TDoublePoint{4, 5}));

    // The group box centre is ((-1 + 5) / 2, (0 + 9) / 2) = (2, 4). Moving it to (10, 10) shifts
    // every member by the same (8, 6).
    g.iSetPosCenter(nullptr, {10, 10});
    EXPECT_EQ(a->Offset, (TPoint{8, 6}));
    EXPECT_EQ(b->Offset, (TPoint{8, 6}));
}

TEST(DrawableGroup, FlagsAndPositioning) {
    TStubDrawable d(1);
    d.Props = 0x1F8;
    // 0x40000001 lies outside Props yet is set. Next, 0x8 is inside Props and kept, while 0x400 is
    // outside and dropped.
    d.SetSupportedFlags(0x40000001, true);
    EXPECT_EQ(d.Flags, 0x40000001u);
    d.SetSupportedFlags(0x400 | 0x8, true);
    EXPECT_EQ(d.Flags, 0x40000009u);
    EXPECT_TRUE(d.HasManualDrawer());
    EXPECT_TRUE(d.FlagsAll(0x40000008));
    EXPECT_FALSE(d.FlagsAll(0x40000408));
    EXPECT_TRUE(d.FlagsAny(0x408));
    // Clears exactly the given bits, leaving only 0x8.
    d.SetAbsoluteFlags(0x40000001, false);
    EXPECT_EQ(d.Flags, 0x8u);

    d.Box = {0, 0, 5, 5};
    // The box centre (2, 2) moves to (10, 10), an offset of (8, 8).
    d.iSetPosCenter(nullptr, {10, 10});
    EXPECT_EQ(d.Offset, (TPoint{8, 8}));
    d.Offset = {};
    d.Box = {-5, 0, 0, 5};
    // The centre is (-2, 2), so reaching (0, 0) needs an offset of (2, -2).
    d.iSetPosCenter(nullptr, {0, 0});
    // (-5 + 0) / 2 truncates toward zero.
    EXPECT_EQ(d.Offset, (TPoint{2, -2}));
    d.Offset = {};
    // The corner used is (-5, 5): Left and the larger y of the box. Moving it to (10, 10) gives
    // (15, 5).
    d.iSetPosLeftTop(nullptr, {10, 10});
    EXPECT_EQ(d.Offset, (TPoint{15, 5}));
}

TEST(DrawableGroup, OwnsItsMembers) {
    int destroyed = 0;
    {
        TDrawableGroup g;
        AddStub(g, 1, &destroyed);
        AddStub(g, 2, &destroyed);
        AddStub(g, 3, &destroyed);
        // A null member is ignored and the count stays 3.
        g.AddMemberNotNIL(nullptr);
        EXPECT_EQ(g.NoMembers(), 3);
        // Removing index 1 hands the member back instead of destroying it. The old third member
        // shifts to index 1.
        std::unique_ptr<TAbstractDrawable> taken = g.DeleteMember(1);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->Id(), (TArrayOfVariant{TVariant(int32_t(2))}));
        EXPECT_EQ(g.NoMembers(), 2);
        EXPECT_EQ(g.Member(1)->Id(), (TArrayOfVariant{TVariant(int32_t(3))}));
        EXPECT_FALSE(g.DeleteMember(2));
        EXPECT_FALSE(g.DeleteMember(-1));
        EXPECT_THROW(g.Member(2), ERangeError);
        EXPECT_EQ(destroyed, 0);
    }
    // The two members left plus the one taken out are destroyed at scope end.
    EXPECT_EQ(destroyed, 3);
}

TEST(DrawableGroup, CopyIsDeep) {
    int destroyed = 0;
    TDrawableGroup g;
    g.SetId({TVariant(int32_t(9))});
    AddStub(g, 1)->Hit = true;
    const TDoublePoint line[] = {{0, 0}, {1, 1}};
    g.AddMember(TGeomObject::CreateFromCoordPoints(2, line, kImLine));

    TDrawableGroup dest;
    AddStub(dest, 7, &destroyed);
    // Copying replaces dest's members, destroying stub 7. It copies the Id and clones each member,
    // so pointers differ while state such as Hit carries over.
    g.CopyContents(dest);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(dest.Id(), g.Id());
    ASSERT_EQ(dest.NoMembers(), 2);
    EXPECT_NE(dest.Member(0), g.Member(0));
    auto* stub = dynamic_cast<TStubDrawable*>(dest.Member(0));
    ASSERT_NE(stub, nullptr);
    EXPECT_TRUE(stub->Hit);
    auto* geom = dynamic_cast<TGeomObject*>(dest.Member(1));
    ASSERT_NE(geom, nullptr);
    EXPECT_EQ(geom->cPoint()[1], (TDoublePoint{1, 1}));

    const std::unique_ptr<TAbstractDrawable> clone = g.MakeClone();
    auto* cg = dynamic_cast<TDrawableGroup*>(clone.get());
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(cg->NoMembers(), 2);
}

TEST(DrawableGroup, FrameAroundAllMembersThenEach) {
    testing::TRecordedPage page;
    TDrawableGroup g;
    g.DrawFrame(&page.VP);
    // An empty group draws no frame.
    EXPECT_TRUE(page.Calls().empty());
    const std::vector<TPoint> a = {{0, 0}, {700, 280}}, b = {{-140, 140}, {280, 1400}};
    g.AddMember(TDrawablePoly::CreateFromIntPoints(a, kImLine, true));
    g.AddMember(TDrawablePoly::CreateFromIntPoints(b, kImLine, true));
    g.DrawFrame(&page.VP);
    const auto frames = page.Calls(TDcCallKind::Rectangle);
    // One frame around all members, then one for each. The combined logical box runs from (-140,
    // 0) to (700, 1400), with the larger y as its top.
    ASSERT_EQ(frames.size(), 3u);
    const TPoint lt = page.DC.LPtoDP({-140, 1400}), rb = page.DC.LPtoDP({700, 0});
    EXPECT_EQ(frames[0]->Rect, (TRect{lt.x, lt.y, rb.x, rb.y}));
}

TEST(DrawableGroup, UnfilledSlotsRaise) {
    TGeomObject g;
    EXPECT_THROW(g.Draw(nullptr), EAbstractError);
    EXPECT_THROW(g.SupportedProps(), EAbstractError);
    TDrawableGroup group;
    group.AddMember(std::make_unique<TGeomObject>());
    // The group asks each member, so a member that raises makes the group raise too.
    EXPECT_THROW(group.SupportedProps(), EAbstractError);
}

} // namespace
} // namespace corvane
