/*
 * Tests text map ranges and TRangeMapLayer. It covers how a range prints and how typed values
 * match a series of ranges under the user's locale. It also covers how the layer's two range
 * series grow and fill their drawer grid, and what the legend shows. Finally it covers how the
 * layer's header record is written and read back, in the current versions and in older ones built
 * field by field. Classify converts a whole text series to typed ranges and reports the first
 * range that matches.
 */
#include "foundation/text/locale_service.h"
#include "graphics/area_drawers.h"
#include "graphics/drawer_square.h"
#include "maps/layer_registry.h"
#include "source_fixtures.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Numeric bounds read back as doubles, so the checks compare them against N values.
TVariant N(double v) {
    return TVariant(v);
}

// The 0-based index of the first range of the series that the value matches, -1 for none.
int Classify(const TArrayOfTextMapRange& ranges, const TVariant& v) {
    // The whole series is converted at once, so one text bound turns every bound into text. The
    // first match wins: with text ranges a - m and m - z, "m" reports 0 even though both ranges
    // contain it.
    const TUnidataMapRanges typed = TextRangesToUnidataRanges(ranges);
    for (size_t i = 0; i < typed.Vals.size(); ++i)
        if (MatchRange(v, typed.Vals[i]))
            return int(i);
    return -1;
}

std::unique_ptr<TAreaDrawer> AreaOf(TColorRef colour) {
    auto d = std::make_unique<TAreaDrawer>();
    d->SetColor(colour);
    return d;
}

} // namespace

// Bounds print as typed. Both empty give " - ", equal bounds give one value, a low bound alone
// gives "> lo", a high bound alone gives "< hi", and a reversed pair is printed unchanged.
TEST(RangeText, ShowsTheBoundsAsTyped) {
    const struct {
        const char* Lo;
        const char* Hi;
        const char* Text;
    } cases[] = {{"", "", " - "},     {"5", "5", "5"},       {"5", "", "> 5"},
                 {"", "10", "< 10"},  {"0", "10", "0 - 10"}, {"20", "10", "20 - 10"},
                 {"a", "m", "a - m"}, {"ósma", "", "> ósma"}};
    for (const auto& c : cases)
        EXPECT_EQ(RangeText(Range(c.Lo, c.Hi)), QString::fromUtf8(c.Text)) << c.Lo << "|" << c.Hi;
}

TEST(MatchRange, NumbersAreHalfOpenTextsClosed) {
    // Numbers are parsed under this scoped locale, which fixes the dot as the decimal separator
    // for these cases.
    TScopedFormatSettings locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    const TArrayOfTextMapRange numeric{Range("0", "10"), Range("10", "20")};
    const TArrayOfTextMapRange texts{Range("a", "m"), Range("m", "z")};
    // Numeric ranges include Lo and exclude Hi, so 10 falls into 10 - 20 and 20 into no range.
    // Text ranges include both bounds. A text compared with numeric bounds is matched as closed,
    // so "10" lands in 0 - 10 and "20" in 10 - 20. Null matches no range.
    const struct {
        const TArrayOfTextMapRange* Ranges;
        TVariant Value;
        int Expected;
    } cases[] = {
        {&numeric, N(0), 0},
        {&numeric, N(9.999), 0},
        {&numeric, I(10), 1},
        {&numeric, N(19.5), 1},
        {&numeric, I(20), -1},
        {&numeric, N(-0.5), -1},
        {&numeric, kNull, -1},
        {&texts, S("a"), 0},
        {&texts, S("m"), 0},
        {&texts, S("n"), 1},
        {&texts, S("z"), 1},
        {&texts, S("zz"), -1},
        // A text against numbers counts as the number it reads as, and is not numeric.
        {&numeric, S("10"), 0},
        {&numeric, S("15"), 1},
        {&numeric, S("20"), 1},
        // Values that cannot be compared with the bounds match nothing.
        {&numeric, S("ten"), -1},
        {&texts, N(5), -1},
        {&numeric, TVariant::FromAnsiString("\x01\x02"), -1},
        // Booleans count as 1 and 0, dates as their day numbers.
        {&numeric, TVariant(true), 0},
        {&numeric, TVariant::FromDate(12.5), 1},
    };
    // The value's text labels any failure.
    for (const auto& c : cases)
        EXPECT_EQ(Classify(*c.Ranges, c.Value), c.Expected) << c.Value.ToText().toStdString();
}

