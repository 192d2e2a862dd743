/*
 * Checks TUnidata's operations, which change the receiver in place. ApplyOp0 to ApplyOp4 take up
 * to four more operands, ApplyImageOp0 and ApplyImageOpImage work on geometry blobs, and
 * CompareUnidata orders two values. The helpers U, I, N, T and B wrap a TVariant, and kNull is a
 * default TUnidata used as Null. The cases pin how Null passes through, which failures give Null
 * instead of raising, the text length limit, ordering across types, and geometry measures and
 * transformations.
 */
#include "tables/unidata_ops.h"

#include "foundation/core/numeric.h"
#include "foundation/text/locale_service.h"
#include "foundation/variant/variant_errors.h"
#include "graphics/geom_builders.h"
#include "tables/token_kind.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

using K = TTokenKind;

// Copies the variant into a fresh TUnidata; I, N, T and B do the same for integer, double, text
// and boolean values.
TUnidata U(const TVariant& v) {
    TUnidata u;
    u.V = v;
    return u;
}
TUnidata I(int64_t i) {
    return U(TVariant(i));
}
TUnidata N(double x) {
    return U(TVariant(x));
}
TUnidata T(const QString& s) {
    return U(TVariant(s));
}
TUnidata B(bool b) {
    return U(TVariant(b));
}
// One shared null operand, passed by pointer wherever a Null operand is needed.
const TUnidata kNull;

// Stores the geometry in its variant form, the kind of value the image operations read.
TUnidata Blob(TGeomObject& g) {
    return U(g.AsVariantGeom());
}

class UnidataOps : public ::testing::Test {
protected:
    // A scoped UK English format for every test, so the text of a number, such as the 4 characters
    // of 12.5, does not follow the machine's settings.
    TScopedFormatSettings locale{QLocale(QLocale::English, QLocale::UnitedKingdom)};
};

TEST_F(UnidataOps, NullPropagationOfEachMethod) {
    const K op0[] = {K::unaryminus, K::notop,     K::sqrtfunc,  K::roundfunc, K::floorfunc,
                     K::lenfunc,    K::upperfunc, K::asciifunc, K::charfunc,  K::dayofweekfunc};
    for (K op : op0) {
        TUnidata u;
        u.ApplyOp0(op);
        EXPECT_TRUE(u.IsNull()) << TokenText(op).toStdString();
    }
    // ISBLANK is the exception among one-operand functions: Null gives true.
    TUnidata blank;
    blank.ApplyOp0(K::isblankfunc);
    EXPECT_EQ(blank.V, TVariant(true));

    // A null left operand gives null, AND and OR included.
    for (K op : {K::plus, K::equal, K::nequal, K::andop, K::orop, K::instrfunc}) {
        TUnidata u;
        // A null left side stays Null even for AND with false on the right.
        const TUnidata right = B(false);
        u.ApplyOp1(op, &right);
        EXPECT_TRUE(u.IsNull()) << TokenText(op).toStdString();
    }
    // A null right operand: null in arithmetic and functions, smaller than any value in
    // comparisons.
    for (K op : {K::plus, K::minus, K::times, K::divide, K::powerfunc, K::modfunc, K::logfunc,
                 K::ltrimfunc, K::instrfunc, K::daysaddfunc}) {
        TUnidata u = I(5);
        u.ApplyOp1(op, &kNull);
        EXPECT_TRUE(u.IsNull()) << TokenText(op).toStdString();
    }
    // A Null right operand ranks below 5, so nequal, greater and greatereq are true.
    const struct {
        K Op;
        bool Result;
    } relations[] = {{K::equal, false},    {K::nequal, true}, {K::greater, true},
                     {K::greatereq, true}, {K::less, false},  {K::lesseq, false}};
    for (const auto& r : relations) {
        TUnidata u = I(5);
        u.ApplyOp1(r.Op, &kNull);
        EXPECT_EQ(u.V, TVariant(r.Result)) << TokenText(r.Op).toStdString();
    }

    const TUnidata s = T(QStringLiteral("abc"));
    const TUnidata one = I(1);
    // which is 0, 1 or 2 to make the text, the start or the length Null; each case gives Null.
    for (int which = 0; which < 3; ++which) {
        TUnidata u = which == 0 ? kNull : s;
        u.ApplyOp2(K::substrfunc, which == 1 ? &kNull : &one, which == 2 ? &kNull : &one);
        EXPECT_TRUE(u.IsNull()) << which;
    }
    for (int which = 0; which < 5; ++which) {
        // args[0] is the receiver and args[1..4] the four operands; any one of them Null makes the
        // result Null.
        TUnidata args[5] = {N(1), N(0), N(1), N(1), N(1)};
        args[which].SetNull();
        args[0].ApplyOp4(K::logit4func, &args[1], &args[2], &args[3], &args[4]);
        EXPECT_TRUE(args[0].IsNull()) << which;
    }

    // Geometry: null, and a value that is no geometry blob, give null; IMTYPE gives 0.
    for (const TUnidata& bad : {kNull, U(TVariant::FromAnsiString("no geometry")), T("x")}) {
        // A byte string and a Unicode string that are not geometry behave like Null.
        TUnidata u = bad;
        u.ApplyImageOp0(K::linelengthfunc);
        EXPECT_TRUE(u.IsNull());
        u = bad;
        u.ApplyImageOp0(K::imtypefunc);
        EXPECT_EQ(u.V, TVariant(int64_t(0)));
        u = bad;
        u.ApplyImageOpImage(K::areaimagecast, nullptr, nullptr);
        EXPECT_TRUE(u.IsNull());
    }
}

