/*
 * Tests the data-source layer: the factory that turns a name into an SQL view, a query file or a
 * table; parsable names and error texts; the stub table; temporary table names; key collections
 * and key generators; and the record services TDataSource offers over in-memory tables. The
 * RecordServices and RecordProgress fixtures build tables in a TMemoryDatabase, open them, and
 * drive navigation, search, replace, modify, delete and copy commands. TRecordingProgress captures
 * the Start, Step and Finish reports that record loops send, and TFailingTable makes Close or
 * AppendRecord throw on demand to check which error reaches the caller.
 */
#include "memory_table.h"

#include "data/data_messages.h"
#include "data/db_expression.h"
#include "data/keys.h"
#include "data/sql.h"
#include "data/sql_text.h"
#include "data/stub_table.h"
#include "foundation/text/locale_service.h"
#include "support/recording_progress.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::TMemoryDatabase;
using test::TMemoryField;
using test::TMemoryTable;
using test::TMemoryTableData;
using testing::TRecordingProgress;

using test::I;
using test::kNull;
using test::S;

// Registers itself as the data-message receiver for its lifetime and keeps every text shown, so it
// must be created before, and outlive, the code whose messages are checked.
class TRecordedMessages : public IDataMessages {
public:
    TRecordedMessages() { SetDataMessages(this); }
    ~TRecordedMessages() override { SetDataMessages(nullptr); }
    void ShowMessage(const QString& text) override { Texts.append(text); }
    QStringList Texts;
};

TEST(DataSourceFactory, SqlTextIsRecognised) {
    const struct {
        const char* Text;
        bool Sql;
    } cases[] = {
        {"SELECT * FROM t", true},
        {"  select\r\n a FROM t", true},
        {"\tSelect\ta from t", true},
        {"select\na from t", true},
        {"selecta from t", false},
        {"SELECT", false},
        {"", false},
        {"t.dbf", false},
    };
    // SELECT counts as a first word in any letter case when a space, tab, CR or LF follows; alone,
    // or glued to the next word, it is not SQL.
    for (const auto& c : cases)
        EXPECT_EQ(IsSQLText(QString::fromUtf8(c.Text)), c.Sql) << c.Text;
}

TEST(DataSourceFactory, NamesBecomeViewsQueryFilesOrTables) {
    // Relative names resolve against the folder of this path.
    const QString relate = QStringLiteral("/maps/region/map.tlm");
    enum TKind { kView, kFile, kTable };
    // Outer spaces of a statement are trimmed while inner CR, LF and tabs are kept; one pair of
    // brackets is removed and the rest read again, so [[t x.dbf]] names the table [t x.dbf];
    // backslashes become slashes and .. steps up; a .sql extension in any case marks a query file,
    // while selected.dbf and sql.dbf stay tables.
    const struct {
        const char* Name;
        TKind Kind;
        const char* Expected; // the statement, the query file or the table path
    } cases[] = {
        {"  SELECT a,\r\n\tb FROM t\r\n WHERE a > 1 ", kView,
         "SELECT a,\r\n\tb FROM t\r\n WHERE a > 1"},
        {"[SELECT * FROM t]", kView, "SELECT * FROM t"},
        {"q.sql", kFile, "/maps/region/q.sql"},
        {"sub\\Q.SQL", kFile, "/maps/region/sub/Q.SQL"},
        {"../q.Sql", kFile, "/maps/q.Sql"},
        {"/abs/q.sql", kFile, "/abs/q.sql"},
        {"C:\\data\\q.SQL", kFile, "C:/data/q.SQL"},
        {"data/t.dbf", kTable, "/maps/region/data/t.dbf"},
        {"..\\other\\t.dbf", kTable, "/maps/other/t.dbf"},
        {"/abs/t.dbf", kTable, "/abs/t.dbf"},
        {"C:\\t.dbf", kTable, "C:/t.dbf"},
        {"selected.dbf", kTable, "/maps/region/selected.dbf"},
        {"[[t x.dbf]]", kTable, "/maps/region/[t x.dbf]"},
        {"a]b.dbf", kTable, "/maps/region/a]b.dbf"},
        {"sql.dbf", kTable, "/maps/region/sql.dbf"},
    };
    // A view holds its statement and no file name, a query file holds its resolved path, and a
    // table holds its resolved path with no database and is still closed.
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        const std::unique_ptr<TDataSource> ds = DataSourceFromName(name, relate);
        const QString expected = QString::fromUtf8(c.Expected);
        const auto* sql = dynamic_cast<TSQL*>(ds.get());
        const auto* table = dynamic_cast<TQTLMTable*>(ds.get());
        switch (c.Kind) {
        case kView:
            ASSERT_TRUE(sql) << c.Name;
            EXPECT_TRUE(sql->FileName().isEmpty());
            EXPECT_EQ(sql->SQLText(), expected);
            break;
        case kFile:
            ASSERT_TRUE(sql) << c.Name;
            EXPECT_EQ(sql->FileName(), expected);
            break;
        case kTable:
            ASSERT_TRUE(table) << c.Name;
            EXPECT_EQ(table->TableName(), expected);
            EXPECT_TRUE(table->DatabaseName().isEmpty());
            EXPECT_FALSE(ds->IsOpen());
            break;
        }
    }
    // Clauses are split out of a statement; the ORDER clause keeps its BY word.
    const std::unique_ptr<TDataSource> view =
        DataSourceFromName(QStringLiteral("select a\r\nfrom t where a > 1 order by a"), {});
    const auto& sql = dynamic_cast<TSQL&>(*view);
    EXPECT_EQ(sql.SelectClause(), QStringLiteral("a"));
    EXPECT_EQ(sql.FromClause(), QStringLiteral("t"));
    EXPECT_EQ(sql.WhereClause(), QStringLiteral("a > 1"));
    EXPECT_EQ(sql.OrderClause(), QStringLiteral("by a"));
    // A statement without FROM is refused with ESQL when it is created.
    EXPECT_THROW(DataSourceFromName(QStringLiteral("SELECT a WHERE b"), {}), ESQL);
}

