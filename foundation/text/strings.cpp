/*
 * Provides string helpers for Qt strings: trimming by a set of Latin-1 characters, repeating and
 * padding with a pattern, cutting, 1-based finding and replacing, a Polish count phrase and
 * string-list utilities. Padding and repetition share FillPattern, which writes into an
 * uninitialized result. Case-insensitive finding and replacing upper-case both sides through the
 * locale service. Replacing collects match starts with one TTextSearch and then rebuilds the
 * string with SpliceMatches.
 */
#include "foundation/text/strings.h"

#include "foundation/core/quick_sort.h"
#include "foundation/text/locale_service.h"
#include "foundation/text/text_search.h"

#include <algorithm>

namespace corvane {

TCharSet StrToCharSet(std::string_view chars) {
    TCharSet set;
    // The cast maps bytes 0x80..0xFF to bits 128..255 instead of negative indices.
    for (char c : chars)
        set.Bits.set(static_cast<unsigned char>(c));
    return set;
}

QString TrimRightCharSet(const QString& s, const TCharSet& set) {
    qsizetype e = s.size();
    while (e > 0 && set.Contains(s[e - 1]))
        --e;
    return s.left(e);
}

QString TrimLeftCharSet(const QString& s, const TCharSet& set) {
    qsizetype b = 0;
    while (b < s.size() && set.Contains(s[b]))
        ++b;
    return s.mid(b);
}

QString TrimCharSet(const QString& s, const TCharSet& set) {
    // Trims the right side first, then the left; a string made only of members ends up empty.
    return TrimLeftCharSet(TrimRightCharSet(s, set), set);
}

namespace {

// n units of the pattern from its first one; the copies double, each starting where the pattern
// does, so the work is one pass over out.
void FillPattern(QChar* out, qsizetype n, const QString& pattern) {
    qsizetype done = std::min(n, pattern.size());
    std::copy_n(pattern.constData(), done, out);
    while (done < n) {
        // Copies the already written prefix onto its end. It always starts where the pattern does,
        // so with "ab" and n = 7, done goes 2, 4, 7 and out reads "abababa". Source and
        // destination never overlap because chunk never exceeds done.
        const qsizetype chunk = std::min(done, n - done);
        std::copy_n(out, chunk, out + done);
        done += chunk;
    }
}

// s with n - |s| units of the pattern before or after it, built in one allocation.
QString Pad(const QString& s, int n, const QString& pattern, bool left) {
    // An s of length n or more is cut to n, and a negative n gives an empty string.
    if (s.size() >= n)
        return s.left(std::max(n, 0));
    // With no pattern to fill with, a short s comes back unpadded.
    if (pattern.isEmpty())
        return s;
    const qsizetype fill = n - s.size();
    // Every unit gets written below: fill pattern units on one side and the units of s on the
    // other.
    QString result(n, Qt::Uninitialized);
    QChar* out = result.data();
    FillPattern(left ? out : out + s.size(), fill, pattern);
    std::copy_n(s.constData(), s.size(), left ? out + fill : out);
    return result;
}

} // namespace

QString RepeatPattern(const QString& pattern, int n) {
    if (pattern.isEmpty() || n < 1)
        return QString();
    QString result(n, Qt::Uninitialized);
    FillPattern(result.data(), n, pattern);
    return result;
}

QString PadLeftPattern(const QString& s, int n, const QString& pattern) {
    return Pad(s, n, pattern, true);
}

QString PadRightPattern(const QString& s, int n, const QString& pattern) {
    return Pad(s, n, pattern, false);
}

QString CutRight(const QString& s, int n) {
    // A negative n cuts nothing, and an n past the length leaves an empty string.
    return s.left(std::max<qsizetype>(s.size() - std::max(n, 0), 0));
}

int FindSubString(const QString& subStr, const QString& s, int start, bool ignoreCase,
                  bool substringMode) {
    // Clamps start to 1. The result counts from the start of s, not of rest: "abc" searched in
    // "xxabc" from 2 is at 0-based 1 in rest, giving 1 + 2 = 3.
    start = std::max(start, 1);
    QString rest = s.mid(start - 1);
    QString sub = subStr;
    if (ignoreCase) {
        rest = LocaleUpperCase(rest);
        sub = LocaleUpperCase(sub);
    }
    if (substringMode) {
        // An empty subStr is never found in substring mode. In whole-string mode it matches an
        // empty rest.
        if (sub.isEmpty())
            return 0;
        const qsizetype p = IndexOfText(rest, sub);
        return p < 0 ? 0 : static_cast<int>(p) + start;
    }
    return rest == sub ? start : 0;
}

bool ReplaceSubString(QString& s, const QString& subStr, const QString& newStr, bool ignoreCase,
                      bool substringMode) {
    if (!substringMode) {
        // In whole-string mode, s is replaced only when all of it equals subStr.
        if (FindSubString(subStr, s, 1, ignoreCase, false) == 0)
            return false;
        s = newStr;
        return true;
    }
    if (subStr.isEmpty())
        return false;
    // Upper case keeps every unit in place, so the matches found in the upper-case copy are
    // matches of s; one copy and one pass serve the whole text.
    QString haystack = ignoreCase ? LocaleUpperCase(s) : s;
    const TTextSearch search(ignoreCase ? LocaleUpperCase(subStr) : subStr);
    std::vector<qsizetype> starts;
    for (qsizetype p = search.IndexIn(haystack); p >= 0;) {
        starts.push_back(p);
        // The next search starts after the match, so overlapping matches are skipped: "aa" in
        // "aaa" matches once.
        const qsizetype next = p + subStr.size();
        // A search going on inside a surrogate pair sees its low half alone, as upper case
        // leaves it.
        if (ignoreCase && next < s.size() && s[next].isLowSurrogate() &&
            s[next - 1].isHighSurrogate())
            haystack[next] = s[next];
        p = search.IndexIn(haystack, next);
    }
    if (starts.empty())
        return false;
    // Matches were found in haystack but are spliced into s, so the unmatched text keeps its
    // original case.
    s = SpliceMatches(s, starts, subStr.size(), newStr);
    return true;
}

QString PolishCountPhrase(int grammarClass, int n, const QString& stem) {
    const int d = n % 10;
    const int t = n % 100;
    const bool teen = t >= 10 && t <= 20;
    // Form 0 is for exactly one. Form 1 is for last digits 2..4 unless the last two digits are
    // 10..20. Form 2 is for the rest: 22 gives 1, 12 gives 2, 5 and 0 give 2.
    const int form = n == 1 ? 0 : (d >= 2 && d <= 4 && !teen) ? 1 : 2;
    static const char16_t* const kEndings[4][3] = {
        {u"", u"y", u"ów"},
        {u"", u"e", u"y"},
        {u"eł", u"ły", u"łów"},
        {u"", u"i", u"ów"},
    };
    QString result = QString::number(n) + u' ' + stem;
    // Any other class leaves the stem without an ending.
    if (grammarClass >= 1 && grammarClass <= 4)
        result += QString::fromUtf16(kEndings[grammarClass - 1][form]);
    return result;
}

QString CRLFToSpaces(const QString& s) {
    QString result = s;
    for (QChar& c : result)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return result;
}

bool IsNewString(const QString& s, const TArrayOfString& a, bool ignoreCase) {
    const QString key = ignoreCase ? LocaleUpperCase(s) : s;
    for (const QString& item : a)
        if ((ignoreCase ? LocaleUpperCase(item) : item) == key)
            return false;
    return true;
}

void AddUniqueString(const QString& s, TArrayOfString& a, bool check, bool ignoreCase) {
    // Without check, s is appended even if it is already present.
    if (check && !IsNewString(s, a, ignoreCase))
        return;
    a.push_back(s);
}

void SortStrings(TArrayOfString& a) {
    if (a.size() < 2)
        return;
    QuickSort(a.data(), 0, static_cast<int>(a.size()) - 1,
              [](const QString& x, const QString& y) { return x < y; });
}

} // namespace corvane