TEST_F(UnidataOps, OperationsAMethodDoesNotHandleLeaveTheValue) {
    TUnidata u = I(5);
    // plus is not a one-operand function, so ApplyOp0 leaves 5 alone.
    u.ApplyOp0(K::plus);
    EXPECT_EQ(u.V, TVariant(int64_t(5)));
    const TUnidata right = I(2);
    u.ApplyOp1(K::intersectsop, &right);
    EXPECT_EQ(u.V, TVariant(int64_t(5)));
    // Even a Null right operand leaves 5, so an unhandled operation is recognised before Null
    // would spread.
    u.ApplyOp1(K::intersectsop, &kNull);
    EXPECT_EQ(u.V, TVariant(int64_t(5)));
}

TEST_F(UnidataOps, FailuresGiveNull) {
    const auto op1 = [](TUnidata a, K op, const TUnidata& b) {
        a.ApplyOp1(op, &b);
        return a;
    };
    const auto op0 = [](TUnidata a, K op) {
        a.ApplyOp0(op);
        return a;
    };
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // Text without a number gives Null in arithmetic, while "2.5" converts: 2.5 + 1 = 3.5.
    EXPECT_TRUE(op1(T("abc"), K::plus, I(1)).IsNull());
    EXPECT_EQ(op1(T("2.5"), K::plus, I(1)).V, TVariant(3.5));
    // Integer overflow gives Null: max + 1, max * 2, and negating the minimum; max - max = 0 stays
    // in range.
    EXPECT_TRUE(op1(I(kMax), K::plus, I(1)).IsNull());
    EXPECT_TRUE(op1(I(kMax), K::times, I(2)).IsNull());
    EXPECT_EQ(op1(I(kMax), K::minus, I(kMax)).V, TVariant(int64_t(0)));
    EXPECT_TRUE(op0(I(std::numeric_limits<int64_t>::min()), K::unaryminus).IsNull());
    // FLOOR and CEIL stop at the 32-bit limit: 3e9 and -3e9 give Null, while floor(2147483647.5) =
    // 2147483647 just fits.
    EXPECT_TRUE(op0(N(3e9), K::floorfunc).IsNull());
    EXPECT_TRUE(op0(N(-3e9), K::ceilfunc).IsNull());
    EXPECT_EQ(op0(N(2147483647.5), K::floorfunc).V, TVariant(int64_t(2147483647)));
    EXPECT_TRUE(op0(N(1e300), K::roundfunc).IsNull());
    EXPECT_TRUE(op0(N(1e10), K::charfunc).IsNull());
    // 1e308 * 10 overflows to infinity and gives Null, as do 0 / 0 and LOG of 8 and 1.
    EXPECT_TRUE(op1(N(1e308), K::times, N(10)).IsNull());
    EXPECT_TRUE(op1(I(0), K::divide, I(0)).IsNull());
    EXPECT_TRUE(op1(I(8), K::logfunc, I(1)).IsNull());
    // The minimum modulo -1 gives 0 rather than overflowing.
    EXPECT_EQ(op1(I(std::numeric_limits<int64_t>::min()), K::modfunc, I(-1)).V,
              TVariant(int64_t(0)));
    // A date outside the calendar has no year.
    EXPECT_TRUE(op1(U(TVariant::FromDate(1e12)), K::datedecodefunc, I(1)).IsNull());

    // exp overflows inside LOGIT4 although the result would be finite: the exception flag
    // tells.
    TUnidata x = N(1000);
    const TUnidata a = N(0), b = N(1), c = N(1), d = N(1);
    x.ApplyOp4(K::logit4func, &a, &b, &c, &d);
    EXPECT_TRUE(x.IsNull());
    // With 50 and operands 0, 1, 50, 2 the exponent stays in range and the result is exactly 0.5,
    // so only overflow gives Null, not large inputs.
    x = N(50);
    const TUnidata c50 = N(50), d2 = N(2);
    x.ApplyOp4(K::logit4func, &a, &b, &c50, &d2);
    EXPECT_EQ(x.V, TVariant(0.5));
}

