/*
 * Tests pin how TVariant turns into text under Polish settings with a fixed date and time format,
 * how variants and arrays of them compare, and how a sorted array is searched. Dates are day
 * counts whose fraction is the time of day. The texts and comparison results depend on the
 * settings that are in place.
 */
#include "foundation/variant/variant_routines.h"

#include "foundation/core/errors.h"
#include "foundation/text/locale_service.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

// Fixing both formats keeps the expected texts independent of the Polish locale's own date and
// time patterns, while the comma separator still comes from the locale.
TFormatSettings FixedSettings() {
    TFormatSettings s = FormatSettingsFromLocale(QLocale(QLocale::Polish, QLocale::Poland));
    s.ShortDateFormat = u"yyyy-MM-dd"_qs;
    s.LongTimeFormat = u"HH:mm:ss"_qs;
    return s;
}

TEST(Variant, TextsOfEveryKind) {
    TScopedFormatSettings fixed(FixedSettings());
    struct Case {
        TVariant v;
        const char16_t* text;
    };
    // Currency is scaled by 10000, so -15000 is -1,5, and trailing zeros go, so 70000 gives 7. A
    // date with no fraction prints only the date, while 0.75 of a day adds 18:00:00. Booleans
    // print as "True".
    const Case cases[] = {
        {TVariant(), u""},
        {TVariant::Null(), u""},
        {TVariant(true), u"True"},
        {TVariant(-5), u"-5"},
        {TVariant(int64_t(-9000000000)), u"-9000000000"},
        {TVariant::FromUInt64(18446744073709551615u), u"18446744073709551615"},
        {TVariant::FromByte(200), u"200"},
        {TVariant(2.5), u"2,5"},
        {TVariant(0.5f), u"0,5"},
        {TVariant::FromCurrencyScaled(-15000), u"-1,5"},
        {TVariant::FromCurrencyScaled(12345678), u"1234,5678"},
        {TVariant::FromCurrencyScaled(70000), u"7"},
        {TVariant::FromDate(45322.0), u"2024-01-31"},
        {TVariant::FromDate(45322.75), u"2024-01-31 18:00:00"},
        {TVariant(u"łódź"_qs), u"łódź"},
        {TVariant::FromAnsiString("\xB3\xF3\x64\x9F"), u"łódź"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v.ToText(), QString::fromUtf16(c.text)) << c.v.VarType();
}

TEST(Variant, DatesBeyondTheDateRangeHaveNoText) {
    TScopedFormatSettings fixed(FixedSettings());
    // The date range runs from -693593 (0001-01-01) to just under 2958466 (past 9999-12-31).
    // Anything outside it, NaN and infinity included, throws EConvertError instead of giving a
    // text.
    EXPECT_EQ(TVariant::FromDate(-693593.0).ToText(), u"0001-01-01"_qs);
    EXPECT_EQ(TVariant::FromDate(2958465.5).ToText(), u"9999-12-31 12:00:00"_qs);
    for (double days : {1e300, -1e300, 2958466.0, -693594.0, std::nan(""), HUGE_VAL})
        EXPECT_THROW(TVariant::FromDate(days).ToText(), EConvertError) << days;
}

TEST(Variant, TextRoutines) {
    // VariantToText puts the default text in place of null and empty variants and writes booleans
    // as numbers. VariantArrayToText joins the items with ", " and leaves nulls empty.
    EXPECT_EQ(VariantToText(TVariant::Null(), u"-"_qs), u"-"_qs);
    EXPECT_EQ(VariantToText(TVariant(), u"-"_qs), u"-"_qs);
    EXPECT_EQ(VariantToText(TVariant(false), u"-"_qs), u"0"_qs);
    EXPECT_EQ(VariantToText(TVariant(7), u"-"_qs), u"7"_qs);
    EXPECT_EQ(VariantArrayToText({TVariant::Null(), TVariant(1), TVariant::Null(), TVariant(true)}),
              u"1, , 1"_qs);
    EXPECT_EQ(VariantArrayToText({}), QString());
}

TEST(CompareVariants, NullFirstThenTypesThenValues) {
    TScopedFormatSettings fixed(FixedSettings());
    struct Case {
        TVariant a, b;
        bool byValue;
        int expected;
    };
    const TVariant null = TVariant::Null();
    // With byValue false, values compare as texts, so 10 sorts before 9. With byValue true, 10
    // comes after 9, yet int 10 still sorts before int64 9, so the kind decides before the value.
    // Null sorts before everything.
    const Case cases[] = {
        {null, TVariant(5), false, -1},
        {null, TVariant(5), true, -1},
        {TVariant(5), null, true, 1},
        {null, null, true, 0},
        {TVariant(1), TVariant(u"1"_qs), false, 0},
        {TVariant(1), TVariant(u"1"_qs), true, 0},
        {TVariant(10), TVariant(9), false, -1},
        {TVariant(10), TVariant(9), true, 1},
        {TVariant(10), TVariant(int64_t(9)), true, -1},
        {TVariant(2.5), TVariant(2.5), true, 0},
        {TVariant(u"b"_qs), TVariant(u"B"_qs), true, -1},
        {TVariant(u"ą"_qs), TVariant(u"b"_qs), false, -1},
        {TVariant(u"Z"_qs), TVariant(u"a"_qs), false, 1},
        {TVariant(u"Z"_qs), TVariant::FromAnsiString("a"), false, -1},
        {TVariant(false), TVariant(true), true, -1},
        {TVariant(), TVariant(), true, 0},
        {TVariant(), TVariant(u""_qs), true, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(CompareVariants(c.a, c.b, c.byValue), c.expected) << "case " << i;
    }
}

TEST(CompareVariants, Arrays) {
    const TArrayOfVariant a12{TVariant(1), TVariant(2)};
    const TArrayOfVariant a123{TVariant(1), TVariant(2), TVariant(3)};
    const TArrayOfVariant a13{TVariant(1), TVariant(3)};
    for (bool byValue : {false, true}) {
        // Arrays compare element by element and then by length: [1,3] comes after [1,2,3] because
        // 3 > 2 in the second place, and a prefix sorts first.
        EXPECT_EQ(CompareVariantArrays(a12, a123, byValue), -1);
        EXPECT_EQ(CompareVariantArrays(a123, a12, byValue), 1);
        EXPECT_EQ(CompareVariantArrays(a12, a12, byValue), 0);
        EXPECT_EQ(CompareVariantArrays(a13, a123, byValue), 1);
        EXPECT_EQ(CompareVariantArrays({}, a12, byValue), -1);
        EXPECT_EQ(CompareVariantArrays(a12, {}, byValue), 1);
        EXPECT_EQ(CompareVariantArrays({}, {}, byValue), 0);
    }
}

TEST(FindInSortedVariants, FindsByValueAndByText) {
    // The array is in text order ("", "10", "2", "5"), which is why 10 comes before 2. The search
    // returns the 0-based index or -1, and the text "5" finds the number 5.
    const TArrayOfVariant sorted{TVariant::Null(), TVariant(10), TVariant(2), TVariant(5)};
    EXPECT_EQ(FindInSortedVariants(sorted, TVariant(2)), 2);
    EXPECT_EQ(FindInSortedVariants(sorted, TVariant(10)), 1);
    EXPECT_EQ(FindInSortedVariants(sorted, TVariant(5)), 3);
    EXPECT_EQ(FindInSortedVariants(sorted, TVariant::Null()), 0);
    EXPECT_EQ(FindInSortedVariants(sorted, TVariant(u"5"_qs)), 3);
    EXPECT_EQ(FindInSortedVariants(sorted, TVariant(3)), -1);
    EXPECT_EQ(FindInSortedVariants(sorted, TVariant(99)), -1);
    EXPECT_EQ(FindInSortedVariants({}, TVariant(1)), -1);
}

} // namespace
} // namespace corvane
