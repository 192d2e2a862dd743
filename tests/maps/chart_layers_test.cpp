/*
 * Tests the chart layers built over a one-parcel data source. Bar layers set one bar per sector,
 * either side by side or stacked, according to an anchor and an orientation. Pie layers turn
 * sector values into consecutive slice angles, and mosaic layers give empty groups that carry the
 * record key. Each test builds a layer through the fixture's Chart helper, calls Generate and
 * reads the drawn objects back. Later tests cover expressions that fail, synchronising after the
 * data changes, the legend answers, and saving and loading the header in current and older record
 * versions.
 */
#include "graphics/drawable_group.h"
#include "graphics/drawable_points.h"
#include "graphics/drawer_square.h"
#include "maps/chart_layers.h"
#include "maps/layer_registry.h"
#include "source_fixtures.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace corvane;
using namespace corvane::testing;

namespace {

constexpr double kPi = std::numbers::pi;

// Where one bar sits relative to the chart's point, read from the bar's lm fields. The defaulted
// == lets whole vectors be compared, and PrintTo lets gtest show them when a check fails.
struct TBarPlace {
    float X, Y, Length, Width;
    friend bool operator==(const TBarPlace&, const TBarPlace&) = default;
};

void PrintTo(const TBarPlace& b, std::ostream* os) {
    *os << "(" << b.X << ", " << b.Y << ", " << b.Length << ", " << b.Width << ")";
}

// One parcel: key 1, kind oak, area 25.
class ChartLayerTest : public ::testing::Test {
protected:
    // Every test reads this single parcel. Its key 1 is why each diagram carries the id I(1).
    void SetUp() override { Parcels.AddParcel(1, S("oak"), TVariant(25.0), I(1)); }

    // A leading '+' marks a sector as stacked, and the '+' is dropped from the expression. So
    // {"10", "+20"} gives one column of two bars.
    template <class T> std::unique_ptr<T> Chart(std::initializer_list<const char*> sectors) {
        auto l = std::make_unique<T>();
        l->SetName(QStringLiteral("Wykres"));
        l->DataSourceName = TParcels::Name;
        l->ImageName = QStringLiteral("GEOM");
        for (const char* s : sectors) {
            const bool stack = s[0] == '+';
            l->AddSector(QString::fromUtf8(stack ? s + 1 : s), stack, nullptr);
        }
        return l;
    }

    // The bars of the first object, in member order.
    static std::vector<TBarPlace> Bars(const TMapLayer& l) {
        // Returns an empty list when no object was made, so tests can compare against {} instead
        // of failing on Obj(0).
        std::vector<TBarPlace> bars;
        if (l.ObjCount() == 0)
            return bars;
        // The casts throw std::bad_cast if the layer made anything other than a group of bars,
        // which fails the test.
        const auto& g = dynamic_cast<const TDrawableGroup&>(*l.Obj(0));
        for (int i = 0; i < g.NoMembers(); ++i) {
            const auto& b = dynamic_cast<const TDrawableBar&>(*g.Member(i));
            bars.push_back({b.lmOffsetX, b.lmOffsetY, b.lmLength, b.lmWidth});
        }
        return bars;
    }

    TParcels Parcels;
};

} // namespace