TEST_F(UnidataOps, TextResultsHaveALimit) {
    TUnidata s = T("a");
    // One past kMaxTextResult is too long for LPAD, giving Null.
    const TUnidata width = I(kMaxTextResult + 1);
    const TUnidata pattern = T("x");
    s.ApplyOp2(K::lpadfunc, &width, &pattern);
    EXPECT_TRUE(s.IsNull());

    // 2^20 'a's, each replaced by 32 'b's, would make 33,554,432 characters, over the limit.
    TUnidata big = T(QString(1 << 20, u'a'));
    const TUnidata what = T("a");
    const TUnidata with = T(QString(32, u'b'));
    big.ApplyOp2(K::replacefunc, &what, &with);
    EXPECT_TRUE(big.IsNull());

    TUnidata ok = T("aXa");
    ok.ApplyOp2(K::replacefunc, &what, &with);
    // "aXa" becomes 32 + 1 + 32 = 65 characters, within the limit.
    EXPECT_EQ(ok.V.StringValue().size(), 65);
}

TEST_F(UnidataOps, ComparisonOrder) {
    const struct {
        TUnidata A, B;
        // std::nullopt marks pairs that cannot be ordered; otherwise the order is -1, 0 or 1.
        std::optional<int> Order;
    } cases[] = {
        {T("abc"), T("abd"), -1},
        {T("ab"), T("abc"), -1},
        {T("B"), T("a"), -1},
        {T("ą"), T("z"), 1},
        {I(2), N(2.0), 0},
        {I(9007199254740993), N(9007199254740992.0), 1},
        {I(3), N(2.5), 1},
        {N(-0.5), I(0), -1},
        {I(std::numeric_limits<int64_t>::max()), N(9.3e18), -1},
        {U(TVariant::FromDate(3)), U(TVariant::FromDate(2.5)), 1},
        {B(false), B(true), -1},
        {T("12"), I(5), 1},
        {T("x"), I(5), std::nullopt},
        {N(std::nan("")), N(1), std::nullopt},
        {kNull, I(1), -1},
        {kNull, kNull, 0},
        {U(TVariant::FromAnsiString("b")), U(TVariant::FromAnsiString("a")), 1},
    };
    // Text orders by code, so "B" comes before "a" and "ą" after "z". 2^53 + 1 as an integer ranks
    // above the double 2^53, so the integer is not just converted to double; int64 max (about
    // 9.223e18) is below 9.3e18. Text holding a number compares as that number, while "x" and NaN
    // cannot be ordered.
    for (const auto& c : cases) {
        EXPECT_EQ(CompareUnidata(c.A, c.B), c.Order)
            << c.A.V.ToText().toStdString() << " " << c.B.V.ToText().toStdString();
    }
}