TEST(MatchRange, BoundsOfEveryShape) {
    TScopedFormatSettings locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    // Lo 20, Hi 10 keeps its text and matches like 10 - 20.
    const TArrayOfTextMapRange swapped{Range("20", "10")};
    EXPECT_EQ(RangeText(swapped[0]), QStringLiteral("20 - 10"));
    // The converted range keeps the smaller bound as Lo. So 20 - 10 becomes the half-open 10 - 20:
    // 10 and 15 match, 20 does not.
    const TUnidataMapRange u = TextRangesToUnidataRanges(swapped).Vals[0];
    EXPECT_EQ(u.Span, rsBothBounded);
    EXPECT_EQ(u.Lo.V, N(10));
    EXPECT_EQ(u.Hi.V, N(20));
    EXPECT_EQ(Classify(swapped, N(10)), 0);
    EXPECT_EQ(Classify(swapped, N(15)), 0);
    EXPECT_EQ(Classify(swapped, N(20)), -1);
    // Text bounds given high first are swapped the same way.
    EXPECT_EQ(Classify({Range("m", "a")}, S("c")), 0);

    // The blank range catches nulls only.
    const TArrayOfTextMapRange blank{Range("", ""), Range("0", "")};
    EXPECT_EQ(Classify(blank, kNull), 0);
    EXPECT_EQ(Classify(blank, N(0)), 1);
    // The blank span is why numeric 0 skips the first range and lands in the second.
    EXPECT_EQ(TextRangesToUnidataRanges(blank).Vals[0].Span, rsBlank);

    // "> 5" includes 5; "< 5" excludes a numeric 5 but includes a textual one.
    EXPECT_EQ(Classify({Range("5", "")}, N(5)), 0);
    EXPECT_EQ(Classify({Range("5", "")}, N(4.99)), -1);
    EXPECT_EQ(Classify({Range("", "5")}, N(5)), -1);
    EXPECT_EQ(Classify({Range("", "5")}, N(-1e9)), 0);
    EXPECT_EQ(Classify({Range("", "m")}, S("m")), 0);

    // A single value matches itself only, whatever the kind of the number.
    EXPECT_EQ(TextRangesToUnidataRanges({Range("3", "3")}).Vals[0].Span, rsSingle);
    // An integer 3 matches the bound 3 read as a number, but 3.0001 does not; a single value has
    // no tolerance.
    EXPECT_EQ(Classify({Range("3", "3")}, I(3)), 0);
    EXPECT_EQ(Classify({Range("3", "3")}, N(3.0001)), -1);
    EXPECT_EQ(Classify({Range("oak", "oak")}, S("oak")), 0);
}

TEST(TextRangesToUnidataRanges, NumbersInTheUsersLocale) {
    {
        // Under this locale the comma is the decimal separator.
        TScopedFormatSettings locale{QLocale(QLocale::Polish, QLocale::Poland)};
        // "1.5" is no number under a comma locale: the whole series is text.
        const TUnidataMapRanges dotted = TextRangesToUnidataRanges({Range("1.5", "3")});
        EXPECT_FALSE(dotted.AreNumeric);
        EXPECT_EQ(dotted.Vals[0].Lo.V, S("1.5"));
        EXPECT_EQ(dotted.Vals[0].Hi.V, S("3"));
        // With the comma, both bounds parse, so the series becomes numeric with Lo 1.5.
        const TUnidataMapRanges comma = TextRangesToUnidataRanges({Range("1,5", "3")});
        EXPECT_TRUE(comma.AreNumeric);
        EXPECT_EQ(comma.Vals[0].Lo.V, N(1.5));
        EXPECT_EQ(Classify({Range("1,5", "3")}, N(2)), 0);
    }
    TScopedFormatSettings locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    EXPECT_TRUE(TextRangesToUnidataRanges({Range("1.5", "3")}).AreNumeric);
    // An empty series counts as numeric.
    EXPECT_TRUE(TextRangesToUnidataRanges({}).AreNumeric);
    // One text bound makes every bound of the series a text.
    const TUnidataMapRanges mixed = TextRangesToUnidataRanges({Range("1", "5"), Range("a", "")});
    EXPECT_FALSE(mixed.AreNumeric);
    EXPECT_EQ(mixed.Vals[0].Lo.V, S("1"));
    // A bound that does not convert becomes null.
    EXPECT_TRUE(TextRangeToUnidataRange(Range("x", "5"), true).Lo.IsNull());
}

