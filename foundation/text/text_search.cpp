/*
 * Runs a Knuth–Morris–Pratt search over UTF-16 units. The constructor copies the needle and builds
 * its border table, and IndexIn walks the text once, falling back through the table on a mismatch.
 * IndexOfText builds a searcher for a single call. ReplaceMatches uses one searcher for a bounded
 * left-to-right replacement, and SpliceMatches rebuilds a text from match starts found elsewhere.
 */
#include "foundation/text/text_search.h"

#include <algorithm>

namespace corvane {

TTextSearch::TTextSearch(QStringView needle) : m_needle(needle.toString()) {
    const qsizetype m = m_needle.size();
    m_border.assign(size_t(m), 0);
    const QChar* p = m_needle.constData();
    qsizetype k = 0;
    for (qsizetype i = 1; i < m; ++i) {
        // Falls back through shorter borders until the next unit can extend one; for needle
        // "abab", m_border becomes 0, 0, 1, 2.
        while (k > 0 && p[i] != p[k])
            k = m_border[size_t(k - 1)];
        if (p[i] == p[k])
            ++k;
        m_border[size_t(i)] = k;
    }
}

qsizetype TTextSearch::IndexIn(QStringView text, qsizetype from) const {
    const qsizetype n = text.size();
    const qsizetype m = m_needle.size();
    if (from < 0)
        from = 0;
    // A from past the end, or too little text left for the needle, finds nothing.
    if (from > n || m > n - from)
        return -1;
    if (m == 0)
        return from;
    const QChar* p = m_needle.constData();
    qsizetype k = 0;
    for (qsizetype i = from; i < n; ++i) {
        const QChar c = text[i];
        while (k > 0 && c != p[k])
            k = m_border[size_t(k - 1)];
        // On a full match the needle started m - 1 units before i; k needs no reset because the
        // function returns.
        if (c == p[k] && ++k == m)
            return i - m + 1;
    }
    return -1;
}

qsizetype IndexOfText(QStringView text, QStringView needle, qsizetype from) {
    return TTextSearch(needle).IndexIn(text, from);
}

std::optional<QString> ReplaceMatches(QStringView text, QStringView needle, QStringView with,
                                      qsizetype limit) {
    if (needle.isEmpty())
        return text.size() > limit ? std::nullopt : std::optional<QString>(text.toString());
    const TTextSearch search(needle);
    QString result;
    // A replacement no longer than its needle makes no result longer than the text.
    if (with.size() <= needle.size())
        result.reserve(std::min(text.size(), limit));
    qsizetype done = 0;
    for (qsizetype p = search.IndexIn(text); p >= 0; p = search.IndexIn(text, done)) {
        // The check runs before appending, so the result is abandoned as soon as the next piece
        // would pass limit.
        if (result.size() + (p - done) + with.size() > limit)
            return std::nullopt;
        result.append(text.mid(done, p - done));
        result.append(with);
        done = p + needle.size();
    }
    if (result.size() + (text.size() - done) > limit)
        return std::nullopt;
    result.append(text.mid(done));
    return result;
}

QString SpliceMatches(QStringView text, const std::vector<qsizetype>& starts, qsizetype needleSize,
                      QStringView with) {
    QString result;
    // A with shorter than the needle makes this reservation smaller than the text.
    result.reserve(text.size() + qsizetype(starts.size()) * (with.size() - needleSize));
    qsizetype done = 0;
    for (const qsizetype p : starts) {
        result.append(text.mid(done, p - done));
        result.append(with);
        done = p + needleSize;
    }
    result.append(text.mid(done));
    return result;
}

} // namespace corvane
