#pragma once

#include "data/data_source.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace corvane {

class TDBExpression;
class TDBParser;
class TTokenizer;

// One join condition of a view: the master expression over the earlier tables positions the
// slave table on the record whose field SlaveFN equals it.
class TJoinLink {
public:
    TJoinLink(TDataSource* master, TDataSource* slave, std::unique_ptr<TDBExpression> masterExpr,
              int slaveFN);
    ~TJoinLink();

    // Makes an index on the slave's join field active.
    bool Setup();
    // Whether the slave found its partner; an outer join always follows, with the slave on a
    // fake record when there was none.
    bool Follows();
    bool IsOuter() const { return fIsOuter; }

    TDataSource* Master;
    TDataSource* Slave;
    std::unique_ptr<TDBExpression> MasterExpr;
    int SlaveFN;
    int SlaveIndex = 0;
    bool fIsOuter = false;
};

// The read view of one SELECT statement: the records of the first table of the FROM list whose
// joins find their partners in the following tables and for which the condition holds; its
// fields are the select list's expressions. Writes go through only to plain columns of the first
// table of a view opened for writing.
class TSQL : public TDataSource {
public:
    // The statement is read from the query file when the view opens.
    static std::unique_ptr<TSQL> CreateFromFile(const QString& fileName);
    static std::unique_ptr<TSQL>
    CreateFromClauses(const QString& sqlText, const QString& selectClause,
                      const QString& fromClause, const QString& whereClause,
                      const QString& orderClause, const QString& relateName);
    ~TSQL() override;

    bool IsJoin() const { return !Join.empty(); }
    bool FieldNameNeedsQualification(int n) const;
    // The field names of every table in FROM order.
    TArrayOfString GetBaseFieldNames(TFieldsListOptions options);

    const QString& FileName() const { return fFileName; }
    const QString& SQLText() const { return fSQLText; }
    const QString& SelectClause() const { return fSelectClause; }
    const QString& FromClause() const { return fFromClause; }
    const QString& WhereClause() const { return fWhereClause; }
    const QString& OrderClause() const { return fOrderClause; }
    const QString& ConditionSubclause() const { return fConditionSubclause; }
    const QString& JoinSubclause() const { return fJoinSubclause; }
    const std::vector<std::unique_ptr<TJoinLink>>& Joins() const { return Join; }

    // What the FROM and select lists held.
    struct TPersist {
        TArrayOfString BaseDatabaseName;
        TArrayOfString BaseTableName;
        TArrayOfString BaseSQLAliasName;
        QStringList FieldsNameList;
        QStringList FieldsAliasList;
    };
    const TPersist& Persist() const { return fPersist; }

    QString GetParsableName() override;
    QString GetShortName() override;
    bool GetIsFiltered() override;
    int GetRecordCount() override;
    bool GetIsShadowed() override;
    int GetFieldCount() override;
    QString GetFieldName(int n) override;
    TVariant GetFieldAsVariant(int n) override;
    void SetFieldAsVariant(int n, const TVariant& value) override;
    bool GetIsOpenForWrite() override;
    bool GetUpdatesPending() override;
    double GetDateTime() override;
    int GetIndexCount() override;
    bool GetSupportsKey() override;
    int GetKeyIndex() override;
    TArrayOfByte GetKeyAsBinary() override;
    TArrayOfVariant GetKeyAsVariants() override;
    void SetKeyAsVariants(const TArrayOfVariant& value) override;
    TRecordPosStatus GetRecordPosStatus() override;
    void Open(bool forWrite, bool forNavigation) override;
    void Close() override;
    bool FilterTrue() override;
    TDataSource* GetPhyBase() override;
    void GetPhyBaseNames(TArrayOfString& names, bool zeroInit) override;
    void StartShadowing() override;
    void EndShadowing(bool deleteShadow) override;
    void SaveShadow() override;
    bool OrderByField(int fn) override;
    QString IndexName(int n) override;
    void SetActiveIndex(int n, bool doRefreshNavig) override;
    TArrayOfUnitype GetIndexFieldsUnitypes(int n) override;
    void RegenIndexes() override;
    TKeyInfo KeyInfo() override;
    TArrayOfVariant GetIndexValuesAsVariants(int n) override;
    bool SkipRecordsUnfiltered(int offset) override;
    void SetToBegin() override;
    void SetToEnd() override;
    bool GetRecordForKey(const TArrayOfVariant& key) override;
    TArrayOfByte GetBookmark() override;
    void SetToBookmark(const TArrayOfByte& bookmark) override;
    bool IsBookmarkStable() override;
    bool GetCurrentRecord(bool lock) override;
    void ReleaseRecordLock() override;
    bool GetNextRecordUnfiltered() override;
    bool GetPriorRecordUnfiltered() override;
    void InitRecord() override;
    void ModifyRecord() override;
    void DeleteRecord() override;
    void AppendRecord() override;
    void AppendRecords(int& noRecords, bool blank) override;
    void InsertRecord() override;
    void FlushRecord() override;
    TArrayOfByte CloneRecBuf() override;
    uint16_t FieldUnitype(int n) override;
    int FieldLength(int n) override;
    bool FieldIsBLOB(int n) override;
    bool FieldIsComputed(int n) override;

    using TDataSource::GetRecordForKey;

private:
    TSQL() = default;

    void DoOpen(bool forWrite, bool forNavigation);
    void ParseSelectList();
    void AddAllColumns(TDataSource& base);
    void QualifyColumnNames();
    void SplitWhereClause();
    void ReadJoin(TDBParser& parser, TTokenizer& tok, size_t k);
    bool JoinsFollow();
    // A step of the first table to the next (or prior) row whose joins follow.
    bool StepFirst(bool forwards);
    TDataSource& First();
    TDBExpression& Column(int n);
    TDataSourceArray Bases() const;

    QString fFileName;
    bool fWriteable = false;
    std::vector<std::unique_ptr<TDataSource>> Base;
    std::vector<std::unique_ptr<TDBExpression>> ExField;
    std::vector<std::unique_ptr<TJoinLink>> Join;
    std::unique_ptr<TDBExpression> Query;
    QString fSQLText;
    QString fSelectClause;
    QString fFromClause;
    QString fWhereClause;
    QString fOrderClause;
    QString fRelateName;
    QString fConditionSubclause;
    QString fJoinSubclause;
    TPersist fPersist;
};

} // namespace corvane
