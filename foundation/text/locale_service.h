#pragma once

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace corvane {

// What the user's locale decides for texts: numbers and dates shown to the user, upper-casing and
// the ordering of texts. One process-wide setting, taken from the system at start and fixed by
// tests.
struct TFormatSettings {
    QLocale Locale;
    QChar DecimalSeparator;
    QString ShortDateFormat;
    QString LongTimeFormat;
};

TFormatSettings FormatSettingsFromLocale(const QLocale& locale);

TFormatSettings CurrentFormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

// Puts a locale in force for its lifetime and restores the previous one.
class TScopedFormatSettings {
public:
    explicit TScopedFormatSettings(const TFormatSettings& settings);
    explicit TScopedFormatSettings(const QLocale& locale);
    TScopedFormatSettings(const TScopedFormatSettings&) = delete;
    TScopedFormatSettings& operator=(const TScopedFormatSettings&) = delete;
    ~TScopedFormatSettings();

private:
    TFormatSettings m_previous;
};

QChar LocaleDecimalSeparator();
// Upper case character by character, so that positions in the text stay where they were.
QString LocaleUpperCase(const QString& s);
// Case-sensitive ordering by the locale's collation: negative, 0 or positive.
int LocaleCompareStr(const QString& a, const QString& b);
// The general float format of number_text.h with the locale's decimal separator.
QString LocaleFloatToStr(double x);
bool LocaleTryStrToFloat(const QString& s, double& x);
// The time of day of a date-time (or a duration under a day) in the long time format.
QString LocaleTimeToStr(double dateTime);
// The short date, followed by the long time unless the time is exactly midnight. A date outside
// the years 1 to 9999 raises EConvertError.
QString LocaleDateTimeToStr(double dateTime);

// Qt's formatting of one moment by a pattern.
using TPatternFormat = std::function<QString(QStringView pattern)>;

// What format makes of the whole pattern, asking it only for the tokens of the letters Qt formats,
// each distinct one once (an "h" of the 12-hour clock with an "a" in front), and copying the rest
// as Qt does; nothing as soon as the text would pass limit units. Qt recounts the rest of a run of
// one letter at each token it reads from it, and looks through the pattern for a 12-hour clock at
// each hour token, so some long patterns cost it time quadratic in their length; the tokens are
// the runs of a letter cut as Qt cuts them, and "a" or "A" with a "p" or "P" after it.
std::optional<QString> FormatDateTimeByTokens(QStringView pattern, qsizetype limit,
                                              const TPatternFormat& format);

// What format makes of the whole pattern: the pattern in one call where Qt reads it in time about
// linear in its length, else token by token; nothing if the text would pass limit units.
std::optional<QString> FormatDateTime(QStringView pattern, qsizetype limit,
                                      const TPatternFormat& format);

// locale.toString(dateTime, pattern), in time linear in the pattern; nothing if the text would
// pass limit units.
std::optional<QString> LocaleFormatDateTime(const QLocale& locale, const QDateTime& dateTime,
                                            QStringView pattern, qsizetype limit);

} // namespace corvane
