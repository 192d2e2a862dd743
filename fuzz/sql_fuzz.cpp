/*
 * Fuzzes the SQL text helpers and SQL data sources with one input read as UTF-8. The text is split
 * into its four clauses and composed back, and a copy has its FROM list rebased from /fuzz/ to
 * /moved/. The same text is then opened as a data-source name over a process-wide memory database
 * of two small tables. ReadAll walks the opened source in every direction it offers. The two
 * stages catch Exception separately, so text that breaks the helpers still reaches the data
 * source.
 */
#include "fuzz_support.h"

#include "data/sql.h"
#include "data/sql_text.h"
#include "foundation/core/errors.h"
#include "tests/data/memory_table.h"

namespace {

using namespace corvane;

// Keyed tables t (a, b, s) and u (k, v) with a few rows; every other name opens the stub table.
const test::TMemoryDatabase& Database() {
    // Allocated on the first call and never freed, so both tables last for the whole process and
    // every run reads the same rows.
    static const test::TMemoryDatabase* db = [] {
        auto* d = new test::TMemoryDatabase;
        auto& t = d->Add(QStringLiteral("t"),
                         {{QStringLiteral("a"), kUniInteger, 4},
                          {QStringLiteral("b"), kUniNumber, 8},
                          {QStringLiteral("s"), kUniText, 10}},
                         {1});
        auto& u = d->Add(
            QStringLiteral("u"),
            {{QStringLiteral("k"), kUniInteger, 4}, {QStringLiteral("v"), kUniText, 10}}, {1});
        // t gets six rows: a is 0..5, b is 1.5a with a null at a=2, and s is "łąka a". u gets rows
        // only for even i, so k is 0, 2 and 4, and a join on a = k leaves a = 1, 3 and 5
        // unmatched.
        for (int i = 0; i < 6; ++i) {
            t.AddRow({TVariant(int64_t(i)), i == 2 ? TVariant::Null() : TVariant(i * 1.5),
                      TVariant(QStringLiteral("łąka %1").arg(i))});
            if (i % 2 == 0)
                u.AddRow({TVariant(int64_t(i)), TVariant(QStringLiteral("v%1").arg(i))});
        }
        return d;
    }();
    return *db;
}

// Walks forwards reading every field as text, with fields numbered from 1. It then walks backwards
// reading the first field, and last jumps by record number.
void ReadAll(TDataSource& ds) {
    ds.SetToBegin();
    while (ds.GetNextRecord())
        for (int n = 1; n <= ds.FieldCount(); ++n)
            ds.GetFieldAsText(n);
    ds.SetToEnd();
    while (ds.GetPriorRecord())
        ds.GetFieldAsVariant(1);
    // Counts down from RecordCount() + 1 to 0, so NavigGoto also meets a number above the record
    // count, and zero.
    for (int n = ds.RecordCount() + 1; n >= 0; --n) {
        ds.NavigGoto(n);
        ds.GetCurrentRecord(false);
    }
}

} // namespace

// A statement as the name of a data source: its clauses, its FROM list rebased, and the view
// opened over two small tables and read forwards, backwards and by record number.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Database();
    try {
        QString s, f, w, o;
        // The four outputs get the select, from, where and order clauses, the same order in which
        // ComposeSQLText takes them.
        SplitSQLClauses(text, s, f, w, o);
        ComposeSQLText(s, f, w, o);
        QString rebased = text;
        // Rebasing works on a copy, so the data-source stage still gets the text as it came in.
        RebaseFromClause({QStringLiteral("/fuzz/")}, {QStringLiteral("/moved/")}, rebased);
    } catch (const Exception&) {
    }
    try {
        const std::unique_ptr<TDataSource> ds =
            DataSourceFromName(text, QStringLiteral("/fuzz/map.tlm"));
        TArrayOfString names;
        // Base names are asked for before opening and again after reading, so the source is
        // queried in both states.
        ds->GetPhyBaseNames(names, true);
        ds->Open(false, true);
        ReadAll(*ds);
        ds->GetPhyBaseNames(names, true);
        ds->Close();
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    struct TStatement {
        const char* Select;
        const char* From;
        const char* Where;
        const char* Order;
    };
    // Each row gives the select, from, where and order parts. The rows cover aliases, a two-table
    // join, an outer-join mark (+), functions, a bracketed path containing a space, and a
    // bracketed table name.
    const TStatement statements[] = {
        {"*", "t", "", ""},
        {"a, b * 2 AS dwa, s", "t", "b > 1", "BY a"},
        {"t.*, v", "t, u", "a = u.k", ""},
        {"x.a, y.*", "t AS x, u AS y", "x.a + 0 = y.k (+) AND x.a < 5", ""},
        {"a, DECODE(a, 1, 'one', 'other') AS d, NVL(b, 0)", "t", "a IN (1, 2, 3)", "BY s"},
        {"StubField1", "[/fuzz/stub table.dbf] AS st", "StubField1 <> 'x'", ""},
        {"*", "t, [u]", "t.a = k", ""},
    };
    std::vector<QByteArray> seeds;
    for (const TStatement& st : statements)
        seeds.push_back(ComposeSQLText(QString::fromUtf8(st.Select), QString::fromUtf8(st.From),
                                       QString::fromUtf8(st.Where), QString::fromUtf8(st.Order))
                            .toUtf8());
    // One hand-written statement in lower case with CR LF and tab separators, not built by
    // ComposeSQLText.
    seeds.push_back(QByteArrayLiteral("select a\r\n\tfrom t\r\n where a > 2"));
    return seeds;
}

} // namespace corvane::fuzz
