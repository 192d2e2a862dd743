#include "foundation/text/locale_service.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace corvane {
namespace {

using namespace Qt::StringLiterals;

const QLocale kLocales[] = {
    QLocale(QLocale::Polish, QLocale::Poland), QLocale(QLocale::English, QLocale::UnitedStates),
    QLocale(QLocale::Korean, QLocale::SouthKorea),
    // Digits other than ASCII ones, and digits of two UTF-16 units.
    QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Chakma, QLocale::Bangladesh)};
// Afternoon, midnight, the first and the last moment of the calendar, and a moment of no
// milliseconds after a zero digit.
const QDateTime kMoments[] = {QDateTime(QDate(2024, 3, 15), QTime(13, 5, 7, 89), Qt::UTC),
                              QDateTime(QDate(2000, 6, 1), QTime(0, 30, 0, 5), Qt::UTC),
                              QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
                              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
                              QDateTime(QDate(2024, 3, 15), QTime(0, 10, 0), Qt::UTC)};

// The text of a pattern, whether it goes to Qt whole or token by token, is Qt's for the whole.
void ExpectQtText(const QLocale& locale, const QDateTime& moment, const QString& pattern) {
    const QString qt = locale.toString(moment, pattern);
    EXPECT_EQ(LocaleFormatDateTime(locale, moment, pattern, 1 << 20), qt) << pattern.toStdString();
    EXPECT_EQ(
        FormatDateTimeByTokens(pattern, 1 << 20,
                               [&](QStringView part) { return locale.toString(moment, part); }),
        qt)
        << pattern.toStdString();
}

// Long patterns must read as Qt reads them whole: runs of one letter cut across Qt's tokens,
// quoted texts, "''", "ap", and an "a" far from the hours it turns to the 12-hour clock.
TEST(LocaleFormatDateTime, LongPatternsReadAsQtReadsThemWhole) {
    const QString cases[] = {
        QString(100, u'h') + u'a',
        u'A' + QString(100, u'h'),
        QStringLiteral("'") + QString(100, u'h') + QStringLiteral("' a h"),
        QString(99, u'h') + QStringLiteral("'a"),
        QStringLiteral("ap").repeated(40) + QStringLiteral("Ap").repeated(40) + u'h',
        QString(37, u'a') + QStringLiteral("p") + QString(47, u'A') + QStringLiteral("P hh"),
        QString(103, u'\''),
        QStringLiteral("'x''y'").repeated(30) + QString(40, u'd'),
        QString(61, u'y') + QString(61, u'z') + QString(61, u't') + QString(61, u'M'),
        [] {
            // Thousands of tokens, hundreds of them distinct.
            QString distinct;
            for (int i = 0; i < 1000; ++i)
                distinct += QStringLiteral("'%1' hh:mm ap ").arg(i);
            return distinct;
        }(),
    };
    for (const QString& pattern : cases) {
        for (const QLocale& locale : kLocales)
            for (const QDateTime& moment : kMoments)
                ExpectQtText(locale, moment, pattern);
        // Of an invalid moment Qt makes nothing, not even the characters it copies.
        EXPECT_EQ(LocaleFormatDateTime(kLocales[0], QDateTime(), pattern, 1 << 20),
                  kLocales[0].toString(QDateTime(), pattern));
    }

    std::mt19937 random(7);
    const QString letters = QStringLiteral("yMdhHmsaApPzt' :x.ł");
    for (int n = 0; n < 3000; ++n) {
        QString pattern;
        const int length = int(random() % 300);
        while (pattern.size() < length) {
            const QChar c = letters[int(random() % letters.size())];
            pattern += QString(random() % 4 == 0 ? int(random() % 30) : 1 + int(random() % 3), c);
        }
        const QLocale& locale = kLocales[random() % std::size(kLocales)];
        const QDateTime& moment = kMoments[random() % std::size(kMoments)];
        ExpectQtText(locale, moment, pattern);
        if (HasFailure())
            return;
    }
}

