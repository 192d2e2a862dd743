#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace corvane {

// Substring search over UTF-16 code units that stays linear in the lengths of both texts: the
// needle's border table is built once, and the text is never scanned back.
class TTextSearch {
public:
    explicit TTextSearch(QStringView needle);

    // The first occurrence in text at or after from (0-based); -1 for none. An empty needle is
    // found at from while from lies within text or at its end.
    qsizetype IndexIn(QStringView text, qsizetype from = 0) const;
    qsizetype NeedleSize() const { return m_needle.size(); }

private:
    QString m_needle;
    // m_border[i]: the length of the longest proper border of the needle's first i + 1 units.
    std::vector<qsizetype> m_border;
};

// The first occurrence of needle in text at or after from, as TTextSearch finds it.
qsizetype IndexOfText(QStringView text, QStringView needle, qsizetype from = 0);

// text with the occurrences of needle replaced by with, in one pass: taken from left to right,
// each search going on after the previous occurrence, so that overlapping ones are skipped; an
// empty needle replaces nothing. Nothing, as soon as the result would pass limit units.
std::optional<QString> ReplaceMatches(QStringView text, QStringView needle, QStringView with,
                                      qsizetype limit);

// text with the needleSize units at each of the ascending, non-overlapping starts replaced.
QString SpliceMatches(QStringView text, const std::vector<qsizetype>& starts, qsizetype needleSize,
                      QStringView with);

} // namespace corvane
