#pragma once

#include "foundation/core/arrays.h"
#include "foundation/core/errors.h"
#include "foundation/variant/variant.h"
#include "tables/unidata.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace corvane {

class TDBExpression;
class TKeyGenerator;
class TNavigator;
class TSequenceGenerator;

// Where the cursor stands: before the first record, between records, on a record, after the last.
enum class TRecordPosStatus { rpBOF, rpCRACK, rpOK, rpEOF };

// Which field names a list takes.
enum class TFieldsListOptions { fnoALL, fnoNOBLOBS, fnoONLYBLOBS, fnoNOIMAGE };

struct TKeyInfoRecord {
    QString FieldName;
    uint16_t FieldUnitype = kUniNull;
    int FieldLength = 0;
};
// One entry per key field.
using TKeyInfo = std::vector<TKeyInfoRecord>;

// How one field of a reorganised or copied table is filled.
struct TReorgInfo {
    bool IsNew = false;
    bool ChangedType = false;
    bool ChangedName = false;
    bool ChangedDisplay = false;
    // The number of the source field that fills this one.
    int Template = 0;
    bool NeedsIndex = false;
    bool IndexUnique = false;
    bool IndexDescending = false;
    QString UserInfo;
};
using TReorgInfoArray = std::vector<TReorgInfo>;

class TDataSource;
using TDataSourceArray = std::vector<TDataSource*>;

// Every error of a data source. The native message is the underlying engine's own text.
class EDataSource : public Exception {
public:
    explicit EDataSource(const QString& message, const QString& nativeMessage = QString());
    QString ClassName() const override { return QStringLiteral("EDataSource"); }
    const QString& NativeMessage() const { return m_nativeMessage; }
    // The message, and after a CR the native message when there is one.
    QString FullMessage() const;
    virtual QString Detail() const { return QString(); }

private:
    QString m_nativeMessage;
};

// A set of records with numbered fields (from 1), a current record, a cursor that moves both
// ways, optional indexes (from 1) and key, optional write access and an optional navigator that
// gives every record a number. Every operation a kind does not provide raises EDataSource.
//
// A concrete kind closes itself in its own destructor: the base one cannot reach the kind's Close.
class TDataSource {
public:
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;
    virtual ~TDataSource();

    bool IsOpen() const { return fIsOpen; }
    bool IsOpenForNavig() const { return fIsOpen && Navig; }
    int ActiveIndex() const { return fActiveIndex; }
    bool IsOnFakeRecord() const { return fIsOnFakeRecord; }
    void SetIsOnFakeRecord(bool on) { fIsOnFakeRecord = on; }
    QString NiceName() { return GetParsableName(); }
    // The alias in an SQL statement, else the short name.
    QString NameInSQL();
    void SetNameInSQL(const QString& alias) { fAliasNameInSQL = alias; }
    TNavigator* Navigator() const { return Navig.get(); }

    QString ParsableName() { return GetParsableName(); }
    QString ShortName() { return GetShortName(); }
    bool IsFiltered() { return GetIsFiltered(); }
    int RecordCount() { return GetRecordCount(); }
    bool IsShadowed() { return GetIsShadowed(); }
    int FieldCount() { return GetFieldCount(); }
    bool IsOpenForWrite() { return GetIsOpenForWrite(); }
    bool UpdatesPending() { return GetUpdatesPending(); }
    double DateTime() { return GetDateTime(); }
    int IndexCount() { return GetIndexCount(); }
    bool SupportsKey() { return GetSupportsKey(); }
    int KeyIndex() { return GetKeyIndex(); }
    TArrayOfByte KeyAsBinary() { return GetKeyAsBinary(); }
    TArrayOfVariant KeyAsVariants() { return GetKeyAsVariants(); }
    TRecordPosStatus RecordPosStatus() { return GetRecordPosStatus(); }

