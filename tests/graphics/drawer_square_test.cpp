/*
 * Tests the drawer table. TDrawerSquare grows on demand with default drawers of its drawer class
 * and owns them, so replacing a cell frees the old drawer. It can clone, recreate, override and
 * restore its cells, and save and load them. TDrawerColumn is the one-column form, which adds
 * appending, reference-counted purging and column/row fixups. Loading must reject bad records and
 * leave the table unchanged. The random table and the 8 x 8 fill pattern bitmaps are checked as
 * well.
 */
#include "graphics/area_drawers.h"
#include "graphics/drawer_square.h"
#include "graphics/fill_patterns.h"
#include "graphics/font_drawers.h"
#include "graphics/line_drawer.h"
#include "versioned_streamer.h"

#include <gtest/gtest.h>

#include <bit>

using namespace corvane;
using corvane::testing::VersionedMemStreamer;

namespace {

// A line drawer that tells when it is freed.
class TWatchedDrawer : public TLineDrawer {
public:
    // Counts its own destruction through the given counter, so a test can see when the owning
    // table releases it.
    explicit TWatchedDrawer(int* freed) : m_freed(freed) {}
    ~TWatchedDrawer() override { ++*m_freed; }

private:
    int* m_freed;
};

// GetItem throws until a drawer class is set. Asking for (2, 0) then grows the table to 3 x 1,
// with default drawers of that class.
TEST(DrawerSquare, GrowsWithDefaultDrawers) {
    TDrawerSquare t;
    // EDrawerError is thrown because no drawer class has been set yet.
    EXPECT_THROW(t.GetItem(0, 0), EDrawerError);
    t.SetDrawerClass(TAreaDrawer::Class());
    TDrawer* d = t.GetItem(2, 0);
    EXPECT_EQ(t.ColCount(), 3);
    EXPECT_EQ(t.RowCount(), 1);
    EXPECT_EQ(d->ClassType(), TAreaDrawer::Class());
    EXPECT_EQ(d->pFillStyle().Pattern, kPatternSolid);
    EXPECT_FALSE(t.IsSingle());
    // Growing the rows fills all three existing columns, so every cell of the 3 x 4 table holds a
    // drawer.
    t.GetItem(0, 3);
    EXPECT_EQ(t.RowCount(), 4);
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 4; ++r)
            EXPECT_NE(t.FindItem(c, r), nullptr);
    EXPECT_EQ(t.GetItem(2, 0), d);
    EXPECT_EQ(t.FindItem(3, 0), nullptr);
    EXPECT_EQ(t.FindItem(0, -1), nullptr);
    EXPECT_EQ(t.Col0().size(), 4u);
    // SetSize to a smaller size does not shrink the table; the column count stays 3.
    t.SetSize(1, 1);
    EXPECT_EQ(t.ColCount(), 3);
}

TEST(DrawerSquare, SetItemFreesTheOldDrawer) {
    int freed = 0;
    TDrawerSquare t;
    t.SetDrawerClass(TLineDrawer::Class());
    // Setting a cell outside the empty table grows it to 2 x 2 first.
    t.SetItem(1, 1, std::make_unique<TWatchedDrawer>(&freed));
    EXPECT_EQ(t.ColCount(), 2);
    // Replacing the cell destroys the old drawer immediately, at the moment of the replacement.
    t.SetItem(1, 1, std::make_unique<TLineDrawer>());
    EXPECT_EQ(freed, 1);
}

// Append adds drawers below the rows already in the single column.
TEST(DrawerColumn, AppendAndPurge) {
    TDrawerColumn col;
    col.SetDrawerClass(TLineDrawer::Class());
    std::vector<std::unique_ptr<TDrawer>> two;
    two.push_back(std::make_unique<TLineDrawer>(1, false, psSolid, 0));
    two.push_back(std::make_unique<TLineDrawer>(2, false, psSolid, 0));
    col.Append(std::move(two));
    EXPECT_EQ(col.ColCount(), 1);
    EXPECT_EQ(col.RowCount(), 2);

    std::vector<std::unique_ptr<TDrawer>> more;
    more.push_back(std::make_unique<TLineDrawer>(3, false, psSolid, 0));
    more.push_back(std::make_unique<TLineDrawer>(4, false, psSolid, 0));
    col.Append(std::move(more));
    const uint32_t refs[] = {1, 0, 2, 0};
    // ClearRefCount zeroes every count first, so only the AddRef calls that follow decide which
    // rows survive.
    col.ClearRefCount();
    for (int32_t r = 0; r < 4; ++r)
        for (uint32_t i = 0; i < refs[r]; ++i)
            col.GetItemCol0(r)->AddRef();
    // The rows with 0 references go; the survivors keep their order and counts, so colours 1 and 3
    // remain with 1 and 2 references.
    col.PurgeZeroRefDrawers();
    ASSERT_EQ(col.RowCount(), 2);
    EXPECT_EQ(col.GetItemCol0(0)->Color(), 1u);
    EXPECT_EQ(col.GetItemCol0(1)->Color(), 3u);
    EXPECT_EQ(col.GetItemCol0(1)->RefCount(), 2u);
}

