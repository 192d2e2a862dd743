#include "expression_run.h"
#include "fuzz_support.h"

#include "data/code.h"
#include "data/expression.h"
#include "data/lookup.h"
#include "foundation/core/errors.h"
#include "foundation/text/text_codec.h"

namespace {

using namespace corvane;

// Keys of every kind DECODEFILE converts the codes to, and null.
const TVariant& Key(int n) {
    static const TVariant keys[] = {
        TVariant(int64_t(2)),        TVariant(1.5),  TVariant(QStringLiteral("a")),
        TVariant::FromDate(45366.0), TVariant(true), TVariant::Null()};
    return keys[n];
}

} // namespace

// A substitution file, read as a table on its own and looked up with keys of every kind, then
// named by DECODEFILE in expressions whose key is of each kind, and a thousand times in one
// expression, which reads it once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::InputFile(
        QStringLiteral("podstawienia.txt"),
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        TLookup table(16);
        table.ReadFromTextFile(path);
        table.Prepare();
        for (int k = 0; k < 6; ++k)
            table.Code2Value(Key(k));
        for (int n = 0; n < table.GetNoData(); ++n)
            table.Code2Value(table.GetData(n).Code);
    } catch (const Exception&) {
    }
    static const char* const keys[] = {"I", "N", "T", "D", "B", "Z"};
    static const uint16_t kinds[] = {kUniInteger, kUniNumber, kUniText,
                                     kUniDate,    kUniBool,   kUniInteger};
    for (int k = 0; k < 6; ++k) {
        TExpression e;
        e.Code().AssignMemVar(e.Code().DeclareMemVar(QString::fromLatin1(keys[k]), kinds[k]),
                              Key(k));
        fuzz::ParseAndRun(
            e, QStringLiteral("DECODEFILE(%1, '%2')").arg(QLatin1String(keys[k]), path), false);
    }
    TExpression chain;
    chain.Code().AssignMemVar(chain.Code().DeclareMemVar(QStringLiteral("I"), kUniInteger), Key(0));
    const QString reference = QStringLiteral("DECODEFILE(I, '%1')").arg(path);
    fuzz::ParseAndRun(chain, reference + (QStringLiteral(" + ") + reference).repeated(999), false);
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    const char16_t* const tables[] = {
        u"1\tjeden\n2\tdwa\n3\ttrzy\n",
        u"a\tą\r\nb\t\r\n\tpusty kod\r\nA\tduże\r\n",
        u"1.5\tpółtora\n1,5\tprzecinek\n-0\tzero\n1e400\tdużo\nNaN\tnic\n",
        u"2024-03-15\tdzień\n15.03.2024\tinaczej\n",
        u"T\tprawda\nFALSE\tfałsz\n-1\tminus\n",
        u"2\tpierwszy\n2\tdrugi\n\n\n2\ttrzeci\n",
        u"tylko kod\n",
        u"x\ty\tz\n\"a\tb\"\tc\n",
    };
    std::vector<QByteArray> seeds;
    for (const char16_t* t : tables)
        seeds.push_back(EncodeAnsi(QStringView(t)));
    return seeds;
}

} // namespace corvane::fuzz
