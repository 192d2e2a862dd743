/*
 * Tests TMobilityTable and TMobilityMatrix, which read tab-separated files keyed by a coverage
 * column and give per-patch node resistances and per-pair transfer resistances. Classes the file
 * lacks get a default value. The fixture writes and opens a four-patch coverage in SetUp before
 * each test, and File writes each text to a fresh numbered file. Format settings stay US English
 * throughout each test, so a decimal comma that is accepted is not due to the locale.
 */
#include "coverage_files.h"
#include "engine/coverage.h"
#include "engine/engine_errors.h"
#include "engine/mobility.h"
#include "foundation/text/locale_service.h"
#include "graphics/map_object_container.h"
#include "support/time_limit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace corvane;
using namespace corvane::test;

namespace {

// Four patches of the classes 2, 10, 5 and 2 (a numeric column) and the names a, b, c, a.
class MobilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        TCoverageSpec spec;
        spec.Fields = {{"KLASA", 'N', 3}, {"NAME", 'C', 4}};
        const char* classes[] = {"2", "10", "5", "2"};
        const char* names[] = {"a", "b", "c", "a"};
        for (int i = 0; i < 4; ++i) {
            spec.Rings.push_back(Square(19 + i, 50));
            spec.Records.push_back({classes[i], names[i]});
        }
        Coverage = std::make_unique<TShapefile>(WriteCoverage(Dir.path(), "cov", spec));
        Coverage->Open(Layer);
    }

    // The counter numbers the files, so texts written within one test never overwrite each other.
    QString File(const QByteArray& text) {
        const QString name = Dir.filePath(QStringLiteral("f%1.txt").arg(++m_files));
        corvane::testing::WriteFileBytes(name, text);
        return name;
    }

    // Returns the exception's message, or an empty string when the table builds without error.
    QString TableError(const QByteArray& text) {
        try {
            TMobilityTable table(File(text), *Coverage, 1.0);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }

    QTemporaryDir Dir;
    TMapObjectContainer Layer;
    std::unique_ptr<TShapefile> Coverage;
    TScopedFormatSettings Locale{QLocale(QLocale::English, QLocale::UnitedStates)};

private:
    int m_files = 0;
};

} // namespace

TEST_F(MobilityTest, TableResistances) {
    // Blank lines and a tab-only line are skipped, "2,5" reads as 2.5, and the header "klasa"
    // matches the coverage's KLASA regardless of case.
    TMobilityTable table(File("klasa\tsummer\twinter\n2\t2,5\t4\n10\t7.5\t8\n\n99\t1\t1\n\t\n"),
                         *Coverage, 1.0);
    EXPECT_EQ(table.ColumnNames, (TArrayOfString{"klasa", "summer", "winter"}));
    // Classes 2 and 10 are both found although their texts sort the other way.
    EXPECT_EQ(table.NodeResistance(0), 2.5);
    EXPECT_EQ(table.NodeResistance(1), 7.5);
    EXPECT_EQ(table.NodeResistance(2), 1.0); // class 5 not in the file: the default
    EXPECT_EQ(table.NodeResistance(3), 2.5);
    // Class 99 is in the file but in no patch; it is listed in quotes followed by a space.
    EXPECT_EQ(table.MissingValues, "\"99\" ");
    table.SetCurrentColumn(1);
    EXPECT_EQ(table.NodeResistance(1), 8.0);
    // SetCurrentColumn clamps to the value columns: -1 becomes 0, and 7 becomes 1, the last of
    // two.
    table.SetCurrentColumn(-1);
    EXPECT_EQ(table.CurrentColumn(), 0);
    table.SetCurrentColumn(7);
    EXPECT_EQ(table.CurrentColumn(), 1);
}

TEST_F(MobilityTest, TableMessages) {
    struct {
        QByteArray text;
        QString message;
    } cases[] = {
        {"", "Empty file"},
        {"klasa\n2\n", "Too few columns (at least one for classes and one for values)"},
        {"kind\tv\n", "Class column \"kind\" does not match any column in shapefile"},
        {"klasa\tv\tw\n2\t1\t2\t3\n", "Wrong number of items in row 2"},
        {"klasa\tv\n\n2\t1\n5\tfast\n", "Non-numeric value \"fast\" in row 4"},
        {"klasa\tv\n2\t1\n10\n", "Wrong number of items in row 3"},
    };
    // Row numbers count the header as row 1 and include blank lines, so "fast" is in row 4, after
    // the header, a blank line and class 2's row.
    for (const auto& c : cases)
        EXPECT_EQ(TableError(c.text), c.message) << c.text.toStdString();
}

TEST_F(MobilityTest, TextClassColumn) {
    // The default 9.0 applies to patch 2, whose name "c" the file lacks.
    TMobilityTable table(File("NAME\tv\nb\t3\na\t4\n"), *Coverage, 9.0);
    EXPECT_EQ(table.NodeResistance(0), 4.0);
    EXPECT_EQ(table.NodeResistance(1), 3.0);
    EXPECT_EQ(table.NodeResistance(2), 9.0);
}