    // The name from which DataSourceFromName makes the source again.
    virtual QString GetParsableName();
    virtual QString GetShortName();
    // Whether records are to be tested with FilterTrue.
    virtual bool GetIsFiltered();
    virtual int GetRecordCount();
    // Whether edits go to a shadow copy.
    virtual bool GetIsShadowed();
    virtual int GetFieldCount();
    virtual QString GetFieldName(int n);
    // Field n of the current record.
    virtual TVariant GetFieldAsVariant(int n);
    virtual void SetFieldAsVariant(int n, const TVariant& value);
    virtual bool GetIsOpenForWrite();
    virtual bool GetUpdatesPending();
    // The last change of the data.
    virtual double GetDateTime();
    virtual int GetIndexCount();
    virtual bool GetSupportsKey();
    virtual int GetKeyIndex();
    virtual TArrayOfByte GetKeyAsBinary();
    virtual TArrayOfVariant GetKeyAsVariants();
    virtual void SetKeyAsVariants(const TArrayOfVariant& value);
    virtual TRecordPosStatus GetRecordPosStatus();
    virtual void Open(bool forWrite, bool forNavigation);
    virtual void Close();
    // Whether the current record passes the source's filter.
    virtual bool FilterTrue();
    // The physical table behind the source.
    virtual TDataSource* GetPhyBase();
    // Appends the file paths of the physical tables read (zeroInit empties names first).
    virtual void GetPhyBaseNames(TArrayOfString& names, bool zeroInit);
    virtual void StartShadowing();
    virtual void EndShadowing(bool deleteShadow);
    virtual void SaveShadow();
    // Makes an index on the field active; false when there is none.
    virtual bool OrderByField(int fn);
    virtual QString IndexName(int n);
    virtual void SetActiveIndex(int n, bool doRefreshNavig);
    virtual TArrayOfUnitype GetIndexFieldsUnitypes(int n);
    virtual void RegenIndexes();
    virtual TKeyInfo KeyInfo();
    virtual TArrayOfVariant GetIndexValuesAsVariants(int n);
    // Moves by offset records ignoring the filter; true when every step succeeded.
    virtual bool SkipRecordsUnfiltered(int offset);
    virtual void SetToBegin();
    virtual void SetToEnd();
    // Positions on the record whose field fn equals value, in the active index.
    virtual bool Search(const TVariant& value, int fn);
    virtual bool GetRecordForKey(const TArrayOfVariant& key);
    virtual TArrayOfByte GetBookmark();
    virtual void SetToBookmark(const TArrayOfByte& bookmark);
    // Whether bookmarks stay valid while the source is open; only then is a navigator built.
    virtual bool IsBookmarkStable();
    virtual bool GetCurrentRecord(bool lock);
    virtual void ReleaseRecordLock();
    virtual bool GetNextRecordUnfiltered();
    virtual bool GetPriorRecordUnfiltered();
    // A blank record buffer for appending or inserting.
    virtual void InitRecord();
    virtual void ModifyRecord();
    virtual void DeleteRecord();
    virtual void AppendRecord();
    // noRecords comes back as the number appended.
    virtual void AppendRecords(int& noRecords, bool blank);
    virtual void InsertRecord();
    virtual void FlushRecord();
    virtual TArrayOfByte CloneRecBuf();
    virtual uint16_t FieldUnitype(int n);
    virtual int FieldLength(int n);
    virtual bool FieldIsBLOB(int n);
    // The field cannot be written back.
    virtual bool FieldIsComputed(int n);
    // Whether the field comes from exactly one physical source, given in ds.
    virtual bool FieldIsSingleSource(int n, TDataSource*& ds);
    virtual void DeleteAllRecords();

    // Field names and values.
    void GetFieldNamesList(QStringList& list, TFieldsListOptions options, bool clear);
    void GetFieldNamesArray(TArrayOfString& result, TFieldsListOptions options, bool clear);
    TArrayOfString MakeFieldNamesArray(TFieldsListOptions options);
    // Whatever the case of the name; 0 when none.
    int FieldNoByName(const QString& name);
    // The BLOB field IMAGE of length 10, 0 when there is none.
    int DefaultImageField();
    // Null as the empty text, BOOL as True or False, the rest as the user's locale writes it.
    QString GetFieldAsText(int n);
    // The empty text stores null.
    void SetFieldAsText(int n, const QString& value);

    // Steps that honour the filter.
    bool GetNextRecord();
    bool GetPriorRecord();
    bool SkipRecords(int offset);
    bool GetRecordForKey(const TVariant& key);

