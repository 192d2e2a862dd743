#include "foundation/text/locale_service.h"

#include "foundation/core/errors.h"
#include "foundation/text/number_text.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace corvane {

namespace {

struct TState {
    std::mutex Mutex;
    TFormatSettings Settings = FormatSettingsFromLocale(QLocale::system());
    std::atomic<int> Generation{0};
};

TState& State() {
    static TState state;
    return state;
}

// A pattern this long, at most, goes to Qt at once without a look at how Qt reads it.
constexpr qsizetype kShortPattern = 32;
// A longer pattern goes to Qt at once when Qt reads no more than this many units for each unit of
// it, and the pattern is no longer than kWholePattern, so that the text Qt makes before the limit
// is checked stays small.
constexpr qsizetype kReadPerUnit = 8;
constexpr qsizetype kWholePattern = 4096;

// A letter Qt formats: the row of the texts of its tokens, and the longest token Qt reads of a
// run of it. Longest is 0 for a character Qt copies (the quote aside).
struct TLetter {
    int8_t Row = 0;
    int8_t Longest = 0;
};

// A row holds the texts of the tokens of one to four letters; of "a" and "A": alone, with "p",
// with "P".
constexpr int kRowTokens = 4;
constexpr int kLetterRows = 11;

constexpr std::array<TLetter, 128> kLetters = [] {
    std::array<TLetter, 128> letters{};
    const char rows[] = "yMdhHmsztaA";
    const int8_t longest[kLetterRows] = {4, 4, 4, 2, 2, 2, 2, 3, 1, 1, 1};
    for (int8_t row = 0; row < kLetterRows; ++row)
        letters[size_t(rows[row])] = {row, longest[row]};
    return letters;
}();

TLetter LetterOf(QChar c) {
    return c.unicode() < kLetters.size() ? kLetters[c.unicode()] : TLetter{};
}

// A text written straight into a string that grows by doubling: QString's own append costs many
// times the copy of the few units of a token.
class TTextWriter {
public:
    explicit TTextWriter(qsizetype expected) { m_text.resize(std::max<qsizetype>(expected, 16)); }

    qsizetype Size() const { return m_size; }

    void Put(QStringView part) {
        QChar* out = Grow(part.size());
        if (part.size() <= 4)
            for (const QChar c : part)
                *out++ = c;
        else
            std::copy(part.begin(), part.end(), out);
        m_size += part.size();
    }

    void Put(QStringView part, qsizetype times) {
        QChar* out = Grow(times * part.size());
        for (qsizetype k = 0; k < times; ++k)
            out = std::copy(part.begin(), part.end(), out);
        m_size += times * part.size();
    }

    QString Take() {
        m_text.truncate(m_size);
        return std::move(m_text);
    }

private:
    // Where the next extra units go, with room made for them.
    QChar* Grow(qsizetype extra) {
        if (m_size + extra > m_text.size())
            m_text.resize(std::max(2 * m_text.size(), m_size + extra));
        return m_text.data() + m_size;
    }

    QString m_text;
    qsizetype m_size = 0;
};

// The quoted text at the start of rest as Qt reads it: "''" is one quote, else the text runs to
// the next lone quote (within it "''" is one quote) or to the end. Appends what Qt makes of it to
// out, if given, and returns its length.
qsizetype ReadQuoted(QStringView rest, TTextWriter* out) {
    if (rest.size() > 1 && rest[1] == u'\'') {
        if (out)
            out->Put(u"'");
        return 2;
    }
    // Quoted texts are mostly a few units long, which a plain loop finds the end of soonest.
    qsizetype from = 1;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        if (rest[i] != u'\'')
            continue;
        const bool doubled = i + 1 < rest.size() && rest[i + 1] == u'\'';
        if (out)
            out->Put(rest.sliced(from, i - from + (doubled ? 1 : 0)));
        if (!doubled)
            return i + 1;
        from = ++i + 1;
    }
    if (out)
        out->Put(rest.sliced(from));
    return rest.size();
}

// Where the first "a" or "A" outside quotes stands, by which Qt reads every "h" as the 12-hour
// clock; -1 if there is none. Qt looks for it from the start at each "h" token.
qsizetype FirstDayPeriod(QStringView pattern) {
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'a' || c == u'A')
            return i;
        i += c == u'\'' ? ReadQuoted(pattern.sliced(i), nullptr) : 1;
    }
    return -1;
}

// About how many units Qt reads to format the whole pattern: at each token of a run of one letter
// it counts the rest of the run, and at each "h" token it looks for an "a".
qsizetype QtReadingOf(QStringView pattern) {
    qsizetype read = 0;
    qsizetype hours = 0;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const TLetter letter = LetterOf(c);
        if (!letter.Longest) {
            i += c == u'\'' ? ReadQuoted(pattern.sliced(i), nullptr) : 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        i += run;
        qsizetype tokens = 1;
        if (run <= letter.Longest) {
            read += run;
        } else {
            tokens = (run + letter.Longest - 1) / letter.Longest;
            read += tokens * run - letter.Longest * tokens * (tokens - 1) / 2;
        }
        if (c == u'h')
            hours += tokens;
    }
    if (hours) {
        const qsizetype period = FirstDayPeriod(pattern);
        read += hours * (period < 0 ? pattern.size() : period + 1);
    }
    return read;
}

