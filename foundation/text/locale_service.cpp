#include "foundation/text/locale_service.h"

#include "foundation/core/errors.h"
#include "foundation/text/number_text.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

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

// The pattern Qt is handed at once, at least, where a pattern must be cut.
constexpr qsizetype kPatternPiece = 32;
// A run of one letter is cut only after a multiple of every token length Qt reads from one (1 to
// 4): while at least that many remain, Qt reads a run in tokens of the greatest length.
constexpr qsizetype kRunCut = 12;
// The texts of the pieces kept while a pattern is read.
constexpr qsizetype kKnownPieces = 256;

// Where a pattern is cut into pieces, as Qt reads it: "''" outside quotes is one quote, a quote
// starts a text that runs to the next lone quote (inside it "''" is one quote), and "a" or "A"
// followed by "p" or "P" is one token. Cuts fall outside quotes, between tokens. twelveHour: an
// "a" or "A" outside quotes, by which Qt reads every "h" as the 12-hour clock.
std::vector<qsizetype> PatternCuts(QStringView pattern, bool& twelveHour) {
    const qsizetype n = pattern.size();
    std::vector<qsizetype> cuts;
    twelveHour = false;
    qsizetype pieceStart = 0;
    QChar runChar;
    qsizetype runLength = 0; // 0 after a quote
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            qsizetype j = i + 1;
            if (j < n && pattern[j] == u'\'') {
                ++j;
            } else {
                while (j < n && !(pattern[j] == u'\'' && !(j + 1 < n && pattern[j + 1] == u'\'')))
                    j += pattern[j] == u'\'' ? 2 : 1;
                if (j < n)
                    ++j;
            }
            i = j;
            runLength = 0;
        } else {
            if (c == u'a' || c == u'A')
                twelveHour = true;
            runLength = runLength > 0 && runChar == c ? runLength + 1 : 1;
            runChar = c;
            ++i;
        }
        if (i >= n || i - pieceStart < kPatternPiece)
            continue;
        const QChar next = pattern[i];
        bool cut = true;
        if (runLength > 0 && next == runChar)
            cut = runLength % kRunCut == 0;
        else if (runLength > 0 && (runChar == u'a' || runChar == u'A'))
            cut = next != u'p' && next != u'P';
        if (cut) {
            cuts.push_back(i);
            pieceStart = i;
        }
    }
    return cuts;
}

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

std::optional<QString> LocaleFormatDateTime(const QLocale& locale, const QDateTime& dateTime,
                                            QStringView pattern, qsizetype limit) {
    bool twelveHour = false;
    std::vector<qsizetype> cuts = PatternCuts(pattern, twelveHour);
    if (cuts.empty()) {
        QString whole = locale.toString(dateTime, pattern);
        if (whole.size() > limit)
            return std::nullopt;
        return whole;
    }
    cuts.push_back(pattern.size());
    // Each piece of a 12-hour pattern starts with an "a" of its own, so that Qt reads its hours
    // as the whole pattern's; its text is taken off again.
    const QString marker = QStringLiteral("a''");
    const qsizetype markerSize = twelveHour ? locale.toString(dateTime, marker).size() : 0;
    // A long pattern mostly repeats its pieces (a run of one letter, a padded text): each piece
    // goes to Qt once.
    QHash<QString, QString> texts;
    QString result;
    qsizetype from = 0;
    for (const qsizetype to : cuts) {
        const QString piece = pattern.mid(from, to - from).toString();
        from = to;
        auto known = texts.constFind(piece);
        if (known == texts.cend()) {
            const QString text = locale.toString(dateTime, twelveHour ? marker + piece : piece);
            if (texts.size() >= kKnownPieces)
                texts.clear();
            known = texts.insert(piece, text.mid(markerSize));
        }
        if (result.size() + known->size() > limit)
            return std::nullopt;
        result += *known;
    }
    return result;
}

} // namespace corvane
