/*
 * Checks how a range layer builds its legend block: which samples and texts a TLegendGroup holds,
 * in what order, and where they sit relative to each other on a recording page. The LayerLegend
 * fixture puts one range layer over AREA into a source map, AddRanges gives it series-1 ranges and
 * fills, and Build lays the group out and flattens each member to a kind, a text and a box.
 * ExpectPlacedAtOrigin then checks that the union of the boxes matches the size MakeLegendGroup
 * reported. Further tests draw a block into a bitmap and query fonts and sample sizes without the
 * fixture.
 */
#include "graphics/drawable_points.h"
#include "graphics/drawable_support.h"
#include "graphics/drawer_square.h"
#include "graphics/font_drawers.h"
#include "graphics/viewport.h"
#include "maps/cloned_layer.h"
#include "maps/legend_group.h"
#include "pictures.h"
#include "source_fixtures.h"
#include "support/gui_app.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Taken in turn by range index modulo 6; the drawn test counts bitmap pixels exactly equal to each
// of the first four.
constexpr TColorRef kLegendFills[] = {0x3050E0, 0x30C060, 0xD07020, 0x20C0E0, 0xA040A0, 0x808080};

// One member of a legend block: a sample ('S') or a text ('T') with its box.
struct TItem {
    // 'T' when the member is a TDrawableText, 'S' for any other member, as Build decides.
    char Kind;
    QString Text;
    // Measured with the recording page's viewport, so all boxes share one unit.
    TRect Box;
    // Integer division rounds, which is why the tests compare centres with a tolerance of 2.
    TPoint Centre() const { return {(Box.Left + Box.Right) / 2, (Box.Top + Box.Bottom) / 2}; }
};

// A range layer of areas over AREA in a map, shown in the legend, with n ranges of width 10.
class LayerLegend : public ::testing::Test {
protected:
    // Each test starts from one layer with no ranges; AddRanges or the test itself supplies them.
    LayerLegend() {
        EnsureGuiApp();
        Layer = Map.Add(ParcelLayer());
        Layer->SetVisibleInLegend(true);
        Layer->Range1ExprStr = QStringLiteral("AREA");
    }
    // For n = 3 the ranges are 0 to 10, 10 to 20 and 20 to an empty upper bound, which the legend
    // shows as "> 20". SetRange1 counts from 1 while the drawer row counts from 0.
    void AddRanges(int n) {
        for (int i = 0; i < n; ++i) {
            Layer->SetRange1(i + 1, Range(std::to_string(i * 10).c_str(),
                                          i + 1 < n ? std::to_string(i * 10 + 10).c_str() : ""));
            Layer->AutoDrawers().GetItem(0, i)->SetFillColor(kLegendFills[i % 6]);
        }
    }
    // The block laid out on the recording page, its members in order.
    std::vector<TItem> Build() {
        // Also writes Width and Height; the group is kept in the fixture so tests can reach its
        // members and its layer after Build.
        Group = Layer->MakeLegendGroup(Page.VP, Width, Height);
        std::vector<TItem> items;
        // A layer outside the legend yields no group, and then an empty list.
        if (!Group)
            return items;
        for (int i = 0; i < Group->NoMembers(); ++i) {
            TAbstractDrawable* m = Group->Member(i);
            const auto* t = dynamic_cast<const TDrawableText*>(m);
            items.push_back({t ? 'T' : 'S', t ? t->Text : QString(), m->EnclosingAllBox(&Page.VP)});
        }
        return items;
    }
    static std::string Kinds(const std::vector<TItem>& items) {
        std::string s;
        for (const TItem& i : items)
            s += i.Kind;
        return s;
    }
    static QStringList Texts(const std::vector<TItem>& items) {
        QStringList texts;
        for (const TItem& i : items)
            if (i.Kind == 'T')
                texts << i.Text;
        return texts;
    }
    // The group's box starts at (0, 0) and measures the reported size (y grows upwards).
    void ExpectPlacedAtOrigin(const std::vector<TItem>& items) const {
        // Needs at least one item; every caller asserts the kinds first.
        TRect all = items.front().Box;
        for (const TItem& i : items) {
            all.Left = std::min(all.Left, i.Box.Left);
            all.Top = std::min(all.Top, i.Box.Top);
            all.Right = std::max(all.Right, i.Box.Right);
            all.Bottom = std::max(all.Bottom, i.Box.Bottom);
        }
        EXPECT_EQ(all.Left, 0);
        EXPECT_EQ(all.Bottom, 0);
        EXPECT_EQ(Width, all.Right);
        EXPECT_EQ(Height, -all.Top);
    }