// Only cells on or right of the diagonal are read, and each pair looks up the same cell in either
// order, so the 99s below the diagonal never count.
TEST_F(MobilityTest, TransferMatrix) {
    // Classes 2, 5, 10 of the coverage; the file also names 7, which the coverage lacks.
    TMobilityMatrix m(File("KLASA\t2\t5\t10\t7\n"
                           "2\t0\t1,5\t3\t9\n"
                           "5\t99\t0\t4\t9\n"
                           "10\t99\t99\t0\t9\n"
                           "7\t9\t9\t9\t0\n"
                           "\n\t\n"),
                      *Coverage, 1.0);
    // Patches 0 and 3 are class 2, 1 is class 10, 2 is class 5.
    EXPECT_EQ(m.TransferResistance(0, 2), 1.5);
    EXPECT_EQ(m.TransferResistance(2, 0), 1.5); // the cell left of the diagonal is ignored
    EXPECT_EQ(m.TransferResistance(0, 1), 3.0);
    EXPECT_EQ(m.TransferResistance(2, 1), 4.0);
    EXPECT_EQ(m.TransferResistance(0, 3), 1.0); // the diagonal keeps the default
    // Class 7 is reported twice, once for its header column and once for its row.
    EXPECT_EQ(m.MissingValues, "\"7\" \"7\" ");
}

TEST_F(MobilityTest, WideMatrixReadsInLinearTime) {
    // A header of 10,000 cells over 9,999 one-word lines: 40 KB that no line fills.
    QByteArray text = "KLASA" + QByteArray(10000, '\t') + "\n";
    for (int i = 1; i < 10000; ++i)
        text += "2\n";
    const QString name = File(text);
    // Building the matrix must finish within 30 seconds despite the very long header; patches 0
    // and 1 then keep the default 1.0.
    corvane::testing::RunWithin(std::chrono::seconds(30), "the wide matrix", [&] {
        TMobilityMatrix m(name, *Coverage, 1.0);
        EXPECT_EQ(m.TransferResistance(0, 1), 1.0);
    });
}

TEST_F(MobilityTest, TransferMatrixMessages) {
    struct {
        QByteArray text;
        QString message;
    } cases[] = {
        {"", "Empty file"},
        {"KLASA\t2\t5\t10\n2\t0\t1\t1\n5\t0\t0\t1\n",
         "Too few rows (must be 4 including header row)"},
        {"KLASA\t2\t5\t10\n2\t0\t1\t1\n5\t0\t0\t1\n10\t0\t0\t0\n2\t0\t0\t0\n",
         "Too many rows (must be 4 including header row)"},
        {"KLASA\t2\t5\t10\n2\t0\t1\t1\n5\t0\t0\t1\n10\t0\t0\t0\n\t\n\n\t\n7\n",
         "Too many rows (must be 4 including header row)"},
        {"KLASA\t2\t5\t10\n2\t0\t1\n5\t0\t0\t1\n", "Non-numeric value \"\" in row 2 EConvertError"},
        {"KLASA\t2\t5\n2\t0\tx\n5\t0\t0\n", "Non-numeric value \"x\" in row 2 EConvertError"},
        {"TYPE\t2\n2\t0\n", "Class column \"TYPE\" does not match any column in shapefile"},
    };
    // The row count must be the coverage's three classes plus the header. Trailing blank or
    // tab-only lines are not counted, but a later "7" is. A short row's missing cell reads as ""
    // and fails conversion.
    for (const auto& c : cases) {
        QString message;
        try {
            TMobilityMatrix m(File(c.text), *Coverage, 1.0);
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, c.message) << c.text.toStdString();
    }
}

// The codes 3000000000 and 9000000000 exceed the 32-bit integer range, yet each must match its own
// row, leaving no class missing.
TEST(MobilityClasses, SixtyFourBitClassCodesAreFound) {
    QTemporaryDir dir;
    TCoverageSpec spec;
    spec.Fields = {{"CODE", 'N', 12}};
    const char* codes[] = {"3000000000", "7", "9000000000"};
    for (int i = 0; i < 3; ++i) {
        spec.Rings.push_back(Square(19 + i, 50));
        spec.Records.push_back({codes[i]});
    }
    TMapObjectContainer layer;
    TShapefile coverage(WriteCoverage(dir.path(), "cov", spec));
    coverage.Open(layer);
    const QString name = dir.filePath("t.txt");
    corvane::testing::WriteFileBytes(name, "CODE\tv\n3000000000\t4\n9000000000\t6\n7\t2\n");
    TMobilityTable table(name, coverage, 1.0);
    EXPECT_EQ(table.NodeResistance(0), 4.0);
    EXPECT_EQ(table.NodeResistance(1), 2.0);
    EXPECT_EQ(table.NodeResistance(2), 6.0);
    EXPECT_TRUE(table.MissingValues.isEmpty());
}