TEST(DataSourceFactory, ParsableNames) {
    // Brackets are added when asked for and the name needs them: a space does, t.dbf does not.
    EXPECT_EQ(MakeParsableName({}, QStringLiteral("my table"), true), QStringLiteral("[my table]"));
    EXPECT_EQ(MakeParsableName({}, QStringLiteral("t.dbf"), true), QStringLiteral("t.dbf"));
    EXPECT_EQ(MakeParsableName({}, QStringLiteral("my table"), false), QStringLiteral("my table"));
    // A database prefix is written as :database:name, and the database is bracketed on its own.
    EXPECT_EQ(MakeParsableName(QStringLiteral("db"), QStringLiteral("t"), false),
              QStringLiteral(":db:t"));
    EXPECT_EQ(MakeParsableName(QStringLiteral("my db"), QStringLiteral("t"), true),
              QStringLiteral(":[my db]:t"));
    // A ] together with a space, or a CR or LF, cannot be bracketed and throws ESQL.
    for (const char* bad : {"a]b c", "a\rb", "x\ny"}) {
        try {
            MakeParsableName({}, QString::fromUtf8(bad), true);
            ADD_FAILURE() << bad;
        } catch (const ESQL& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Nazwy nie można ująć")));
        }
    }
    // A table whose name cannot be bracketed is named bare, which the factory reads back whole.
    TQTLMTable table({}, QStringLiteral("/d/a]b.dbf"));
    EXPECT_EQ(table.ParsableName(), QStringLiteral("/d/a]b.dbf"));
    EXPECT_EQ(dynamic_cast<TQTLMTable&>(*DataSourceFromName(table.ParsableName(), {})).TableName(),
              QStringLiteral("/d/a]b.dbf"));

    QString database = QStringLiteral("x"), name;
    // Without a leading colon there is no database: the output database is cleared, and the name
    // is trimmed with its brackets kept.
    SplitParsableName(QStringLiteral("  [my table] more "), database, name);
    EXPECT_TRUE(database.isEmpty());
    EXPECT_EQ(name, QStringLiteral("[my table] more"));

    // The default SQL name is the file name without its folder or extension.
    EXPECT_EQ(table.NameInSQL(), QStringLiteral("a]b"));
    table.SetNameInSQL(QStringLiteral("x"));
    EXPECT_EQ(table.NameInSQL(), QStringLiteral("x"));
}

TEST(DataSourceErrors, FullMessageAndAbstractSlots) {
    // FullMessage joins the message and the detail with CR.
    EXPECT_EQ(EDataSource(QStringLiteral("a")).FullMessage(), QStringLiteral("a"));
    EXPECT_EQ(EDataSource(QStringLiteral("a"), QStringLiteral("b")).FullMessage(),
              QStringLiteral("a\rb"));
    EXPECT_EQ(EQTLM(7).Message(), QStringLiteral("Stub Error=7"));
    EXPECT_EQ(ESQL(3, QString()).GetClauseName(),
              QStringLiteral("Klauzula WHERE - warunek złączenia"));
    EXPECT_EQ(ESQL(102, QString()).GetClauseName(), QStringLiteral("Klauzula SELECT"));
    EXPECT_EQ(ESQL(5, QString()).GetClauseName(), QStringLiteral("???"));

    // The slots a view leaves abstract raise the error, never crash.
    auto view = DataSourceFromName(QStringLiteral("SELECT * FROM t"), {});
    // The view's unsupported operations throw EDataSource, and Search's message names the
    // operation.
    view->Open(false, false);
    TDataSource* ds = nullptr;
    try {
        view->Search(I(1), 1);
        ADD_FAILURE();
    } catch (const EDataSource& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Źródło danych nie udostępnia operacji Search"));
    }
    EXPECT_THROW(view->FieldIsSingleSource(1, ds), EDataSource);
    EXPECT_THROW(view->DeleteAllRecords(), EDataSource);
}

TEST(StubTable, FixedAnswers) {
    // The stub's answers are fixed: a .DBF name counts as dBase, and its short name drops the
    // folder and the extension.
    TQTLMTable t({}, QStringLiteral("/data/Roads.DBF"));
    EXPECT_TRUE(t.IsDBase());
    EXPECT_FALSE(t.IsParadox());
    EXPECT_EQ(t.ShortName(), QStringLiteral("Roads"));
    // After this Open it navigates ten records with empty keys and is not open for writing.
    t.Open(true, true);
    EXPECT_TRUE(t.IsOpenForNavig());
    EXPECT_FALSE(t.IsOpenForWrite());
    EXPECT_EQ(t.RecordCount(), 10);
    ASSERT_EQ(t.Navigator()->Count(), 10);
    for (int n = 1; n <= 10; ++n)
        EXPECT_TRUE(t.Navigator()->GetKey(n).empty());
    EXPECT_EQ(t.FieldCount(), 1);
    EXPECT_EQ(t.GetFieldName(1), QStringLiteral("StubField1"));
    EXPECT_EQ(t.GetFieldAsVariant(1), S("1"));
    EXPECT_EQ(t.FieldUnitype(1), kUniText);
    EXPECT_EQ(t.FieldLength(1), 8);
    EXPECT_FALSE(t.SupportsKey());
    EXPECT_TRUE(t.KeyInfo().empty());
    // Ordering works for its one field and fails for field 2, and a search for 1 finds nothing.
    EXPECT_TRUE(t.OrderByField(1));
    EXPECT_FALSE(t.OrderByField(2));
    EXPECT_FALSE(t.Search(S("1"), 1));
    int appended = 5;
    // AppendRecords leaves the requested count as it was.
    t.AppendRecords(appended, true);
    EXPECT_EQ(appended, 5);

    // Without a navigator the cursor still presents ten records and stops.
    TQTLMTable plain({}, QStringLiteral("t"));
    plain.Open(false, false);
    int count = 0;
    plain.SetToBegin();
    // The cap of 100 turns a cursor that never ends into a failed count instead of a hung test.
    while (plain.GetNextRecord() && count < 100)
        ++count;
    EXPECT_EQ(count, 10);
    count = 0;
    while (plain.GetPriorRecord() && count < 100)
        ++count;
    EXPECT_EQ(count, 10);
}

