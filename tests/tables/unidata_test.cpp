/*
 * Tests TUnidata, which reduces a TVariant to one of seven storage kinds, together with the free
 * helpers around those kinds. VariantLegalize and CopyContents narrow raw variants into a kind,
 * and GetTyp, IsNull and the other queries read it back. UnitypesConvertibleStrict and
 * WidenNumericUnitype decide which kinds may meet, and Variant2Type and Convert carry out the
 * conversion. UnitypeName, SignatureCharToType and TExtUnitype map codes and letters to kinds.
 * Conversions to or from text follow the current format settings, so the tests that depend on them
 * fix a locale with TScopedFormatSettings for their own scope.
 */
#include "tables/unidata.h"

#include "foundation/core/errors.h"
#include "foundation/text/locale_service.h"
#include "foundation/core/math_errors.h"
#include "foundation/variant/variant_errors.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

// The seven kinds in a fixed order. StrictConvertibility indexes its columns by this order, and
// ConvertKeepsNull walks it.
constexpr uint16_t kAllKinds[] = {kUniNull,    kUniNumber, kUniDate, kUniBool,
                                  kUniInteger, kUniBlob,   kUniText};

TEST(Unidata, Legalising) {
    struct Case {
        TVariant in;
        uint16_t kind;
        TVariant out;
    };
    // Every integer variant that fits a signed 64-bit value becomes kUniInteger. The largest
    // UInt64 does not fit, so it falls back to a double of kUniNumber. Currency is stored scaled,
    // so 12345 legalises to 1.2345. Byte strings become kUniBlob and QString texts become
    // kUniText, while an OleStr, an empty variant and Null all end as Null.
    const Case cases[] = {
        {TVariant::FromSmallint(-7), kUniInteger, TVariant(int64_t(-7))},
        {TVariant(int32_t(123456)), kUniInteger, TVariant(int64_t(123456))},
        {TVariant::FromShortInt(-3), kUniInteger, TVariant(int64_t(-3))},
        {TVariant::FromByte(200), kUniInteger, TVariant(int64_t(200))},
        {TVariant::FromWord(65535), kUniInteger, TVariant(int64_t(65535))},
        {TVariant::FromLongWord(4000000000u), kUniInteger, TVariant(int64_t(4000000000))},
        {TVariant::FromUInt64(5), kUniInteger, TVariant(int64_t(5))},
        {TVariant::FromUInt64(18446744073709551615ull), kUniNumber,
         TVariant(18446744073709551615.0)},
        {TVariant(1.5f), kUniNumber, TVariant(1.5)},
        {TVariant::FromCurrencyScaled(12345), kUniNumber, TVariant(1.2345)},
        {TVariant(2.5), kUniNumber, TVariant(2.5)},
        {TVariant::FromDate(2.25), kUniDate, TVariant::FromDate(2.25)},
        {TVariant(true), kUniBool, TVariant(true)},
        {TVariant(int64_t(9)), kUniInteger, TVariant(int64_t(9))},
        {TVariant::FromAnsiString("ab"), kUniBlob, TVariant::FromAnsiString("ab")},
        {TVariant(QStringLiteral("ab")), kUniText, TVariant(QStringLiteral("ab"))},
        {TVariant::FromOleStr(QStringLiteral("ab")), kUniNull, TVariant::Null()},
        {TVariant(), kUniNull, TVariant::Null()},
        {TVariant::Null(), kUniNull, TVariant::Null()},
    };
    for (const Case& c : cases) {
        TUnidata u;
        u.VariantLegalize(c.in);
        EXPECT_EQ(u.GetTyp(), c.kind) << c.in.VarType();
        EXPECT_EQ(u.V, c.out) << c.in.VarType();
    }

    // CopyContents legalises too: a Smallint in the source arrives in the copy as a 64-bit
    // integer.
    TUnidata src;
    src.V = TVariant::FromSmallint(4);
    TUnidata dest;
    src.CopyContents(&dest);
    EXPECT_EQ(dest.V, TVariant(int64_t(4)));
}

