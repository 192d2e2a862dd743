/*
 * Tests pin the string helpers: trimming by character sets, replacing line breaks, repeating and
 * padding with patterns, 1-based substring search and replacement, Polish count phrases and arrays
 * of unique strings. Lengths and positions count UTF-16 units, so a surrogate pair counts as two
 * and padding can split it.
 */
#include "foundation/text/strings.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Builds a QString from a UTF-16 literal so that cases can hold letters outside ASCII.
QString S(const char16_t* s) {
    return QString::fromUtf16(s);
}

TEST(CharSetTrim, WholeUnitsDecideMembership) {
    // Both sets hold only ASCII controls and the space. The cases with č, Ċ and Љ check that a
    // character never matches by its low byte alone.
    const TCharSet blanks = StrToCharSet(" \t");
    const TCharSet crlf = StrToCharSet("\r\n");
    struct Case {
        const char16_t* in;
        const TCharSet* set;
        const char16_t* both;
        const char16_t* left;
        const char16_t* right;
    };
    // č is U+010D, Ċ U+010A and Љ U+0409: their low bytes are CR, LF and TAB.
    const Case cases[] = {
        {u"  abc\t", &blanks, u"abc", u"abc\t", u"  abc"},
        {u"ЉabcЉ", &blanks, u"ЉabcЉ", u"ЉabcЉ", u"ЉabcЉ"},
        {u"\tЉ\t", &blanks, u"Љ", u"Љ\t", u"\tЉ"},
        {u"čaĊ\r\n", &crlf, u"čaĊ", u"čaĊ\r\n", u"čaĊ"},
        {u" \t ", &blanks, u"", u"", u""},
        {u"", &blanks, u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimCharSet(S(c.in), *c.set), S(c.both));
        EXPECT_EQ(TrimLeftCharSet(S(c.in), *c.set), S(c.left));
        EXPECT_EQ(TrimRightCharSet(S(c.in), *c.set), S(c.right));
    }
}

TEST(CRLFToSpaces, OnlyRealLineBreaksChange) {
    // Each CR and each LF becomes a space on its own, so "\r\n" turns into two spaces, while
    // letters whose codes end in those bytes stay as they are.
    EXPECT_EQ(CRLFToSpaces(S(u"a\r\nb\nčĊЉ\r")), S(u"a  b čĊЉ "));
}

TEST(Patterns, RepeatAndPad) {
    // RepeatPattern fills exactly n units by repeating the pattern and cutting the last copy: "ab"
    // to length 5 gives "ababa".
    EXPECT_EQ(RepeatPattern(u"ab"_qs, 5), u"ababa"_qs);
    EXPECT_EQ(RepeatPattern(QString(), 5), QString());
    EXPECT_EQ(RepeatPattern(u"ab"_qs, 0), QString());
    EXPECT_EQ(PadLeftPattern(u"7"_qs, 3, u"0"_qs), u"007"_qs);
    // A text longer than n is cut to its first n units by both padding functions, not only by the
    // right one.
    EXPECT_EQ(PadRightPattern(u"abcdef"_qs, 3, u"x"_qs), u"abc"_qs);
    EXPECT_EQ(PadLeftPattern(u"abcdef"_qs, 3, u"x"_qs), u"abc"_qs);
    // The padding starts with the pattern's first character: "7" padded left to 4 with "ab" gets
    // "aba" in front.
    EXPECT_EQ(PadLeftPattern(u"7"_qs, 4, u"ab"_qs), u"aba7"_qs);
    EXPECT_EQ(PadRightPattern(u"7"_qs, 4, u"ab"_qs), u"7aba"_qs);
    // CutRight drops n units from the end and gives an empty string once n reaches the length.
    EXPECT_EQ(CutRight(u"abcdef"_qs, 2), u"abcd"_qs);
    EXPECT_EQ(CutRight(u"ab"_qs, 5), QString());
}

