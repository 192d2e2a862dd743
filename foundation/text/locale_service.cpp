#include "foundation/text/locale_service.h"

#include "foundation/core/errors.h"
#include "foundation/text/number_text.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QTime>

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

} // namespace corvane