TEST(Unidata, KindQuestions) {
    TUnidata u;
    // A fresh TUnidata is null, and its TypeName is in lower case while legal kinds are named in
    // capitals.
    EXPECT_TRUE(u.IsNull());
    EXPECT_EQ(u.TypeName(), QStringLiteral("null"));
    EXPECT_FALSE(u.HasValidNumber());
    u.V = TVariant(int64_t(3));
    EXPECT_TRUE(u.HasValidNumber());
    EXPECT_EQ(u.TypeName(), QStringLiteral("INTEGER"));
    // HasValidNumber goes by the kind, not the content, so the text "3" does not count as a
    // number.
    u.V = TVariant(QStringLiteral("3"));
    EXPECT_TRUE(u.IsText());
    EXPECT_FALSE(u.HasValidNumber());
    u.SetNull();
    EXPECT_EQ(u.GetTyp(), kUniNull);
}

TEST(Unidata, StrictConvertibility) {
    // Rows: required kind; columns: actual kind in the order of kAllKinds.
    struct Row {
        uint16_t required;
        bool accepted[7];
    };
    // Read each row as: may a value of each actual kind be used where the row's kind is required.
    // A required Null accepts everything, and an Integer is also accepted for Number and for Bool.
    // Text accepts every kind except Null and Blob, while Date, Integer and Blob accept only
    // themselves.
    const Row rows[] = {
        {kUniNull, {true, true, true, true, true, true, true}},
        {kUniNumber, {false, true, false, false, true, false, false}},
        {kUniDate, {false, false, true, false, false, false, false}},
        {kUniBool, {false, false, false, true, true, false, false}},
        {kUniInteger, {false, false, false, false, true, false, false}},
        {kUniBlob, {false, false, false, false, false, true, false}},
        {kUniText, {false, true, true, true, true, false, true}},
    };
    for (const Row& r : rows)
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(TUnidata::UnitypesConvertibleStrict(kAllKinds[i], r.required), r.accepted[i])
                << kAllKinds[i] << " for " << r.required;
}

TEST(Unidata, Widening) {
    // Only Integer and Number combine: a mix of the two widens to Number. Any other pair, even two
    // equal non-numeric kinds, yields kUniNull.
    EXPECT_EQ(TUnidata::WidenNumericUnitype(kUniInteger, kUniInteger), kUniInteger);
    EXPECT_EQ(TUnidata::WidenNumericUnitype(kUniInteger, kUniNumber), kUniNumber);
    EXPECT_EQ(TUnidata::WidenNumericUnitype(kUniNumber, kUniInteger), kUniNumber);
    EXPECT_EQ(TUnidata::WidenNumericUnitype(kUniNumber, kUniNumber), kUniNumber);
    EXPECT_EQ(TUnidata::WidenNumericUnitype(kUniInteger, kUniDate), kUniNull);
    EXPECT_EQ(TUnidata::WidenNumericUnitype(kUniText, kUniText), kUniNull);
    EXPECT_EQ(TUnidata::WidenNumericUnitype(kUniBool, kUniInteger), kUniNull);
}