// The pattern keeps its phase from the first character of the padding whatever the lengths; an
// empty pattern leaves a short text as it is.
TEST(Patterns, PaddingKeepsThePatternsPhase) {
    struct Case {
        const char16_t* s;
        int n;
        const char16_t* pattern;
        const char16_t* left;
        const char16_t* right;
    };
    // A zero or negative n gives an empty text. In the last case the padding is three units, a
    // whole pair plus its high half, so a surrogate-pair pattern is cut through the middle of a
    // pair.
    const Case cases[] = {
        {u"ab", 7, u"xyz", u"xyzxyab", u"abxyzxy"},
        {u"", 4, u"xyz", u"xyzx", u"xyzx"},
        {u"", 3, u"xyz", u"xyz", u"xyz"},
        {u"", 9, u"xyz", u"xyzxyzxyz", u"xyzxyzxyz"},
        {u"", 2, u"xyz", u"xy", u"xy"},
        {u"q", 2, u"xyz", u"xq", u"qx"},
        {u"", 1, u"x", u"x", u"x"},
        {u"abc", 3, u"x", u"abc", u"abc"},
        {u"abc", 5, u"", u"abc", u"abc"},
        {u"abc", 0, u"x", u"", u""},
        {u"abc", -4, u"x", u"", u""},
        {u"ąb", 5, u"żó", u"żóżąb", u"ąbżóż"},
        {u"a", 4, u"\U0001F600",
         u"\U0001F600\xD83D"
         u"a",
         u"a\U0001F600\xD83D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PadLeftPattern(S(c.s), c.n, S(c.pattern)), S(c.left)) << c.n;
        EXPECT_EQ(PadRightPattern(S(c.s), c.n, S(c.pattern)), S(c.right)) << c.n;
    }
    QString expected;
    // 100000 = 7·14285 + 5, so the fill ends five letters into a cycle, checking that long fills
    // keep the phase.
    for (int i = 0; i < 100000; ++i)
        expected += QChar(u"abcdefg"[i % 7]);
    EXPECT_EQ(RepeatPattern(u"abcdefg"_qs, 100000), expected);
    EXPECT_EQ(PadLeftPattern(u"!"_qs, 100001, u"abcdefg"_qs), expected + u'!');
    EXPECT_EQ(PadRightPattern(u"!"_qs, 100001, u"abcdefg"_qs), u'!' + expected);
}

TEST(FindSubString, Modes) {
    struct Case {
        const char16_t* sub;
        const char16_t* s;
        int start;
        bool ignoreCase;
        bool substring;
        int expected;
    };
    // Positions are 1-based and 0 means not found: "ŁÓDŹ" is found ignoring case in "miasto łódź"
    // at 8, after seven units. With substring false the needle must stand at start itself, so "cb"
    // is found from 3 but not from 2. An empty needle, or a start past the end, finds nothing.
    const Case cases[] = {
        {u"b", u"abcb", 3, false, true, 4},          {u"b", u"abcb", 1, false, true, 2},
        {u"cb", u"abcb", 3, false, false, 3},        {u"cb", u"abcb", 2, false, false, 0},
        {u"B", u"abcb", 1, false, true, 0},          {u"B", u"abcb", 1, true, true, 2},
        {u"ŁÓDŹ", u"miasto łódź", 1, true, true, 8}, {u"", u"abc", 1, false, true, 0},
        {u"x", u"abc", 10, false, true, 0},          {u"abc", u"ABC", 0, true, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSubString(S(c.sub), S(c.s), c.start, c.ignoreCase, c.substring), c.expected)
            << QString::fromUtf16(c.sub).toStdString() << " in "
            << QString::fromUtf16(c.s).toStdString();
}

TEST(ReplaceSubString, NeverSearchesTheInsertedText) {
    struct Case {
        const char16_t* s;
        const char16_t* sub;
        const char16_t* repl;
        bool ignoreCase;
        bool substring;
        bool found;
        const char16_t* result;
    };
    // Each match is replaced once and the inserted text is not searched again, so turning "X" into
    // "XX" doubles each X instead of looping. The result tells whether anything matched, and with
    // substring false a whole-text match replaces the whole text.
    const Case cases[] = {
        {u"aXbX", u"X", u"XX", false, true, true, u"aXXbXX"},
        {u"abab", u"ab", u"X", false, true, true, u"XX"},
        {u"aaa", u"a", u"", false, true, true, u""},
        {u"Gęś gĘŚ", u"GĘŚ", u"x", true, true, true, u"x x"},
        {u"abc", u"d", u"x", false, true, false, u"abc"},
        {u"abc", u"ABC", u"new", true, false, true, u"new"},
    };
    for (const Case& c : cases) {
        QString s = S(c.s);
        EXPECT_EQ(ReplaceSubString(s, S(c.sub), S(c.repl), c.ignoreCase, c.substring), c.found);
        EXPECT_EQ(s, S(c.result));
    }
}

TEST(PolishCountPhrase, EndingsByClass) {
    struct Case {
        int cls;
        int n;
        const char16_t* stem;
        const char16_t* text;
    };
    // In class 3, 3 and 22 take "-ły" while 0, 12 and 21 take "-łów", so 21 follows 0 rather than
    // 1. Class 4 with 113 takes "-ów" like a teen, and class 5 adds no ending to the stem.
    const Case cases[] = {
        {3, 1, u"węz", u"1 węzeł"},         {3, 3, u"węz", u"3 węzły"},
        {3, 12, u"węz", u"12 węzłów"},      {3, 22, u"węz", u"22 węzły"},
        {3, 0, u"węz", u"0 węzłów"},        {3, 21, u"węz", u"21 węzłów"},
        {1, 1, u"obiekt", u"1 obiekt"},     {1, 4, u"obiekt", u"4 obiekty"},
        {1, 5, u"obiekt", u"5 obiektów"},   {2, 2, u"lini", u"2 linie"},
        {2, 7, u"warstw", u"7 warstwy"},    {4, 3, u"punkt", u"3 punkti"},
        {4, 113, u"punkt", u"113 punktów"}, {5, 3, u"x", u"3 x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PolishCountPhrase(c.cls, c.n, S(c.stem)), S(c.text));
}

TEST(StringArrays, UniqueAndSorted) {
    TArrayOfString a;
    // The cases show the third argument asks for uniqueness and the fourth ignores case: "B" joins
    // "b" under a case-sensitive check, "ą" is refused after "Ą", and "a" goes in twice when
    // uniqueness is off.
    AddUniqueString(u"b"_qs, a, true, false);
    AddUniqueString(u"B"_qs, a, true, false);
    AddUniqueString(u"b"_qs, a, true, true);
    AddUniqueString(S(u"Ą"), a, true, true);
    AddUniqueString(S(u"ą"), a, true, true);
    AddUniqueString(u"a"_qs, a, false, false);
    AddUniqueString(u"a"_qs, a, false, false);
    EXPECT_FALSE(IsNewString(u"B"_qs, a, false));
    EXPECT_TRUE(IsNewString(u"c"_qs, a, true));
    // The expected order matches code units: "B" (66) comes before "a" (97), and "Ą" (U+0104)
    // comes after "b".
    SortStrings(a);
    const TArrayOfString expected{u"B"_qs, u"a"_qs, u"a"_qs, u"b"_qs, S(u"Ą")};
    EXPECT_EQ(a, expected);
}

} // namespace
} // namespace corvane