// Setting range 5 of an empty series grows it to five and fills ranges 1 to 4 with default ranges.
// Range numbers run from 1 to the count; 0, -1 and count plus one throw ERangeError.
TEST(RangeMapLayer, SeriesGrowAndChecksTheirNumbers) {
    TRangeMapLayer l;
    EXPECT_TRUE(l.CanBeCloned());
    EXPECT_EQ(l.Dummy, dpCENTROID);
    EXPECT_EQ(l.NoRanges1(), 0);
    EXPECT_EQ(l.NoValidRanges1(), 1);
    l.SetRange1(5, Range("1", "2", "top"));
    ASSERT_EQ(l.NoRanges1(), 5);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(l.GetRange1(n), TTextMapRange{}) << n;
    EXPECT_EQ(l.GetRange1(5).LegendSlot.LabelText, QStringLiteral("top"));
    for (int n : {0, 6, -1})
        EXPECT_THROW(l.GetRange1(n), ERangeError) << n;
    EXPECT_THROW(l.SetRange1(0, Range("1", "2")), ERangeError);
    EXPECT_THROW(l.GetLegendSlot1Raw(6), ERangeError);
    // Series 2 is still empty here, so labelling its range 1 throws. Once SetRange2(2) grows the
    // series, range 1 accepts a label.
    EXPECT_THROW(l.SetRange2LegendLabel(1, QStringLiteral("x")), ERangeError);
    l.SetRange2(2, Range("a", "b"));
    l.SetRange2LegendLabel(1, QStringLiteral("first"));
    EXPECT_EQ(l.GetLegendSeries2Label(1), QStringLiteral("first"));
    // A range without a label falls back to its RangeText.
    EXPECT_EQ(l.GetLegendSeries2Label(2), QStringLiteral("a - b"));
    l.ClearRanges();
    EXPECT_EQ(l.NoRanges1() + l.NoRanges2(), 0);
}

TEST(RangeMapLayer, QuickAddPutsEachRangesDrawerInItsRow) {
    TRangeMapLayer l;
    l.SetImType(litAREA);
    l.QuickAddRange(QStringLiteral("0"), QStringLiteral("10"), AreaOf(0x0000FF),
                    QStringLiteral("low"));
    l.QuickAddRangeSingle(QStringLiteral("10"), AreaOf(0x00FF00), QString());
    l.QuickAddRangeSet({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                       AreaOf(0xFF0000), QStringLiteral("letters"));
    // Five rows: one range, one single value, and one single-value range for each element of the
    // set, each carrying the set's label.
    ASSERT_EQ(l.NoRanges1(), 5);
    EXPECT_EQ(l.GetRange1(1), Range("0", "10", "low"));
    EXPECT_EQ(l.GetRange1(2), Range("10", "10"));
    EXPECT_EQ(l.GetRange1(4), Range("b", "b", "letters"));
    const TColorRef colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFF0000, 0xFF0000};
    // Drawers sit in column 0 of AutoDrawers, with 0-based rows, while range numbers start at 1.
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(l.AutoDrawers().GetItem(0, r)->Color(), colours[r]) << r;
    // Each row of the set has a drawer of its own.
    EXPECT_NE(l.AutoDrawers().GetItem(0, 2), l.AutoDrawers().GetItem(0, 3));

    TRangeMapLayer c;
    c.SetImType(litAREA);
    c.QuickAddCartogram({QStringLiteral("10"), QStringLiteral("20")}, AreaOf(0x000000),
                        AreaOf(0x0000C8), {QStringLiteral("few")});
    // Two breaks give three ranges: one open below the first break, one between the breaks, and
    // one open above the last. Labels are assigned in order, so only the first range gets "few".
    ASSERT_EQ(c.NoRanges1(), 3);
    EXPECT_EQ(c.GetRange1(1), Range("", "10", "few"));
    EXPECT_EQ(c.GetRange1(2), Range("10", "20"));
    EXPECT_EQ(c.GetRange1(3), Range("20", ""));
    // The middle row expects red 100 (0x64), halfway between the two given drawers' red values of
    // 0 and 200. The last row expects the second drawer's colour.
    EXPECT_EQ(c.AutoDrawers().GetItem(0, 1)->Color(), TColorRef(0x000064));
    EXPECT_EQ(c.AutoDrawers().GetItem(0, 2)->Color(), TColorRef(0x0000C8));
}