TEST(Unidata, ConversionTable) {
    // A US English locale fixes the number and boolean texts the table expects.
    const TScopedFormatSettings locale(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        TVariant in;
        uint16_t to;
        TVariant out;
    };
    // True converts to -1 as an integer or number, but to 1 as a date and to "1" as text or blob.
    // Rounding to an integer goes half to even: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2, and the date
    // 36526.5 -> 36526. Large doubles print in exponent form (1e19 -> "1E19"). The Polish text and
    // the byte string convert into each other in both directions, and Null as text becomes an
    // empty QString.
    const Case cases[] = {
        {TVariant(true), kUniText, TVariant(QStringLiteral("1"))},
        {TVariant(false), kUniText, TVariant(QStringLiteral("0"))},
        {TVariant(true), kUniInteger, TVariant(int64_t(-1))},
        {TVariant(true), kUniNumber, TVariant(-1.0)},
        {TVariant(false), kUniNumber, TVariant(0.0)},
        {TVariant(true), kUniDate, TVariant::FromDate(1)},
        {TVariant(true), kUniBlob, TVariant::FromAnsiString("1")},
        {TVariant(int64_t(-42)), kUniText, TVariant(QStringLiteral("-42"))},
        {TVariant(2.5), kUniText, TVariant(QStringLiteral("2.5"))},
        {TVariant(1e19), kUniText, TVariant(QStringLiteral("1E19"))},
        {TVariant(QStringLiteral("2.5")), kUniNumber, TVariant(2.5)},
        {TVariant(QStringLiteral(" -7 ")), kUniInteger, TVariant(int64_t(-7))},
        {TVariant(3e9), kUniInteger, TVariant(int64_t(3000000000))},
        {TVariant(2.5), kUniInteger, TVariant(int64_t(2))},
        {TVariant(3.5), kUniInteger, TVariant(int64_t(4))},
        {TVariant(-2.5), kUniInteger, TVariant(int64_t(-2))},
        {TVariant::FromDate(36526.75), kUniNumber, TVariant(36526.75)},
        {TVariant::FromDate(36526.5), kUniInteger, TVariant(int64_t(36526))},
        {TVariant(int64_t(5)), kUniDate, TVariant::FromDate(5)},
        {TVariant(int64_t(0)), kUniBool, TVariant(false)},
        {TVariant(-0.5), kUniBool, TVariant(true)},
        {TVariant(QStringLiteral("TRUE")), kUniBool, TVariant(true)},
        {TVariant(QStringLiteral("0")), kUniBool, TVariant(false)},
        {TVariant(QStringLiteral("żółw")), kUniBlob, TVariant::FromAnsiString("\xbf\xf3\xb3w")},
        {TVariant::FromAnsiString("\xbf\xf3\xb3w"), kUniText, TVariant(QStringLiteral("żółw"))},
        {TVariant(int64_t(12)), kUniBlob, TVariant::FromAnsiString("12")},
        {TVariant(QStringLiteral("x")), kUniText, TVariant(QStringLiteral("x"))},
        {TVariant::FromSmallint(3), kUniText, TVariant(QStringLiteral("3"))},
        {TVariant::Null(), kUniText, TVariant(QString())},
    };
    for (const Case& c : cases) {
        const TVariant out = TUnidata::Variant2Type(c.in, c.to);
        EXPECT_EQ(out, c.out) << c.in.ToText().toStdString() << " -> " << c.to << ": "
                              << out.ToText().toStdString();
    }
}

TEST(Unidata, DatesFollowTheLocale) {
    // In the Polish locale a whole day prints with the short date format alone. The test pairs day
    // 36526 with 1 January 2000.
    const TScopedFormatSettings locale(QLocale(QLocale::Polish, QLocale::Poland));
    const TFormatSettings fs = CurrentFormatSettings();
    const QString dayText = fs.Locale.toString(QDate(2000, 1, 1), fs.ShortDateFormat);
    EXPECT_EQ(TUnidata::Variant2Type(TVariant::FromDate(36526), kUniText), TVariant(dayText));
    EXPECT_EQ(TUnidata::Variant2Type(TVariant(dayText), kUniDate), TVariant::FromDate(36526));
    // A fractional day adds the time to the text, so the text differs from the plain date, yet it
    // parses back to exactly 36526.5.
    const TVariant withTime = TUnidata::Variant2Type(TVariant::FromDate(36526.5), kUniText);
    EXPECT_NE(withTime, TVariant(dayText));
    EXPECT_EQ(TUnidata::Variant2Type(withTime, kUniDate), TVariant::FromDate(36526.5));
    // Numbers shown to the user take the locale's separator; stored texts are read with '.'.
    EXPECT_EQ(TUnidata::Variant2Type(TVariant(2.5), kUniText), TVariant(QStringLiteral("2,5")));
    EXPECT_EQ(TUnidata::Variant2Type(TVariant(QStringLiteral("2.5")), kUniNumber), TVariant(2.5));
    EXPECT_THROW(TUnidata::Variant2Type(TVariant(QStringLiteral("2,5")), kUniNumber),
                 EConvertError);
}

// Each failure has its own exception type. Malformed numeric text raises EConvertError, and the
// message quotes the input. Doubles beyond the integer range and NaN raise EInvalidOp. Bad bool or
// date text, and Null to a number, raise EVariantTypeCastError.
TEST(Unidata, FailedConversions) {
    try {
        TUnidata::Variant2Type(TVariant(QStringLiteral("abc")), kUniNumber);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("abc")));
    }
    // Text-to-integer is stricter than number-to-integer: "3000000000" and "2.0" both fail,
    // although the doubles 3e9 and 2.5 convert.
    EXPECT_THROW(TUnidata::Variant2Type(TVariant(QStringLiteral("3000000000")), kUniInteger),
                 EConvertError);
    EXPECT_THROW(TUnidata::Variant2Type(TVariant(QStringLiteral("2.0")), kUniInteger),
                 EConvertError);
    EXPECT_THROW(TUnidata::Variant2Type(TVariant(1e19), kUniInteger), EInvalidOp);
    EXPECT_THROW(TUnidata::Variant2Type(TVariant(std::nan("")), kUniInteger), EInvalidOp);
    EXPECT_THROW(TUnidata::Variant2Type(TVariant(QStringLiteral("maybe")), kUniBool),
                 EVariantTypeCastError);
    EXPECT_THROW(TUnidata::Variant2Type(TVariant(QStringLiteral("no date")), kUniDate),
                 EVariantTypeCastError);
    EXPECT_THROW(TUnidata::Variant2Type(TVariant::Null(), kUniNumber), EVariantTypeCastError);
}

