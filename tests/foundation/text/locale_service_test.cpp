#include "foundation/text/locale_service.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

#include <random>

namespace corvane {
namespace {

const QLocale kLocales[] = {QLocale(QLocale::Polish, QLocale::Poland),
                            QLocale(QLocale::English, QLocale::UnitedStates),
                            QLocale(QLocale::Korean, QLocale::SouthKorea)};
// Afternoon, midnight, the first and the last moment of the calendar.
const QDateTime kMoments[] = {QDateTime(QDate(2024, 3, 15), QTime(13, 5, 7, 89), Qt::UTC),
                              QDateTime(QDate(2000, 6, 1), QTime(0, 30, 0, 5), Qt::UTC),
                              QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
                              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)};

// Long patterns go to Qt in pieces, and must read as Qt reads them whole: runs of one letter cut
// across Qt's tokens, quoted texts, "''", "ap", and an "a" far from the hours it turns to the
// 12-hour clock.
TEST(LocaleFormatDateTime, LongPatternsReadAsQtReadsThemWhole) {
    const QString cases[] = {
        QString(100, u'h') + u'a',
        u'A' + QString(100, u'h'),
        QStringLiteral("'") + QString(100, u'h') + QStringLiteral("' a h"),
        QString(99, u'h') + QStringLiteral("'a"),
        QStringLiteral("ap").repeated(40) + QStringLiteral("Ap").repeated(40) + u'h',
        QString(37, u'a') + QStringLiteral("p") + QString(47, u'A') + QStringLiteral("P hh"),
        QString(103, u'\''),
        QStringLiteral("'x''y'").repeated(30) + QString(40, u'd'),
        QString(61, u'y') + QString(61, u'z') + QString(61, u't') + QString(61, u'M'),
        [] {
            // Hundreds of pieces, each of its own.
            QString distinct;
            for (int i = 0; i < 1000; ++i)
                distinct += QStringLiteral("'%1' hh:mm ap ").arg(i);
            return distinct;
        }(),
    };
    for (const QString& pattern : cases)
        for (const QLocale& locale : kLocales)
            for (const QDateTime& moment : kMoments)
                EXPECT_EQ(LocaleFormatDateTime(locale, moment, pattern, 1 << 20),
                          locale.toString(moment, pattern))
                    << pattern.toStdString();

    std::mt19937 random(7);
    const QString letters = QStringLiteral("yMdhHmsaApPzt' :x.ł");
    for (int n = 0; n < 3000; ++n) {
        QString pattern;
        const int length = int(random() % 300);
        while (pattern.size() < length) {
            const QChar c = letters[int(random() % letters.size())];
            pattern += QString(random() % 4 == 0 ? int(random() % 30) : 1 + int(random() % 3), c);
        }
        const QLocale& locale = kLocales[random() % 3];
        const QDateTime& moment = kMoments[random() % 4];
        ASSERT_EQ(LocaleFormatDateTime(locale, moment, pattern, 1 << 20),
                  locale.toString(moment, pattern))
            << pattern.toStdString();
    }
}

TEST(LocaleFormatDateTime, TheTextStopsAtTheLimit) {
    const QLocale& locale = kLocales[1];
    const QDateTime& moment = kMoments[0];
    for (const qsizetype length : {10, 1000}) {
        const QString pattern(length, u't'); // "UTC" for each letter
        EXPECT_EQ(LocaleFormatDateTime(locale, moment, pattern, 3 * length)->size(), 3 * length);
        EXPECT_FALSE(LocaleFormatDateTime(locale, moment, pattern, 3 * length - 1));
    }
}

} // namespace
} // namespace corvane