// Touching row 2 grows the column to 3 rows of default area drawers.
TEST(DrawerSquare, FixupsClonesAndRecreation) {
    TDrawerColumn col;
    col.SetDrawerClass(TAreaDrawer::Class());
    col.GetItemCol0(2)->SetColor(0x0000FF);
    // RefreshFixups stores 1-based column and row numbers in each drawer. Cell (0, 2) becomes
    // ColRow(1, 3), packed with the row in the upper 16 bits and the column in the lower 16.
    col.RefreshFixups();
    EXPECT_EQ(col.GetItemCol0(2)->Fixup, TDrawerFixup::ColRow(1, 3));
    EXPECT_EQ(col.GetItemCol0(2)->Fixup.AsInteger(), 0x00030001);
    EXPECT_EQ(TDrawerFixup::FromInteger(0x00030001), TDrawerFixup::ColRow(1, 3));

    // The clone keeps the column type and holds drawers of its own that carry the same properties.
    const std::unique_ptr<TDrawerSquare> clone = col.MakeClone();
    EXPECT_NE(dynamic_cast<TDrawerColumn*>(clone.get()), nullptr);
    EXPECT_EQ(clone->RowCount(), 3);
    EXPECT_NE(clone->GetItem(0, 2), col.GetItemCol0(2));
    EXPECT_EQ(clone->GetItem(0, 2)->Color(), 0x0000FFu);

    // ReCreateItems rebuilds every cell in the new class and carries over the colour and the
    // fixup.
    col.SetDrawerClass(TLineDrawer::Class());
    col.ReCreateItems();
    EXPECT_EQ(col.GetItemCol0(2)->ClassType(), TLineDrawer::Class());
    EXPECT_EQ(col.GetItemCol0(2)->Color(), 0x0000FFu);
    EXPECT_EQ(col.GetItemCol0(2)->Fixup, TDrawerFixup::ColRow(1, 3));
}

// OverrideForSelection applies one look to all four cells of the 2 x 2 table and returns their old
// values. RevokeForSelection puts those values back.
TEST(DrawerSquare, SelectionLookOverEveryDrawer) {
    TDrawerSquare t;
    t.SetDrawerClass(TAreaDrawer::Class());
    t.GetItem(1, 1)->SetColor(0x00FF00);
    const TArrayOfOverrideDrawerStru old =
        t.OverrideForSelection(TOverrideDrawerStru{0x7F00FF, 0x7F00FF, 0, 43, false});
    ASSERT_EQ(old.size(), 4u);
    // Column by column: (1, 1) is the fourth.
    EXPECT_EQ(old[3].Color, 0x00FF00u);
    EXPECT_EQ(t.GetItem(1, 1)->pFillStyle().Pattern, 43);
    t.RevokeForSelection(old);
    EXPECT_EQ(t.GetItem(1, 1)->Color(), 0x00FF00u);
    EXPECT_EQ(t.GetItem(0, 0)->pFillStyle().Pattern, kPatternSolid);

    TDrawerSquare dest;
    dest.SetDrawerClass(TLineDrawer::Class());
    // CopyProps grows the destination to the source's 2 x 2 size.
    t.CopyProps(kPropLineColor | kPropFillColor, dest);
    EXPECT_EQ(dest.ColCount(), 2);
    EXPECT_EQ(dest.RowCount(), 2);
}

// A table mixing four drawer kinds must round-trip with each cell's class intact, in both the
// older and the newer record version.
TEST(DrawerSquare, RecordRoundTripsMixedKinds) {
    TDrawerSquare t;
    t.SetDrawerClass(TLineDrawer::Class());
    t.SetItem(0, 0, TTextDrawer::CreateDefault());
    t.SetItem(1, 0, TShapeDrawer::CreateDefault());
    t.SetItem(0, 1, TSymbolDrawer::CreateDefault());
    t.GetItem(1, 1)->SetColor(0xABCDEF);
    for (const int32_t version : {200, 221}) {
        auto s = VersionedMemStreamer(version);
        t.SaveToStreamer(*s);
        const int64_t end = s->Position();
        s->SetPosition(0);
        EXPECT_EQ(s->ReadInteger(), 2); // rows
        EXPECT_EQ(s->ReadInteger(), 2); // columns
        EXPECT_EQ(s->ReadInteger(), 1); // (0, 0): text
        s->SetPosition(0);
        TDrawerSquare read;
        read.LoadFromStreamer(*s);
        // Loading must consume exactly the bytes that were saved.
        EXPECT_EQ(s->Position(), end);
        EXPECT_EQ(read.ColCount(), 2);
        EXPECT_EQ(read.RowCount(), 2);
        EXPECT_EQ(read.FindItem(0, 0)->ClassType(), TTextDrawer::Class());
        EXPECT_EQ(read.FindItem(1, 0)->ClassType(), TShapeDrawer::Class());
        EXPECT_EQ(read.FindItem(0, 1)->ClassType(), TSymbolDrawer::Class());
        EXPECT_EQ(read.FindItem(1, 1)->Color(), 0xABCDEFu);
        // Loading puts cells into a larger table without shrinking it.
        TDrawerSquare larger;
        larger.SetDrawerClass(TLineDrawer::Class());
        larger.GetItem(2, 2)->SetColor(5);
        s->SetPosition(0);
        larger.LoadFromStreamer(*s);
        EXPECT_EQ(larger.ColCount(), 3);
        EXPECT_EQ(larger.RowCount(), 3);
        EXPECT_EQ(larger.FindItem(0, 1)->ClassType(), TSymbolDrawer::Class());
        EXPECT_EQ(larger.FindItem(2, 2)->Color(), 5u);
    }
}