    // Declared before Map and Layer, so it is built before them and destroyed after them.
    TParcels Parcels;
    TSourceMap Map;
    TRangeMapLayer* Layer = nullptr;
    TRecordedPage Page;
    std::unique_ptr<TLegendGroup> Group;
    // Zero until MakeLegendGroup writes the block's size through its reference arguments.
    int32_t Width = 0, Height = 0;
};

} // namespace

// Width and Height are set to 7 first to show that MakeLegendGroup resets them to 0 when it makes
// no group.
TEST_F(LayerLegend, NoGroupForALayerOutsideTheLegend) {
    AddRanges(3);
    Layer->SetVisibleInLegend(false);
    Width = Height = 7;
    EXPECT_TRUE(Build().empty());
    EXPECT_EQ(Group, nullptr);
    EXPECT_EQ(Width, 0);
    EXPECT_EQ(Height, 0);
}

// Three samples, three labels, the series header and the block header. Legend slots count from 1,
// so slot 2 relabels the second row.
TEST_F(LayerLegend, ThreeRangesMakeAColumnOfEntriesUnderTheirHeaders) {
    AddRanges(3);
    Layer->GetLegendSlot1Raw(2)->LabelText = QStringLiteral("średnie");
    const std::vector<TItem> items = Build();
    ASSERT_EQ(Kinds(items), "SSSTTTTT");
    // Labels from the ranges where they have none, the range expression as the series header,
    // the layer's name as the block header.
    EXPECT_EQ(Texts(items), (QStringList{QStringLiteral("0 - 10"), QString::fromUtf8("średnie"),
                                         QStringLiteral("> 20"), QStringLiteral("AREA"),
                                         QString::fromUtf8("Działki")}));
    EXPECT_EQ(Group->Layer, Layer);
    for (int r = 0; r < 3; ++r) {
        const TItem& sample = items[size_t(r)];
        const TItem& label = items[size_t(3 + r)];
        // The group draws each sample with the layer's own automatic drawer at column 0, row r,
        // compared by pointer.
        EXPECT_EQ(Group->Member(r)->GetDrawers()[0], Layer->AutoDrawers().FindItem(0, r));
        if (r > 0) {
            EXPECT_EQ(sample.Box.Left, items[0].Box.Left) << "one column";
            // Bottom below the previous sample's Top means each row sits lower than the one
            // before.
            EXPECT_LT(sample.Box.Bottom, items[size_t(r - 1)].Box.Top) << "rows go down";
        }
        EXPECT_GT(label.Box.Left, sample.Box.Right) << "the label beside its sample";
        EXPECT_NEAR(label.Centre().y, sample.Centre().y, 2) << "level with it";
    }
    const TItem& header = items[6];
    const TItem& block = items[7];
    EXPECT_GT(header.Box.Top, items[0].Box.Bottom);
    EXPECT_EQ(header.Box.Left, items[3].Box.Left) << "the header over the labels";
    EXPECT_GT(block.Box.Top, header.Box.Bottom);
    EXPECT_EQ(block.Box.Left, items[0].Box.Left) << "the block header over the samples";
    ExpectPlacedAtOrigin(items);
    // The alignments stay set on the drawers.
    EXPECT_EQ(Layer->LegendDrawStru.LabelDrawer1->pTextAlign(), 257);
    EXPECT_EQ(Layer->LegendDrawStru.SeriesHeaderDrawer1->pTextAlign(), 289);
}

// Without ranges the only sample uses drawer (0, 0) and takes the layer's name as its label, while
// LegendBlockHeader becomes the block header.
TEST_F(LayerLegend, NoRangesMakeOneEntryNamedAfterTheLayer) {
    Layer->LegendBlockHeader = QStringLiteral("Pokrycie");
    const std::vector<TItem> items = Build();
    ASSERT_EQ(Kinds(items), "STT");
    EXPECT_EQ(Texts(items),
              (QStringList{QString::fromUtf8("Działki"), QStringLiteral("Pokrycie")}));
    EXPECT_EQ(Group->Member(0)->GetDrawers()[0], Layer->AutoDrawers().FindItem(0, 0));
    ExpectPlacedAtOrigin(items);
}