TEST_F(ChartLayerTest, BarsSideBySideAndStacked) {
    // With SizeUnitsPerCM 10, values 10, 20 and 30 give lengths 100, 200 and 300. Each bar is 100
    // wide and the 1 mm gap adds 10, so three columns span 320, centred: they start at -160, then
    // -50 and 60.
    const struct {
        std::initializer_list<const char*> Sectors;
        // Baseline keeps y at 0. Centre shifts by -(largest column sum + smallest sum below
        // zero)/2: sums 100 to 300 give -150, and sums -100 and 200 give -50. Weighted takes
        // (100²+200²+300²)/600 = 700/3 and halves it to 350/3.
        TBarChartAnchor Anchor;
        TChartOrientation Orientation;
        // The zero case keeps the span of three columns, with -160 first, but the 30 bar takes the
        // second slot at -50. The negative case has two columns spanning 210, so x is -105 and 5,
        // and its first bar has length -100.
        std::vector<TBarPlace> Bars;
    } cases[] = {
        {{"10", "20", "30"},
         baBaseline,
         coNormal,
         {{-160, 0, 100, 100}, {-50, 0, 200, 100}, {60, 0, 300, 100}}},
        {{"10", "20", "30"},
         baCenter,
         coNormal,
         {{-160, -150, 100, 100}, {-50, -150, 200, 100}, {60, -150, 300, 100}}},
        // Column sums 100, 200, 300: -(Σ s·|s| / Σ |s|) / 2.
        {{"10", "20", "30"},
         baWeighted,
         coNormal,
         {{-160, float(-350.0 / 3), 100, 100},
          {-50, float(-350.0 / 3), 200, 100},
          {60, float(-350.0 / 3), 300, 100}}},
        // Rotated: length and width, and the offsets, exchanged; y mirrored past the width.
        {{"10", "20", "30"},
         baBaseline,
         coRotated,
         {{0, 60, 100, 100}, {0, -50, 100, 200}, {0, -160, 100, 300}}},
        // A stacked sector continues the column.
        {{"10", "+20"}, baBaseline, coNormal, {{-50, 0, 100, 100}, {-50, 100, 200, 100}}},
        {{"10", "+20"}, baCenter, coNormal, {{-50, -150, 100, 100}, {-50, -50, 200, 100}}},
        // A zero sector has no bar and no column; the next sector takes its place.
        {{"10", "0", "30"}, baBaseline, coNormal, {{-160, 0, 100, 100}, {-50, 0, 300, 100}}},
        // Negative values reach down; the centre anchor takes the smallest sum below 0.
        {{"-10", "20"}, baCenter, coNormal, {{-105, -50, -100, 100}, {5, -50, 200, 100}}},
    };
    // All cases share the scale and gap set below, and the expected numbers above depend on both.
    for (const auto& c : cases) {
        auto l = Chart<TBarChartMapLayer>(c.Sectors);
        l->SizeUnitsPerCM = 10;
        l->mmLeeSize = 1;
        l->SetAnchor(c.Anchor);
        l->SetOrientation(c.Orientation);
        l->Generate();
        // A failing case is told apart by its first sector and its two enum values.
        EXPECT_EQ(Bars(*l), c.Bars)
            << *c.Sectors.begin() << " anchor " << c.Anchor << " orientation " << c.Orientation;
    }
}

TEST_F(ChartLayerTest, BarsTakeTheirSectorsDrawersAndKey) {
    // The zero sector leaves two bars. Each bar keeps the automatic drawer of its own sector's
    // row, not the row of its place in the group.
    auto l = Chart<TBarChartMapLayer>({"10", "0", "30"});
    l->SizeUnitsPerCM = 10;
    l->Generate();
    ASSERT_EQ(l->ObjCount(), 1);
    const auto& g = dynamic_cast<const TDrawableGroup&>(*l->Obj(0));
    EXPECT_EQ(g.Id(), (TArrayOfVariant{I(1)}));
    ASSERT_EQ(g.NoMembers(), 2);
    // The bar of the third sector is drawn in the third sector's style.
    EXPECT_EQ(g.Member(0)->GetDrawers()[0], l->AutoDrawers().FindItem(0, 0));
    EXPECT_EQ(g.Member(1)->GetDrawers()[0], l->AutoDrawers().FindItem(0, 2));
    const auto& bar = dynamic_cast<const TDrawableBar&>(*g.Member(0));
    EXPECT_TRUE(bar.IsPoint());
    // The bar is a point object whose x is 1.5 degrees, held in radians.
    EXPECT_NEAR(bar.cPoint()[0].x, DegToRad(1.5), 1e-9);
}

