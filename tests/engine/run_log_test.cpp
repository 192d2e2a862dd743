/*
 * Checks the run log's text formatting: memory sizes in KB, MB or GB, and the block of MST path
 * statistics lines. Each test first sets a scoped locale, so decimal separators and number forms
 * are fixed.
 */
#include "engine/run_log.h"
#include "foundation/text/locale_service.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;

TEST(RunLogTest, MemorySizeText) {
    TScopedFormatSettings locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // 1048576 bytes is exactly 1024 KB and still prints in KB; one byte more moves to MB as a
    // whole 1.
    EXPECT_EQ(MemorySizeText(1048576), "1024KB");
    EXPECT_EQ(MemorySizeText(1048577), "1MB");
    // 1610612736 is 1.5 × 1024³, printed with two decimals in GB.
    EXPECT_EQ(MemorySizeText(1610612736), "1.50GB");
    EXPECT_EQ(MemorySizeText(0), "0KB");
}

TEST(RunLogTest, StatisticsBlock) {
    TScopedFormatSettings locale(QLocale(QLocale::English, QLocale::UnitedStates));
    TPathStatistics s;
    s.Count = 3;
    s.WeightSum = 6;
    s.WeightMean = 2;
    s.WeightStdDev = std::sqrt(2.0 / 3.0);
    s.StepsSum = 9;
    s.StepsMean = 3;
    s.StepsStdDev = 0;
    QStringList lines = StatisticsLines(s, 3, 4);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "MST Paths Weight Statistics");
    EXPECT_EQ(lines[2], QString(44, u'-'));
    EXPECT_EQ(lines[3], "Count\tSum\tMean\tStd.Dev.");
    // The standard deviation sqrt(2/3) prints with six significant digits.
    EXPECT_EQ(lines[4], "3\t6\t2\t0.816497");
    EXPECT_EQ(lines[6], "MST Paths Steps Statistics");
    EXPECT_EQ(lines[9], "3\t9\t3\t0");

    // The fourth argument goes from 4 to 5 with three paths, so one edge is missing. The block
    // gains a notice line, and its headings become Partial.
    lines = StatisticsLines(s, 3, 5);
    EXPECT_EQ(lines[1], "Complete MST cannot be found: 1 edge(s) missing");
    EXPECT_EQ(lines[2], "Partial MST Paths Weight Statistics");
    EXPECT_EQ(lines[7], "Partial MST Paths Steps Statistics");

    const double nan = std::nan("");
    const TPathStatistics none{0, 0, nan, nan, 0, nan, nan};
    lines = StatisticsLines(none, 0, 1);
    EXPECT_EQ(lines[1], "MST Paths Weight Statistics");
    // A NaN mean and deviation print as NAN.
    EXPECT_EQ(lines[4], "0\t0\tNAN\tNAN");
    // Large and small values in exponent form, with a locale comma.
    TScopedFormatSettings polish(QLocale(QLocale::Polish, QLocale::Poland));
    TPathStatistics big{1, 12345678, 1.5e-7, 0, 1, 1, 0};
    EXPECT_EQ(StatisticsLines(big, 1, 2)[4], "1\t1,23457E07\t1,5E-07\t0");
}