// Slot 4 is row 3, so rows 3 to 5 form the second column; slot 5 is row 4 and gets the sub-header.
TEST_F(LayerLegend, BreakBeforeStartsASecondColumnLevelWithTheFirst) {
    AddRanges(6);
    Layer->GetLegendSlot1Raw(4)->BreakBefore = true;
    Layer->GetLegendSlot1Raw(5)->HeaderText = QStringLiteral("Duże");
    const std::vector<TItem> items = Build();
    ASSERT_EQ(Kinds(items), "SSSSSSTTTTTTTTT");
    // Samples 0..5, then each label followed by its sub-header: the fifth row has one.
    const auto label = [&items](int r) { return items[size_t(6 + r + (r > 4 ? 1 : 0))]; };
    const TItem& subheader = items[11];
    EXPECT_EQ(subheader.Text, QString::fromUtf8("Duże"));
    int32_t firstColumnRight = 0;
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(items[size_t(r)].Box.Left, items[0].Box.Left);
        firstColumnRight = std::max(firstColumnRight, label(r).Box.Right);
    }
    for (int r = 3; r < 6; ++r) {
        EXPECT_GT(items[size_t(r)].Box.Left, firstColumnRight) << "beyond the widest label";
        EXPECT_EQ(items[size_t(r)].Box.Left, items[3].Box.Left);
        EXPECT_NEAR(label(r).Centre().y, items[size_t(r)].Centre().y, 2);
    }
    // The columns' first rows at one height, and so the second rows (the sub-header lowers
    // the fifth row's sample by its own height).
    EXPECT_EQ(items[3].Box.Top, items[0].Box.Top);
    EXPECT_EQ(items[3].Box.Bottom, items[0].Box.Bottom);
    // Row 4's sample sits lower than row 1's because the sub-header takes room above it.
    EXPECT_LT(items[4].Box.Bottom, items[1].Box.Bottom);
    EXPECT_GT(subheader.Box.Bottom, label(4).Box.Bottom) << "the sub-header over its row";
    EXPECT_EQ(subheader.Box.Left, label(4).Box.Left);
    ExpectPlacedAtOrigin(items);
}

// Series 2 gets two ranges: 1 to 1 with its own label "pierwsza", and 2 to an empty bound, shown
// as "> 2".
TEST_F(LayerLegend, TwoSeriesFormADiamond) {
    AddRanges(3);
    Layer->Range2ExprStr = QStringLiteral("CLASS");
    Layer->Range2LegendHeader = QStringLiteral("Klasa");
    Layer->SetRange2(1, Range("1", "1", "pierwsza"));
    Layer->SetRange2(2, Range("2", ""));
    const std::vector<TItem> items = Build();
    // 2 x 3 samples, three row labels, the series-1 header, two column labels, the series-2
    // header and the block header.
    ASSERT_EQ(Kinds(items), "SSSSSSTTTTTTTT");
    EXPECT_EQ(Texts(items), (QStringList{QStringLiteral("0 - 10"), QStringLiteral("10 - 20"),
                                         QStringLiteral("> 20"), QStringLiteral("AREA"),
                                         QStringLiteral("pierwsza"), QStringLiteral("> 2"),
                                         QStringLiteral("Klasa"), QString::fromUtf8("Działki")}));
    // Samples are ordered column by column, so column c, row r is item c * 3 + r.
    const auto cell = [&items](int c, int r) { return items[size_t(c * 3 + r)].Centre(); };
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(Group->Member(c * 3 + r)->GetDrawers()[0],
                      Layer->AutoDrawers().FindItem(c, r));
            if (r > 0) {
                EXPECT_GT(cell(c, r).x, cell(c, r - 1).x) << "rows descend to the right";
                EXPECT_LT(cell(c, r).y, cell(c, r - 1).y);
            }
        }
    EXPECT_LT(cell(1, 0).x, cell(0, 0).x) << "columns descend to the left";
    EXPECT_LT(cell(1, 0).y, cell(0, 0).y);
    EXPECT_EQ(Layer->LegendDrawStru.LabelDrawer1->pTextAlign(), 530);
    EXPECT_EQ(Layer->LegendDrawStru.LabelDrawer2->pTextAlign(), 273);
    EXPECT_EQ(Layer->LegendDrawStru.SeriesHeaderDrawer1->pTextAlign(), 546);
    EXPECT_EQ(Layer->LegendDrawStru.BlockHeaderDrawer->pTextAlign(), 32);
    ExpectPlacedAtOrigin(items);
}