TEST(StubTable, ShadowCopiesAndTheirMessage) {
    QTemporaryDir dir;
    // Declared before the table's block, so it is still registered while the table closes.
    TRecordedMessages messages;
    const QString name = dir.filePath(QStringLiteral("t.dbf"));
    {
        TQTLMTable t({}, name);
        t.Open(false, true);
        // Shadowing makes a copy file named AAA… with a .dbf extension, which exists while
        // shadowing lasts.
        t.StartShadowing();
        EXPECT_TRUE(t.IsShadowed());
        const QString shadow = t.GetNameForNonCursorOp();
        EXPECT_TRUE(QFileInfo(shadow).fileName().startsWith(QStringLiteral("AAA")));
        EXPECT_TRUE(shadow.endsWith(QStringLiteral(".dbf")));
        EXPECT_TRUE(QFileInfo::exists(shadow));
        // Close ends shadowing, deletes the copy, and shows the one message checked below.
        t.Close();
        EXPECT_FALSE(t.IsShadowed());
        EXPECT_FALSE(QFileInfo::exists(shadow));
    }
    EXPECT_EQ(messages.Texts, QStringList{QStringLiteral(
                                  "Stub code: TQTLMTable.EndShadowing: delete not implemented")});
}

TEST(StubTable, TemporaryNamesAreCreatedExclusively) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("roads.DB"));
    QStringList names;
    for (int i = 0; i < 30; ++i) {
        // Each call creates the file before returning, so thirty calls give thirty different
        // existing files.
        const QString name = MakeTempTableName(base);
        EXPECT_FALSE(names.contains(name));
        EXPECT_TRUE(QFileInfo(name).isFile());
        // The base name is a three-character prefix followed by a number in 999..10997; the base's
        // extension is kept.
        const int number = QFileInfo(name).completeBaseName().mid(3).toInt();
        EXPECT_GE(number, 999);
        EXPECT_LE(number, 10997);
        EXPECT_TRUE(name.endsWith(QStringLiteral(".DB")));
        names.append(name);
    }
    // A folder that does not exist leaves no file to create, so EDataSource is raised.
    EXPECT_THROW(MakeTempTableName(dir.filePath(QStringLiteral("missing/t.dbf"))), EDataSource);
}

TEST(Keys, CollectionAndNavigator) {
    // Starts with room for 1024 keys; each key is the two low bytes of i, low byte first.
    TNavigator nav(1024);
    const auto key = [](int i) { return TArrayOfByte{uint8_t(i), uint8_t(i >> 8)}; };
    for (int i = 0; i < 1024; ++i)
        nav.Add(key(i));
    EXPECT_EQ(nav.Capacity(), 1024);
    nav.Add(key(1024));
    // Adding key 1025 doubles the capacity.
    EXPECT_EQ(nav.Capacity(), 2048);
    EXPECT_EQ(nav.Count(), 1025);
    // Positions are 1-based: key(1024), added 1025th, is found at 1025.
    EXPECT_EQ(nav.FindKey(key(1024)), 1025);
    // Lookup matches a key that starts with the given bytes: {7} finds key(7) = {7, 0} at 8, while
    // {7, 0, 0} is longer than every key and gives 0.
    EXPECT_EQ(nav.FindKey(TArrayOfByte{7}), 8); // a prefix
    EXPECT_EQ(nav.FindKey(TArrayOfByte{7, 0, 0}), 0);
    // Position 0 is outside the 1-based range.
    EXPECT_THROW(nav.GetKey(0), ERangeError);

    TKeyCollection c(2);
    // Inserting past the end of an empty collection puts the key at position 1.
    c.Insert({1}, 5);
    EXPECT_EQ(c.GetKey(1), TArrayOfByte{1});
    c.Add({2});
    c.Add({3});
    // Position 0 inserts at the front: [9, 1, 2, 3].
    c.Insert({9}, 0);
    EXPECT_EQ(c.GetKey(1), TArrayOfByte{9});
    // A position past the end is brought down to Count, and the key goes before the key there: [9,
    // 1, 2, 8, 3].
    c.Insert({8}, 99);
    ASSERT_EQ(c.Count(), 5);
    EXPECT_EQ(c.GetKey(4), TArrayOfByte{8});
    EXPECT_EQ(c.GetKey(5), TArrayOfByte{3});
    // Delete is 1-based: removing 9 brings 1 to the front.
    c.Delete(1);
    EXPECT_EQ(c.GetKey(1), TArrayOfByte{1});
    TKeyCollection one(4);
    one.Add({5});
    // Deleting the only key empties the collection.
    one.Delete(1);
    EXPECT_EQ(one.Count(), 0);
}

