/*
 * Gives TDataSource its default behaviour, in which each overridable operation raises EDataSource
 * naming itself, and the free functions that turn a name into a data source. DataSourceFromName
 * trims the name and strips one outer pair of brackets. It then chooses SQL text, a query file or
 * a table, and tables go through CreateTable. CreateTable calls the factory kept in a
 * function-local static that SetTableFactory replaces, or builds a TQTLMTable when that factory is
 * empty. Parsable names are built by MakeParsableName and TableParsableName and split back by
 * running the tokenizer and parser over the name.
 */
#include "data/data_source.h"

#include "data/code_store.h"
#include "data/keys.h"
#include "data/parser.h"
#include "data/sql.h"
#include "data/sql_text.h"
#include "data/stub_table.h"
#include "data/tokenizer.h"
#include "foundation/io/paths.h"
#include "foundation/text/strings.h"

namespace corvane {

EDataSource::EDataSource(const QString& message, const QString& nativeMessage)
    : Exception(message), m_nativeMessage(nativeMessage) {}

// With a message "Bad key" and a native message "E42" the result is "Bad key\rE42"; with no native
// message it is the message alone.
QString EDataSource::FullMessage() const {
    if (m_nativeMessage.isEmpty())
        return Message();
    return Message() + u'\r' + m_nativeMessage;
}

TDataSource::TDataSource() = default;

TDataSource::~TDataSource() = default;

// The text is the fixed prefix followed by the operation name. Being noreturn is what lets the
// stubs below end without a return statement.
void TDataSource::Unsupported(const char* operation) const {
    throw EDataSource(QStringLiteral("Źródło danych nie udostępnia operacji ") +
                      QLatin1String(operation));
}

// The alias wins whenever one has been set; without one, a kind that does not override
// GetShortName raises here.
QString TDataSource::NameInSQL() {
    return fAliasNameInSQL.isEmpty() ? GetShortName() : fAliasNameInSQL;
}

// clang-format off
QString TDataSource::GetParsableName() { Unsupported("GetParsableName"); }
// Each stub only calls Unsupported, so a kind overrides just the operations it provides and any
// other call raises EDataSource naming that operation.
QString TDataSource::GetShortName() { Unsupported("GetShortName"); }
bool TDataSource::GetIsFiltered() { Unsupported("GetIsFiltered"); }
int TDataSource::GetRecordCount() { Unsupported("GetRecordCount"); }
bool TDataSource::GetIsShadowed() { Unsupported("GetIsShadowed"); }
int TDataSource::GetFieldCount() { Unsupported("GetFieldCount"); }
QString TDataSource::GetFieldName(int) { Unsupported("GetFieldName"); }
TVariant TDataSource::GetFieldAsVariant(int) { Unsupported("GetFieldAsVariant"); }
void TDataSource::SetFieldAsVariant(int, const TVariant&) { Unsupported("SetFieldAsVariant"); }
bool TDataSource::GetIsOpenForWrite() { Unsupported("GetIsOpenForWrite"); }
bool TDataSource::GetUpdatesPending() { Unsupported("GetUpdatesPending"); }
double TDataSource::GetDateTime() { Unsupported("GetDateTime"); }
int TDataSource::GetIndexCount() { Unsupported("GetIndexCount"); }
bool TDataSource::GetSupportsKey() { Unsupported("GetSupportsKey"); }
int TDataSource::GetKeyIndex() { Unsupported("GetKeyIndex"); }
TArrayOfByte TDataSource::GetKeyAsBinary() { Unsupported("GetKeyAsBinary"); }
TArrayOfVariant TDataSource::GetKeyAsVariants() { Unsupported("GetKeyAsVariants"); }
void TDataSource::SetKeyAsVariants(const TArrayOfVariant&) { Unsupported("SetKeyAsVariants"); }
TRecordPosStatus TDataSource::GetRecordPosStatus() { Unsupported("GetRecordPosStatus"); }
void TDataSource::Open(bool, bool) { Unsupported("Open"); }
void TDataSource::Close() { Unsupported("Close"); }
bool TDataSource::FilterTrue() { Unsupported("FilterTrue"); }
TDataSource* TDataSource::GetPhyBase() { Unsupported("GetPhyBase"); }
void TDataSource::GetPhyBaseNames(TArrayOfString&, bool) { Unsupported("GetPhyBaseNames"); }
void TDataSource::StartShadowing() { Unsupported("StartShadowing"); }
void TDataSource::EndShadowing(bool) { Unsupported("EndShadowing"); }
void TDataSource::SaveShadow() { Unsupported("SaveShadow"); }
bool TDataSource::OrderByField(int) { Unsupported("OrderByField"); }
QString TDataSource::IndexName(int) { Unsupported("IndexName"); }
void TDataSource::SetActiveIndex(int, bool) { Unsupported("SetActiveIndex"); }
TArrayOfUnitype TDataSource::GetIndexFieldsUnitypes(int) { Unsupported("GetIndexFieldsUnitypes"); }
void TDataSource::RegenIndexes() { Unsupported("RegenIndexes"); }
TKeyInfo TDataSource::KeyInfo() { Unsupported("KeyInfo"); }
TArrayOfVariant TDataSource::GetIndexValuesAsVariants(int) { Unsupported("GetIndexValuesAsVariants"); }
bool TDataSource::SkipRecordsUnfiltered(int) { Unsupported("SkipRecordsUnfiltered"); }
void TDataSource::SetToBegin() { Unsupported("SetToBegin"); }
void TDataSource::SetToEnd() { Unsupported("SetToEnd"); }
bool TDataSource::Search(const TVariant&, int) { Unsupported("Search"); }
bool TDataSource::GetRecordForKey(const TArrayOfVariant&) { Unsupported("GetRecordForKey"); }
TArrayOfByte TDataSource::GetBookmark() { Unsupported("GetBookmark"); }
void TDataSource::SetToBookmark(const TArrayOfByte&) { Unsupported("SetToBookmark"); }
bool TDataSource::IsBookmarkStable() { Unsupported("IsBookmarkStable"); }
bool TDataSource::GetCurrentRecord(bool) { Unsupported("GetCurrentRecord"); }
void TDataSource::ReleaseRecordLock() { Unsupported("ReleaseRecordLock"); }
bool TDataSource::GetNextRecordUnfiltered() { Unsupported("GetNextRecordUnfiltered"); }
bool TDataSource::GetPriorRecordUnfiltered() { Unsupported("GetPriorRecordUnfiltered"); }
void TDataSource::InitRecord() { Unsupported("InitRecord"); }
void TDataSource::ModifyRecord() { Unsupported("ModifyRecord"); }
void TDataSource::DeleteRecord() { Unsupported("DeleteRecord"); }
void TDataSource::AppendRecord() { Unsupported("AppendRecord"); }
void TDataSource::AppendRecords(int&, bool) { Unsupported("AppendRecords"); }
void TDataSource::InsertRecord() { Unsupported("InsertRecord"); }
void TDataSource::FlushRecord() { Unsupported("FlushRecord"); }
TArrayOfByte TDataSource::CloneRecBuf() { Unsupported("CloneRecBuf"); }
uint16_t TDataSource::FieldUnitype(int) { Unsupported("FieldUnitype"); }
int TDataSource::FieldLength(int) { Unsupported("FieldLength"); }
bool TDataSource::FieldIsBLOB(int) { Unsupported("FieldIsBLOB"); }
bool TDataSource::FieldIsComputed(int) { Unsupported("FieldIsComputed"); }
bool TDataSource::FieldIsSingleSource(int, TDataSource*&) { Unsupported("FieldIsSingleSource"); }
void TDataSource::DeleteAllRecords() { Unsupported("DeleteAllRecords"); }
// clang-format on

namespace {

// TAB reads as a blank wherever statements are tokenized, so it does here too.
const TCharSet& Blanks() {
    // Built once on first use and then shared by every call: space, tab, CR and LF.
    static const TCharSet set = StrToCharSet(" \t\r\n");
    return set;
}

// Consulted only after NameNeedsBrackets has said a name needs brackets.
bool CannotBeBracketed(const QString& name) {
    return name.contains(u']') || name.contains(u'\r') || name.contains(u'\n');
}

// A name that needs no brackets comes back unchanged. One that needs them but holds ']', CR or LF
// raises ESQL with code 1, which TableParsableName catches to fall back to the bare name.
QString Quoted(const QString& name) {
    if (!NameNeedsBrackets(name))
        return name;
    if (CannotBeBracketed(name))
        throw ESQL(1, QStringLiteral("Nazwy nie można ująć w nawiasy kwadratowe: ") + name);
    return u'[' + name + u']';
}

// A function-local static, so it is built on first use. It returns a reference, so SetTableFactory
// assigns in place and CreateTable sees the change. An empty std::function tests false there.
TTableFactory& TableFactory() {
    static TTableFactory factory;
    return factory;
}

} // namespace

// CRLFToSpaces runs first and tabs are turned into spaces, then only spaces are trimmed and the
// first seven characters are compared upper-cased. For example "\tselect * from t" becomes "select
// * from t", whose start "SELECT " matches. A bare "SELECT" gives only six characters and fails.
bool IsSQLText(const QString& text) {
    QString s = CRLFToSpaces(text);
    s.replace(u'\t', u' ');
    s = TrimCharSet(s, StrToCharSet(" "));
    return s.left(7).toUpper() == QStringLiteral("SELECT ");
}

// Quoting is decided per part, so one part may be bracketed and the other not. Unquoted, database
// "DB" and table "T" give ":DB:T", and an empty database gives "T".
QString MakeParsableName(const QString& databaseName, const QString& tableName, bool quote) {
    const auto part = [quote](const QString& s) { return quote ? Quoted(s) : s; };
    if (databaseName.isEmpty())
        return part(tableName);
    return u':' + part(databaseName) + u':' + part(tableName);
}

// The code store exists only to construct the parser. Advance loads the first token before
// matching starts. Both outputs are cleared first so nothing the caller passed in survives the
// match.
void SplitParsableName(const QString& name, QString& databaseName, QString& tableName) {
    TTokenizer tok(name, true);
    TCodeStore code;
    TParser parser(tok, code);
    parser.Advance();
    databaseName.clear();
    tableName.clear();
    parser.MatchParsableDataSourceName(databaseName, tableName, true);
}

// Only ESQL is caught, so any other error from quoting passes to the caller.
QString TableParsableName(const QString& databaseName, const QString& tableName) {
    try {
        return MakeParsableName(databaseName, tableName, true);
    } catch (const ESQL&) {
        return MakeParsableName(databaseName, tableName, false);
    }
}

// The outer brackets are removed only when at least two characters remain to test, so "[SELECT *
// FROM t]" becomes "SELECT * FROM t". The SQL test comes before the extension test, so a statement
// that happens to end in ".sql" is still read as SQL text.
std::unique_ptr<TDataSource> DataSourceFromName(const QString& name, const QString& relateName) {
    QString s = TrimCharSet(name, Blanks());
    if (s.size() >= 2 && s.startsWith(u'[') && s.endsWith(u']'))
        s = s.mid(1, s.size() - 2);
    if (IsSQLText(s)) {
        QString select, from, where, order;
        SplitSQLClauses(s, select, from, where, order);
        return TSQL::CreateFromClauses(s, select, from, where, order, relateName);
    }
    // The suffix is whatever lies past StripExtension's result. For "q/report.Sql" that is ".Sql",
    // which upper-cased matches; the file path is resolved against relateName before the query is
    // built.
    if (s.mid(StripExtension(s).size()).toUpper() == QStringLiteral(".SQL"))
        return TSQL::CreateFromFile(ResolveRelativePath(s, relateName));
    QString database, table;
    // A table in a named database is passed on unchanged; only a table without a database is
    // resolved as a path against relateName.
    SplitParsableName(s, database, table);
    if (!database.isEmpty())
        return CreateTable(database, table);
    return CreateTable(QString(), ResolveRelativePath(table, relateName));
}

// An installed factory is used for every table; only when it is empty is a TQTLMTable built
// directly.
std::unique_ptr<TDataSource> CreateTable(const QString& databaseName, const QString& tableName) {
    if (const TTableFactory& factory = TableFactory())
        return factory(databaseName, tableName);
    return std::make_unique<TQTLMTable>(databaseName, tableName);
}

// The new factory applies to every later CreateTable call, including those made by
// DataSourceFromName.
void SetTableFactory(TTableFactory factory) {
    TableFactory() = std::move(factory);
}

} // namespace corvane