TEST(RangeMapLayer, ExposesOneDrawerPerCell) {
    TRangeMapLayer l;
    l.SetImType(litAREA);
    TArrayOfDrawer ad;
    int rows = 0;
    l.ExposeAutoDrawers(ad, &rows);
    // A fresh layer already has a 1 by 1 grid, so it exposes one drawer and one row.
    EXPECT_EQ(ad, TArrayOfDrawer{l.AutoDrawers().GetItem(0, 0)});
    EXPECT_EQ(rows, 1);

    l.SetRange1(3, Range("1", "2"));
    l.SetRange2(2, Range("x", "y"));
    ad.clear();
    l.ExposeAutoDrawers(ad, &rows);
    // The list runs row by row and, within a row, column by column. With two columns, ad[3] is row
    // 1 column 1 and ad[4] is row 2 column 0. rows reports the column count, 2; RowCount follows
    // the longer series, 3.
    EXPECT_EQ(rows, 2);
    ASSERT_EQ(ad.size(), 6u);
    EXPECT_EQ(ad[3], l.AutoDrawers().GetItem(1, 1));
    EXPECT_EQ(ad[4], l.AutoDrawers().GetItem(0, 2));
    EXPECT_EQ(l.AutoDrawers().ColCount(), 2);
    EXPECT_EQ(l.AutoDrawers().RowCount(), 3);
}

TEST(RangeMapLayer, LegendAnswers) {
    TRangeMapLayer l;
    l.SetName(QStringLiteral("Gleby"));
    // With no ranges, both the header and the only slot show the layer's name, even after an
    // expression is set.
    EXPECT_EQ(l.GetLegendSeries1HeaderForDisplay(), QStringLiteral("Gleby"));
    EXPECT_EQ(l.GetLegendSlot1ForDisplay(1).LabelText, QStringLiteral("Gleby"));
    EXPECT_FALSE(l.GetLegendSlot1ForDisplay(1).BreakBefore);
    l.Range1ExprStr = QStringLiteral("AREA / 100");
    EXPECT_EQ(l.GetLegendSeries1HeaderForDisplay(), QStringLiteral("Gleby"));
    TTextMapRange r = Range("0", "10");
    r.LegendSlot.HeaderText = QStringLiteral("Małe");
    r.LegendSlot.BreakBefore = true;
    l.SetRange1(1, r);
    l.SetRange1(2, Range("10", "", "duże"));
    // Once ranges exist, the header shows the expression, and Range1LegendHeader takes over when
    // it is set.
    EXPECT_EQ(l.GetLegendSeries1HeaderForDisplay(), QStringLiteral("AREA / 100"));
    l.Range1LegendHeader = QStringLiteral("Powierzchnia");
    EXPECT_EQ(l.GetLegendSeries1HeaderForDisplay(), QStringLiteral("Powierzchnia"));
    const TLegendSlotData first = l.GetLegendSlot1ForDisplay(1);
    // An empty label displays the range text, while the header text and the break come from the
    // stored slot.
    EXPECT_EQ(first.LabelText, QStringLiteral("0 - 10"));
    EXPECT_EQ(first.HeaderText, QStringLiteral("Małe"));
    EXPECT_TRUE(first.BreakBefore);
    EXPECT_EQ(l.GetLegendSlot1ForDisplay(2).LabelText, QStringLiteral("duże"));
    // The raw slot is the stored one, open to editing.
    EXPECT_TRUE(l.GetLegendSlot1Raw(1)->LabelText.isEmpty());
    l.GetLegendSlot1Raw(1)->LabelText = QStringLiteral("małe");
    EXPECT_EQ(l.GetRange1(1).LegendSlot.LabelText, QStringLiteral("małe"));
    l.Range2ExprStr = QStringLiteral("KIND");
    EXPECT_EQ(l.GetLegendSeries2Header(), QStringLiteral("KIND"));
    l.Range2LegendHeader = QStringLiteral("Rodzaj");
    EXPECT_EQ(l.GetLegendSeries2Header(), QStringLiteral("Rodzaj"));
    EXPECT_EQ(l.GetLegendSeries1Count(), 2);
    // Series 2 has no ranges here, yet it counts 1.
    EXPECT_EQ(l.GetLegendSeries2Count(), 1);
}