// Where Qt's reading of a pattern could differ from the sum of its tokens: runs longer than a
// token, the runs of "y" and "z" that Qt does not read whole, a millisecond "z" that drops its
// zeros, the "a" that turns "h" to the 12-hour clock only outside quotes, quotes, and month names
// beside a day.
TEST(LocaleFormatDateTime, TokensReadAsQtReadsThemInThePattern) {
    const char16_t* const cases[] = {
        u"yyy",       u"yyyyy", u"yyyyyy", u"yyyyyyy", u"MMMMM",     u"ddddddddd", u"hhh",
        u"HHHHH",     u"mmm",   u"sssss",  u"tt",      u"zz",        u"zzzz",      u"zzzzz",
        u"ssz",       u"mz",    u"'0'z",   u"ss'0'z",  u"z0",        u"aP",        u"Ap",
        u"AP",        u"app",   u"apP",    u"a'p'",    u"ap h",      u"Ha",        u"hp",
        u"hA",        u"h''a",  u"h'a",    u"h'''a",   u"h''''a",    u"h'x''a'",   u"h'x'a",
        u"hh 'a'",    u"hh''a", u"'",      u"'''",     u"''''",      u"'a''b",     u"'abc",
        u"x'y'z",     u"'h'h",  u"MMMM",   u"d MMMM",  u"MMMM yyyy", u"dddd MMMM", u"MMM d",
        u"LLLL MMMM",
    };
    for (const char16_t* text : cases) {
        const QString pattern = QString::fromUtf16(text);
        for (const QLocale& locale : kLocales)
            for (const QDateTime& moment : kMoments)
                EXPECT_EQ(FormatDateTimeByTokens(
                              pattern, 1000,
                              [&](QStringView part) { return locale.toString(moment, part); }),
                          locale.toString(moment, pattern))
                    << pattern.toStdString() << ' ' << locale.name().toStdString();
    }
}

// What Qt is asked while a pattern is formatted, and the text it gives for the whole pattern.
struct TAsked {
    std::set<QString> Patterns;
    int Calls = 0;
    std::optional<QString> Text;
};

TAsked FormatCountingCalls(const QString& pattern) {
    const QLocale& locale = kLocales[1];
    const QDateTime& moment = kMoments[0];
    TAsked asked;
    asked.Text = FormatDateTimeByTokens(pattern, 1 << 20, [&](QStringView part) {
        asked.Patterns.insert(part.toString());
        ++asked.Calls;
        return locale.toString(moment, part);
    });
    EXPECT_EQ(asked.Text, locale.toString(moment, pattern)) << pattern.toStdString();
    return asked;
}

// Token by token, a pattern costs Qt one call for each distinct token of a letter it formats, each
// as short as Qt reads it; what Qt copies, quoted or not, is copied here.
TEST(LocaleFormatDateTime, EachDistinctTokenGoesToQtOnce) {
    const struct {
        QString Pattern;
        std::set<QString> Tokens;
    } cases[] = {
        {QString(1001, u'y'), {u"yyyy"_s, u"y"_s}},
        {QString(1002, u'y'), {u"yyyy"_s, u"yy"_s}},
        {QString(1003, u'y'), {u"yyyy"_s, u"yy"_s, u"y"_s}},
        {QString(1001, u'M'), {u"MMMM"_s, u"M"_s}},
        {QString(1003, u'd'), {u"dddd"_s, u"ddd"_s}},
        {QString(1001, u'H'), {u"HH"_s, u"H"_s}},
        {QString(1000, u'm') + QString(1001, u's'), {u"mm"_s, u"ss"_s, u"s"_s}},
        {QString(1000, u'z'), {u"zzz"_s, u"z"_s}},
        {QString(1001, u'z'), {u"zzz"_s, u"z"_s}},
        {QString(1000, u't'), {u"t"_s}},
        {u"ap"_s.repeated(300) + u"aPApp"_s, {u"ap"_s, u"aP"_s, u"Ap"_s}},
        {QString(601, u'\''), {}},
        {u"'x''y' "_s.repeated(300), {}},
        {u"d'x"_s + QString(1000, u'd'), {u"d"_s}},
        {u"HH:mm:ss.zzz, "_s.repeated(300), {u"HH"_s, u"mm"_s, u"ss"_s, u"zzz"_s}},
        {u"hh:mm ap, "_s.repeated(300), {u"ahh"_s, u"a"_s, u"mm"_s, u"ap"_s}},
    };
    for (const auto& c : cases) {
        const TAsked asked = FormatCountingCalls(c.Pattern);
        EXPECT_EQ(asked.Patterns, c.Tokens) << c.Pattern.toStdString();
        EXPECT_EQ(asked.Calls, int(asked.Patterns.size())) << c.Pattern.toStdString();
    }
}