TEST(Keys, SequenceOdometer) {
    const struct {
        const char* Seed;
        const char* Next;
        bool Ok;
    } cases[] = {
        {"A9", "B0", true},     {"Az", "Ba", true},    {"zz", "aa", false}, {"X-9", "Y-0", true},
        {"a1Z9", "a2A0", true}, {"Z9-", "A0-", false}, {"", "", false},     {"ą", "ą", false},
    };
    // Each character steps within its own class (digits, capitals or small letters), a wrap
    // carries to the next such character on the left, and other characters are skipped; a carry
    // out of the first position returns false with the wrapped text, as do an empty seed and one
    // with nothing to step.
    for (const auto& c : cases) {
        TSequenceGenerator g(S(c.Seed), false);
        TVariant v;
        EXPECT_EQ(g.GetNext(v), c.Ok) << c.Seed;
        EXPECT_EQ(v, S(c.Next)) << c.Seed;
    }
    // A numeric generator adds 1 per call: 41 gives 42, then 43.
    TSequenceGenerator n(I(41), true);
    TVariant v;
    EXPECT_TRUE(n.GetNext(v));
    EXPECT_EQ(v, I(42));
    n.GetNext(v);
    EXPECT_EQ(v, I(43));
    // A null seed starts at 1.
    TSequenceGenerator fromNull(kNull, false);
    EXPECT_TRUE(fromNull.GetNext(v));
    EXPECT_EQ(v, I(1));

    // A key generator steps its last value and carries left: zz wraps to aa, and the carry turns 7
    // into 8.
    TKeyGenerator k({I(7), S("zz")}, {kUniInteger, kUniText});
    TArrayOfVariant key;
    EXPECT_TRUE(k.GetNext(key));
    EXPECT_EQ(key, (TArrayOfVariant{I(8), S("aa")}));
    // With no seed values, the NUMBER component starts at integer 1 and counts up.
    TKeyGenerator empty({}, {kUniNumber});
    EXPECT_TRUE(empty.GetNext(key));
    EXPECT_EQ(key, TArrayOfVariant{I(1)});
    empty.GetNext(key);
    EXPECT_EQ(key, TArrayOfVariant{I(2)});
    // With no components there is nothing to generate, so the result is false.
    TKeyGenerator none({}, {});
    EXPECT_FALSE(none.GetNext(key));
    // Z9 wraps to A0, z wraps to a, and the carry leaving the first component returns false with
    // the wrapped key.
    TKeyGenerator wrapped({S("z"), S("Z9")}, {kUniText, kUniText});
    EXPECT_FALSE(wrapped.GetNext(key));
    EXPECT_EQ(key, (TArrayOfVariant{S("a"), S("A0")}));
}

// A table of ten rows: ID 1..10 (key), NAME, AREA (NUMBER), FLAG, and an IMAGE blob field.
class RecordServices : public ::testing::Test {
protected:
    // Field 1 is the key; a row with an empty name gets null, AREA is 1.5 times the ID, and FLAG
    // is true for odd IDs.
    void SetUp() override {
        auto& t = db.Add(QStringLiteral("/data/plots.dbf"),
                         {{QStringLiteral("ID"), kUniInteger, 10},
                          {QStringLiteral("Name"), kUniText, 20},
                          {QStringLiteral("AREA"), kUniNumber, 12},
                          {QStringLiteral("FLAG"), kUniBool, 1},
                          {QStringLiteral("IMAGE"), kUniBlob, 10}},
                         {1});
        const char* names[] = {"oak", "", "pine", "oak", "oak", "birch", "", "", "elm", "Oak"};
        for (int i = 0; i < 10; ++i)
            t.AddRow({I(i + 1), names[i][0] ? S(names[i]) : kNull, TVariant(1.5 * (i + 1)),
                      TVariant(i % 2 == 0), kNull});
        // Opens the table through the database by its path, then opens the cursor that each test
        // navigates and writes through.
        ds = db.Open({}, QStringLiteral("/data/plots.dbf"));
        ds->Open(true, true);
    }

    QStringList Names() {
        // Walks the cursor from the start and returns field 2 as text for every record, with null
        // as empty text; the cursor is left at the end.
        QStringList names;
        ds->SetToBegin();
        while (ds->GetNextRecord())
            names.append(ds->GetFieldAsText(2));
        return names;
    }

    TMemoryDatabase db;
    std::unique_ptr<TDataSource> ds;
};

TEST_F(RecordServices, FieldsByNameAndAsText) {
    // Polish settings give a comma decimal separator in field texts.
    TScopedFormatSettings locale{QLocale(QLocale::Polish, QLocale::Poland)};
    // Field lookup by name ignores case and returns 0 for an unknown name.
    EXPECT_EQ(ds->FieldNoByName(QStringLiteral("name")), 2);
    EXPECT_EQ(ds->FieldNoByName(QStringLiteral("Area")), 3);
    EXPECT_EQ(ds->FieldNoByName(QStringLiteral("none")), 0);
    // IMAGE, a BLOB of length 10, is the default image field, and it is the one field fnoNOIMAGE
    // drops.
    EXPECT_EQ(ds->DefaultImageField(), 5);
    EXPECT_EQ(ds->MakeFieldNamesArray(TFieldsListOptions::fnoNOIMAGE).size(), 4u);
    EXPECT_EQ(ds->MakeFieldNamesArray(TFieldsListOptions::fnoONLYBLOBS),
              TArrayOfString{QStringLiteral("IMAGE")});
    QStringList list{QStringLiteral("x")};
    // The existing entry x is kept and the four non-BLOB names are added, five in all.
    ds->GetFieldNamesList(list, TFieldsListOptions::fnoNOBLOBS, false);
    EXPECT_EQ(list.size(), 5);

    ds->NavigGoto(2);
    // Record 2 has a null name, shown as empty text; its AREA of 3.0 prints as 3.
    EXPECT_EQ(ds->GetFieldAsText(2), QString());
    EXPECT_EQ(ds->GetFieldAsText(3), QStringLiteral("3"));
    EXPECT_EQ(ds->GetFieldAsText(4), QStringLiteral("False"));
    ds->NavigGoto(1);
    // Record 1's AREA of 1.5 prints with the Polish comma; truth values print as True and False.
    EXPECT_EQ(ds->GetFieldAsText(3), QStringLiteral("1,5"));
    EXPECT_EQ(ds->GetFieldAsText(4), QStringLiteral("True"));
    // Empty text is written as null.
    ds->SetFieldAsText(2, QString());
    EXPECT_TRUE(ds->GetFieldAsVariant(2).IsNull());
    ds->SetFieldAsText(2, QStringLiteral("ash"));
    // ModifyRecord commits the edit, so a fresh walk sees ash first.
    ds->ModifyRecord();
    EXPECT_EQ(Names().front(), QStringLiteral("ash"));

    // The IMAGE field of another length is no default image field.
    TMemoryDatabase other;
    // A field named IMAGE with length 8 is not taken as the image field and is not dropped by
    // fnoNOIMAGE.
    other.Add(QStringLiteral("x"), {{QStringLiteral("IMAGE"), kUniBlob, 8}});
    auto x = other.Open({}, QStringLiteral("x"));
    EXPECT_EQ(x->DefaultImageField(), 0);
    EXPECT_EQ(x->MakeFieldNamesArray(TFieldsListOptions::fnoNOIMAGE).size(), 1u);
}