TEST(RangeMapLayer, HeaderRecordRoundTrip) {
    TRangeMapLayer l;
    l.SetImType(litLABEL);
    l.SetName(QStringLiteral("Opisy"));
    l.DataSourceName = QStringLiteral("SELECT * FROM parcels");
    l.KeyName = QStringLiteral("ID");
    l.ImageName = QStringLiteral("GEOM");
    l.SyncMode = lsmDEMAND;
    l.SyncOptions.Report = true;
    l.SyncOptions.Add = false;
    l.SyncInfo.Stamp = 45000.25;
    l.SyncInfo.AddedCount = 7;
    l.SyncInfo.SyncGenSourceName = QStringLiteral("parcels");
    l.InfoDataSourceName = QStringLiteral("info.dbf");
    l.Range1ExprStr = QStringLiteral("AREA");
    l.Range2ExprStr = QStringLiteral("KIND");
    l.LabelExprStr = QStringLiteral("ID");
    l.Range1LegendHeader = QStringLiteral("Pow.");
    l.Range2LegendHeader = QStringLiteral("Rodzaj");
    l.Dummy = dpMIDLINE;
    TTextMapRange r = Range("0", "10", "małe");
    r.LegendSlot.HeaderText = QStringLiteral("nagłówek");
    r.LegendSlot.BreakBefore = true;
    r.LegendSlot.Hide = true;
    l.SetRange1(1, r);
    l.SetRange1(2, Range("10", ""));
    l.SetRange2(1, Range("a", "a", "A"));
    l.AutoDrawers().GetItem(0, 1)->SetColor(0x123456);

    // Both current versions must read back what was written and stop exactly where writing
    // stopped.
    for (const int32_t version : {220, 221}) {
        auto s = RecordStreamer(version);
        l.SaveHeaderToStreamer(*s, true);
        const int64_t size = s->Position();
        s->SetPosition(0);
        // The target is created through the registry from the layer's signature, so the round trip
        // covers the class lookup as well.
        auto back = LayerClassFromSignature(SignatureFromLayerClass(l))();
        back->LoadHeaderFromStreamer(*s, true);
        EXPECT_EQ(s->Position(), size) << version;
        auto& b = dynamic_cast<TRangeMapLayer&>(*back);
        EXPECT_EQ(b.ImType(), litLABEL);
        EXPECT_EQ(b.DataSourceName, l.DataSourceName);
        EXPECT_EQ(b.KeyName, l.KeyName);
        EXPECT_EQ(b.SyncMode, lsmDEMAND);
        EXPECT_EQ(b.SyncOptions, l.SyncOptions);
        EXPECT_EQ(b.SyncInfo, l.SyncInfo);
        EXPECT_EQ(b.InfoDataSourceName, l.InfoDataSourceName);
        EXPECT_EQ(b.Range1ExprStr, l.Range1ExprStr);
        EXPECT_EQ(b.Range2ExprStr, l.Range2ExprStr);
        EXPECT_EQ(b.LabelExprStr, l.LabelExprStr);
        EXPECT_EQ(b.Range1LegendHeader, l.Range1LegendHeader);
        EXPECT_EQ(b.Range2LegendHeader, l.Range2LegendHeader);
        EXPECT_EQ(b.Dummy, dpMIDLINE);
        EXPECT_EQ(b.Ranges1(), l.Ranges1());
        EXPECT_EQ(b.Ranges2(), l.Ranges2());
        EXPECT_EQ(b.AutoDrawers().GetItem(0, 1)->Color(), TColorRef(0x123456));
    }

    // A header copy is a range layer with the same header, drawers and ranges and no objects.
    l.AddObj(TGeomObject::CreateFromCoordPoints(0, nullptr, kImPoint));
    const std::unique_ptr<TMapLayer> dup = l.MakeHeaderDuplicate(nullptr);
    auto& d = dynamic_cast<TRangeMapLayer&>(*dup);
    EXPECT_EQ(d.ObjCount(), 0);
    EXPECT_EQ(d.Ranges1(), l.Ranges1());
    EXPECT_EQ(d.SyncInfo, l.SyncInfo);
    EXPECT_EQ(d.AutoDrawers().GetItem(0, 1)->Color(), TColorRef(0x123456));
}

TEST(DataSourceLayerRecord, StampIsAlwaysAnEightByteDouble) {
    // The data-source fields after the base record: three strings, the mode, seven option bytes,
    // Generated, the stamp, a string, five integers and a string.
    for (const int32_t version : {220, 221}) {
        TRangeMapLayer l;
        l.SyncInfo.Stamp = 44927.5;
        auto base = RecordStreamer(version);
        l.TMapLayer::SaveHeaderToStreamer(*base, true);
        auto whole = RecordStreamer(version);
        l.TDataSourceMapLayer::SaveHeaderToStreamer(*whole, true);
        // With every string empty, each string takes four bytes, so the fields come to 12 + 4 + 7
        // + 4 + 8 + 4 + 20 + 4 = 63 bytes in both versions.
        EXPECT_EQ(whole->Position() - base->Position(), 3 * 4 + 4 + 7 + 4 + 8 + 4 + 5 * 4 + 4)
            << version;
        // The stamp starts 12 + 4 + 7 + 4 = 27 bytes after the base record.
        whole->SetPosition(base->Position() + 3 * 4 + 4 + 7 + 4);
        EXPECT_EQ(whole->ReadDouble(), 44927.5);
    }
}

