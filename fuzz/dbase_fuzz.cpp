/*
 * Fuzzes the dBASE importer with a table and its memo file taken from the two parts of the input.
 * It reads every column of every record, rewinds with SetToBegin and reads everything again. The
 * seeds come from the exporter in versions 3 and 4, with no rows and with three rows. They cover
 * character, numeric, date, logical and memo fields, plus a float field in version 4 only.
 */
#include "fuzz_support.h"

#include "foundation/core/errors.h"
#include "tables/dbase_exporter.h"
#include "tables/dbase_importer.h"

// A dBASE table and its memo file: every record and value, read twice.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    const std::vector<QByteArray> parts = fuzz::SplitParts(data, size, 2);
    const QString dbf = fuzz::InputFile(QStringLiteral("in.dbf"), parts[0]);
    fuzz::InputFile(QStringLiteral("in.dbt"), parts[1]);
    try {
        TdBASEImporter r(dbf);
        r.Open();
        // The second pass checks that rewinding restores a state from which every record can be
        // read again.
        for (int pass = 0; pass < 2; ++pass) {
            while (r.NextRecord())
                for (int c = 0; c < r.ColumnCount(); ++c)
                    r.GetVDataAsText(c);
            r.SetToBegin();
        }
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    struct TField {
        const char* Name;
        char Type;
        int Len, Decimals;
    };
    const std::vector<TField> fields = {
        {"NAZWA", 'C', 12, 0}, {"ILE", 'N', 6, 0},  {"POLE", 'N', 10, 3}, {"F", 'F', 8, 2},
        {"DATA", 'D', 8, 0},   {"JEST", 'L', 1, 0}, {"OPIS", 'M', 10, 0},
    };
    std::vector<QByteArray> seeds;
    for (int version : {3, 4}) {
        for (int rows : {0, 3}) {
            // Both files are removed before writing, so no seed inherits the previous turn's memo.
            const QString name = InputFile(QStringLiteral("seed.dbf"), {});
            InputFile(QStringLiteral("seed.dbt"), {});
            TdBASEExporter w(name, version);
            for (const TField& f : fields)
                if (f.Type != 'F' || version == 4)
                    w.AddField(QLatin1String(f.Name), f.Type, f.Len, f.Decimals);
            w.CreateOnDisk();
            for (int r = 0; r < rows; ++r) {
                w.SetVData(0, TVariant(QStringLiteral("łąka %1").arg(r)));
                w.SetVData(1, TVariant(int32_t(r * 17 - 5)));
                w.SetVData(2, TVariant(r * 2.125));
                // Without the float field every later column moves down by one, so the date is
                // column 3 in version 3 and column 4 in version 4.
                const int f = version == 4 ? 3 : 2;
                if (version == 4)
                    w.SetVData(3, r == 1 ? TVariant::Null() : TVariant(-1.5));
                w.SetVData(f + 1, TVariant::FromDate(40000 + r));
                w.SetVData(f + 2, TVariant(r % 2 == 0));
                // Memo values of 5 and 305 bytes, with a null in row 2.
                w.SetVData(f + 3, r == 2 ? TVariant::Null()
                                         : TVariant::FromAnsiString(QByteArray(r * 300 + 5, 'm')));
                w.AppendRecord();
            }
            w.Close();
            seeds.push_back(
                JoinParts({FileBytes(name), FileBytes(InputPath(QStringLiteral("seed.dbt")))}));
        }
    }
    return seeds;
}

} // namespace corvane::fuzz