TEST_F(RecordServices, NavigatorPositions) {
    EXPECT_EQ(ds->RecordCount(), 10);
    // Position 0 is before the first record: the status is BOF and the result 0.
    EXPECT_EQ(ds->NavigGoto(0), 0);
    EXPECT_EQ(ds->RecordPosStatus(), TRecordPosStatus::rpBOF);
    EXPECT_EQ(ds->NavigGoto(4), 4);
    EXPECT_EQ(ds->GetFieldAsVariant(1), I(4));
    // A position past the end is brought down to the last record, 10.
    EXPECT_EQ(ds->NavigGoto(99), 10);
    EXPECT_EQ(ds->GetFieldAsVariant(1), I(10));
    EXPECT_EQ(ds->Navigator()->Current, 10);

    int pos = 0;
    // Finding key 7 moves to position 7.
    EXPECT_TRUE(ds->NavigGotoKey({I(7)}, pos));
    EXPECT_EQ(pos, 7);
    ds->NavigGoto(3);
    // A missing key leaves the navigator where it was, at 3.
    EXPECT_FALSE(ds->NavigGotoKey({I(70)}, pos));
    EXPECT_EQ(ds->Navigator()->Current, 3);

    // A navigator built on a record keeps the cursor there.
    ds->NavigGoto(5);
    // Rebuilding the navigator keeps the cursor on record 5.
    ds->RefreshNavig();
    EXPECT_EQ(ds->GetFieldAsVariant(1), I(5));

    // An empty navigator goes to the beginning.
    ds->DeleteAllRecords();
    ds->RefreshNavig();
    // With all records gone, a goto to 3 returns 0 and leaves the cursor at BOF.
    EXPECT_EQ(ds->NavigGoto(3), 0);
    EXPECT_EQ(ds->RecordPosStatus(), TRecordPosStatus::rpBOF);
}

TEST_F(RecordServices, RangeCommands) {
    // Each search starts after pos and stores where it found the text: oak at 1, then at 4.
    int pos = 0;
    EXPECT_TRUE(ds->NavSearch(QStringLiteral("oak"), 2, true, false, false, {}, pos));
    EXPECT_EQ(pos, 1);
    EXPECT_TRUE(ds->NavSearch(QStringLiteral("oak"), 2, true, false, false, {}, pos));
    EXPECT_EQ(pos, 4);
    pos = 5;
    // From 5, OAK finds Oak at 10, so this search ignores case; from 10 nothing follows.
    EXPECT_TRUE(ds->NavSearch(QStringLiteral("OAK"), 2, true, true, false, {}, pos));
    EXPECT_EQ(pos, 10);
    EXPECT_FALSE(ds->NavSearch(QStringLiteral("oak"), 2, true, true, false, {}, pos));
    pos = 10;
    // Searching for ir from 10 finds birch at 6, so this search runs backwards and matches part of
    // a name.
    EXPECT_TRUE(ds->NavSearch(QStringLiteral("ir"), 2, false, false, true, {}, pos));
    EXPECT_EQ(pos, 6);

    int count = -1;
    pos = 0;
    // Replacing oak with ash everywhere counts four: records 1, 4, 5 and 10, Oak included.
    ds->NavReplace(QStringLiteral("oak"), 2, true, true, true, true, QStringLiteral("ash"), pos,
                   count);
    EXPECT_EQ(count, 4);
    pos = 6;
    // From 6, birch is replaced once, by yew.
    ds->NavReplace(QStringLiteral("birch"), 2, true, false, false, false, QStringLiteral("yew"),
                   pos, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Names(), (QStringList{"ash", "", "pine", "ash", "ash", "yew", "", "", "elm", "ash"}));

    int last = 0;
    TSequenceGenerator seq(I(100), true);
    // Fills field 1 of records 9 to 20 from the sequence; the range is cut at record 10, which
    // last reports, and the sequence starts at 101, so record 10 gets 102.
    ds->NavModifyField(1, 1, 9, 20, nullptr, &seq, last);
    EXPECT_EQ(last, 10);
    ds->NavigGoto(10);
    EXPECT_EQ(ds->GetFieldAsVariant(1), I(102));
    TDBExpression twice(ds.get());
    twice.Parse(QStringLiteral("AREA * 2"), false);
    // Writes AREA * 2 into field 3 of records 1 and 2: record 2's AREA of 3.0 becomes 6.0.
    ds->NavModifyField(3, 3, 1, 2, &twice, nullptr, last);
    EXPECT_EQ(last, 2);
    ds->NavigGoto(2);
    EXPECT_EQ(ds->GetFieldAsVariant(3), TVariant(6.0));
    // An error ends the command with the last record finished.
    TDBExpression bad(ds.get());
    // Text into the INTEGER field fails at record 3, so no record of 3..5 is finished and last
    // stays 2.
    bad.Parse(QStringLiteral("'x' + Name"), false);
    EXPECT_ANY_THROW(ds->NavModifyField(1, 1, 3, 5, &bad, nullptr, last));
    EXPECT_EQ(last, 2);
    // A range past the last record changes nothing and leaves last at 2.
    ds->NavModifyField(1, 1, 11, 12, &twice, nullptr, last);
    EXPECT_EQ(last, 2);

    // Deleting 3..5 removes three records, leaving seven.
    ds->NavDeleteRecords(3, 5);
    EXPECT_EQ(ds->RecordCount(), 7);
    EXPECT_EQ(Names(), (QStringList{"ash", "", "yew", "", "", "elm", "ash"}));
    // A range wholly past the end deletes nothing.
    ds->NavDeleteRecords(8, 9);
    EXPECT_EQ(ds->RecordCount(), 7);
}

