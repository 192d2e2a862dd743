#pragma once

#include "data/data_source.h"

namespace corvane {

// An error of an SQL statement, with the clause at fault.
class ESQL : public EDataSource {
public:
    ESQL(int clause, const QString& message) : EDataSource(message), Clause(clause) {}
    QString ClassName() const override { return QStringLiteral("ESQL"); }
    // "Klauzula FROM" and the like; "???" for an unknown clause.
    QString GetClauseName() const;

    // 1 FROM, 2 SELECT, 3 a join of WHERE, 4 WHERE, 102 SELECT.
    int Clause;
};

// The texts after SELECT, FROM, WHERE and ORDER, trimmed; absent clauses stay empty.
void SplitSQLClauses(const QString& text, QString& selectClause, QString& fromClause,
                     QString& whereClause, QString& orderClause);
QString ComposeSQLText(const QString& selectClause, const QString& fromClause,
                       const QString& whereClause, const QString& orderClause);
// The sources of a FROM list with their aliases (empty when none), table names resolved against
// the folder of relateName.
void ParseFromList(const QString& fromClause, const QString& relateName,
                   TArrayOfString& databaseNames, TArrayOfString& tableNames,
                   TArrayOfString& aliases);
// Moves the tables of the statement's FROM list whose folder is one of oldPaths to the folder of
// the same index in newPaths. A table name that could not be written back leaves the statement
// as it was.
void RebaseFromClause(const TArrayOfString& oldPaths, const TArrayOfString& newPaths,
                      QString& sqlText);

// Trimmed of blanks, TABs and line breaks at both ends.
QString TrimSQLText(const QString& s);

} // namespace corvane
