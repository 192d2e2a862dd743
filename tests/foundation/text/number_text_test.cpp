/*
 * Tests pin how doubles become text and how floats and integers are parsed. FloatToStrDot writes a
 * dot and fifteen significant digits even under Polish settings. The Locale variants and
 * FixDecimalSeparator follow whatever format settings a TScopedFormatSettings has put in place.
 * Each parsing case starts its output from a sentinel and checks it only when parsing succeeds.
 */
#include "foundation/text/number_text.h"

#include "foundation/text/locale_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

const QLocale kPolish(QLocale::Polish, QLocale::Poland);

TEST(FloatToStrDot, GeneralFormatWith15Digits) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        const char* text;
    };
    // Plain notation holds from 0.00001 up to 1e14, while 1e15 and 1e-6 switch to an exponent.
    // Rounding to fifteen digits can carry over: 999999999999999.9 rounds to 1000000000000000 and
    // so prints as 1E15, and 9.9999999999999995 prints as 10.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {100, "100"},
        {1234.5678, "1234.5678"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {1e19, "1E19"},
        {-2.5e100, "-2.5E100"},
        {1.5e-10, "1.5E-10"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {0.000001, "1E-6"},
        {123456789012345678.0, "1.23456789012346E17"},
        {999999999999999.9, "1E15"},
        {9.9999999999999995, "10"},
        {2.0 / 3.0, "0.666666666666667"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {std::nan(""), "NAN"},
        {inf, "INF"},
        {-inf, "-INF"},
    };
    // Polish settings use a comma, so the dot in every expected text shows that FloatToStrDot
    // ignores them, while LocaleFloatToStr on the last line follows them.
    TScopedFormatSettings polish(kPolish);
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStrDot(c.x).toStdString(), c.text) << c.x;
    EXPECT_EQ(LocaleFloatToStr(-1.5), QStringLiteral("-1,5"));
}

TEST(NumberText, ParsingWithAGivenSeparator) {
    struct Case {
        const char* text;
        bool ok;
        double x;
    };
    // Spaces around the number are accepted but a tab is not. A missing digit on either side of
    // the dot is allowed, and an exponent that overflows a double, as in 1e999, counts as failure.
    const Case dotCases[] = {
        {"1.5", true, 1.5},  {" -2 ", true, -2},  {"+3e2", true, 300}, {"1E-3", true, 0.001},
        {".5", true, 0.5},   {"7.", true, 7},     {"1,5", false, 0},   {"", false, 0},
        {" ", false, 0},     {"1e", false, 0},    {"abc", false, 0},   {"1.5x", false, 0},
        {"1.2.3", false, 0}, {"1e999", false, 0}, {"\t1", false, 0},   {"-", false, 0},
    };
    for (const Case& c : dotCases) {
        // Only successful parses are checked against x, so what a failed parse leaves there is not
        // part of the expected behaviour.
        double x = -99;
        EXPECT_EQ(TryStrToFloatDot(QString::fromLatin1(c.text), x), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(x, c.x) << c.text;
        }
    }

    TScopedFormatSettings polish(kPolish);
    double x = 0;
    EXPECT_TRUE(TryStrToFloatLocale(QStringLiteral("1,25"), x));
    EXPECT_DOUBLE_EQ(x, 1.25);
    // Once the comma is the separator, the dot is no longer accepted.
    EXPECT_FALSE(TryStrToFloatLocale(QStringLiteral("1.25"), x));
}

TEST(NumberText, StrictIntegers) {
    struct Case {
        const char* text;
        bool ok;
        int32_t x;
    };
    // The int32 range ends at its limits: one past the maximum and a twenty-digit number both
    // fail, and so do a decimal point, an empty text and a sign alone. The minimum is written
    // -2147483647 - 1 because the literal 2147483648 does not fit an int, and its negation would
    // be a wider type that the braced initializer cannot narrow.
    const Case cases[] = {{"12", true, 12},
                          {" -7 ", true, -7},
                          {"2147483647", true, 2147483647},
                          {"-2147483648", true, -2147483647 - 1},
                          {"2147483648", false, 0},
                          {"99999999999999999999", false, 0},
                          {"1.0", false, 0},
                          {"", false, 0},
                          {"+", false, 0}};
    for (const Case& c : cases) {
        int32_t x = -99;
        EXPECT_EQ(TryStrToIntStrict(QString::fromLatin1(c.text), x), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(x, c.x) << c.text;
        }
    }
}

TEST(NumberText, StrictInt64ParseTakesTheWholeRange) {
    int64_t x = 0;
    // An explicit plus sign and surrounding spaces are taken. Both extremes of the int64 range
    // parse, one past either side fails, and an exponent is refused.
    EXPECT_TRUE(TryStrToInt64Strict(u" 3000000000 ", x));
    EXPECT_EQ(x, 3000000000);
    EXPECT_TRUE(TryStrToInt64Strict(u"-9223372036854775808", x));
    EXPECT_EQ(x, std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(TryStrToInt64Strict(u"+9223372036854775807", x));
    EXPECT_EQ(x, std::numeric_limits<int64_t>::max());
    EXPECT_FALSE(TryStrToInt64Strict(u"9223372036854775808", x));
    EXPECT_FALSE(TryStrToInt64Strict(u"-9223372036854775809", x));
    EXPECT_FALSE(TryStrToInt64Strict(u"12e3", x));
}

TEST(NumberText, FixDecimalSeparatorFollowsTheLocale) {
    {
        TScopedFormatSettings c(QLocale::c());
        // Only the first dot or comma becomes the locale's separator and later ones stay, so
        // "1,5,6" becomes "1.5,6".
        EXPECT_EQ(FixDecimalSeparator(QStringLiteral("1,5")), QStringLiteral("1.5"));
        EXPECT_EQ(FixDecimalSeparator(QStringLiteral("1,5,6")), QStringLiteral("1.5,6"));
    }
    {
        TScopedFormatSettings polish(kPolish);
        EXPECT_EQ(FixDecimalSeparator(QStringLiteral("1.5.6")), QStringLiteral("1,5.6"));
    }
    TFormatSettings odd = FormatSettingsFromLocale(QLocale::c());
    odd.DecimalSeparator = u'/';
    TScopedFormatSettings oddSettings(odd);
    // With a separator that is neither a dot nor a comma, the text is left as it was.
    EXPECT_EQ(FixDecimalSeparator(QStringLiteral("1,5")), QStringLiteral("1,5"));
}

} // namespace
} // namespace corvane