// Whether Qt reads the whole pattern in time about linear in its length. Most patterns show it in
// a pass the compiler vectorizes, which costs a fraction of the count of what Qt reads: in runs of
// at most four units Qt reads at most 2.5 units for each, and at each "h" at most the pattern.
bool QtReadsLinearly(QStringView pattern) {
    const char16_t* p = pattern.utf16();
    const qsizetype n = pattern.size();
    qsizetype hours = 0;
    unsigned longRun = 0;
    for (qsizetype i = 0; i < n; ++i)
        hours += p[i] == u'h';
    for (qsizetype i = 4; i < n; ++i)
        longRun |= unsigned(p[i] == p[i - 1]) & unsigned(p[i] == p[i - 2]) &
                   unsigned(p[i] == p[i - 3]) & unsigned(p[i] == p[i - 4]);
    if (!longRun && 3 + hours <= kReadPerUnit)
        return true;
    return QtReadingOf(pattern) <= kReadPerUnit * n;
}

// The texts of the letter tokens of one pattern, each asked of Qt once.
class TLetterTexts {
public:
    TLetterTexts(QStringView pattern, const TPatternFormat& format)
        : m_pattern(pattern), m_format(format) {}

    // The token at the start of rest, which starts with a letter Qt formats, as Qt cuts it: a
    // run of the letter up to the longest token of it ("y" reads 1, 2 or 4, "z" 1 or 3), "a" or
    // "A" with a "p" or "P" after it. Its length, and its text.
    std::pair<qsizetype, const QString&> Of(QStringView rest, TLetter letter) {
        qsizetype length = 1;
        int column = 0;
        if (letter.Longest == 1 && (rest[0] == u'a' || rest[0] == u'A')) {
            if (rest.size() > 1 && (rest[1] == u'p' || rest[1] == u'P')) {
                length = 2;
                column = rest[1] == u'p' ? 1 : 2;
            }
        } else {
            while (length < letter.Longest && length < rest.size() && rest[length] == rest[0])
                ++length;
            if ((rest[0] == u'y' && length == 3) || (rest[0] == u'z' && length == 2))
                --length;
            column = int(length) - 1;
        }
        const int slot = letter.Row * kRowTokens + column;
        if (!(m_known >> slot & 1))
            Ask(rest.first(length), slot);
        return {length, m_texts[size_t(slot)]};
    }

private:
    // An "h" of the 12-hour clock goes to Qt after an "a", whose text is taken off again. Kept
    // out of Of, which runs for every token.
    [[gnu::noinline]] void Ask(QStringView token, int slot) {
        QString text;
        if (token[0] == u'h' && TwelveHourClock()) {
            const qsizetype marker = Of(u"a", LetterOf(u'a')).second.size();
            text = m_format(u'a' + token.toString()).mid(marker);
        } else {
            text = m_format(token);
        }
        m_texts[size_t(slot)] = std::move(text);
        m_known |= uint64_t(1) << slot;
    }

    bool TwelveHourClock() {
        if (!m_twelveHour)
            m_twelveHour = FirstDayPeriod(m_pattern) >= 0;
        return *m_twelveHour;
    }

    QStringView m_pattern;
    const TPatternFormat& m_format;
    std::optional<bool> m_twelveHour;
    std::array<QString, kLetterRows * kRowTokens> m_texts;
    uint64_t m_known = 0;
};

} // namespace

TFormatSettings FormatSettingsFromLocale(const QLocale& locale) {
    TFormatSettings s;
    s.Locale = locale;
    const QString point = locale.decimalPoint();
    s.DecimalSeparator = point.isEmpty() ? QChar(u'.') : point[0];
    s.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    // The long time format of a locale may name the time zone, which a date value does not have.
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(u't');
    s.LongTimeFormat = time.trimmed();
    return s;
}

TFormatSettings CurrentFormatSettings() {
    TState& st = State();
    std::lock_guard lock(st.Mutex);
    return st.Settings;
}

void SetFormatSettings(const TFormatSettings& settings) {
    TState& st = State();
    std::lock_guard lock(st.Mutex);
    st.Settings = settings;
    st.Generation.fetch_add(1, std::memory_order_release);
}

TScopedFormatSettings::TScopedFormatSettings(const TFormatSettings& settings)
    : m_previous(CurrentFormatSettings()) {
    SetFormatSettings(settings);
}

TScopedFormatSettings::TScopedFormatSettings(const QLocale& locale)
    : TScopedFormatSettings(FormatSettingsFromLocale(locale)) {}

TScopedFormatSettings::~TScopedFormatSettings() {
    SetFormatSettings(m_previous);
}

QChar LocaleDecimalSeparator() {
    TState& st = State();
    std::lock_guard lock(st.Mutex);
    return st.Settings.DecimalSeparator;
}