    // Record numbers through the navigator.
    void MakeNavig();
    void RefreshNavig();
    // To record recNo limited to the navigator's count; 0 and below (and an empty navigator) go
    // before the first record. The number used.
    int NavigGoto(int recNo);
    bool NavigGotoKey(const TArrayOfVariant& key, int& navPos);

    // Commands over a range of record numbers; they do nothing unless open for navigation. They,
    // the copies below and the navigator report to the progress hook.
    bool NavSearch(const QString& value, int fn, bool directionDown, bool ignoreCase, bool partial,
                   const QString& replaceText, int& navPosition);
    void NavReplace(const QString& value, int fn, bool directionDown, bool ignoreCase, bool partial,
                    bool allRecords, const QString& replaceText, int& navPosition,
                    int& replaceCount);
    void NavModifyField(int startF, int endF, int startRecNo, int endRecNo, TDBExpression* expr,
                        TSequenceGenerator* seq, int& lastProcessed);
    void NavDeleteRecords(int startRecNo, int endRecNo);
    bool SearchDuplicatesByCurrentIndex(const TArrayOfInteger& fields, bool directionDown,
                                        bool ignoreBlanks, int& offset);

    void ReorgCopyRecord(TDataSource& target, const TReorgInfoArray& ra);
    void ReorgAppendRecords(TDataSource& source, const TReorgInfoArray& ra, bool generateKeys);
    // Appends every record to dest, opened for it and closed after it. A failed close raises, as
    // the records written may be lost; after a failed copy the copy's error is the one raised.
    void CopyRecords(TDataSource& dest);
    // The numeric values of ex over all records; totalCount (may be null) counts every record.
    void GetNumericValues(TDBExpression& ex, bool sorted, TArrayOfDouble& values, int* totalCount);
    // Whether the two read a physical table of the same name (ignoring case); forKeyOnly
    // compares only the first of each.
    bool References(TDataSource& other, bool forKeyOnly);

    // A generator of keys after the last key of the physical table.
    std::unique_ptr<TKeyGenerator> MakeKeyGenerator();

protected:
    TDataSource();

    // Raises EDataSource for an operation this kind does not provide.
    [[noreturn]] void Unsupported(const char* operation) const;
    // Bounds of a range command: false when there is nothing to do.
    bool RangeLimits(int startRecNo, int& endRecNo);
    // Offset steps forwards (or back for a negative offset) that honour the filter or ignore
    // it, stopping at the first that fails; whether all succeeded.
    bool RepeatSteps(int offset, bool filtered);

    bool fIsOpen = false;
    bool fNavigRequested = false;
    std::unique_ptr<TNavigator> Navig;
    int fActiveIndex = 0;
    bool fIsOnFakeRecord = false;
    QString fAliasNameInSQL;
};

// Whether the text is a SELECT statement: "SELECT" and a blank at its start, in any case, after
// blanks and line breaks.
bool IsSQLText(const QString& text);

// ":" + database + ":" + table, or the table alone when the database is empty; with quote each
// part in square brackets when it needs them. ESQL for a part that needs brackets but holds ']',
// CR or LF, which no bracketed name can.
QString MakeParsableName(const QString& databaseName, const QString& tableName, bool quote);
// The table name is the whole name from its first token on, trimmed; the database part is empty.
void SplitParsableName(const QString& name, QString& databaseName, QString& tableName);
// The parsable name of a table of this name: bracketed where needed, the bare name (which
// DataSourceFromName reads back whole) when it cannot be bracketed.
QString TableParsableName(const QString& databaseName, const QString& tableName);

// A new, closed source for a name: SQL text, a query file (".sql" in any case) or a table path.
// Relative names resolve against the folder of relateName.
std::unique_ptr<TDataSource> DataSourceFromName(const QString& name, const QString& relateName);

// Makes the source of one table. By default the stub table; the application may install a real
// table engine, and tests install tables of their own.
using TTableFactory = std::function<std::unique_ptr<TDataSource>(const QString& databaseName,
                                                                 const QString& tableName)>;
std::unique_ptr<TDataSource> CreateTable(const QString& databaseName, const QString& tableName);
// An empty factory restores the stub table.
void SetTableFactory(TTableFactory factory);

} // namespace corvane
