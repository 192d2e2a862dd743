/*
 * Tests check TTextSearch and ReplaceSubString against plain reference versions. IndexIn is
 * compared with a unit-by-unit scan, and replacement with a version that searches an upper-cased
 * copy of the rest again after each insertion. Every start from -1 to one past the end is tried.
 * Surrogate pairs, lone surrogate halves and Polish letters check that matching works on code
 * units.
 */
#include "foundation/text/locale_service.h"
#include "foundation/text/strings.h"
#include "foundation/text/text_search.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

QString Utf16(const char16_t* s) {
    return QString::fromUtf16(s);
}

// Unit by unit from every start: the answers the linear search must keep.
qsizetype NaiveIndexOf(const QString& text, const QString& needle, qsizetype from) {
    // A negative start searches from 0, and the loop stops once the needle no longer fits, giving
    // -1.
    from = std::max<qsizetype>(from, 0);
    for (qsizetype i = from; i + needle.size() <= text.size(); ++i)
        if (QStringView(text).mid(i, needle.size()) == needle)
            return i;
    return -1;
}

// The replacement as it was done before: search the upper-cased rest after each insertion.
bool NaiveReplace(QString& s, const QString& sub, const QString& with, bool ignoreCase) {
    // find returns the 1-based position in the whole string of the first match at or after start,
    // or 0 when there is none. An empty needle never matches.
    const auto find = [&](const QString& in, int start) {
        QString rest = in.mid(start - 1);
        QString needle = sub;
        if (ignoreCase) {
            rest = LocaleUpperCase(rest);
            needle = LocaleUpperCase(needle);
        }
        const qsizetype p = needle.isEmpty() ? -1 : NaiveIndexOf(rest, needle, 0);
        return p < 0 ? 0 : int(p) + start;
    };
    int p = find(s, 1);
    if (p == 0)
        return false;
    // For "abab" with "ab" turned into "X": the match at 1 gives "Xab", the search resumes at 2
    // just past the "X" and finds "ab" there, giving "XX", and the search from 3 finds nothing.
    while (p > 0) {
        s = s.left(p - 1) + with + s.mid(p - 1 + sub.size());
        p = find(s, p + int(with.size()));
    }
    return true;
}

// 𐐀 (U+10400) and 𐐨 (U+10428) are one letter in two cases, each a surrogate pair.
TEST(TextSearch, AnswersAsTheNaiveSearch) {
    const struct {
        const char16_t* Text;
        const char16_t* Needle;
    } cases[] = {
        {u"", u""},
        {u"abc", u""},
        {u"", u"a"},
        {u"ab", u"abc"},
        {u"aaaaa", u"aa"},
        {u"abababab", u"abab"},
        {u"aabaabaaab", u"aaab"},
        {u"abcabdabcabcabd", u"abcabd"},
        {u"aaaaaaaaab", u"aaaab"},
        {u"zażółć gęślą jaźń", u"ęś"},
        {u"x\U00010400y\U00010428\U00010400", u"\U00010400"},
        {u"\U00010428\U00010400", u"\xDC28\xD801"},
        {u"a\xD801"
         u"b",
         u"\xD801"},
    };
    for (const auto& c : cases) {
        const QString text = Utf16(c.Text);
        const QString needle = Utf16(c.Needle);
        const TTextSearch search(needle);
        for (qsizetype from = -1; from <= text.size() + 1; ++from) {
            // An empty needle is found at every start from 0 to size, a negative start finds it at
            // 0, and a start past the end finds nothing.
            const qsizetype expected =
                needle.isEmpty() ? (from <= text.size() ? std::max<qsizetype>(from, 0) : -1)
                                 : NaiveIndexOf(text, needle, from);
            EXPECT_EQ(search.IndexIn(text, from), expected)
                << text.toStdString() << " / " << needle.toStdString() << " from " << from;
        }
        for (const bool ignoreCase : {false, true}) {
            // Both replacements run on copies of the same text, so their found flags and their
            // results can be compared.
            QString linear = text;
            QString naive = text;
            EXPECT_EQ(ReplaceSubString(linear, needle, u"<>"_qs, ignoreCase, true),
                      NaiveReplace(naive, needle, u"<>"_qs, ignoreCase));
            EXPECT_EQ(linear, naive) << text.toStdString() << " / " << needle.toStdString();
        }
    }
}

TEST(TextSearch, CaseFoldedReplacementMatchesWhereTheOldOneDid) {
    // A needle ending inside a pair: the search after it starts on the pair's low half alone.
    const QString text = Utf16(u"a\U00010428\U00010428b\U00010428");
    for (const char16_t* needle : {u"A\xD801", u"\xDC28", u"\U00010400", u"\xDC00"}) {
        QString linear = text;
        QString naive = text;
        EXPECT_EQ(ReplaceSubString(linear, Utf16(needle), u"_"_qs, true, true),
                  NaiveReplace(naive, Utf16(needle), u"_"_qs, true));
        EXPECT_EQ(linear, naive);
    }
}

TEST(TextSearch, ReplacementsSkipOverlapsFromTheLeftWithinTheLimit) {
    const QString text = u"aaaaa"_qs;
    // Matches are taken from the left without overlap: in "aaaaa" the pairs at 0 and 2 become "b"
    // and the last "a" stays.
    EXPECT_EQ(ReplaceMatches(text, u"aa", u"b", 100), u"bba"_qs);
    EXPECT_EQ(ReplaceMatches(text, u"x", u"b", 5), text);
    EXPECT_EQ(ReplaceMatches(text, u"", u"b", 5), text);
    // An empty result fits a limit of 0.
    EXPECT_EQ(ReplaceMatches(text, u"a", u"", 0), QString());
    // The limit holds the result, whether it is passed by a replacement or by the rest.
    EXPECT_EQ(ReplaceMatches(text, u"a", u"bb", 10), u"bbbbbbbbbb"_qs);
    EXPECT_FALSE(ReplaceMatches(text, u"a", u"bb", 9));
    EXPECT_EQ(ReplaceMatches(text, u"aa", u"", 1), u"a"_qs);
    EXPECT_FALSE(ReplaceMatches(u"aab"_qs, u"aa", u"", 0));
    // SpliceMatches takes the match positions and the needle length directly: positions 0 and 2
    // with length 2 give the same "bba".
    EXPECT_EQ(SpliceMatches(text, {0, 2}, 2, u"b"), u"bba"_qs);
    EXPECT_EQ(SpliceMatches(text, {}, 2, u"b"), text);
}

} // namespace
} // namespace corvane
