/*
 * Formats text for the run log: a memory size in KB, MB or GB, and the two-table statistics block
 * of an MST run. Decimal numbers use the user's decimal separator.
 */
#include "engine/run_log.h"

#include "foundation/text/locale_service.h"
#include "foundation/text/number_text.h"

namespace corvane {

QString MemorySizeText(int64_t bytes) {
    constexpr int64_t kMiB = 1048576, kGiB = 1073741824;
    // The bounds are inclusive, so exactly 1 MiB gives "1024KB". Integer division truncates, so
    // anything below 1 KiB gives "0KB".
    if (bytes <= kMiB)
        return QString::number(bytes / 1024) + QStringLiteral("KB");
    if (bytes <= kGiB)
        return QString::number(bytes / kMiB) + QStringLiteral("MB");
    // Past 1 GiB the value is divided as a double and kept to two decimals, e.g. 1610612736 bytes
    // gives 1.50. The dot written by QString::number is then swapped for the locale's separator.
    QString text = QString::number(static_cast<double>(bytes) / kGiB, 'f', 2);
    text.replace(u'.', LocaleDecimalSeparator());
    return text + QStringLiteral("GB");
}

namespace {

QString Number6(double x) {
    return FloatToStrGeneral(x, LocaleDecimalSeparator(), 6, 2);
}

QString ValuesLine(int count, double sum, double mean, double deviation) {
    return QString::number(count) + u'\t' + Number6(sum) + u'\t' + Number6(mean) + u'\t' +
           Number6(deviation);
}

} // namespace

QStringList StatisticsLines(const TPathStatistics& stats, int pathCount, int terminalCount) {
    const QString rule(44, u'-');
    const QString header = QStringLiteral("Count\tSum\tMean\tStd.Dev.");
    // The block opens with an empty line that sets it apart from the log entries before it.
    QStringList lines{QString()};
    // A spanning tree over n terminals has n - 1 edges, so any other path count marks the block as
    // partial. For example, 5 terminals with 3 paths report 1 edge missing.
    const bool partial = pathCount != terminalCount - 1;
    if (partial)
        lines << QStringLiteral("Complete MST cannot be found: %1 edge(s) missing")
                     .arg(terminalCount - 1 - pathCount);
    const QString prefix = partial ? QStringLiteral("Partial ") : QString();
    lines << prefix + QStringLiteral("MST Paths Weight Statistics") << rule << header
          << ValuesLine(stats.Count, stats.WeightSum, stats.WeightMean, stats.WeightStdDev)
          << QString() << prefix + QStringLiteral("MST Paths Steps Statistics") << rule << header
          << ValuesLine(stats.Count, stats.StepsSum, stats.StepsMean, stats.StepsStdDev);
    return lines;
}

} // namespace corvane
