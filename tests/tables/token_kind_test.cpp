/*
 * Checks the token kind tables. TokenText gives each kind's display text, and a few kinds have
 * fixed numeric values. Function kinds have a result type and a signature string with one
 * character per argument. Kinds outside those tables raise ERangeError.
 */
#include "tables/token_kind.h"

#include "foundation/graph/integer_set.h"
#include "tables/unidata.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(TokenKinds, Tables) {
    EXPECT_EQ(TokenText(TTokenKind::empty), QStringLiteral("koniec tekstu"));
    EXPECT_EQ(TokenText(TTokenKind::unbalancedquot),
              QStringLiteral("niezamknięty cudzysłow/nawias"));
    EXPECT_EQ(TokenText(TTokenKind::literal), QStringLiteral("stała"));
    EXPECT_EQ(TokenText(TTokenKind::unaryminus), QStringLiteral("unary -"));
    EXPECT_EQ(TokenText(TTokenKind::nequal), QStringLiteral("<>"));
    EXPECT_EQ(TokenText(TTokenKind::decodefilefunc), QStringLiteral("DECODEFILE"));
    EXPECT_EQ(TokenText(TTokenKind::dateformatfunc), QStringLiteral("DATE_FORMAT"));
    EXPECT_EQ(TokenText(TTokenKind::end_key), QStringLiteral("END"));
    // integercast is 38, imtypefunc 92 and end_key 99, so 100 lies past the table.
    EXPECT_EQ(int(TTokenKind::integercast), 38);
    EXPECT_EQ(int(TTokenKind::imtypefunc), 92);
    EXPECT_EQ(int(TTokenKind::end_key), 99);
    EXPECT_THROW(TokenText(TTokenKind(100)), ERangeError);

    struct Fn {
        TTokenKind kind;
        const char* text;
        uint16_t result;
        const char* signature;
    };
    // One signature character per argument: SUBSTR's "TII" is its text and two integers, and
    // LOGIT4 has five.
    const Fn fns[] = {
        {TTokenKind::integercast, "INTEGER", kUniInteger, " "},
        {TTokenKind::isblankfunc, "ISBLANK", kUniBool, " "},
        {TTokenKind::nvlfunc, "NVL", kUniNull, "  "},
        {TTokenKind::modfunc, "MOD", kUniInteger, "FF"},
        {TTokenKind::logit4func, "LOGIT4", kUniNumber, "FFFFF"},
        {TTokenKind::lpadfunc, "LPAD", kUniText, "TIT"},
        {TTokenKind::substrfunc, "SUBSTR", kUniText, "TII"},
        {TTokenKind::daysaddfunc, "DAYS_ADD", kUniDate, "DI"},
        {TTokenKind::datumfunc, "DATUM", kUniBlob, "BII"},
        {TTokenKind::linelengthfunc, "LINELENGTH", kUniInteger, "B"},
        {TTokenKind::northboundfunc, "NORTHBOUND", kUniNumber, "B"},
        {TTokenKind::imtypefunc, "IMTYPE", kUniInteger, "B"},
    };
    for (const Fn& f : fns) {
        EXPECT_EQ(TokenText(f.kind), QString::fromLatin1(f.text));
        EXPECT_EQ(TokenResultType(f.kind), f.result) << f.text;
        EXPECT_EQ(TokenSignature(f.kind), QString::fromLatin1(f.signature)) << f.text;
    }
    // Every signature letter names a kind, and only functions have signatures.
    for (int k = int(kFirstFunctionToken); k <= int(kLastFunctionToken); ++k) {
        // Both bounds are included; every signature character must be one of F, I, T, D, B or
        // space.
        const QString sig = TokenSignature(TTokenKind(k));
        EXPECT_FALSE(sig.isEmpty()) << k;
        for (QChar c : sig)
            EXPECT_TRUE(QStringLiteral("FITDB ").contains(c)) << k;
    }
    // decodefunc is not a function token. Signatures and result types exist only for function
    // kinds, so select_key and plus raise ERangeError.
    EXPECT_FALSE(IsFunctionToken(TTokenKind::decodefunc));
    EXPECT_THROW(TokenSignature(TTokenKind::select_key), ERangeError);
    EXPECT_THROW(TokenResultType(TTokenKind::plus), ERangeError);
}

} // namespace
} // namespace corvane