TEST_F(UnidataOps, TextFunctions) {
    const auto op0 = [](TUnidata a, K op) {
        a.ApplyOp0(op);
        return a.V;
    };
    const auto op1 = [](TUnidata a, K op, const TUnidata& b) {
        a.ApplyOp1(op, &b);
        return a.V;
    };
    // UPPER of a boolean uses its text TRUE; LENGTH of 12.5 counts the 4 characters of "12.5".
    EXPECT_EQ(op0(B(true), K::upperfunc), TVariant(QStringLiteral("TRUE")));
    EXPECT_EQ(op0(T("ŻÓŁW"), K::lowerfunc), TVariant(QStringLiteral("żółw")));
    EXPECT_EQ(op0(N(12.5), K::lenfunc), TVariant(int64_t(4)));
    // The script letter is one code point but two UTF-16 units, so with "b" the length is 3.
    EXPECT_EQ(op0(T("𝒜b"), K::lenfunc), TVariant(int64_t(3)));
    EXPECT_EQ(op0(T("Ab"), K::asciifunc), TVariant(int64_t(65)));
    // ASCII of empty text, or of a number, gives Null.
    EXPECT_EQ(op0(T(""), K::asciifunc), TVariant::Null());
    EXPECT_EQ(op0(I(5), K::asciifunc), TVariant::Null());
    // Only the low 16 bits count: 65 + 65536 gives "A".
    EXPECT_EQ(op0(I(65 + 65536), K::charfunc), TVariant(QStringLiteral("A")));
    EXPECT_EQ(op1(T("xxąbx"), K::ltrimfunc, T("x")), TVariant(QStringLiteral("ąbx")));
    // The trim set may hold non-ASCII characters.
    EXPECT_EQ(op1(T("ąąb"), K::ltrimfunc, T("ą")), TVariant(QStringLiteral("b")));
    // A character outside the code page reaches the set as '?'.
    EXPECT_EQ(op1(T("ab??"), K::rtrimfunc, T("☃")), TVariant(QStringLiteral("ab")));
    // INSTR counts from 1, so "bc" is at 2; an empty search text gives 0.
    EXPECT_EQ(op1(T("abcabc"), K::instrfunc, T("bc")), TVariant(int64_t(2)));
    EXPECT_EQ(op1(T("abc"), K::instrfunc, T("")), TVariant(int64_t(0)));
    // plus on two texts joins them.
    EXPECT_EQ(op1(T("a"), K::plus, T("b")), TVariant(QStringLiteral("ab")));
}

TEST_F(UnidataOps, GeometryMeasures) {
    // Nodes are given in degrees, as the bounds 10..11 and 50..51 read back below show.
    auto line = GeomDeg(kImLine, {{0, 0}, {1, 0}});
    auto square = GeomDeg(kImArea, {{10, 50}, {10, 51}, {11, 51}, {11, 50}, {10, 50}});
    auto twoParts =
        GeomDeg(kImArea, {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {5, 5}, {5, 6}, {6, 6}, {5, 5}});

    const auto measure = [](TGeomObject& g, K op) {
        TUnidata u = Blob(g);
        u.ApplyImageOp0(op);
        EXPECT_EQ(u.GetTyp(), kUniNumber) << TokenText(op).toStdString();
        return u.V.DoubleValue();
    };
    // 111.195 is 6371 × π / 180, one degree of arc on a sphere of radius 6371.
    EXPECT_NEAR(measure(*line, K::linelengthfunc), 111.195, 0.001);
    EXPECT_NEAR(measure(*square, K::areaareafunc), square->Area(), 1e-9);
    EXPECT_GT(measure(*square, K::areaareafunc), 7000);
    // CHECKTOPO gives what the object's own CheckTopo(nullptr) gives.
    EXPECT_EQ(measure(*square, K::checktopofunc), square->CheckTopo(nullptr));
    EXPECT_EQ(measure(*square, K::subcountfunc), 1);
    // Two closed rings count as two parts.
    EXPECT_EQ(measure(*twoParts, K::subcountfunc), 2);
    EXPECT_NEAR(measure(*square, K::westboundfunc), 10, 1e-12);
    EXPECT_NEAR(measure(*square, K::eastboundfunc), 11, 1e-12);
    EXPECT_NEAR(measure(*square, K::southboundfunc), 50, 1e-12);
    EXPECT_NEAR(measure(*square, K::northboundfunc), 51, 1e-12);
    EXPECT_EQ(measure(*square, K::imtypefunc), 128);
}

