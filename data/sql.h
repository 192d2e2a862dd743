#pragma once

#include "data/cursor_overrides.h"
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

    CORVANE_CURSOR_OVERRIDES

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