QString LocaleUpperCase(const QString& s) {
    QString result = s;
    QChar* out = result.data();
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result[i];
        if (c.isHighSurrogate() && i + 1 < result.size() && result[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, result[i + 1]);
            const char32_t up = QChar::toUpper(cp);
            if (QChar::requiresSurrogates(up)) {
                out[i] = QChar(QChar::highSurrogate(up));
                out[i + 1] = QChar(QChar::lowSurrogate(up));
            }
            ++i;
        } else {
            const char32_t up = QChar::toUpper(c.unicode());
            if (!QChar::requiresSurrogates(up))
                out[i] = QChar(static_cast<char16_t>(up));
        }
    }
    return result;
}

int LocaleCompareStr(const QString& a, const QString& b) {
    // A collator is costly to build and not safe to share, so each thread keeps one for the
    // locale in force.
    struct TCache {
        int Generation = -1;
        QCollator Collator;
    };
    thread_local TCache cache;
    TState& st = State();
    const int generation = st.Generation.load(std::memory_order_acquire);
    if (cache.Generation != generation) {
        cache.Collator = QCollator(CurrentFormatSettings().Locale);
        cache.Collator.setCaseSensitivity(Qt::CaseSensitive);
        cache.Generation = generation;
    }
    return cache.Collator.compare(a, b);
}

QString LocaleFloatToStr(double x) {
    return FloatToStrGeneral(x, LocaleDecimalSeparator());
}

bool LocaleTryStrToFloat(const QString& s, double& x) {
    return TryStrToFloatSep(s, LocaleDecimalSeparator(), x);
}

QString LocaleTimeToStr(double dateTime) {
    if (!std::isfinite(dateTime))
        return QString();
    const TFormatSettings fs = CurrentFormatSettings();
    const qint64 ms = std::llround(std::fabs(dateTime - std::trunc(dateTime)) * 86400000.0);
    const QTime time = QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(ms, 86399999)));
    return fs.Locale.toString(time, fs.LongTimeFormat);
}

QString LocaleDateTimeToStr(double dateTime) {
    const TFormatSettings fs = CurrentFormatSettings();
    // The years 1 to 9999, as far as the date type reaches.
    if (!(dateTime > -693594.0 && dateTime < 2958466.0))
        throw EConvertError(QStringLiteral("%1 is not a valid date").arg(FloatToStrDot(dateTime)));
    const double days = std::trunc(dateTime);
    const qint64 ms = std::llround(std::fabs(dateTime - days) * 86400000.0);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    QString text = fs.Locale.toString(date, fs.ShortDateFormat);
    if (ms != 0) {
        const QTime time = QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(ms, 86399999)));
        text += u' ' + fs.Locale.toString(time, fs.LongTimeFormat);
    }
    return text;
}

std::optional<QString> FormatDateTimeByTokens(QStringView pattern, qsizetype limit,
                                              const TPatternFormat& format) {
    TLetterTexts letterTexts(pattern, format);
    // Most texts are about as long as their pattern; pages reserved beyond the text are never
    // touched.
    TTextWriter result(std::min(pattern.size(), limit));
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const TLetter letter = LetterOf(c);
        if (letter.Longest) {
            const auto [length, text] = letterTexts.Of(pattern.sliced(i), letter);
            if (length == letter.Longest && i + length < pattern.size() &&
                pattern[i + length] == c && c != u'a' && c != u'A') {
                // A long run repeats the longest token as often as it holds it whole ("a" and "A"
                // aside, whose last may take a "p"): its texts are copied at once.
                qsizetype end = i + length;
                while (end < pattern.size() && pattern[end] == c)
                    ++end;
                const qsizetype times = (end - i) / length;
                if (result.Size() + times * text.size() > limit)
                    return std::nullopt;
                result.Put(text, times);
                i += times * length;
                continue;
            }
            result.Put(text);
            i += length;
        } else if (c == u'\'') {
            i += ReadQuoted(pattern.sliced(i), &result);
        } else {
            // Qt copies the characters it does not read as they are.
            qsizetype end = i + 1;
            while (end < pattern.size() && !LetterOf(pattern[end]).Longest && pattern[end] != u'\'')
                ++end;
            result.Put(pattern.sliced(i, end - i));
            i = end;
        }
        if (result.Size() > limit)
            return std::nullopt;
    }
    return result.Take();
}

std::optional<QString> FormatDateTime(QStringView pattern, qsizetype limit,
                                      const TPatternFormat& format) {
    if (pattern.size() > kShortPattern &&
        (pattern.size() > kWholePattern || !QtReadsLinearly(pattern)))
        return FormatDateTimeByTokens(pattern, limit, format);
    QString text = format(pattern);
    if (text.size() > limit)
        return std::nullopt;
    return text;
}

std::optional<QString> LocaleFormatDateTime(const QLocale& locale, const QDateTime& dateTime,
                                            QStringView pattern, qsizetype limit) {
    // Qt makes nothing of an invalid moment, not even of the characters it would copy.
    if (!dateTime.isValid())
        return QString();
    return FormatDateTime(pattern, limit,
                          [&](QStringView part) { return locale.toString(dateTime, part); });
}

} // namespace corvane
