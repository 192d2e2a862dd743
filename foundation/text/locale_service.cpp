#include "foundation/text/locale_service.h"

#include "foundation/core/errors.h"
#include "foundation/text/number_text.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cmath>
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

// A pattern this long, at most, goes to Qt at once: Qt's reading of it costs little however it
// reads it, and less than that of its tokens one by one.
constexpr qsizetype kShortPattern = 32;
// The units of a longer pattern whose text is looked up at once, at least, and the texts of such
// spans kept while a pattern is read. A pattern that passes them costs the lookup of each token,
// never more calls to Qt.
constexpr qsizetype kSpan = 32;
constexpr qsizetype kKnownSpans = 4096;

// A part of a pattern as the key of its text. Qt's own hash of a text costs many times what a
// short token does, so the key hashes its units itself.
struct TPatternKey {
    QStringView Text;
    bool operator==(const TPatternKey& other) const {
        return std::equal(Text.begin(), Text.end(), other.Text.begin(), other.Text.end());
    }
};

size_t qHash(const TPatternKey& key, size_t seed) noexcept {
    size_t h = seed;
    for (const QChar c : key.Text)
        h = (h ^ c.unicode()) * 0x100000001b3;
    // The table takes the low bits, which the products fill only from the low bits of the units.
    return h ^ (h >> 29);
}

// The length of the token at the start of rest, as Qt reads a pattern: a run of one letter up to
// the longest token of the letter ("y" reads 1, 2 or 4 of a run, "z" 1 or 3), "a" or "A" with a
// "p" or "P" after it, "''" as one quote, a quoted text up to the next lone quote (in which "''"
// is one quote) or to the end, and the characters Qt copies as they are up to the next letter it
// reads.
qsizetype DateTokenLength(QStringView rest) {
    const QChar c = rest[0];
    qsizetype longest = 1;
    switch (c.unicode()) {
    case u'\'': {
        if (rest.size() > 1 && rest[1] == u'\'')
            return 2;
        qsizetype i = 1;
        while (i < rest.size() &&
               !(rest[i] == u'\'' && !(i + 1 < rest.size() && rest[i + 1] == u'\'')))
            i += rest[i] == u'\'' ? 2 : 1;
        return std::min(i + 1, rest.size());
    }
    case u'a':
    case u'A':
        return rest.size() > 1 && (rest[1] == u'p' || rest[1] == u'P') ? 2 : 1;
    case u'y':
    case u'M':
    case u'd':
        longest = 4;
        break;
    case u'z':
        longest = 3;
        break;
    case u'h':
    case u'H':
    case u'm':
    case u's':
        longest = 2;
        break;
    case u't':
        break;
    default: {
        qsizetype i = 1;
        while (i < rest.size() && !QStringView(u"yMdhHmsaAzt'").contains(rest[i]))
            ++i;
        return i;
    }
    }
    qsizetype n = 1;
    while (n < longest && n < rest.size() && rest[n] == c)
        ++n;
    return (c == u'y' && n == 3) || (c == u'z' && n == 2) ? n - 1 : n;
}

// Whether the pattern has an "a" or "A" token, by which Qt reads every "h" as the 12-hour clock.
bool HasTwelveHourClock(QStringView pattern) {
    for (qsizetype i = 0; i < pattern.size(); i += DateTokenLength(pattern.sliced(i)))
        if (pattern[i] == u'a' || pattern[i] == u'A')
            return true;
    return false;
}

// The texts of the tokens of one pattern, each distinct token asked of Qt once.
class TTokenTexts {
public:
    TTokenTexts(QStringView pattern, const TPatternFormat& format)
        : m_pattern(pattern), m_format(format) {}

    const QString& Of(QStringView token) {
        auto known = m_texts.constFind({token});
        if (known == m_texts.cend())
            known = m_texts.insert({token}, Ask(token));
        return *known;
    }

private:
    // An "h" of the 12-hour clock goes to Qt after an "a", whose text is taken off again.
    QString Ask(QStringView token) {
        if (token[0] != u'h')
            return m_format(token);
        if (!m_markerSize)
            m_markerSize = HasTwelveHourClock(m_pattern) ? m_format(u"a").size() : -1;
        if (*m_markerSize < 0)
            return m_format(token);
        return m_format(u'a' + token.toString()).mid(*m_markerSize);
    }

    QStringView m_pattern;
    const TPatternFormat& m_format;
    std::optional<qsizetype> m_markerSize; // -1 for the 24-hour clock
    QHash<TPatternKey, QString> m_texts;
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
    TTokenTexts tokenTexts(pattern, format);
    // A long pattern mostly repeats its spans of a few dozen units as well as its tokens, and a
    // short token costs more to look up than to copy: the text of each distinct span is kept.
    QHash<TPatternKey, QString> spanTexts;
    QString result;
    for (qsizetype from = 0; from < pattern.size();) {
        qsizetype to = from;
        while (to < pattern.size() && to - from < kSpan)
            to += DateTokenLength(pattern.sliced(to));
        const QStringView span = pattern.sliced(from, to - from);
        auto known = spanTexts.constFind({span});
        if (known == spanTexts.cend()) {
            QString text;
            for (qsizetype i = from; i < to;) {
                const QStringView token = pattern.sliced(i, DateTokenLength(pattern.sliced(i)));
                i += token.size();
                text += tokenTexts.Of(token);
            }
            if (spanTexts.size() >= kKnownSpans)
                spanTexts.clear();
            known = spanTexts.insert({span}, text);
        }
        from = to;
        if (result.size() + known->size() > limit)
            return std::nullopt;
        result += *known;
    }
    return result;
}

std::optional<QString> LocaleFormatDateTime(const QLocale& locale, const QDateTime& dateTime,
                                            QStringView pattern, qsizetype limit) {
    const TPatternFormat format = [&](QStringView part) { return locale.toString(dateTime, part); };
    if (pattern.size() > kShortPattern)
        return FormatDateTimeByTokens(pattern, limit, format);
    QString text = format(pattern);
    if (text.size() > limit)
        return std::nullopt;
    return text;
}

} // namespace corvane
