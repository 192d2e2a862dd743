/*
 * Implements the SELECT view. Opening reads the statement (from the query file when one was
 * given), splits it into clauses and opens the FROM tables in order. It then compiles the select
 * list into column expressions and the WHERE clause into join links plus an optional condition,
 * and decides whether the view can be written. Navigation moves only the first table; after each
 * step every join link positions its slave table, and rows whose joins fail are stepped over. Key,
 * index, bookmark and record-edit calls go to the first table, and edits are also mirrored into
 * Navig's bookmark list.
 */
#include "data/sql.h"

#include "data/db_expression.h"
#include "data/keys.h"
#include "data/sql_text.h"
#include "foundation/io/paths.h"

#include <algorithm>

namespace corvane {

TJoinLink::TJoinLink(TDataSource* master, TDataSource* slave,
                     std::unique_ptr<TDBExpression> masterExpr, int slaveFN)
    : Master(master), Slave(slave), MasterExpr(std::move(masterExpr)), SlaveFN(slaveFN) {}

TJoinLink::~TJoinLink() = default;

// DoOpen raises an error naming the slave and its join field when this returns false.
bool TJoinLink::Setup() {
    return Slave->OrderByField(SlaveFN);
}

// The master expression is evaluated over the current records of the earlier tables, and its value
// is searched in the slave's join field. For an outer join a miss still counts as found, and the
// slave is flagged as standing on a fake record.
bool TJoinLink::Follows() {
    const TVariant v = MasterExpr->AsVariant();
    bool found = Slave->Search(v, SlaveFN);
    if (!found && fIsOuter) {
        found = true;
        Slave->SetIsOnFakeRecord(true);
    }
    return found;
}

// Only the file name is kept here; DoOpen loads the text on every open.
std::unique_ptr<TSQL> TSQL::CreateFromFile(const QString& fileName) {
    std::unique_ptr<TSQL> sql(new TSQL);
    sql->fFileName = fileName;
    return sql;
}

// The given clauses are used as they are, unless the select or from clause is empty; in that case
// DoOpen splits sqlText afresh.
std::unique_ptr<TSQL> TSQL::CreateFromClauses(const QString& sqlText, const QString& selectClause,
                                              const QString& fromClause, const QString& whereClause,
                                              const QString& orderClause,
                                              const QString& relateName) {
    std::unique_ptr<TSQL> sql(new TSQL);
    sql->fRelateName = relateName;
    sql->fSQLText = sqlText;
    sql->fSelectClause = selectClause;
    sql->fFromClause = fromClause;
    sql->fWhereClause = whereClause;
    sql->fOrderClause = orderClause;
    return sql;
}

// Errors from Close are swallowed because a destructor must not throw.
TSQL::~TSQL() {
    if (fIsOpen) {
        try {
            Close();
        } catch (...) {
        }
    }
}

// n is 1-based like Column, but an out-of-range n gives false instead of raising.
bool TSQL::FieldNameNeedsQualification(int n) const {
    return n >= 1 && size_t(n) <= ExField.size() &&
           ExField[size_t(n - 1)]->NameNeedsQualification();
}

TArrayOfString TSQL::GetBaseFieldNames(TFieldsListOptions options) {
    TArrayOfString names;
    for (const auto& base : Base)
        base->GetFieldNamesArray(names, options, false);
    return names;
}

// The first FROM table carries navigation, keys and writes. An empty Base means the view is not
// open, and this raises.
TDataSource& TSQL::First() {
    if (Base.empty())
        throw EDataSource(QStringLiteral("Widok SQL nie jest otwarty"));
    return *Base.front();
}

// Column 1 is ExField[0]; n of 0 or above the column count raises "Brak kolumny n".
TDBExpression& TSQL::Column(int n) {
    if (n < 1 || size_t(n) > ExField.size())
        throw EDataSource(QStringLiteral("Brak kolumny %1").arg(n));
    return *ExField[size_t(n - 1)];
}

// The pointers do not own the tables and stay valid only while Base holds them.
TDataSourceArray TSQL::Bases() const {
    TDataSourceArray bases;
    for (const auto& base : Base)
        bases.push_back(base.get());
    return bases;
}

// A failed open leaves no half-open view: Close is tried, its own errors are dropped, and the
// original exception is rethrown.
void TSQL::Open(bool forWrite, bool forNavigation) {
    try {
        DoOpen(forWrite, forNavigation);
    } catch (...) {
        try {
            Close();
        } catch (...) {
        }
        throw;
    }
}

// The order matters: the tables must be open before the select list and WHERE clause are parsed,
// because their names resolve against Bases().
void TSQL::DoOpen(bool forWrite, bool forNavigation) {
    // A non-empty Base also covers a previous open that failed partway.
    if (fIsOpen || !Base.empty())
        Close();
    fNavigRequested = forNavigation;
    fIsOnFakeRecord = false;
    ExField.clear();
    // Persist is reset so its lists do not grow across reopens.
    fPersist = TPersist();
    if (!fFileName.isEmpty()) {
        try {
            fSQLText = LoadTextFile(fFileName);
        } catch (const Exception& e) {
            throw EDataSource(QStringLiteral("Nie mogę przeczytać zbioru ") + fFileName,
                              e.Message());
        }
        fRelateName = fFileName;
        // The file may have changed since the view last opened.
        fSelectClause.clear();
        fFromClause.clear();
    }
    // The text is split only when the select or from clause is missing, so clauses given to
    // CreateFromClauses otherwise stay as given.
    if (fSelectClause.isEmpty() || fFromClause.isEmpty())
        SplitSQLClauses(fSQLText, fSelectClause, fFromClause, fWhereClause, fOrderClause);
    if (fFromClause.isEmpty())
        throw ESQL(1, QStringLiteral("Pusta lista źródeł bazowych"));
    ParseFromList(fFromClause, fRelateName, fPersist.BaseDatabaseName, fPersist.BaseTableName,
                  fPersist.BaseSQLAliasName);
    // Only the first table is asked to open for writing, and only when forWrite is set. An open
    // failure is rethrown with the table's name.
    for (size_t i = 0; i < fPersist.BaseTableName.size(); ++i) {
        Base.push_back(CreateTable(fPersist.BaseDatabaseName[i], fPersist.BaseTableName[i]));
        TDataSource& base = *Base.back();
        try {
            base.Open(i == 0 && forWrite, false);
        } catch (const Exception& e) {
            throw EDataSource(QStringLiteral("Nie mogę otworzyć ") + base.NiceName() +
                              QStringLiteral("\r\n") + e.Message());
        }
        // The SQL alias is set here so that select items such as "a.*" can match the table.
        base.SetNameInSQL(fPersist.BaseSQLAliasName[i]);
    }
    // Each table's parsable name is compared, case-insensitively, only with the table just before
    // it. For example, FROM A, a raises.
    for (size_t i = 1; i < Base.size(); ++i)
        if (Base[i]->ParsableName().compare(Base[i - 1]->ParsableName(), Qt::CaseInsensitive) == 0)
            throw ESQL(1, QStringLiteral("Powtórzona tablica bazowa"));
    if (fSelectClause.isEmpty())
        throw ESQL(2, QStringLiteral("Pusta lista kolumn"));
    ParseSelectList();
    Join.clear();
    // Every table after the first needs a join condition in the WHERE clause, so several tables
    // with no WHERE cannot be joined.
    if (fWhereClause.isEmpty() && Base.size() > 1)
        throw ESQL(4, QStringLiteral(
                          "Zadeklarowano kilka źródeł bazowych - spodziewane wyrażenie złączenia"));
    SplitWhereClause();
    for (const auto& link : Join)
        if (!link->Setup())
            throw ESQL(4, link->Slave->NiceName() +
                              QStringLiteral(": potrzebny indeks/porządek po ") +
                              link->Slave->GetFieldName(link->SlaveFN));
    // The view is writable only when forWrite is set, some table reports being open for write, and
    // at least one column is a plain field.
    fWriteable = false;
    if (forWrite) {
        const bool baseWrites = std::any_of(Base.begin(), Base.end(),
                                            [](const auto& b) { return b->IsOpenForWrite(); });
        const bool direct = std::any_of(ExField.begin(), ExField.end(),
                                        [](const auto& c) { return c->IsDirect(); });
        fWriteable = baseWrites && direct;
    }
    RefreshNavig();
    fIsOpen = true;
}

// The flag is cleared first. Base is then emptied before the tables close, so the view counts as
// not open while they do.
void TSQL::Close() {
    fIsOpen = false;
    Navig.reset();
    // The columns, joins and condition read the tables: they go first.
    Query.reset();
    Join.clear();
    ExField.clear();
    std::vector<std::unique_ptr<TDataSource>> bases = std::move(Base);
    Base.clear();
    for (auto& base : bases)
        if (base->IsOpen())
            base->Close();
}

bool TSQL::JoinsFollow() {
    for (const auto& link : Join)
        if (!link->Follows())
            return false;
    return true;
}

// The loop steps the first table until all joins follow or the table runs out. For example,
// stepping forward from row 3 when row 4's inner join finds no partner lands on row 5. The
// condition is not checked here.
bool TSQL::StepFirst(bool forwards) {
    fIsOnFakeRecord = false;
    TDataSource& first = First();
    do {
        if (!(forwards ? first.GetNextRecord() : first.GetPriorRecord()))
            return false;
    } while (!JoinsFollow());
    return true;
}

bool TSQL::GetNextRecordUnfiltered() {
    return StepFirst(true);
}

bool TSQL::GetPriorRecordUnfiltered() {
    return StepFirst(false);
}

// With no condition every row passes. A null or empty condition value counts as false.
bool TSQL::FilterTrue() {
    if (!Query)
        return true;
    const TVariant v = Query->AsVariant();
    return !v.IsNull() && !v.IsEmpty() && v.BoolValue();
}

bool TSQL::GetIsFiltered() {
    return Query != nullptr;
}

bool TSQL::SkipRecordsUnfiltered(int offset) {
    fIsOnFakeRecord = false;
    return RepeatSteps(offset, false);
}

// When a lock was asked for but the joins fail, the first table's lock is released so a row that
// is not in the view is not left locked.
bool TSQL::GetCurrentRecord(bool lock) {
    fIsOnFakeRecord = false;
    TDataSource& first = First();
    if (!first.GetCurrentRecord(lock))
        return false;
    const bool r = JoinsFollow();
    if (lock && !r)
        first.ReleaseRecordLock();
    return r;
}

// The key is found in the first table and the joins must follow. The condition is checked only
// when there is one.
bool TSQL::GetRecordForKey(const TArrayOfVariant& key) {
    const bool found = First().GetRecordForKey(key) && JoinsFollow();
    if (!GetIsFiltered())
        return found;
    return found && FilterTrue();
}

QString TSQL::GetParsableName() {
    return fSQLText;
}

QString TSQL::GetShortName() {
    return fSQLText;
}

// Returns 0 while Navig has not been built.
int TSQL::GetRecordCount() {
    return Navig ? Navig->Count() : 0;
}

bool TSQL::GetIsShadowed() {
    return First().IsShadowed();
}

int TSQL::GetFieldCount() {
    return int(ExField.size());
}

QString TSQL::GetFieldName(int n) {
    return Column(n).AnyName();
}

TVariant TSQL::GetFieldAsVariant(int n) {
    return Column(n).AsVariant();
}

void TSQL::SetFieldAsVariant(int n, const TVariant& value) {
    Column(n).SetAsVariant(value);
}

bool TSQL::GetIsOpenForWrite() {
    return fIsOpen && fWriteable;
}

bool TSQL::GetUpdatesPending() {
    return First().UpdatesPending();
}

// The latest DateTime among the tables; 0 when there are none.
double TSQL::GetDateTime() {
    double latest = 0;
    for (const auto& base : Base)
        latest = std::max(latest, base->DateTime());
    return latest;
}

// clang-format off
int TSQL::GetIndexCount() { return First().IndexCount(); }
bool TSQL::GetSupportsKey() { return First().SupportsKey(); }
int TSQL::GetKeyIndex() { return First().KeyIndex(); }
TArrayOfByte TSQL::GetKeyAsBinary() { return First().KeyAsBinary(); }
TArrayOfVariant TSQL::GetKeyAsVariants() { return First().KeyAsVariants(); }
void TSQL::SetKeyAsVariants(const TArrayOfVariant& value) { First().SetKeyAsVariants(value); }
TRecordPosStatus TSQL::GetRecordPosStatus() { return First().RecordPosStatus(); }
TDataSource* TSQL::GetPhyBase() { return First().GetPhyBase(); }
bool TSQL::OrderByField(int fn) { return First().OrderByField(fn); }
QString TSQL::IndexName(int n) { return First().IndexName(n); }
TArrayOfUnitype TSQL::GetIndexFieldsUnitypes(int n) { return First().GetIndexFieldsUnitypes(n); }
TKeyInfo TSQL::KeyInfo() { return First().KeyInfo(); }
TArrayOfVariant TSQL::GetIndexValuesAsVariants(int n) { return First().GetIndexValuesAsVariants(n); }
TArrayOfByte TSQL::GetBookmark() { return First().GetBookmark(); }
void TSQL::SetToBookmark(const TArrayOfByte& bookmark) { First().SetToBookmark(bookmark); }
bool TSQL::IsBookmarkStable() { return First().IsBookmarkStable(); }
void TSQL::ReleaseRecordLock() { First().ReleaseRecordLock(); }
void TSQL::InitRecord() { First().InitRecord(); }
void TSQL::AppendRecords(int& noRecords, bool blank) { First().AppendRecords(noRecords, blank); }
void TSQL::FlushRecord() { First().FlushRecord(); }
TArrayOfByte TSQL::CloneRecBuf() { return First().CloneRecBuf(); }
// clang-format on

void TSQL::GetPhyBaseNames(TArrayOfString& names, bool zeroInit) {
    if (zeroInit)
        names.clear();
    if (fIsOpen) {
        for (const auto& base : Base)
            base->GetPhyBaseNames(names, false);
        return;
    }
    TArrayOfString databases, tables, aliases;
    ParseFromList(fFromClause, fRelateName, databases, tables, aliases);
    for (size_t i = 0; i < tables.size(); ++i)
        names.push_back(MakeParsableName(databases[i], tables[i], false));
}

void TSQL::StartShadowing() {
    First().StartShadowing();
    RefreshNavig();
}

void TSQL::EndShadowing(bool deleteShadow) {
    First().EndShadowing(deleteShadow);
    RefreshNavig();
}

void TSQL::SaveShadow() {
    TDataSource& first = First();
    if (first.UpdatesPending())
        first.SaveShadow();
    RefreshNavig();
}

// The first table's own refresh is suppressed, so that Navig is refreshed at most once, here, when
// asked.
void TSQL::SetActiveIndex(int n, bool doRefreshNavig) {
    First().SetActiveIndex(n, false);
    fActiveIndex = n;
    if (doRefreshNavig)
        RefreshNavig();
}

void TSQL::RegenIndexes() {
    for (const auto& base : Base)
        base->RegenIndexes();
}

void TSQL::SetToBegin() {
    fIsOnFakeRecord = false;
    First().SetToBegin();
}

void TSQL::SetToEnd() {
    fIsOnFakeRecord = false;
    First().SetToEnd();
}

// Navig->Current is 1-based. The edited record's new bookmark replaces the current entry only when
// Current lies within 1..Count.
void TSQL::ModifyRecord() {
    TDataSource& first = First();
    first.ModifyRecord();
    if (Navig && Navig->Current >= 1 && Navig->Current <= Navig->Count())
        Navig->SetKey(Navig->Current, first.GetBookmark());
}

void TSQL::DeleteRecord() {
    First().DeleteRecord();
    if (Navig && Navig->Current >= 1 && Navig->Current <= Navig->Count())
        Navig->Delete(Navig->Current);
}

// The new record's bookmark goes to the end of Navig and becomes its current entry.
void TSQL::AppendRecord() {
    TDataSource& first = First();
    first.AppendRecord();
    if (Navig) {
        Navig->Add(first.GetBookmark());
        Navig->Current = Navig->Count();
    }
}

void TSQL::InsertRecord() {
    TDataSource& first = First();
    first.InsertRecord();
    if (Navig)
        Navig->Insert(first.GetBookmark(), Navig->Current - 1);
}

uint16_t TSQL::FieldUnitype(int n) {
    return Column(n).Typ();
}

// A plain column reports its table field's length. A computed text column reports 255 and any
// other computed column 0.
int TSQL::FieldLength(int n) {
    TDBExpression& c = Column(n);
    if (c.IsDirect())
        return c.DirectSource()->FieldLength(c.DirectFN());
    return c.Typ() == kUniText ? 255 : 0;
}

bool TSQL::FieldIsBLOB(int n) {
    return Column(n).IsBLOB();
}

bool TSQL::FieldIsComputed(int n) {
    return !Column(n).IsDirect();
}

} // namespace corvane
