/*
 * Saves the fuzzed bytes as a file and reads it with two text readers in turn. Each pass catches
 * only the library's Exception, so crashes and other throws still reach the fuzzer.
 */
#include "fuzz_support.h"

#include "foundation/core/errors.h"
#include "foundation/io/import_text_file.h"
#include "tables/text_importer.h"

// A tab-separated text table: through the table reader, then word by word as text and numbers
// with the quoting delimiters set.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    const QString name =
        fuzz::InputFile(QStringLiteral("in.txt"), QByteArray(reinterpret_cast<const char*>(data),
                                                             static_cast<qsizetype>(size)));
    try {
        TTextImporter r(name);
        r.Open();
        // Every column of every record is fetched, so each field goes through value conversion.
        while (r.NextRecord())
            for (int c = 0; c < r.ColumnCount(); ++c)
                r.GetVData(c);
    } catch (const Exception&) {
    }
    try {
        // Tab separates the fields; the double and single quote are the two quoting characters.
        TImportTextFile t(name, u'\t', u'"', u'\'');
        t.Open();
        QString word;
        int32_t i;
        double d;
        for (int line = 0; t.NextLine(); ++line) {
            for (int w = 0;; ++w) {
                const int kind = (line + w) % 4;
                const bool more = kind == 0   ? t.NextWord(word)
                                  : kind == 1 ? t.NextWordUpcased(word)
                                  : kind == 2 ? t.NextWordAsInteger(i)
                                              : t.NextWordAsDouble(d);
                if (!more)
                    break;
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

// The seeds cover a header, a decimal comma, blank lines and empty fields, both quote kinds,
// extreme numbers, and an over-long word followed by non-ASCII bytes.
std::vector<QByteArray> FuzzSeeds() {
    return {
        QByteArrayLiteral(
            "KLASA\tOPOR\tNAZWA\r\n1\t2.5\tlas\r\n2\t-0,75\tłąka\r\n\r\n3\t\tpole\r\n"),
        QByteArrayLiteral("a\tb\n\"quoted\ttab\"\tx\n'ignore\tmode'\t12\n  \n1e300\t-2147483648\n"),
        QByteArrayLiteral("\t\t\n\tonly\n"),
        QByteArray("x\ty\n") + QByteArray(300, 'w') + "\t\xb3\xb9ka\n",
    };
}

} // namespace corvane::fuzz
