/*
 * Fuzzes the readers of a resistance table and a transfer matrix. The input is split into two
 * parts, each written to its own file, and both files are read against one fixed coverage of five
 * rows with an integer column and a text column. The table is queried for every node under each
 * column index from 0 through its column count, and the matrix for every pair of rows. Each stage
 * catches Exception on its own, so a table that fails still lets the matrix run.
 */
#include "fuzz_support.h"

#include "engine/coverage.h"
#include "engine/mobility.h"
#include "foundation/core/errors.h"

// The patch class resistance table and the class transfer matrix of a coverage of five patches
// whose classes are integers (KLASA) and texts (NAZWA).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    // The lambda runs once per process, and every run shares the same coverage.
    static const TShapefile coverage = [] {
        TShapefile c(QStringLiteral("coverage.shp"));
        c.RowCount = 5;
        c.ColCount = 2;
        c.ColDefs = {TExternalDataFile::MakeColDef(QStringLiteral("KLASA"),
                                                   TExtUnitype::Create(varInteger), 5),
                     TExternalDataFile::MakeColDef(QStringLiteral("NAZWA"),
                                                   TExtUnitype::Create(varString), 10)};
        // Data is stored column by column, five values each; both columns hold a null, and NAZWA's
        // last value is the text "2", a value KLASA holds as an integer.
        c.Data = {{TVariant(int32_t(1)), TVariant(int32_t(2)), TVariant(int32_t(2)),
                   TVariant(int32_t(10)), TVariant::Null()},
                  {TVariant(QStringLiteral("las")), TVariant(QStringLiteral("łąka")),
                   TVariant(QStringLiteral("las")), TVariant::Null(),
                   TVariant(QStringLiteral("2"))}};
        return c;
    }();
    const std::vector<QByteArray> parts = fuzz::SplitParts(data, size, 2);
    const QString table = fuzz::InputFile(QStringLiteral("table.txt"), parts[0]);
    const QString matrix = fuzz::InputFile(QStringLiteral("matrix.txt"), parts[1]);
    try {
        TMobilityTable t(table, coverage, 1.0);
        // The bound runs one past the last column name, so SetCurrentColumn also meets the index
        // ColumnNames has no entry for.
        for (size_t c = 0; c < t.ColumnNames.size() + 1; ++c) {
            t.SetCurrentColumn(int(c));
            for (int n = 0; n < coverage.RowCount; ++n)
                t.NodeResistance(n);
        }
    } catch (const Exception&) {
    }
    try {
        TMobilityMatrix m(matrix, coverage, 1.0);
        // Both indexes run over the coverage rows, so the matrix is asked for all 25 ordered
        // pairs, the diagonal included.
        for (int r = 0; r < coverage.RowCount; ++r)
            for (int c = 0; c < coverage.RowCount; ++c)
                m.TransferResistance(r, c);
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

// Each seed joins a table and a matrix in the order SplitParts returns them: the first keyed by
// KLASA with a comma decimal and an empty cell, the second keyed by NAZWA with non-ASCII names,
// the third with key column BRAK and a matrix row longer than its header.
std::vector<QByteArray> FuzzSeeds() {
    return {
        JoinParts({QByteArrayLiteral("KLASA\tlato\tzima\r\n1\t2.5\t3\r\n2\t0,5\t\r\n7\t1\t1\r\n"),
                   QByteArrayLiteral(
                       "KLASA\t1\t2\t10\r\n1\t0\t2\t3\r\n2\t2\t0\t1.5\r\n10\t3\t1,5\t0\r\n")}),
        JoinParts({QByteArrayLiteral("NAZWA\topór\nlas\t4\nłąka\t1e3\n"),
                   QByteArrayLiteral("NAZWA\tlas\tłąka\nlas\t0\t1\nłąka\t1\t0\n")}),
        JoinParts({QByteArrayLiteral("BRAK\tx\n1\t1\n"), QByteArrayLiteral("KLASA\t1\n2\t3\t4\n")}),
    };
}

} // namespace corvane::fuzz