TEST_F(ChartLayerTest, WidthAndFailingExpressions) {
    // Length 25 at the default size scale comes out as 2500. Width 25 at 50 units per centimetre
    // is 50, and a single bar is centred, so its x is -25.
    auto l = Chart<TBarChartMapLayer>({"AREA"});
    l->WidthExprStr = QStringLiteral("AREA");
    l->WidthUnitsPerCM = 50; // 25 units: half a centimetre
    l->Generate();
    EXPECT_EQ(Bars(*l), (std::vector<TBarPlace>{{-25, 0, 2500, 50}}));

    // A width that is no number gives width 0, and then no bars at all.
    l->WidthExprStr = QStringLiteral("KIND");
    l->Generate();
    // The object from the previous Generate does not survive the rebuild.
    EXPECT_EQ(l->ObjCount(), 0);

    // A size that is no number empties the record's diagram: a bar layer makes no object, a pie
    // layer an empty group.
    auto bars = Chart<TBarChartMapLayer>({"10", "KIND"});
    bars->Generate();
    EXPECT_EQ(bars->ObjCount(), 0);
    // The unusable size is not recorded as an error.
    EXPECT_TRUE(bars->ErrorReport.isEmpty());
    auto pies = Chart<TPieChartMapLayer>({"10", "KIND"});
    pies->Generate();
    ASSERT_EQ(pies->ObjCount(), 1);
    EXPECT_EQ(dynamic_cast<const TDrawableGroup&>(*pies->Obj(0)).NoMembers(), 0);

    // Expressions that do not parse.
    const auto messageOf = [](TChartMapLayer& c) {
        try {
            c.Generate();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    // Each message names which of the layer's expressions failed, quotes its text in angle
    // brackets and goes on after a carriage return. Sector expressions and WidthExprStr get
    // different names, for bars and for pies, and mosaic sectors get another.
    auto bad = Chart<TBarChartMapLayer>({"AREA +"});
    EXPECT_TRUE(
        messageOf(*bad).startsWith(QString::fromUtf8("Błąd w zmiennej długości <AREA +>\r")));
    bad = Chart<TBarChartMapLayer>({"AREA"});
    bad->WidthExprStr = QStringLiteral("(");
    EXPECT_TRUE(messageOf(*bad).startsWith(QString::fromUtf8("Błąd w zmiennej szerokości <(>\r")));
    auto badPie = Chart<TPieChartMapLayer>({"AREA AREA"});
    EXPECT_TRUE(
        messageOf(*badPie).startsWith(QString::fromUtf8("Błąd w zmiennej kąta <AREA AREA>\r")));
    badPie = Chart<TPieChartMapLayer>({"AREA"});
    badPie->WidthExprStr = QStringLiteral("*");
    EXPECT_TRUE(
        messageOf(*badPie).startsWith(QString::fromUtf8("Błąd w zmiennej wielkości <*>\r")));
    auto badMosaic = Chart<TMosaicChartMapLayer>({")"});
    EXPECT_TRUE(messageOf(*badMosaic).startsWith(QString::fromUtf8("Błąd w zmiennej pola <)>\r")));
}

TEST_F(ChartLayerTest, PieSlicesFollowOneAnother) {
    // Every slice of every layer passed in below is expected to have radius 100, the hundredths
    // case included.
    const auto slices = [](const TMapLayer& l) {
        std::vector<std::pair<float, float>> out;
        const auto& g = dynamic_cast<const TDrawableGroup&>(*l.Obj(0));
        for (int i = 0; i < g.NoMembers(); ++i) {
            const auto& p = dynamic_cast<const TDrawablePie&>(*g.Member(i));
            EXPECT_EQ(p.lmRadius, 100.0f);
            out.emplace_back(p.StartAngle, p.EndAngle);
        }
        return out;
    };
    auto l = Chart<TPieChartMapLayer>({"90", "270"});
    l->SizeUnitsPerCM = 360;
    // 90 of 360 is a quarter turn. The first slice runs from 3π/2 to 2π and the 270 slice from 0
    // to 3π/2, each pair in increasing order.
    l->Generate();
    auto s = slices(*l);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_FLOAT_EQ(s[0].first, float(3 * kPi / 2));
    EXPECT_FLOAT_EQ(s[0].second, float(2 * kPi));
    EXPECT_FLOAT_EQ(s[1].first, 0.0f);
    EXPECT_FLOAT_EQ(s[1].second, float(3 * kPi / 2));

    // Rotated slices go the other way from the start angle.
    l->SetOrientation(coRotated);
    // Starting at 90 degrees and turning the other way, the quarter slice runs from π/2 to π, and
    // the second slice runs from π round to π/2.
    l->ChartStartAngle = 90;
    l->Generate();
    s = slices(*l);
    EXPECT_FLOAT_EQ(s[0].first, float(kPi / 2));
    EXPECT_FLOAT_EQ(s[0].second, float(kPi));
    EXPECT_FLOAT_EQ(s[1].first, float(kPi));
    EXPECT_FLOAT_EQ(s[1].second, float(kPi / 2));

    // A whole circle, and values in hundredths of a degree by default.
    auto full = Chart<TPieChartMapLayer>({"360", "0"});
    full->SizeUnitsPerCM = 360;
    full->Generate();
    s = slices(*full);
    // A slice taking the full 360 starts and ends at the same angle, 0.
    EXPECT_EQ(s[0], (std::pair<float, float>{0, 0}));
    // A zero slice's two angles name one direction.
    EXPECT_FLOAT_EQ(s[1].first, 0.0f);
    EXPECT_FLOAT_EQ(s[1].second, float(2 * kPi));
    // 9000 at the default scale gives the same start angle as the 90 case above.
    auto hundredths = Chart<TPieChartMapLayer>({"9000"});
    hundredths->Generate();
    s = slices(*hundredths);
    EXPECT_FLOAT_EQ(s[0].first, float(3 * kPi / 2));
}

TEST_F(ChartLayerTest, MosaicsAreEmptyGroupsWithTheirKeys) {
    auto l = Chart<TMosaicChartMapLayer>({"AREA", "CLASS"});
    l->Generate();
    ASSERT_EQ(l->ObjCount(), 1);
    const auto& g = dynamic_cast<const TDrawableGroup&>(*l->Obj(0));
    // Mosaic diagrams carry no members here, only the record's key.
    EXPECT_EQ(g.NoMembers(), 0);
    EXPECT_EQ(g.Id(), (TArrayOfVariant{I(1)}));
    // Without sectors no kind makes objects.
    auto none = Chart<TMosaicChartMapLayer>({});
    none->Generate();
    EXPECT_EQ(none->ObjCount(), 0);
    auto nonePie = Chart<TPieChartMapLayer>({});
    nonePie->Generate();
    EXPECT_EQ(nonePie->ObjCount(), 0);
}

TEST_F(ChartLayerTest, SynchronizingReplacesTheDiagram) {
    auto l = Chart<TBarChartMapLayer>({"AREA"});
    l->Generate();
    ASSERT_EQ(Bars(*l).size(), 1u);
    // Moved by hand: the new diagram stands where the old one was moved to.
    const TDoublePoint there{0.3, 0.9};
    // The flag marks the object as moved by hand. The rebuilt diagram must keep the position that
    // MoveTo gave it.
    l->Obj(0)->MoveTo(there);
    l->Obj(0)->Flags |= kFlagMoved;
    // Area 40 at the default scale gives length 4000, just as 25 gave 2500.
    Parcels.Row(1)[2] = TVariant(40.0);
    l->SyncOptions.Report = true;
    // With Report on, SyncReport gets a line that quotes the record key 1 in angle brackets.
    l->Synchronize(true);
    EXPECT_EQ(l->SyncReport, QStringList{QString::fromUtf8("sprawdzony i zmieniony <1>")});
    ASSERT_EQ(l->ObjCount(), 1);
    EXPECT_EQ(Bars(*l)[0].Length, 4000.0f);
    EXPECT_TRUE(l->Obj(0)->FlagsAny(kFlagMoved));
    EXPECT_NEAR(l->Obj(0)->AbstractPosition().x, there.x, 1e-12);
    EXPECT_NEAR(l->Obj(0)->AbstractPosition().y, there.y, 1e-12);
    EXPECT_EQ(l->Obj(0)->GetDrawers()[0], l->AutoDrawers().FindItem(0, 0));

    // A record whose diagram comes out empty takes its diagram away, unless it was moved by hand.
    Parcels.Row(1)[2] = TVariant(0.0);
    // The moved diagram survives with its old 4000 bar, although area 0 now gives no bar.
    l->Synchronize(true);
    ASSERT_EQ(l->ObjCount(), 1);
    EXPECT_EQ(Bars(*l)[0].Length, 4000.0f);
    l->Obj(0)->Flags &= ~kFlagMoved;
    // Without the flag, the empty diagram removes the object.
    l->Synchronize(true);
    EXPECT_EQ(l->ObjCount(), 0);
    EXPECT_EQ(l->SyncReport,
              (QStringList{QStringLiteral("sprawdzony <1>"), QString::fromUtf8("usunięty <1>")}));
}

TEST_F(ChartLayerTest, LegendAnswersOneEntryPerSector) {
    auto l = Chart<TPieChartMapLayer>({"AREA", "CLASS"});
    // Slots are numbered from 1, so slot 2 belongs to the second sector.
    l->GetLegendSlot1Raw(2)->LabelText = QStringLiteral("Klasa");
    EXPECT_EQ(l->GetLegendSeries1Count(), 2);
    EXPECT_EQ(l->GetLegendSeries2Count(), 1);
    // A slot without label text shows its sector expression. The series header shows the layer
    // name until LegendBlockHeader is set.
    EXPECT_EQ(l->GetLegendSlot1ForDisplay(1).LabelText, QStringLiteral("AREA"));
    EXPECT_EQ(l->GetLegendSlot1ForDisplay(2).LabelText, QStringLiteral("Klasa"));
    EXPECT_EQ(l->GetLegendSeries1HeaderForDisplay(), QStringLiteral("Wykres"));
    l->LegendBlockHeader = QStringLiteral("Udziały");
    EXPECT_EQ(l->GetLegendSeries1HeaderForDisplay(), QStringLiteral("Udziały"));
    EXPECT_TRUE(l->GetLegendSeries2Header().isEmpty());
    EXPECT_TRUE(l->GetLegendSeries2Label(1).isEmpty());
    // Slot 3 lies past the two sectors and throws.
    EXPECT_THROW(l->GetLegendSlot1ForDisplay(3), ERangeError);
    TArrayOfDrawer ad;
    int rows = 0;
    // Hands out the drawers of rows 0 and 1 in column 0, and writes 1 into rows.
    l->ExposeAutoDrawers(ad, &rows);
    EXPECT_EQ(ad, (TArrayOfDrawer{l->AutoDrawers().GetItem(0, 0), l->AutoDrawers().GetItem(0, 1)}));
    EXPECT_EQ(rows, 1);

    // SetSectors keeps the expressions, stack flags and labels only.
    TArrayOfChartSector sectors(1);
    sectors[0].ExprStr = QStringLiteral("X");
    sectors[0].Stack = true;
    sectors[0].LegendSlot = {QStringLiteral("x"), QStringLiteral("h"), true, true};
    // Header text and both flags are reset. Only the label text, the expression and the stack flag
    // survive.
    l->SetSectors(sectors);
    ASSERT_EQ(l->Sectors().size(), 1u);
    EXPECT_EQ(l->Sectors()[0].LegendSlot, (TLegendSlotData{QStringLiteral("x"), {}, false, false}));
    EXPECT_TRUE(l->Sectors()[0].Stack);
}

TEST(ChartLayerRecord, RoundTripOfEveryKind) {
    TBarChartMapLayer bar;
    bar.SetName(QStringLiteral("Słupki"));
    bar.WidthExprStr = QStringLiteral("W");
    bar.SizeUnitsPerCM = 12.5;
    bar.WidthUnitsPerCM = 3;
    bar.SetOrientation(coRotated);
    bar.AddSector(QStringLiteral("A"), false, nullptr);
    bar.AddSector(QStringLiteral("B"), true, nullptr);
    *bar.GetLegendSlot1Raw(2) = {QStringLiteral("bé"), QStringLiteral("nagłówek"), true, true};
    bar.SetAnchor(baWeighted);
    bar.mmLeeSize = 0.75;
    bar.AutoDrawers().GetItem(0, 1)->SetColor(0x00FF00);
    TPieChartMapLayer pie;
    pie.ChartStartAngle = 33.5;
    pie.AddSector(QStringLiteral("P"), false, nullptr);
    TMosaicChartMapLayer mosaic;
    mosaic.AddSector(QStringLiteral("M"), false, nullptr);

    // Both current versions are tried for all three kinds. After loading, the read position must
    // equal the written size, so load consumes exactly what save wrote.
    for (const int32_t version : {220, 221})
        for (TChartMapLayer* l : std::initializer_list<TChartMapLayer*>{&bar, &pie, &mosaic}) {
            SCOPED_TRACE(version);
            auto s = RecordStreamer(version);
            l->SaveHeaderToStreamer(*s, true);
            const int64_t size = s->Position();
            s->SetPosition(0);
            // The layer to load into is made from the saved layer's class signature, so the
            // signature must map back to a class that can read the record.
            auto back = LayerClassFromSignature(SignatureFromLayerClass(*l))();
            back->LoadHeaderFromStreamer(*s, true);
            EXPECT_EQ(s->Position(), size);
            auto& b = dynamic_cast<TChartMapLayer&>(*back);
            EXPECT_EQ(b.ImType(), l->ImType());
            EXPECT_EQ(b.Sectors(), l->Sectors());
            EXPECT_EQ(b.WidthExprStr, l->WidthExprStr);
            EXPECT_EQ(b.SizeUnitsPerCM, l->SizeUnitsPerCM);
            EXPECT_EQ(b.WidthUnitsPerCM, l->WidthUnitsPerCM);
            EXPECT_EQ(b.Orientation(), l->Orientation());
            // Only the bar layer carries the anchor, the gap and the changed drawer colour; only
            // the pie layer carries a start angle.
            if (auto* bb = dynamic_cast<TBarChartMapLayer*>(&b)) {
                EXPECT_EQ(bb->Anchor(), baWeighted);
                EXPECT_EQ(bb->mmLeeSize, 0.75);
                EXPECT_EQ(bb->AutoDrawers().GetItem(0, 1)->Color(), TColorRef(0x00FF00));
            }
            if (auto* pb = dynamic_cast<TPieChartMapLayer*>(&b)) {
                EXPECT_EQ(pb->ChartStartAngle, 33.5);
            }
        }
}

TEST(ChartLayerRecord, OlderRecordsReadWithTheirGates) {
    // Writes a pie header by hand in the layout of older record versions. Each field is present
    // only from the version that added it.
    for (const int32_t version : {105, 106, 107, 217, 218}) {
        SCOPED_TRACE(version);
        auto s = RecordStreamer(version);
        WriteOldBaseHeader(*s, litPIECHART);
        WriteDataSourceFields(*s, QStringLiteral("wykres.dbf"));
        WriteVersionedString(*s, QString());
        s->WriteDoubleLegacy(360);
        s->WriteDoubleLegacy(0);
        s->WriteInteger(coNormal);
        s->WriteInteger(1);
        WriteVersionedString(*s, QStringLiteral("A"));
        s->WriteInteger(0);
        // Sector label text is stored from 106 on.
        if (version >= 106)
            WriteVersionedString(*s, QStringLiteral("etykieta"));
        // From 218 on, each sector also carries header text and two integers; the expected Hide of
        // true comes with them.
        if (version >= 218) {
            WriteVersionedString(*s, QStringLiteral("nagłówek"));
            s->WriteInteger(0);
            s->WriteInteger(1);
        }
        // The block header was stored only from 107 to 217.
        if (version >= 107 && version <= 217)
            WriteVersionedString(*s, QStringLiteral("Blok wykresu"));
        s->WriteDoubleLegacy(45);
        const int64_t size = s->Position();
        s->SetPosition(0);

        TPieChartMapLayer l;
        l.LoadHeaderFromStreamer(*s, false);
        EXPECT_EQ(s->Position(), size);
        ASSERT_EQ(l.Sectors().size(), 1u);
        const TLegendSlotData& slot = l.Sectors()[0].LegendSlot;
        EXPECT_EQ(slot.LabelText, version >= 106 ? QStringLiteral("etykieta") : QString());
        EXPECT_EQ(slot.HeaderText, version >= 218 ? QString::fromUtf8("nagłówek") : QString());
        EXPECT_EQ(slot.Hide, version >= 218);
        // From 218 on no block header is in the stream and the loaded layer holds "Blok". Before
        // 107 it stays empty.
        const QString block = version >= 218   ? QStringLiteral("Blok")
                              : version >= 107 ? QStringLiteral("Blok wykresu")
                                               : QString();
        EXPECT_EQ(l.LegendBlockHeader, block);
        // The first legacy double is read as SizeUnitsPerCM and the last one as ChartStartAngle.
        EXPECT_EQ(l.SizeUnitsPerCM, 360);
        EXPECT_EQ(l.ChartStartAngle, 45);
    }
}