TEST_F(UnidataOps, GeometryTransformations) {
    auto line = GeomDeg(kImLine, {{0, 0}, {1, 0}, {1, 1}});
    const auto transformed = [&](K op, const TUnidata* o1, const TUnidata* o2) {
        TUnidata u = Blob(*line);
        u.ApplyImageOpImage(op, o1, o2);
        return u;
    };
    // Each cast changes only the type and keeps all three nodes.
    for (const auto& [op, imType] :
         {std::pair{K::pointimagecast, kImPoint}, std::pair{K::lineimagecast, kImLine},
          std::pair{K::areaimagecast, kImArea}}) {
        TUnidata u = transformed(op, nullptr, nullptr);
        ASSERT_EQ(u.GetTyp(), kUniBlob);
        auto g = TGeomObject::CreateFromVariantGeom(u.V);
        EXPECT_EQ(g->ImType(), imType);
        EXPECT_EQ(Nodes(*g), Nodes(*line));
    }

    // The box no longer fits the nodes; CORRECTBOX recomputes it, so its east edge returns to the
    // node at 1 degree, held as DegToRad(1).
    line->cBox() = TDoubleBox{{0, 0}, {5, 5}};
    TUnidata corrected = transformed(K::correctboxfunc, nullptr, nullptr);
    EXPECT_NEAR(TGeomObject::CreateFromVariantGeom(corrected.V)->cBox().P2.x, DegToRad(1), 1e-15);

    // A cell of 10 gives a valid blob; a Null cell gives Null.
    const TUnidata cell = N(10);
    TUnidata resampled = transformed(K::resamplefunc, &cell, nullptr);
    EXPECT_TRUE(IsValidGeometryBlob(resampled.V));
    EXPECT_TRUE(transformed(K::resamplefunc, &kNull, nullptr).IsNull());

    // DATUM with -0.4 for both operands keeps all three nodes, while 100000 as the second gives
    // Null.
    const TUnidata same = N(-0.4);
    TUnidata shifted = transformed(K::datumfunc, &same, &same);
    ASSERT_EQ(shifted.GetTyp(), kUniBlob);
    EXPECT_EQ(Nodes(*TGeomObject::CreateFromVariantGeom(shifted.V)).size(), 3u);
    const TUnidata beyond = I(100000);
    EXPECT_TRUE(transformed(K::datumfunc, &same, &beyond).IsNull());
}

// A byte string holding a number converts, "12" to 12.0. Any other raises EVariantTypeCastError,
// unlike the Null that arithmetic on such text gives.
TEST(UnidataConversion, ByteStringsThatHoldNoNumberFailAsVariantConversions) {
    EXPECT_EQ(TUnidata::Variant2Type(TVariant::FromAnsiString("12"), kUniNumber), TVariant(12.0));
    EXPECT_THROW(TUnidata::Variant2Type(TVariant::FromAnsiString("ab"), kUniNumber),
                 EVariantTypeCastError);
    EXPECT_THROW(TUnidata::Variant2Type(TVariant::FromAnsiString("ab"), kUniInteger),
                 EVariantTypeCastError);
}

} // namespace
} // namespace corvane