TEST_F(RecordServices, Duplicates) {
    int offset = 0;
    ds->NavigGoto(1);
    // Names: oak, -, pine, oak, oak, birch, -, -, elm, Oak
    EXPECT_TRUE(ds->SearchDuplicatesByCurrentIndex({2}, true, true, offset));
    // Record 5 repeats record 4's oak, the first repeat after record 1, four steps on.
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(ds->GetFieldAsVariant(1), I(5));
    offset = 0;
    ds->NavigGoto(5);
    // From 5 nothing further qualifies; the cursor walks five steps to the end and the result is
    // false.
    EXPECT_FALSE(ds->SearchDuplicatesByCurrentIndex({2}, true, true, offset));
    EXPECT_EQ(offset, 5);
    offset = 0;
    ds->NavigGoto(5);
    // With the third argument false the null names count, and record 8 matches record 7.
    EXPECT_TRUE(ds->SearchDuplicatesByCurrentIndex({2}, true, false, offset));
    EXPECT_EQ(ds->GetFieldAsVariant(1), I(8));
    offset = 0;
    ds->NavigGoto(10);
    // Walking back from 10, the first match is record 4, equal to record 5, six steps back.
    EXPECT_TRUE(ds->SearchDuplicatesByCurrentIndex({2}, false, true, offset));
    EXPECT_EQ(offset, -6);
}

TEST_F(RecordServices, CopyingValuesAndReferences) {
    TArrayOfDouble values;
    int total = 0;
    TDBExpression area(ds.get());
    // 0 - AREA runs from -1.5 down to -15 in record order, but the values come back ascending,
    // with the record count in total.
    area.Parse(QStringLiteral("0 - AREA"), false);
    ds->GetNumericValues(area, true, values, &total);
    EXPECT_EQ(total, 10);
    ASSERT_EQ(values.size(), 10u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.front(), -15.0);
    TDBExpression name(ds.get());
    name.Parse(QStringLiteral("Name"), false);
    // A text expression yields no numeric values.
    ds->GetNumericValues(name, false, values, nullptr);
    EXPECT_TRUE(values.empty());

    auto& copy = db.Add(QStringLiteral("/data/copy.dbf"), {{QStringLiteral("N"), kUniInteger, 4}});
    auto dest = db.Open({}, QStringLiteral("/data/copy.dbf"));
    // The copy fills the one INTEGER field from the first source field and leaves the destination
    // closed.
    ds->CopyRecords(*dest);
    EXPECT_FALSE(dest->IsOpen());
    ASSERT_EQ(copy.Rows.size(), 10u);
    EXPECT_EQ(copy.Rows[9][0], I(10));

    // Appending with generated keys continues after the last key.
    auto& target =
        db.Add(QStringLiteral("/data/target.dbf"),
               {{QStringLiteral("K"), kUniInteger, 4}, {QStringLiteral("T"), kUniText, 9}}, {1});
    target.AddRow({I(41), S("x")});
    auto t = db.Open({}, QStringLiteral("/data/target.dbf"));
    t->Open(true, false);
    // Field 1 of the target is new and generated; field 2 takes source field 2, the name.
    TReorgInfoArray ra(2);
    ra[0].IsNew = true;
    ra[1].Template = 2;
    t->ReorgAppendRecords(*ds, ra, true);
    ASSERT_EQ(target.Rows.size(), 11u);
    // Generated keys continue after the existing 41: 42 for the first copied row, up to 51 for the
    // tenth.
    EXPECT_EQ(target.Rows[1], (TArrayOfVariant{I(42), S("oak")}));
    EXPECT_EQ(target.Rows[10], (TArrayOfVariant{I(51), S("Oak")}));

    auto view = DataSourceFromName(
        QStringLiteral(
            "SELECT * FROM [/DATA/Target.DBF] AS a, [/data/plots.dbf] WHERE a.K = ID (+)"),
        {});
    // Table names in the statement match without regard to case, with or without an alias.
    EXPECT_TRUE(view->References(*t, false));
    EXPECT_TRUE(view->References(*t, true));
    EXPECT_TRUE(view->References(*ds, false));
    // plots.dbf appears only on the (+) side of the join, and the call with true does not count
    // it.
    EXPECT_FALSE(view->References(*ds, true));
}

// Forty records (ID 1..40 as the key, V 0), so that the record loops report twice.
class RecordProgress : public ::testing::Test {
protected:
    // Forty rows keyed 1..40, each with V set to 0, opened the same way as the RecordServices
    // table.
    void SetUp() override {
        auto& t = db.Add(
            QStringLiteral("/data/many.dbf"),
            {{QStringLiteral("ID"), kUniInteger, 10}, {QStringLiteral("V"), kUniInteger, 10}}, {1});
        for (int i = 1; i <= 40; ++i)
            t.AddRow({I(i), I(0)});
        ds = db.Open({}, QStringLiteral("/data/many.dbf"));
        ds->Open(true, true);
    }

    // A destination of one INTEGER field whose rows the test reads.
    std::unique_ptr<TDataSource> Destination(const QString& name) {
        // Adds a one-field table and returns it as the database opens it, before any cursor Open.
        db.Add(name, {{QStringLiteral("N"), kUniInteger, 4}});
        return db.Open({}, name);
    }