TEST(Unidata, ConvertKeepsNull) {
    // Convert leaves a null value null for every target kind, whereas Variant2Type throws for Null
    // to Number. A text holding digits converts in place.
    for (uint16_t t : kAllKinds) {
        TUnidata u;
        u.Convert(t);
        EXPECT_TRUE(u.IsNull()) << t;
    }
    TUnidata u;
    u.V = TVariant(QStringLiteral("12"));
    u.Convert(kUniInteger);
    EXPECT_EQ(u.V, TVariant(int64_t(12)));
}

TEST(Unidata, Names) {
    struct Case {
        uint16_t code;
        const char* name;
    };
    // Each of the six legal kind codes gets its capitalised name, and code 1 returns the fallback
    // passed in. Every other code is named by its variant type with "(illegal)" appended.
    const Case cases[] = {
        {20, "INTEGER"},
        {5, "NUMBER"},
        {7, "DATE"},
        {11, "BOOL"},
        {258, "TEXT"},
        {256, "BLOB"},
        {1, "brak"},
        {0, "Empty (illegal)"},
        {2, "Smallint (illegal)"},
        {3, "Integer (illegal)"},
        {4, "Single (illegal)"},
        {6, "Currency (illegal)"},
        {8, "OleStr (illegal)"},
        {9, "Dispatch (illegal)"},
        {10, "Error (illegal)"},
        {12, "Variant (illegal)"},
        {13, "Unknown (illegal)"},
        {14, "Decimal (illegal)"},
        {16, "ShortInt (illegal)"},
        {17, "Byte (illegal)"},
        {18, "Word (illegal)"},
        {19, "LongWord (illegal)"},
        {21, "UInt64 (illegal)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitypeName(c.code, QStringLiteral("brak")), QString::fromLatin1(c.name));

    // Signature letters map to kinds, and a space maps to kUniNull.
    EXPECT_EQ(SignatureCharToType(u'I'), kUniInteger);
    EXPECT_EQ(SignatureCharToType(u'T'), kUniText);
    EXPECT_EQ(SignatureCharToType(u'F'), kUniNumber);
    EXPECT_EQ(SignatureCharToType(u'B'), kUniBlob);
    EXPECT_EQ(SignatureCharToType(u'D'), kUniDate);
    EXPECT_EQ(SignatureCharToType(u' '), kUniNull);
}

TEST(Unidata, ColumnStorageTypes) {
    struct Case {
        uint16_t code;
        uint16_t kept;
        bool numeric;
        uint16_t legal;
    };
    // T keeps a code that is listed as storable and becomes 1 otherwise (0, 8, 9, 12, 22, 257).
    // Codes named as integer types in the Names test legalise to 20, Single and Currency legalise
    // to 5, and the rest legalise to whatever T kept.
    const Case cases[] = {
        {0, 1, false, 1},       {1, 1, false, 1},   {2, 2, true, 20},       {3, 3, true, 20},
        {4, 4, true, 5},        {5, 5, true, 5},    {6, 6, true, 5},        {7, 7, false, 7},
        {8, 1, false, 1},       {9, 1, false, 1},   {11, 11, false, 11},    {12, 1, false, 1},
        {16, 16, true, 20},     {17, 17, true, 20}, {19, 19, true, 20},     {20, 20, true, 20},
        {21, 21, true, 20},     {22, 1, false, 1},  {256, 256, false, 256}, {257, 1, false, 1},
        {258, 258, false, 258},
    };
    for (const Case& c : cases) {
        const TExtUnitype t = TExtUnitype::Create(c.code);
        EXPECT_EQ(t.T, c.kept) << c.code;
        EXPECT_EQ(t.IsNumeric(), c.numeric) << c.code;
        EXPECT_EQ(t.Legalised(), c.legal) << c.code;
    }
}

} // namespace
} // namespace corvane
