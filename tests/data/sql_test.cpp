/*
 * Tests TSQL views over TMemoryDatabase tables. The cases cover parse and open errors with their
 * clause numbers, and column naming for stars, aliases and qualified names. They also cover inner
 * joins and outer joins marked (+), conditions, navigation, writing through the first table, and
 * physical base names. Further cases test the clause text helpers, query files in the ANSI code
 * page, and a check of seven joins against SQLite on seeded random rows. The expected rows in the
 * SqlView fixture follow the rows its SetUp adds.
 */
#include "memory_table.h"

#include "data/db_expression.h"
#include "data/sql.h"
#include "data/sql_text.h"
#include "foundation/text/text_codec.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace corvane {
namespace {

using test::TMemoryDatabase;
using test::TMemoryTableData;

using test::I;
using test::kNull;
using test::S;

// The statement opened as a view: "ok", or the error's class, its clause for ESQL, and message.
QString OpenOutcome(const QString& text, const QString& relate) {
    // The view is opened for navigation. ESQL is caught before Exception so that its Clause number
    // shows in the outcome.
    try {
        auto view = TSQL::CreateFromClauses(text, {}, {}, {}, {}, relate);
        view->Open(false, true);
        return QStringLiteral("ok");
    } catch (const ESQL& e) {
        return QStringLiteral("ESQL %1: ").arg(e.Clause) + e.Message();
    } catch (const Exception& e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
}

QStringList FieldNames(TDataSource& ds) {
    QStringList names;
    for (int n = 1; n <= ds.FieldCount(); ++n)
        names.append(ds.GetFieldName(n));
    return names;
}

// Every record of the view as its fields' texts joined by '|'.
QStringList Rows(TDataSource& ds) {
    // Null cells are shown as "-" so they differ from empty text.
    QStringList rows;
    ds.SetToBegin();
    while (ds.GetNextRecord()) {
        QStringList cells;
        for (int n = 1; n <= ds.FieldCount(); ++n)
            cells.append(ds.GetFieldAsVariant(n).IsNull() ? QStringLiteral("-")
                                                          : ds.GetFieldAsText(n));
        rows.append(cells.join(u'|'));
    }
    return rows;
}

class SqlView : public ::testing::Test {
protected:
    void SetUp() override {
        // t is keyed on a, and its second row has a null b. u is keyed on k, with rows added out
        // of key order. Opening bad always fails with its OpenError.
        auto& t = db.Add(QStringLiteral("t"),
                         {{QStringLiteral("a"), kUniInteger, 4},
                          {QStringLiteral("b"), kUniInteger, 4},
                          {QStringLiteral("k"), kUniInteger, 4}},
                         {1});
        t.AddRow({I(1), I(10), I(100)});
        t.AddRow({I(2), kNull, I(200)});
        t.AddRow({I(3), I(30), I(300)});
        t.AddRow({I(4), I(40), I(400)});
        auto& u = db.Add(
            QStringLiteral("u"),
            {{QStringLiteral("k"), kUniInteger, 4}, {QStringLiteral("v"), kUniText, 6}}, {1});
        u.AddRow({I(3), S("three")});
        u.AddRow({I(1), S("one")});
        u.AddRow({I(9), S("nine")});
        db.Add(QStringLiteral("bad"), {{QStringLiteral("x"), kUniInteger, 4}}).OpenError =
            QStringLiteral("brak dostępu");
    }

    std::unique_ptr<TDataSource> OpenView(const char* text, bool forWrite = false) {
        // Names in the FROM clause resolve against the folder of /db/map.tlm, which the messages
        // show as /db/t.
        auto view = DataSourceFromName(QString::fromUtf8(text), QStringLiteral("/db/map.tlm"));
        view->Open(forWrite, true);
        return view;
    }

    TMemoryDatabase db;
};

TEST_F(SqlView, MessagesWithTheirClauses) {
    const struct {
        const char* Text;
        const char* Outcome;
    } cases[] = {
        {"SELECT a", "ESQL 1: Brakuje FROM"},
        {"a FROM t", "ESQL 2: Brakuje SELECT"},
        {"SELECT * FROM", "ESQL 1: Pusta lista źródeł bazowych"},
        {"SELECT FROM t", "ESQL 2: Pusta lista kolumn"},
        {"SELECT * FROM t, T", "ESQL 1: Powtórzone źródło bazowe: t"},
        {"SELECT * FROM t AS x, u AS X WHERE x.a = u.k",
         "ESQL 1: Powtórzony pseudonim źródła bazowego: x"},
        {"SELECT * FROM t AS 5",
         "ESQL 1: Po AS spodziewana nazwa zastępcza tablicy, a nie <stała: 5>"},
        {"SELECT * FROM 5", "ESQL 1: Napotkano stała: 5 zamiast źródła bazowego"},
        {"SELECT * FROM t, sub\\..\\t WHERE t.a = t.a", "ESQL 1: Powtórzona tablica bazowa"},
        {"SELECT * FROM bad", "EDataSource: Nie mogę otworzyć [/db/bad]\r\nbrak dostępu"},
        {"SELECT a AS , b FROM t", "ETLXParser: Po AS spodziewana nazwa zastępcza kolumny"},
        {"SELECT a, FROM t", "ETLXParser: Po przecinku brakuje określenia kolumny"},
        {"SELECT a b FROM t", "ETLXParser: Napotkano identyfikator: b zamiast ,"},
        {"SELECT a, A FROM t", "ETLXParser: Powtórzona nazwa kolumny: t.A"},
        {"SELECT a + 1, a + 1 FROM t", "ETLXParser: Powtórzona nazwa kolumny: a + 1"},
        {"SELECT a AS p, b AS q, k AS Q, a AS P FROM t", "ETLXParser: Powtórzona nazwa kolumny: P"},
        {"SELECT a AS Żuk, b AS żUK FROM t", "ETLXParser: Powtórzona nazwa kolumny: żUK"},
        {"SELECT a AS ß, b AS SS FROM t", "ok"},
        {"SELECT zz FROM t", "ETLXParser: Nieznana zmienna zz"},
        {"SELECT * FROM t, u",
         "ESQL 4: Zadeklarowano kilka źródeł bazowych - spodziewane wyrażenie złączenia"},
        {"SELECT * FROM t, u WHERE t.a + u.k = u.k",
         "ESQL 3: Lewa strona złączenia musi odwoływać się do jednej tablicy"},
        {"SELECT * FROM t, u WHERE 1 = u.k",
         "ESQL 3: Lewa strona złączenia musi odwoływać się do jednej tablicy"},
        {"SELECT * FROM t, u WHERE u.k = u.k",
         "ESQL 3: Lewa strona złączenia musi pochodzić wyłącznie od [/db/t]"},
        {"SELECT * FROM t, u WHERE t.a = 1",
         "ESQL 3: Prawa strona złączenia musi być nazwą kolumny"},
        {"SELECT * FROM t, u WHERE t.a = u.nope",
         "ESQL 3: Prawa strona złączenia musi być nazwą kolumny"},
        {"SELECT * FROM t, u WHERE t.a = t.b",
         "ESQL 3: Kolumna prawej strony złączenia musi pochodzić z [/db/u]"},
        {"SELECT * FROM t, u WHERE t.a = u.k (", "ESQL 3: Napotkano koniec tekstu zamiast +"},
        {"SELECT * FROM t, u WHERE t.a = u.k u.k",
         "ESQL 4: Napotkano identyfikator: u.k zamiast AND"},
        {"SELECT * FROM t, u WHERE t.a = u.v", "ESQL 4: [/db/u]: potrzebny indeks/porządek po v"},
        {"SELECT * FROM t, u WHERE t.a = u.k AND zz > 1", "ESQL 4: Nieznana zmienna zz"},
        {"SELECT a FROM t WHERE b > 1", "ESQL 4: Nieznana zmienna b"},
        {"SELECT a FROM t WHERE a > 1 b", "ESQL 4: Na końcu napotkano identyfikator: b"},
        {"SELECT a FROM t WHERE a", "ESQL 4: Spodziewany operator relacyjny zamiast koniec tekstu"},
        {"SELECT u.v, t.* FROM t, u WHERE t.a = u.k (+) AND u.v <> 'x'", "ok"},
    };
    // Join-expression faults report clause 3 and faults found after it report clause 4. "ß" and
    // "SS" are not taken as duplicates, while "Żuk" and "żUK" are.
    for (const auto& c : cases)
        EXPECT_EQ(OpenOutcome(QString::fromUtf8(c.Text), QStringLiteral("/db/q.sql")).toStdString(),
                  c.Outcome)
            << c.Text;

    // GetPhyBaseNames fails before any read. The failed Open then reports the file with a native
    // message and leaves the view closed.
    auto file = TSQL::CreateFromFile(QStringLiteral("/nonexistent/q.sql"));
    TArrayOfString names;
    try {
        file->GetPhyBaseNames(names, true);
        ADD_FAILURE();
    } catch (const ESQL& e) {
        EXPECT_EQ(e.Clause, 1);
        EXPECT_EQ(e.Message(), QStringLiteral("Brak źródła bazowego"));
    }
    try {
        file->Open(false, false);
        ADD_FAILURE();
    } catch (const EDataSource& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nie mogę przeczytać zbioru /nonexistent/q.sql"));
        EXPECT_FALSE(e.NativeMessage().isEmpty());
    }
    EXPECT_FALSE(file->IsOpen());
}

TEST_F(SqlView, ColumnsFromStarsAndAliases) {
    // The star expands both tables. The duplicated k is qualified as t.k and u.k, while unique
    // columns keep plain names.
    auto both = OpenView("SELECT * FROM t, u WHERE t.a = u.k");
    EXPECT_EQ(FieldNames(*both), (QStringList{"a", "b", "t.k", "u.k", "v"}));
    EXPECT_TRUE(dynamic_cast<TSQL&>(*both).FieldNameNeedsQualification(3));
    EXPECT_FALSE(dynamic_cast<TSQL&>(*both).FieldNameNeedsQualification(1));
    // Only t rows with a matching u.k (1 and 3) are kept.
    EXPECT_EQ(Rows(*both), (QStringList{"1|10|100|1|one", "3|30|300|3|three"}));

    auto aliased =
        OpenView("SELECT y.*, a * 2 AS twice, x.b FROM t AS x, u AS y WHERE a = y.k (+)");
    EXPECT_EQ(FieldNames(*aliased), (QStringList{"k", "v", "twice", "x.b"}));
    // The outer join keeps every t row in t's order. Rows without a match get nulls for the y
    // columns, while a * 2 is still computed.
    EXPECT_EQ(Rows(*aliased), (QStringList{"1|one|2|10", "-|-|4|-", "3|three|6|30", "-|-|8|40"}));
    const auto& sql = dynamic_cast<TSQL&>(*aliased);
    EXPECT_EQ(sql.Persist().FieldsNameList, (QStringList{"y.*", "a * 2", "x.b"}));
    EXPECT_EQ(sql.Persist().FieldsAliasList, (QStringList{"", "twice", ""}));
    EXPECT_EQ(sql.Persist().BaseSQLAliasName, (TArrayOfString{"x", "y"}));
    // The stored join text omits the (+) mark, which becomes the join's IsOuter flag instead.
    EXPECT_EQ(sql.JoinSubclause(), QStringLiteral("a = y.k"));
    ASSERT_EQ(sql.Joins().size(), 1u);
    EXPECT_TRUE(sql.Joins().front()->IsOuter());
    EXPECT_EQ(aliased->FieldUnitype(3), kUniInteger);
    EXPECT_EQ(aliased->FieldLength(2), 6);
    EXPECT_TRUE(aliased->FieldIsComputed(3));
    EXPECT_FALSE(aliased->FieldIsComputed(4));
}

TEST_F(SqlView, JoinsConditionsAndNavigation) {
    // A condition reads the view's columns; null excludes the record.
    auto view = OpenView("SELECT a, b, v FROM t, u WHERE t.a = u.k (+) AND b > 15");
    // Row 1 fails b > 15 and row 2's null b excludes it. Row 4 has no u match, so v is null.
    EXPECT_EQ(Rows(*view), (QStringList{"3|30|three", "4|40|-"}));
    EXPECT_EQ(view->RecordCount(), 2);
    EXPECT_EQ(dynamic_cast<TSQL&>(*view).ConditionSubclause(), QStringLiteral("b > 15"));
    // Navigation positions are 1-based, so 2 is the second record, a = 4.
    view->NavigGoto(2);
    ASSERT_TRUE(view->GetCurrentRecord(false));
    EXPECT_EQ(view->GetFieldAsVariant(1), I(4));
    EXPECT_TRUE(view->GetFieldAsVariant(3).IsNull());

    auto inner = OpenView("SELECT a, v FROM t, u WHERE a = u.k");
    EXPECT_EQ(Rows(*inner), (QStringList{"1|one", "3|three"}));
    inner->SetToEnd();
    ASSERT_TRUE(inner->GetPriorRecord());
    EXPECT_EQ(inner->GetFieldAsVariant(1), I(3));
    // The key lookup uses t's key a. Key 2 exists in t but has no partner in the inner join, so it
    // is not found.
    EXPECT_TRUE(inner->GetRecordForKey(I(1)));
    EXPECT_FALSE(inner->GetRecordForKey(I(2)));

    // A filtered view whose records all fail the filter.
    auto none = OpenView("SELECT a FROM t WHERE a > 10");
    none->SetToBegin();
    EXPECT_FALSE(none->GetNextRecord());
    EXPECT_EQ(none->RecordCount(), 0);

    // The order text is kept, never applied.
    auto ordered = OpenView("SELECT a FROM t ORDER BY a DESC");
    EXPECT_EQ(Rows(*ordered), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(dynamic_cast<TSQL&>(*ordered).OrderClause(), QStringLiteral("BY a DESC"));
}

TEST_F(SqlView, WritingThroughTheFirstTable) {
    // Column 1 is a plain t column, column 2 is computed, and column 3 comes from u, the right
    // side of the join.
    auto view = OpenView("SELECT a, b + 0 AS c, v FROM t, u WHERE a = u.k (+)", true);
    EXPECT_TRUE(view->IsOpenForWrite());
    view->NavigGoto(2);
    view->GetCurrentRecord(false);
    // The second record is a = 2, and setting a to 7 rewrites t's row. The rows below show that 7
    // has no u partner.
    view->SetFieldAsText(1, QStringLiteral("7"));
    view->ModifyRecord();
    try {
        view->SetFieldAsText(3, QStringLiteral("x"));
        ADD_FAILURE();
    } catch (const EDataSource& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Kolumna należy do prawej części złączenia"));
    }
    EXPECT_THROW(view->SetFieldAsText(2, QStringLiteral("1")), EDataSource);
    EXPECT_EQ(Rows(*view), (QStringList{"1|10|one", "7|-|-", "3|30|three", "4|40|-"}));
    // Deleting the first record removes it from t, so the count drops from 4 to 3.
    view->NavDeleteRecords(1, 1);
    EXPECT_EQ(view->RecordCount(), 3);
    EXPECT_EQ(Rows(*view), (QStringList{"7|-|-", "3|30|three", "4|40|-"}));

    // A view with only computed columns is not writable, and neither is a view opened for reading.
    EXPECT_FALSE(OpenView("SELECT a + 0 FROM t", true)->IsOpenForWrite());
    EXPECT_FALSE(OpenView("SELECT a FROM t", false)->IsOpenForWrite());
}

TEST_F(SqlView, PhysicalNames) {
    auto view =
        DataSourceFromName(QStringLiteral("SELECT * FROM t AS x, [sub dir\\u] WHERE x.a = u.k"),
                           QStringLiteral("/db/map.tlm"));
    TArrayOfString names{QStringLiteral("old")};
    // With zeroInit false the names are appended after "old". The bracketed name with a backslash
    // becomes a path under /db.
    view->GetPhyBaseNames(names, false);
    EXPECT_EQ(names, (TArrayOfString{"old", "/db/t", "/db/sub dir/u"}));
    // Registering the full path lets Open find this table by its exact name.
    db.Add(QStringLiteral("/db/sub dir/u"), {{QStringLiteral("k"), kUniInteger, 4}}, {1});
    view->Open(false, false);
    view->GetPhyBaseNames(names, true);
    EXPECT_EQ(names, (TArrayOfString{"/db/t", "/db/sub dir/u"}));
    view->Close();
    EXPECT_FALSE(view->IsOpen());
    // After Close the view reports no fields.
    EXPECT_EQ(view->FieldCount(), 0);
}

TEST(SqlText, ClausesComposeAndRebase) {
    QString s, f, w, o;
    // Keywords match in any case, the bracketed [from] is not taken as a keyword, and the order
    // clause keeps its text after ORDER. ComposeSQLText writes upper-case keywords and leaves out
    // empty clauses.
    SplitSQLClauses(QStringLiteral("select a, [from] \r\nFROM t AS x , u where x.a=u.k order by a"),
                    s, f, w, o);
    EXPECT_EQ(s, QStringLiteral("a, [from]"));
    EXPECT_EQ(f, QStringLiteral("t AS x , u"));
    EXPECT_EQ(w, QStringLiteral("x.a=u.k"));
    EXPECT_EQ(o, QStringLiteral("by a"));
    EXPECT_EQ(ComposeSQLText(s, f, w, o),
              QStringLiteral("SELECT a, [from] FROM t AS x , u WHERE x.a=u.k ORDER by a"));
    EXPECT_EQ(ComposeSQLText(s, f, {}, {}), QStringLiteral("SELECT a, [from] FROM t AS x , u"));

    TArrayOfString databases, tables, aliases;
    // "t AS x u" without a comma still gives two tables. Names resolve against the query file's
    // folder, and every database entry is empty.
    ParseFromList(QStringLiteral("t AS x u, [my t] AS [an alias]"), QStringLiteral("/m/q.sql"),
                  databases, tables, aliases);
    EXPECT_EQ(tables, (TArrayOfString{"/m/t", "/m/u", "/m/my t"}));
    EXPECT_EQ(aliases, (TArrayOfString{"x", "", "an alias"}));
    EXPECT_EQ(databases, (TArrayOfString{"", "", ""}));

    const QString original = QStringLiteral(
        "SELECT a FROM [/old/dir/t 1.dbf] AS [x y], old\\u.dbf WHERE [x y].k = u.k ORDER BY a");
    QString text = original;
    // Each old folder prefix is replaced by the new one at the same index. A result containing a
    // space is bracketed, and the backslash becomes a slash.
    RebaseFromClause({QStringLiteral("/old/dir/"), QStringLiteral("old/")},
                     {QStringLiteral("/new/"), QStringLiteral("/n e/")}, text);
    EXPECT_EQ(text, QStringLiteral("SELECT a FROM [/new/t 1.dbf] AS [x y], [/n e/u.dbf] WHERE [x "
                                   "y].k = u.k ORDER BY a"));
    // Reversing the rebase restores the folders without trailing slashes, but u keeps its brackets
    // and slash.
    RebaseFromClause({QStringLiteral("/new/"), QStringLiteral("/n e/")},
                     {QStringLiteral("/old/dir"), QStringLiteral("old")}, text);
    EXPECT_EQ(text.toStdString(), "SELECT a FROM [/old/dir/t 1.dbf] AS [x y], [old/u.dbf] WHERE [x "
                                  "y].k = u.k ORDER BY a");

    // A folder that cannot be bracketed leaves the statement as it was.
    const QString before = text;
    RebaseFromClause({QStringLiteral("/old/dir/")}, {QStringLiteral("/a]b/")}, text);
    EXPECT_EQ(text, before);
}

TEST(SqlText, QueryFileInTheAnsiCodePage) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Łąki.SQL")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The statement is written in the ANSI code page. The file name's upper-case extension is
    // still read as a query file.
    file.write(EncodeAnsi(QStringLiteral(
        "SELECT nazwa AS [Łąka], pow\r\nFROM [dane\\żółw.dbf]\r\nWHERE pow > 1\r\n")));
    file.close();

    TMemoryDatabase db;
    // The table is registered under the full path that the bracketed, backslashed name resolves
    // to, relative to the map file's folder.
    auto& t =
        db.Add(dir.filePath(QStringLiteral("dane/żółw.dbf")),
               {{QStringLiteral("nazwa"), kUniText, 20}, {QStringLiteral("pow"), kUniInteger, 4}});
    t.AddRow({S("źródło"), I(2)});
    t.AddRow({S("x"), I(1)});
    auto view =
        DataSourceFromName(QStringLiteral("Łąki.SQL"), dir.filePath(QStringLiteral("map.tlm")));
    view->Open(false, false);
    EXPECT_EQ(FieldNames(*view), (QStringList{"Łąka", "pow"}));
    EXPECT_EQ(Rows(*view), QStringList{"źródło|2"});
    // SQLText returns the decoded statement unchanged, CRLFs included.
    EXPECT_EQ(dynamic_cast<TSQL&>(*view).SQLText(),
              QStringLiteral("SELECT nazwa AS [Łąka], pow\r\nFROM [dane\\żółw.dbf]\r\nWHERE pow > "
                             "1\r\n"));
    TArrayOfString names;
    view->GetPhyBaseNames(names, true);
    EXPECT_EQ(names, TArrayOfString{dir.filePath(QStringLiteral("dane/żółw.dbf"))});
    view->Close();

    // A folder is no query file.
    QDir(dir.path()).mkdir(QStringLiteral("folder.sql"));
    auto folder =
        DataSourceFromName(QStringLiteral("folder.sql"), dir.filePath(QStringLiteral("m")));
    EXPECT_THROW(folder->Open(false, false), EDataSource);
}

// Random rows for a master table m (id, a, b, s), a keyed table d (k, v, name) and a keyed table
// e (k2, w); every join is run by the view and by SQLite over the same rows.
class SqlJoinsAgainstSqlite : public ::testing::Test {
protected:
    // Integers stay integers and numbers stay doubles; everything else is sent as text.
    static QJsonValue Json(const TVariant& v) {
        if (v.IsNull())
            return QJsonValue(QJsonValue::Null);
        if (v.VarType() == kUniInteger)
            return QJsonValue(qint64(v.IntValue()));
        if (v.VarType() == kUniNumber)
            return QJsonValue(v.DoubleValue());
        return QJsonValue(v.StringValue());
    }

    // Canonical cell texts, the same as the script's.
    static QString Cell(const TVariant& v) {
        if (v.IsNull())
            return QStringLiteral("NULL");
        if (v.VarType() == kUniInteger)
            return QString::number(v.IntValue());
        if (v.VarType() == kUniNumber) {
            const double x = v.DoubleValue();
            // A whole double below 1e15 prints as an integer, so 40.0 gives "40"; other doubles
            // use 17 significant digits, so 12.5 gives "12.5". The script's cell() formats cells
            // the same way.
            return x == std::floor(x) && std::abs(x) < 1e15 ? QString::number(qint64(x))
                                                            : QString::number(x, 'g', 17);
        }
        return u'\'' + v.StringValue() + u'\'';
    }

    void AddTable(const QString& name, const std::vector<test::TMemoryField>& fields,
                  TArrayOfInteger key, const std::vector<TArrayOfVariant>& rows) {
        TMemoryTableData& t = db.Add(name, fields, std::move(key));
        QJsonArray columns, jrows;
        for (const auto& f : fields)
            columns.append(f.Name);
        for (const auto& row : rows) {
            t.AddRow(row);
            QJsonArray jrow;
            for (const auto& v : row)
                jrow.append(Json(v));
            jrows.append(jrow);
        }
        // Collects each table's name, columns and rows for the script, in the order the rows were
        // added.
        tables.append(QJsonObject{{"name", name}, {"columns", columns}, {"rows", jrows}});
    }

    void SetUp() override {
        // A fixed seed gives the same rows on every run.
        std::mt19937 random(20240617);
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        std::vector<TArrayOfVariant> m, d, e;
        const char* names[] = {"alfa", "beta", "gamma", "delta", "łoś", "Beta"};
        // Rows in m have a from -5 to 64 (null about one time in eight). b is a multiple of 1/8 up
        // to 124.875, and s is one of the names or null.
        for (int i = 0; i < 300; ++i)
            m.push_back({I(i + 1), pick(8) == 0 ? kNull : I(pick(70) - 5),
                         pick(6) == 0 ? kNull : TVariant(pick(1000) / 8.0),
                         pick(5) == 0 ? kNull : S(names[pick(6)])});
        // d takes 45 distinct keys out of 0..59, so some values of m.a have no match and the outer
        // joins produce nulls.
        std::vector<int> keys(60);
        std::iota(keys.begin(), keys.end(), 0);
        std::shuffle(keys.begin(), keys.end(), random);
        for (int i = 0; i < 45; ++i)
            d.push_back({I(keys[size_t(i)]), pick(7) == 0 ? kNull : TVariant(pick(400) / 4.0),
                         pick(4) == 0 ? kNull : S(names[pick(6)])});
        // e is keyed on the first five names, so "Beta" rows in m never find a partner.
        for (int i = 0; i < 5; ++i)
            e.push_back({S(names[i]), I(pick(100))});
        AddTable(QStringLiteral("m"),
                 {{"id", kUniInteger, 6},
                  {"a", kUniInteger, 6},
                  {"b", kUniNumber, 8},
                  {"s", kUniText, 8}},
                 {1}, m);
        AddTable(QStringLiteral("d"),
                 {{"k", kUniInteger, 6}, {"v", kUniNumber, 8}, {"name", kUniText, 8}}, {1}, d);
        AddTable(QStringLiteral("e"), {{"k2", kUniText, 8}, {"w", kUniInteger, 4}}, {1}, e);
    }

    TMemoryDatabase db;
    QJsonArray tables;
};

TEST_F(SqlJoinsAgainstSqlite, InnerAndOuterJoins) {
    CORVANE_REQUIRE_PYTHON("sqlite3 json");
    const struct {
        const char* Ours;
        const char* Sqlite;
    } queries[] = {
        {"SELECT m.id, a, v, name FROM m, d WHERE a = d.k",
         "SELECT m.id, m.a, d.v, d.name FROM m JOIN d ON m.a = d.k"},
        {"SELECT m.id, a, v, name FROM m, d WHERE a = d.k (+)",
         "SELECT m.id, m.a, d.v, d.name FROM m LEFT JOIN d ON m.a = d.k"},
        {"SELECT * FROM m, d WHERE m.a + 3 = d.k (+) AND b > 40.5",
         "SELECT m.*, d.* FROM m LEFT JOIN d ON m.a + 3 = d.k WHERE m.b > 40.5"},
        {"SELECT id, b * 2 + v AS x, s, v FROM m, d WHERE a = d.k AND v >= 20 AND s <> 'beta'",
         "SELECT m.id, m.b * 2 + d.v, m.s, d.v FROM m JOIN d ON m.a = d.k "
         "WHERE d.v >= 20 AND m.s <> 'beta'"},
        {"SELECT id, name, w FROM m, d, e WHERE a = d.k (+) AND d.name = e.k2 (+)",
         "SELECT m.id, d.name, e.w FROM m LEFT JOIN d ON m.a = d.k LEFT JOIN e ON d.name = e.k2"},
        {"SELECT id, name, w FROM m, d, e WHERE a = d.k (+) AND d.name = e.k2",
         "SELECT m.id, d.name, e.w FROM m LEFT JOIN d ON m.a = d.k JOIN e ON d.name = e.k2"},
        {"SELECT id, s, w FROM m, e WHERE s = e.k2 AND w > 10",
         "SELECT m.id, m.s, e.w FROM m JOIN e ON m.s = e.k2 WHERE e.w > 10"},
    };
    QJsonArray sqliteQueries;
    std::vector<QStringList> ours;
    for (const auto& q : queries) {
        // Ordering by rowid lists SQLite's rows in m's insertion order, which the view's rows
        // follow.
        sqliteQueries.append(QString::fromUtf8(q.Sqlite) + QStringLiteral(" ORDER BY m.rowid"));
        auto view = DataSourceFromName(QString::fromUtf8(q.Ours), {});
        view->Open(false, false);
        QStringList rows;
        view->SetToBegin();
        while (view->GetNextRecord()) {
            QStringList cells;
            for (int n = 1; n <= view->FieldCount(); ++n)
                cells.append(Cell(view->GetFieldAsVariant(n)));
            rows.append(cells.join(u'|'));
        }
        ours.push_back(rows);
    }

    // The script rebuilds the tables in an in-memory SQLite database, runs each query, and prints
    // every row with the same cell format as Cell.
    const char* script = R"py(
import json, sqlite3, sys
data = json.load(sys.stdin)
con = sqlite3.connect(":memory:")
for t in data["tables"]:
    con.execute("CREATE TABLE %s (%s)" % (t["name"], ", ".join(t["columns"])))
    marks = ", ".join("?" * len(t["columns"]))
    con.executemany("INSERT INTO %s VALUES (%s)" % (t["name"], marks), t["rows"])
def cell(v):
    if v is None:
        return "NULL"
    if isinstance(v, str):
        return "'" + v + "'"
    if isinstance(v, float) and v == int(v) and abs(v) < 1e15:
        return str(int(v))
    if isinstance(v, float):
        return "%.17g" % v
    return str(v)
out = []
for q in data["queries"]:
    out.append(["|".join(cell(v) for v in row) for row in con.execute(q)])
json.dump(out, sys.stdout)
)py";
    const QByteArray input =
        QJsonDocument(QJsonObject{{"tables", tables}, {"queries", sqliteQueries}}).toJson();
    // The tables and queries go to the script as JSON on standard input, and its answers come back
    // as JSON on standard output.
    const auto r = testing::RunTool(testing::FindTool(QStringLiteral("python3")),
                                    {QStringLiteral("-c"), QString::fromUtf8(script)}, {}, input);
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QJsonArray answers = QJsonDocument::fromJson(r.Out.toUtf8()).array();
    ASSERT_EQ(answers.size(), qsizetype(std::size(queries)));
    for (size_t i = 0; i < std::size(queries); ++i) {
        QStringList expected;
        for (const QJsonValue& row : answers[qsizetype(i)].toArray())
            expected.append(row.toString());
        // Each query must return more than five rows, so two empty results cannot pass as equal.
        EXPECT_GT(expected.size(), 5) << queries[i].Ours;
        EXPECT_EQ(ours[i], expected) << queries[i].Ours;
    }
}

} // namespace
} // namespace corvane
