/*
 * Stands in for a table engine. TTableStructure accepts field and index definitions and keeps
 * nothing. TQTLMTable answers the data source interface with fixed values: one field, one index on
 * that field, and ten placeholder records walked by a position from 0 to 11. Open resets the
 * cursor state. StartShadowing reserves a temporary file name with MakeTempTableName and opens a
 * second TQTLMTable on it. EndShadowing drops that table and removes the file. StubMessage reports
 * unimplemented operations through DataMessages when one is set.
 */
#include "data/stub_table.h"

#include "data/data_messages.h"
#include "data/keys.h"
#include "foundation/core/date_time.h"
#include "foundation/io/paths.h"
#include "foundation/variant/variant_routines.h"

#include <QFile>
#include <QRandomGenerator>

namespace corvane {

namespace {

// The placeholder records a table presents.
constexpr int kStubRecords = 10;
// The number of random names MakeTempTableName tries before giving up.
constexpr int kTempNameTries = 20;

} // namespace

EQTLM::EQTLM(int error)
    : EDataSource(QStringLiteral("Stub Error=") + QString::number(error)), fError(error) {}

TTableStructure::TTableStructure(const QString&) {}

std::unique_ptr<TTableStructure> TTableStructure::MakeDefaultStructure() {
    return std::make_unique<TTableStructure>(QString());
}

bool TTableStructure::FieldNameExists(const QString&) const {
    return false;
}

void TTableStructure::AddSimpleFields(const std::vector<TSimpleFieldDef>&) {}
void TTableStructure::AddSimpleIndex(int) {}
void TTableStructure::AddPrimaryIndex(const TIndexFieldsArray&) {}
void TTableStructure::Save(const QString&, bool) {}

TQTLMTable::TQTLMTable(const QString& databaseName, const QString& name)
    : fTableName(name), fDatabaseName(databaseName) {
    // The extension is the part StripExtension removes, upper-cased. "a.dbf" gives ".DBF" and
    // marks dBase, "a.db" marks Paradox, and any other extension marks neither.
    const QString extension = name.mid(StripExtension(name).size()).toUpper();
    fIsDBase = extension == QStringLiteral(".DBF");
    fIsParadox = extension == QStringLiteral(".DB");
}

TQTLMTable::~TQTLMTable() {
    if (fIsOpen) {
        // Errors from Close are swallowed so that an exception never escapes the destructor.
        try {
            Close();
        } catch (...) {
        }
    }
}

QString TQTLMTable::GetTableTypeName() const {
    return QStringLiteral("STUB");
}

QString TQTLMTable::GetNameForNonCursorOp() const {
    // While a shadow exists, operations that bypass the cursor go to the shadow's file name.
    return Shadow ? ShadowName : fTableName;
}

bool TQTLMTable::IndexIsSimple(int) const {
    return true;
}

bool TQTLMTable::IndexIsUnique(int) const {
    return true;
}

bool TQTLMTable::IndexIsExprOrSubset(int) const {
    return false;
}

int TQTLMTable::Field2SimpleIndex(int fn) {
    const int count = GetIndexCount();
    // Indexes are numbered from 1. Here only field 1 takes part, in index 1, so field 1 gives 1
    // and every other field gives 0.
    for (int n = 1; n <= count; ++n)
        if (IndexIsSimple(n) && FieldParticipatesInIndex(fn, n))
            return n;
    return 0;
}

bool TQTLMTable::FieldParticipatesInIndex(int fn, int n) const {
    return fn == 1 && n == 1;
}

QString TQTLMTable::GetIndexFieldNames(int, const QString&) const {
    return QStringLiteral("STUB GetIndexFieldNames");
}

uint16_t TQTLMTable::FieldExtUnitype(int) const {
    return kUniBlob;
}

int TQTLMTable::FieldBDETypeLogical(int) const {
    return 0;
}

int TQTLMTable::FieldBDETypePhysical(int) const {
    return 0;
}

int TQTLMTable::FieldDcm(int) const {
    return 0;
}

void TQTLMTable::DeleteIndex(int) {}
void TQTLMTable::Reorganize(const TReorgInfoArray&, bool, bool) {}
void TQTLMTable::Rename(const QString&) {}
void TQTLMTable::Delete() {}
void TQTLMTable::CopyTable(const QString&, const QString&) {}
void TQTLMTable::MakeAsClone(TDataSource&, bool) {}

QString TQTLMTable::GetParsableName() {
    return TableParsableName(QString(), fTableName);
}

QString TQTLMTable::GetShortName() {
    return FileNameOnly(StripExtension(fTableName));
}

bool TQTLMTable::GetIsFiltered() {
    return false;
}

int TQTLMTable::GetRecordCount() {
    // The navigator's count when one has been built, otherwise the ten placeholder records.
    return Navig ? Navig->Count() : kStubRecords;
}

bool TQTLMTable::GetIsShadowed() {
    return Shadow != nullptr;
}

int TQTLMTable::GetFieldCount() {
    return 1;
}

QString TQTLMTable::GetFieldName(int n) {
    return QStringLiteral("StubField") + QString::number(n);
}

TVariant TQTLMTable::GetFieldAsVariant(int n) {
    // The value is the field number as text, such as "1" for field 1, whatever record the cursor
    // is on.
    return TVariant(QString::number(n));
}

void TQTLMTable::SetFieldAsVariant(int, const TVariant&) {}

bool TQTLMTable::GetIsOpenForWrite() {
    return false;
}

bool TQTLMTable::GetUpdatesPending() {
    return fUpdatesPending;
}

double TQTLMTable::GetDateTime() {
    return Now();
}

int TQTLMTable::GetIndexCount() {
    return 1;
}

bool TQTLMTable::GetSupportsKey() {
    return fSupportsKey;
}

int TQTLMTable::GetKeyIndex() {
    return fKeyIndex;
}

TArrayOfByte TQTLMTable::GetKeyAsBinary() {
    return {};
}

TArrayOfVariant TQTLMTable::GetKeyAsVariants() {
    // fKeyIndex stays 0. GetIndexValuesAsVariants ignores the index and returns field 1's value.
    return GetIndexValuesAsVariants(GetKeyIndex());
}

void TQTLMTable::SetKeyAsVariants(const TArrayOfVariant& value) {
    // Only the first key value is used, and it is written to field 1.
    if (!value.empty())
        SetFieldAsVariant(1, value.front());
}

TRecordPosStatus TQTLMTable::GetRecordPosStatus() {
    return TRecordPosStatus::rpOK;
}

void TQTLMTable::Open(bool, bool forNavigation) {
    // fIsOpen becomes true only after RefreshNavig returns. If the refresh throws, the table stays
    // closed and the destructor does not call Close.
    fIsOpen = false;
    fNavigRequested = forNavigation;
    fInfoLoaded = false;
    fIsOnFakeRecord = false;
    m_position = 0;
    RefreshNavig();
    fActiveIndex = 0;
    fIsOpen = true;
}

void TQTLMTable::Close() {
    // Navig is reset again after EndShadowing, because that call refreshes the navigator through
    // SetActiveIndex. The second reset drops whatever that refresh built.
    Navig.reset();
    if (Shadow)
        EndShadowing(true);
    Navig.reset();
    fIsOpen = false;
}

bool TQTLMTable::FilterTrue() {
    return true;
}

TDataSource* TQTLMTable::GetPhyBase() {
    return this;
}

void TQTLMTable::GetPhyBaseNames(TArrayOfString& names, bool zeroInit) {
    if (zeroInit)
        names.clear();
    names.push_back(fTableName);
}

void TQTLMTable::StartShadowing() {
    // A second call while shadowing does nothing.
    if (Shadow)
        return;
    const int p = fActiveIndex;
    // The returned name already exists as an empty file, so no other caller can take it before the
    // shadow is opened.
    ShadowName = MakeTempTableName(fTableName);
    CopyTable(fTableName, ShadowName);
    Shadow = std::make_unique<TQTLMTable>(fDatabaseName, ShadowName);
    Shadow->Open(true, false);
    SetActiveIndex(p, true);
    fUpdatesPending = false;
    if (Navig)
        RefreshNavig();
}

void TQTLMTable::EndShadowing(bool deleteShadow) {
    if (!Shadow)
        return;
    int p = fActiveIndex;
    Shadow.reset();
    // The placeholder file that reserved the name holds nothing.
    QFile::remove(ShadowName);
    if (deleteShadow)
        StubMessage(QStringLiteral("TQTLMTable.EndShadowing: delete not implemented"));
    // An index number above the count falls back to the key index. For example, p = 2 with one
    // index becomes GetKeyIndex(), which is 0.
    if (p > GetIndexCount())
        p = GetKeyIndex();
    SetActiveIndex(p, true);
    fUpdatesPending = false;
    fInfoLoaded = false;
}

void TQTLMTable::SaveShadow() {}

bool TQTLMTable::OrderByField(int fn) {
    const int index = Field2SimpleIndex(fn);
    // 0 means no simple index covers the field. The order is then left as it was.
    if (index == 0)
        return false;
    SetActiveIndex(index, true);
    return true;
}

QString TQTLMTable::IndexName(int) {
    return QStringLiteral("STUB IndexName");
}

void TQTLMTable::SetActiveIndex(int n, bool doRefreshNavig) {
    fActiveIndex = n;
    if (doRefreshNavig)
        RefreshNavig();
}

TArrayOfUnitype TQTLMTable::GetIndexFieldsUnitypes(int) {
    return {FieldUnitype(1)};
}

void TQTLMTable::RegenIndexes() {}

TKeyInfo TQTLMTable::KeyInfo() {
    // fSupportsKey is false unless changed, so the key info is empty here.
    if (!GetSupportsKey())
        return {};
    return {TKeyInfoRecord{GetFieldName(1), FieldUnitype(1), FieldLength(1)}};
}

TArrayOfVariant TQTLMTable::GetIndexValuesAsVariants(int) {
    return {GetFieldAsVariant(1)};
}

bool TQTLMTable::SkipRecordsUnfiltered(int) {
    fIsOnFakeRecord = false;
    return true;
}

void TQTLMTable::SetToBegin() {
    fIsOnFakeRecord = false;
    m_position = 0;
}

void TQTLMTable::SetToEnd() {
    fIsOnFakeRecord = false;
    // One past the last record, the same place GetNextRecordUnfiltered leaves the cursor at the
    // end.
    m_position = kStubRecords + 1;
}

bool TQTLMTable::Search(const TVariant& value, int fn) {
    fIsOnFakeRecord = false;
    // The value goes to SetFieldAsVariant, which keeps nothing, and the search always reports no
    // match.
    SetFieldAsVariant(fn, value);
    return false;
}

bool TQTLMTable::GetRecordForKey(const TArrayOfVariant&) {
    return false;
}

TArrayOfByte TQTLMTable::GetBookmark() {
    return {};
}

void TQTLMTable::SetToBookmark(const TArrayOfByte&) {
    fIsOnFakeRecord = false;
}

bool TQTLMTable::IsBookmarkStable() {
    return true;
}

bool TQTLMTable::GetCurrentRecord(bool) {
    fIsOnFakeRecord = false;
    return true;
}

void TQTLMTable::ReleaseRecordLock() {}

bool TQTLMTable::GetNextRecordUnfiltered() {
    fIsOnFakeRecord = false;
    // From 0, ten calls move through records 1 to 10 and return true. The eleventh call sets 11
    // and returns false.
    if (m_position >= kStubRecords) {
        m_position = kStubRecords + 1;
        return false;
    }
    ++m_position;
    return true;
}

bool TQTLMTable::GetPriorRecordUnfiltered() {
    fIsOnFakeRecord = false;
    // From 11, ten calls move through 10 down to 1. The next call sets 0 and returns false.
    if (m_position <= 1) {
        m_position = 0;
        return false;
    }
    --m_position;
    return true;
}

void TQTLMTable::InitRecord() {}
void TQTLMTable::ModifyRecord() {}
void TQTLMTable::DeleteRecord() {}
void TQTLMTable::AppendRecord() {}

void TQTLMTable::AppendRecords(int& noRecords, bool blank) {
    const int wanted = noRecords;
    // noRecords goes in as the count wanted and comes out as the count appended. If a key cannot
    // be made, it holds the number appended before the throw.
    noRecords = 0;
    std::unique_ptr<TKeyGenerator> generator;
    if (GetSupportsKey())
        generator = MakeKeyGenerator();
    while (noRecords < wanted) {
        if (generator) {
            TArrayOfVariant key;
            if (!generator->GetNext(key))
                throw EDataSource(QStringLiteral("Nie można wygenerować nowego klucza <") +
                                  VariantArrayToText(key) + u'>');
            // The record is blanked before the key is set, so blanking does not wipe the new key.
            if (blank)
                InitRecord();
            SetKeyAsVariants(key);
        } else if (blank) {
            InitRecord();
        }
        AppendRecord();
        ++noRecords;
    }
}

void TQTLMTable::InsertRecord() {}
void TQTLMTable::FlushRecord() {}

TArrayOfByte TQTLMTable::CloneRecBuf() {
    return RecBuf;
}

uint16_t TQTLMTable::FieldUnitype(int) {
    return kUniText;
}

int TQTLMTable::FieldLength(int) {
    return 8;
}

bool TQTLMTable::FieldIsBLOB(int) {
    return false;
}

bool TQTLMTable::FieldIsComputed(int) {
    return false;
}

bool TQTLMTable::FieldIsSingleSource(int, TDataSource*& ds) {
    // The table is its own single source.
    ds = this;
    return true;
}

void TQTLMTable::DeleteAllRecords() {}

QString MakeTempTableName(const QString& baseName) {
    // Separators are normalized so that the last '/' marks the folder. With no '/', lastIndexOf
    // gives -1, the folder is empty, and the name has no folder part.
    const QString normal = NormalizeSeparators(baseName);
    const QString folder = normal.left(normal.lastIndexOf(u'/') + 1);
    const QString extension = normal.mid(StripExtension(normal).size());
    for (int i = 0; i < kTempNameTries; ++i) {
        // bounded(9999) gives 0 to 9998, so adding 999 gives 999 to 10997.
        const int number = int(QRandomGenerator::global()->bounded(9999)) + 999;
        const QString name = folder + QStringLiteral("AAA") + QString::number(number) + extension;
        QFile file(name);
        // NewOnly fails when the file exists, so opening the file both tests for a free name and
        // reserves it. The file is left empty on disk when QFile goes out of scope.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
    }
    throw EDataSource(QStringLiteral("Nie mogę utworzyć tymczasowej kopii tablicy ") + baseName);
}

void StubMessage(const QString& text) {
    // When no message service is set, nothing is shown.
    if (IDataMessages* messages = DataMessages())
        messages->ShowMessage(QStringLiteral("Stub code: ") + text);
}

} // namespace corvane