TEST(RangeMapLayer, RefusesCountsTheRecordCannotHold) {
    TRangeMapLayer l;
    l.SetRange1(2, Range("1", "2"));
    auto s = RecordStreamer(220);
    l.SaveHeaderToStreamer(*s, true);
    // The series-2 count is the last Int32 of the record.
    const int64_t end = s->Position();
    // Overwriting the last count with a million means the reader has to reject the count instead
    // of reading that many ranges.
    s->SetPosition(end - 4);
    s->WriteInteger(1000000);
    s->SetPosition(0);
    TRangeMapLayer back;
    EXPECT_THROW(back.LoadHeaderFromStreamer(*s, true), EReadError);
}

TEST(RangeMapLayer, OlderRecordsReadWithTheirGates) {
    // Each version writes only the fields its gates admit. Legend labels and the series-1 legend
    // header come from 105; the slot header and two integers come from 218. The sync and info
    // values checked below come from WriteDataSourceFields, which is given only the file name.
    for (const int32_t version : {104, 105, 106, 107, 217, 218, 219}) {
        SCOPED_TRACE(version);
        auto s = RecordStreamer(version);
        WriteOldBaseHeader(*s, litAREA);
        WriteDataSourceFields(*s, QStringLiteral("działki.dbf"));
        WriteVersionedString(*s, QStringLiteral("AREA"));
        WriteVersionedString(*s, QString());
        WriteVersionedString(*s, QString());
        if (version >= 105) {
            WriteVersionedString(*s, QStringLiteral("Powierzchnia"));
            WriteVersionedString(*s, QString());
        }
        s->WriteInteger(dpCENTROID);
        s->WriteInteger(1);
        WriteVersionedString(*s, QStringLiteral("0"));
        WriteVersionedString(*s, QStringLiteral("10"));
        if (version >= 105)
            WriteVersionedString(*s, QStringLiteral("małe"));
        if (version >= 218) {
            WriteVersionedString(*s, QStringLiteral("Nagłówek"));
            // Read back, the integers 1 and 0 after the slot header leave BreakBefore set, as the
            // check below expects.
            s->WriteInteger(1);
            s->WriteInteger(0);
        }
        // Series 2 is written empty.
        s->WriteInteger(0);
        const int64_t size = s->Position();
        s->SetPosition(0);

        TRangeMapLayer l;
        l.LoadHeaderFromStreamer(*s, false);
        EXPECT_EQ(s->Position(), size);
        EXPECT_EQ(l.DataSourceName, QStringLiteral("działki.dbf"));
        EXPECT_EQ(l.SyncMode, lsmDEMAND);
        EXPECT_TRUE(l.SyncOptions.ClearAfterDSError);
        EXPECT_FALSE(l.SyncOptions.Change);
        EXPECT_EQ(l.SyncInfo.Stamp, 40000.5);
        EXPECT_EQ(l.SyncInfo.DeletedCount, 6);
        EXPECT_EQ(l.InfoDataSourceName, version >= 107 ? QStringLiteral("info") : QString());
        EXPECT_EQ(l.Range1ExprStr, QStringLiteral("AREA"));
        EXPECT_EQ(l.Range1LegendHeader,
                  version >= 105 ? QStringLiteral("Powierzchnia") : QString());
        ASSERT_EQ(l.NoRanges1(), 1);
        const TTextMapRange r = l.GetRange1(1);
        EXPECT_EQ(r.Hi, QStringLiteral("10"));
        EXPECT_EQ(r.LegendSlot.LabelText, version >= 105 ? QStringLiteral("małe") : QString());
        EXPECT_EQ(r.LegendSlot.HeaderText, version >= 218 ? QStringLiteral("Nagłówek") : QString());
        EXPECT_EQ(r.LegendSlot.BreakBefore, version >= 218);
        EXPECT_EQ(l.NoRanges2(), 0);
    }
}