// The clone takes its master's ranges; only its row-0 fill is changed, and it is added to the map
// after the layer.
TEST_F(LayerLegend, AVisibleCloneDrawsItsSampleOverTheLayers) {
    AddRanges(2);
    auto clone = std::make_unique<TClonedMapLayer>();
    clone->SetImType(litAREA);
    clone->SetMaster(Layer);
    clone->AutoDrawers().GetItem(0, 0)->SetFillColor(kLegendFills[5]);
    Map.Add(std::move(clone));
    const std::vector<TItem> items = Build();
    ASSERT_EQ(Kinds(items), "SSSSTTTT");
    for (int r = 0; r < 2; ++r) {
        // Layer and clone samples alternate, so pairs (0, 1) and (2, 3) are drawn at one centre.
        EXPECT_EQ(items[size_t(2 * r)].Centre(), items[size_t(2 * r + 1)].Centre());
        EXPECT_EQ(Group->Member(2 * r + 1)->GetDrawers()[0],
                  Map.Layers[1]->AutoDrawers().FindItem(0, r))
            << "the clone's sample after the layer's";
    }
}

// Four ranges with a break before slot 3 put the samples in two columns.
TEST_F(LayerLegend, DrawnBlockShowsEverySample) {
    AddRanges(4);
    Layer->GetLegendSlot1Raw(3)->BreakBefore = true;
    auto vp = TBitmapViewport::CreatePx(300, 200, 96, 24);
    vp->SetMapping(mmAnisotropic, 150, 100);
    vp->SetZoom(1.0);
    int32_t w = 0, h = 0;
    std::unique_ptr<TLegendGroup> g = Layer->MakeLegendGroup(*vp, w, h);
    ASSERT_NE(g, nullptr);
    const TRect view = vp->lgBoundsRect();
    // Centres the block in the view: for a view from 0 to 150 and w = 50, x is 0 + (150 - 50) / 2
    // = 50; y is measured down from Bottom the same way.
    g->iOffset(TPoint{view.Left + (view.Right - view.Left - w) / 2,
                      view.Bottom - (view.Bottom - view.Top - h) / 2});
    g->Draw(vp.get());
    SavePicture(*vp->Bitmap, QStringLiteral("range-legend"));
    for (int r = 0; r < 4; ++r) {
        int n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                n += vp->Bitmap->Pixel(x, y) == kLegendFills[r];
        // More than 50 pixels of each fill shows that no sample was clipped or covered.
        EXPECT_GT(n, 50) << "sample " << r;
    }
}

// Fonts come from the automatic drawers in order, then the manual ones. Names are compared without
// case, the first spelling is kept, and entries already in the list stay first, so "ARIAL" and
// "times new roman" add nothing.
TEST(LayerLegendQueries, DependentFontsOnceEachWhateverTheirCase) {
    TMapLayer l;
    l.SetImType(litLABEL);
    l.AutoDrawers().GetItem(0, 0)->SetFontFace(QStringLiteral("Arial"));
    l.AutoDrawers().GetItem(0, 1)->SetFontFace(QStringLiteral("ARIAL"));
    l.AutoDrawers().GetItem(1, 0)->SetFontFace(QStringLiteral("Times New Roman"));
    std::vector<std::unique_ptr<TDrawer>> manual;
    manual.push_back(std::make_unique<TTextDrawer>());
    manual.back()->SetFontFace(QStringLiteral("Courier New"));
    manual.push_back(std::make_unique<TTextDrawer>());
    manual.back()->SetFontFace(QStringLiteral("times new roman"));
    l.ManualDrawers().Append(std::move(manual));
    TArrayOfString dep{QStringLiteral("Tahoma")};
    l.GetDependentFonts(dep);
    EXPECT_EQ(dep,
              (TArrayOfString{QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                              QStringLiteral("Times New Roman"), QStringLiteral("Courier New")}));
}

TEST(LayerLegendQueries, SampleSizesOfTheExposedDrawers) {
    EnsureGuiApp();
    TRangeMapLayer l;
    l.SetImType(litAREA);
    // Setting range 2 of each series on an empty layer gives a 2 × 2 table: two rows and four
    // samples.
    l.SetRange1(2, Range("1", "2"));
    l.SetRange2(2, Range("a", "b"));
    TRecordedPage page;
    int rows = 0;
    const TArrayOfPoint sizes = l.GetLegendSampleSizes(page.VP, 300, 200, &rows);
    EXPECT_EQ(rows, 2);
    ASSERT_EQ(sizes.size(), 4u);
    for (const TPoint& s : sizes) {
        EXPECT_NEAR(s.x, 300, 4);
        EXPECT_NEAR(s.y, 200, 4);
    }
    // Measured on copies: the layer's own drawers stay unprepared.
    EXPECT_FALSE(l.AutoDrawers().GetItem(0, 0)->InUse());
}