    TMemoryDatabase db;
    std::unique_ptr<TDataSource> ds;
};

TEST_F(RecordProgress, TheNavigatorReportsEveryRecord) {
    TRecordingProgress hook;
    ds->RefreshNavig();
    // Report picks out the calls under this title: Start with a count of 0, one Step per record
    // 1..40, and Finish, 42 in all.
    const QStringList calls = hook.Report(QStringLiteral("Czytam rekordy"));
    ASSERT_EQ(calls.size(), 42);
    EXPECT_EQ(calls.front(), QStringLiteral("Start Czytam rekordy 0"));
    EXPECT_EQ(calls[1], QStringLiteral("Step 1"));
    EXPECT_EQ(calls[40], QStringLiteral("Step 40"));
    EXPECT_EQ(calls.back(), QStringLiteral("Finish"));
}

TEST_F(RecordProgress, RangeCommandsReportEverySixteenthRecordAndStopWhenAsked) {
    int last = 0;
    {
        TRecordingProgress hook;
        TSequenceGenerator seq(I(100), true);
        // Over records 1..40, steps come at 16 and 32, every sixteenth record.
        ds->NavModifyField(2, 2, 1, 40, nullptr, &seq, last);
        EXPECT_EQ(hook.Calls, (QStringList{"Start Zmieniam 40", "Step 16", "Step 32", "Finish"}));
        EXPECT_EQ(last, 40);
    }
    {
        TRecordingProgress hook;
        // Stopping at the first report ends the command after 16 of 38 records: records 3..18 get
        // 501..516, and record 19 keeps 119 from the first run.
        hook.StopAtStep = 1;
        TSequenceGenerator seq(I(500), true);
        ds->NavModifyField(2, 2, 3, 40, nullptr, &seq, last);
        EXPECT_EQ(hook.Calls, (QStringList{"Start Zmieniam 38", "Step 16", "Finish"}));
        EXPECT_EQ(last, 18);
        ds->NavigGoto(18);
        EXPECT_EQ(ds->GetFieldAsVariant(2), I(516));
        ds->NavigGoto(19);
        EXPECT_EQ(ds->GetFieldAsVariant(2), I(119));
    }
    {
        // An error ends the loop; Finish still comes.
        TRecordingProgress hook;
        TDBExpression bad(ds.get());
        bad.Parse(QStringLiteral("'x'"), false);
        // The first record fails before any step, yet Finish still follows Start.
        EXPECT_ANY_THROW(ds->NavModifyField(2, 2, 1, 3, &bad, nullptr, last));
        EXPECT_EQ(hook.Calls, (QStringList{"Start Zmieniam 3", "Finish"}));
    }
    {
        TRecordingProgress hook;
        hook.StopAtStep = 2;
        // Stopping at the second report leaves 32 records deleted, so IDs 33..40 remain.
        ds->NavDeleteRecords(1, 40);
        EXPECT_EQ(hook.Calls,
                  (QStringList{"Start Usuwam rekordy 40", "Step 16", "Step 32", "Finish"}));
        EXPECT_EQ(ds->RecordCount(), 8);
        ds->NavigGoto(1);
        EXPECT_EQ(ds->GetFieldAsVariant(1), I(33));
    }
}

TEST_F(RecordProgress, CopiesReportEverySixteenthRecordAndStopWhenAsked) {
    {
        TRecordingProgress hook;
        // A full copy reports 40, with steps at 16 and 32.
        ds->CopyRecords(*Destination(QStringLiteral("/data/all.dbf")));
        EXPECT_EQ(hook.Calls,
                  (QStringList{"Start Kopiuję rekordy 40", "Step 16", "Step 32", "Finish"}));
    }
    {
        TRecordingProgress hook;
        // Stopping at the first step copies 16 records, and the destination is still closed
        // afterwards.
        hook.StopAtStep = 1;
        auto dest = Destination(QStringLiteral("/data/part.dbf"));
        ds->CopyRecords(*dest);
        EXPECT_EQ(hook.Calls, (QStringList{"Start Kopiuję rekordy 40", "Step 16", "Finish"}));
        EXPECT_FALSE(dest->IsOpen());
        auto back = db.Open({}, QStringLiteral("/data/part.dbf"));
        back->Open(false, true);
        EXPECT_EQ(back->RecordCount(), 16);
    }

    TReorgInfoArray ra(1);
    // Field 1 of the target takes source field 1.
    ra[0].Template = 1;
    {
        TRecordingProgress hook;
        hook.StopAtStep = 2;
        auto target = Destination(QStringLiteral("/data/reorg.dbf"));
        target->Open(true, true);
        // Stopping at the second step appends 32 records.
        target->ReorgAppendRecords(*ds, ra, false);
        EXPECT_EQ(hook.Report(QStringLiteral("Kopiuję rekordy")),
                  (QStringList{"Start Kopiuję rekordy 40", "Step 16", "Step 32", "Finish"}));
        EXPECT_EQ(target->RecordCount(), 32);
    }
    {
        // A source without its navigator has no count to give.
        TRecordingProgress hook;
        auto target = Destination(QStringLiteral("/data/reorg2.dbf"));
        target->Open(true, false);
        auto source = db.Open({}, QStringLiteral("/data/many.dbf"));
        // Opened without its navigator, the source reports a count of 0 but still steps every
        // sixteenth record.
        source->Open(false, false);
        target->ReorgAppendRecords(*source, ra, false);
        EXPECT_EQ(hook.Calls,
                  (QStringList{"Start Kopiuję rekordy 0", "Step 16", "Step 32", "Finish"}));
    }
}