// An ordinary long pattern goes to Qt in one call, and one that Qt would read in time quadratic in
// its length, by a long run of one letter or by many hour tokens far from an "a", token by token.
TEST(LocaleFormatDateTime, OnlyPatternsQtReadsSlowlyGoTokenByToken) {
    const struct {
        QString Pattern;
        bool Whole;
    } cases[] = {
        {u"dddd, d MMMM yyyy 'r.', 'godz.' HH:mm:ss"_s, true},
        {u"dddd, d MMMM yyyy 'r.' 'godz.' hh:mm:ss.zzz ap t"_s, true},
        {u"yyyy-MM-dd'T'HH:mm:ss.zzz yyyy-MM-dd'T'HH:mm:ss.zzz"_s, true},
        {u"dddd, d MMMM yyyy 'r.', 'godz.' HH:mm:ss.zzz (t); dd.MM.yy; ddd d MMM yy, h:mm:ss ap; "
         u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s,
         true},
        {u"ap hh:mm:ss, "_s.repeated(100), true},
        {u"dd.MM.yyyy hh:mm:ss; "_s.repeated(4), true},
        {u"x"_s.repeated(4096), true},
        {u"x"_s.repeated(4097), false},
        {u"dd.MM.yyyy hh:mm:ss; "_s.repeated(10), false},
        {u"hh:mm:ss, "_s.repeated(100) + u"ap"_s, false},
        {u"'a' hh:mm:ss, "_s.repeated(100), false},
        {u"yyyy "_s + QString(100, u'd'), false},
        {u"HH:mm "_s + QString(40, u't'), false},
    };
    for (const auto& c : cases) {
        const QLocale& locale = kLocales[0];
        const QDateTime& moment = kMoments[0];
        std::vector<QString> asked;
        EXPECT_EQ(FormatDateTime(c.Pattern, 1 << 20,
                                 [&](QStringView part) {
                                     asked.push_back(part.toString());
                                     return locale.toString(moment, part);
                                 }),
                  locale.toString(moment, c.Pattern))
            << c.Pattern.toStdString();
        EXPECT_EQ(asked.size() == 1 && asked[0] == c.Pattern, c.Whole) << c.Pattern.toStdString();
    }
}

// Arrangements of the letters "m", "s" and "z", none twice in a row, repeated to a long pattern:
// in cycles of any length, or in no cycle at all, the pattern has the same three tokens.
TEST(LocaleFormatDateTime, TheCallsToQtDoNotDependOnTheArrangement) {
    std::mt19937 random(257);
    const auto arrangement = [&random](int cycle, int length) {
        QString letters(u'm');
        while (letters.size() < cycle) {
            QString allowed = u"msz"_s;
            allowed.remove(letters.back());
            letters += allowed[random() % 2];
        }
        if (letters.size() > 1 && letters.back() == letters.front())
            letters.back() = letters[letters.size() - 2] == u's' ? u'z' : u's';
        QString pattern;
        while (pattern.size() < length)
            pattern += letters;
        return pattern;
    };
    for (const int cycle : {3, 255, 256, 257, 1000, 50000})
        EXPECT_EQ(FormatCountingCalls(arrangement(cycle, 50000)).Calls, 3) << cycle;
}

TEST(LocaleFormatDateTime, TheTextStopsAtTheLimit) {
    const QLocale& locale = kLocales[1];
    const QDateTime& moment = kMoments[0];
    for (const qsizetype length : {10, 1000}) {
        const QString pattern(length, u't'); // "UTC" for each letter
        EXPECT_EQ(LocaleFormatDateTime(locale, moment, pattern, 3 * length)->size(), 3 * length);
        EXPECT_FALSE(LocaleFormatDateTime(locale, moment, pattern, 3 * length - 1));
    }
}

} // namespace
} // namespace corvane