// Each record here must fail with EStreamError. The cases are a negative count, more cells than
// the stream could hold, a signature with no drawer class, and a record cut short.
TEST(DrawerSquare, BadRecordsFailBeforeAllocating) {
    struct TCase {
        int32_t Rows;
        int32_t Cols;
        int32_t Signature;
        int32_t ZeroWords;
    };
    const TCase cases[] = {
        {-1, 1, 5, 8},            // negative count
        {1, -5, 5, 8},            // negative count
        {1000000, 1000000, 5, 8}, // more cells than bytes
        {70000, 1, 5, 8},         // more cells than bytes
        {1, 1, 2, 8},             // void signature
        {1, 1, 99, 8},            // unknown signature
        {1, 1, 5, 2},             // record cut short
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Rows << " x " << c.Cols << " sig " << c.Signature);
        auto s = VersionedMemStreamer(221);
        s->WriteInteger(c.Rows);
        s->WriteInteger(c.Cols);
        s->WriteInteger(c.Signature);
        for (int i = 0; i < c.ZeroWords; ++i)
            s->WriteInteger(0);
        s->SetPosition(0);
        TDrawerSquare t;
        t.SetDrawerClass(TLineDrawer::Class());
        t.GetItem(0, 0)->SetColor(7);
        EXPECT_THROW(t.LoadFromStreamer(*s), EStreamError);
        // A failed load leaves the table as it was.
        EXPECT_EQ(t.FindItem(0, 0)->Color(), 7u);
    }
}

TEST(DrawerSquare, BadReferenceText) {
    EXPECT_EQ(BadDrawerReferenceText(TDrawerFixup::ColRow(1, 40)),
              QStringLiteral("Odwołanie do stylu spoza tabeli stylów (kolumna 1, wiersz 40): "
                             "obiekt otrzymuje styl domyślny."));
}

// Entry i is 630360016 to the power i + 1, modulo 2147483647. Entry 0 is therefore the multiplier
// itself, and every entry lies in 1..2147483646.
TEST(RandomTable, LehmerSequence) {
    EXPECT_EQ(RandomTableEntry(0), 630360016);
    int64_t x = 1;
    for (int32_t i = 0; i < kRandomTableSize; ++i) {
        // The product can reach about 2^60, so it needs int64_t before the modulus.
        x = x * 630360016 % 2147483647;
        ASSERT_EQ(RandomTableEntry(i), x) << i;
        ASSERT_GE(x, 1);
        ASSERT_LE(x, 2147483646);
    }
}

// FillPatternRows gives 8 bytes, one per row; a 0 bit is drawn in colour, so 8 minus the popcount
// counts the coloured pixels of a row.
TEST(FillPatterns, RampOrderAndFamilies) {
    const int ramp[16] = {0, 1, 2, 4, 8, 12, 16, 24, 32, 40, 48, 52, 56, 60, 62, 64};
    const auto inColour = [](int n) {
        int count = 0;
        for (const uint8_t row : FillPatternRows(n))
            count += 8 - std::popcount(row);
        return count;
    };
    // The first 16 patterns follow the same density ramp as the pixel test.
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(inColour(n), ramp[n]) << n;
    // Each ramp step adds pixels to the one before.
    for (int n = 1; n < 16; ++n)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(FillPatternRows(n)[y] & FillPatternRows(n - 1)[y], FillPatternRows(n)[y]);
    // Patterns from 16 up are neither empty nor full.
    for (int n = 16; n < kFillPatternCount; ++n) {
        EXPECT_GT(inColour(n), 0) << n;
        EXPECT_LT(inColour(n), 64) << n;
    }
    // 43: falling diagonal lines; 63: horizontal bands two pixels high.
    const TPatternRows& diagonal = FillPatternRows(43);
    // Each row of pattern 43 is the row above rotated right by one bit, which makes the diagonal
    // wrap around across the tile.
    for (int y = 1; y < 8; ++y)
        EXPECT_EQ(diagonal[y], uint8_t((diagonal[y - 1] >> 1) | (diagonal[y - 1] << 7))) << y;
    EXPECT_EQ(FillPatternRows(63), (TPatternRows{0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}));
    // Outside the table: pattern 0.
    EXPECT_EQ(FillPatternRows(128), FillPatternRows(0));
    EXPECT_EQ(FillPatternRows(-3), FillPatternRows(0));
    EXPECT_EQ(FillPatternBrush(43).Style, bsPattern);
}

} // namespace
