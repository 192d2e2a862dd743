#pragma once

#include "foundation/core/arrays.h"

#include <QString>

#include <bitset>
#include <string_view>

namespace corvane {

// A set of the characters U+0000..U+00FF. A character is a member only by its whole UTF-16
// unit: č (U+010D) never counts as CR.
struct TCharSet {
    std::bitset<256> Bits;

    bool Contains(QChar c) const { return c.unicode() < 256 && Bits.test(c.unicode()); }
};

// The set of the bytes of chars (codes 0..255).
TCharSet StrToCharSet(std::string_view chars);

QString TrimRightCharSet(const QString& s, const TCharSet& set);
QString TrimLeftCharSet(const QString& s, const TCharSet& set);
QString TrimCharSet(const QString& s, const TCharSet& set);

// n characters of pattern repeated; empty for an empty pattern or n < 1.
QString RepeatPattern(const QString& pattern, int n);
// s filled to n characters with the pattern before (left) or after (right) it; a longer s is cut
// to its first n characters.
QString PadLeftPattern(const QString& s, int n, const QString& pattern);
QString PadRightPattern(const QString& s, int n, const QString& pattern);
// s without its last n characters.
QString CutRight(const QString& s, int n);

// 1-based position of subStr in s from position start on (substringMode), or start when the rest
// of s from start equals subStr (whole-string mode); 0 when not found. ignoreCase compares in
// upper case.
int FindSubString(const QString& subStr, const QString& s, int start, bool ignoreCase,
                  bool substringMode);
// Replaces every occurrence from left to right, never searching the inserted text again
// (substringMode), or the whole of s when it equals subStr; says whether anything matched.
bool ReplaceSubString(QString& s, const QString& subStr, const QString& newStr, bool ignoreCase,
                      bool substringMode);

// "N stem+ending" with the Polish ending of grammatical class 1..4 for the count n.
QString PolishCountPhrase(int grammarClass, int n, const QString& stem);

// Every CR and LF becomes a space.
QString CRLFToSpaces(const QString& s);

bool IsNewString(const QString& s, const TArrayOfString& a, bool ignoreCase);
void AddUniqueString(const QString& s, TArrayOfString& a, bool check, bool ignoreCase);
// Ascending by code units.
void SortStrings(TArrayOfString& a);

} // namespace corvane