// A memory table whose Close or AppendRecord fails on request.
class TFailingTable : public TMemoryTable {
public:
    using TMemoryTable::TMemoryTable;
    // Throws before closing when FailClose is set, so the table stays open.
    void Close() override {
        if (FailClose)
            throw EDataSource(QStringLiteral("zamknięcie nie powiodło się"));
        TMemoryTable::Close();
    }
    // Throws before appending when FailAppend is set, so no row is added.
    void AppendRecord() override {
        if (FailAppend)
            throw EDataSource(QStringLiteral("dopisanie nie powiodło się"));
        TMemoryTable::AppendRecord();
    }
    bool FailClose = false;
    bool FailAppend = false;
};

TEST_F(RecordProgress, AFailedCloseAfterTheCopyIsReportedButNeverHidesTheCopysError) {
    auto data = std::make_shared<TMemoryTableData>();
    data->Fields = {{QStringLiteral("N"), kUniInteger, 4}};
    TFailingTable dest(data, QStringLiteral("/data/dest.dbf"));
    // Runs one copy into dest and returns the EDataSource message, or no error.
    const auto copyError = [&]() -> QString {
        try {
            ds->CopyRecords(dest);
        } catch (const EDataSource& e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    };

    dest.FailClose = true;
    // With only the close failing, all 40 rows are copied and the close error reaches the caller.
    EXPECT_EQ(copyError(), QStringLiteral("zamknięcie nie powiodło się"));
    EXPECT_EQ(data->Rows.size(), 40u);

    dest.FailAppend = true;
    // With appending failing too, the append error is the one reported rather than the close
    // error; the 40 rows are those of the previous copy.
    EXPECT_EQ(copyError(), QStringLiteral("dopisanie nie powiodło się"));
    EXPECT_EQ(data->Rows.size(), 40u);

    dest.FailClose = false;
    // With the close working again, the append error still comes through and the table ends
    // closed.
    EXPECT_EQ(copyError(), QStringLiteral("dopisanie nie powiodło się"));
    EXPECT_FALSE(dest.IsOpen());
}

TEST(DbExpression, DirectColumnsAndContexts) {
    TMemoryDatabase db;
    // Table a has the key ID, AREA and a field whose name x.y holds a dot; table b has one ID
    // field.
    db.Add(QStringLiteral("a"),
           {{QStringLiteral("ID"), kUniInteger, 4},
            {QStringLiteral("AREA"), kUniNumber, 8},
            {QStringLiteral("x.y"), kUniText, 3}},
           {1})
        .AddRow({I(1), TVariant(2.5), S("q")});
    db.Add(QStringLiteral("b"), {{QStringLiteral("ID"), kUniInteger, 4}}).AddRow({I(2)});
    auto a = db.Open({}, QStringLiteral("a"));
    auto b = db.Open({}, QStringLiteral("b"));
    // Each cursor is moved onto its single record before its fields are read.
    a->Open(true, false);
    b->Open(false, false);
    a->GetNextRecord();
    b->GetNextRecord();

    TDBExpression area(a.get());
    area.Parse(QStringLiteral("AREA"), false);
    // A bare field name is direct: it reads field 2 and can be written through the expression.
    EXPECT_TRUE(area.IsDirect());
    EXPECT_EQ(area.DirectFN(), 2);
    EXPECT_EQ(area.AnyName(), QStringLiteral("AREA"));
    // Writing text through the direct expression stores 4 in AREA, which reads back as 4.0.
    area.SetAsText(QStringLiteral("4"));
    EXPECT_EQ(area.AsVariant(), TVariant(4.0));
    const auto refusal = [](TDBExpression& e) {
        try {
            e.SetAsVariant(I(1));
        } catch (const EDataSource& error) {
            return error.Message();
        }
        return QStringLiteral("written");
    };
    // A forced read-only state refuses writes with the given message.
    area.ForceReadOnly(QStringLiteral("nie"));
    EXPECT_EQ(refusal(area), QStringLiteral("nie"));
    TDBExpression sum(a.get());
    sum.Parse(QStringLiteral("AREA + 0"), false);
    // Any computation makes the expression read-only, with a fixed message.
    EXPECT_FALSE(sum.IsDirect());
    EXPECT_EQ(refusal(sum), QStringLiteral("Pole obliczeniowe: tylko do odczytu"));
    // One source: a dotted name is a field name as a whole.
    TDBExpression dotted(a.get());
    dotted.Parse(QStringLiteral("x.y"), false);
    EXPECT_EQ(dotted.AsText(), QStringLiteral("q"));

    // Qualified field names resolve against these SQL names.
    a->SetNameInSQL(QStringLiteral("a"));
    b->SetNameInSQL(QStringLiteral("b"));
    // The steps run in this order: Advance reads the first token, UntypedExpr emits the code,
    // EmitHalt ends it so that Run accepts it, and PopResult takes the value off the stack.
    const auto parse = [&](const char* text) -> QString {
        TTokenizer tok(QString::fromUtf8(text), true);
        TDBCode code;
        TDBParser parser(tok, code);
        parser.SetContextMultiple({a.get(), b.get()});
        try {
            parser.Advance();
            parser.UntypedExpr();
            parser.EmitHalt();
            code.Run();
            return code.PopResult().V.ToText();
        } catch (const Exception& e) {
            return e.Message();
        }
    };
    EXPECT_EQ(parse("a.ID"), QStringLiteral("1"));
    // Qualifiers match the SQL name without regard to case.
    EXPECT_EQ(parse("B.id * 10"), QStringLiteral("20"));
    // ID exists in both sources, so without a qualifier it is ambiguous.
    EXPECT_EQ(parse("ID"), QStringLiteral("Niejednoznaczna nazwa pola ID"));
    EXPECT_EQ(parse("c.ID"), QStringLiteral("Nieznana zmienna c.ID"));
    // AREA exists only in a and resolves there; it holds 4 from the earlier write.
    EXPECT_EQ(parse("AREA"), QStringLiteral("4"));
}

} // namespace
} // namespace corvane
