/*
 * Splits a SELECT statement into its clause texts, reads a FROM list into parallel arrays of
 * databases, tables and aliases, and writes a statement back from clause texts. RebaseFromClause
 * chains these three steps to move the tables of a statement to other folders. Errors are raised
 * as ESQL with a clause number, which GetClauseName turns into a label. The tokenizer runs with
 * SQL keyword resolution, so SELECT, FROM, WHERE and ORDER arrive as keyword tokens and not as
 * names.
 */
#include "data/sql_text.h"

#include "data/code_store.h"
#include "data/parser.h"
#include "data/tokenizer.h"
#include "foundation/io/paths.h"
#include "foundation/text/strings.h"

namespace corvane {

namespace {

using K = TTokenKind;

// Reads tokens from the current one until a stopper (or the end); the text from the first of
// them to the last before the stopper.
QString Collect(TTokenizer& tok, TToken& t, std::initializer_list<K> stoppers) {
    // Steps past the keyword the caller stands on. On return t holds the stopper or the empty
    // token, and the caller reads it to tell which clause follows.
    tok.Next(t);
    tok.Mark();
    const auto stops = [&] {
        // The empty kind marks the end of the text, so a clause with no stopper after it ends the
        // loop instead of reading on.
        if (t.Kind == K::empty)
            return true;
        for (K k : stoppers)
            if (t.Kind == k)
                return true;
        return false;
    };
    while (!stops())
        tok.Next(t);
    return TrimSQLText(tok.GetMarkedText2());
}

} // namespace

QString ESQL::GetClauseName() const {
    switch (Clause) {
    case 1:
        return QStringLiteral("Klauzula FROM");
    case 2:
    // 102 gets the same label as 2.
    case 102:
        return QStringLiteral("Klauzula SELECT");
    case 3:
        return QStringLiteral("Klauzula WHERE - warunek złączenia");
    case 4:
        return QStringLiteral("Klauzula WHERE");
    default:
        return QStringLiteral("???");
    }
}

QString TrimSQLText(const QString& s) {
    // Built once on the first call and shared by all later calls.
    static const TCharSet blanks = StrToCharSet(" \t\r\n");
    return TrimCharSet(s, blanks);
}

void SplitSQLClauses(const QString& text, QString& selectClause, QString& fromClause,
                     QString& whereClause, QString& orderClause) {
    // Clearing first keeps absent clauses empty. A throw after SELECT leaves the later outputs
    // empty.
    selectClause.clear();
    fromClause.clear();
    whereClause.clear();
    orderClause.clear();
    TTokenizer tok(text, true);
    TToken t;
    tok.Next(t);
    if (t.Kind != K::select_key)
        throw ESQL(2, QStringLiteral("Brakuje SELECT"));
    // SELECT may stop at WHERE or ORDER as well. The check below then throws with clause 1, so
    // "SELECT a WHERE b" fails as a missing FROM.
    selectClause = Collect(tok, t, {K::from_key, K::where_key, K::order_key});
    if (t.Kind != K::from_key)
        throw ESQL(1, QStringLiteral("Brakuje FROM"));
    fromClause = Collect(tok, t, {K::where_key, K::order_key});
    if (t.Kind == K::where_key)
        whereClause = Collect(tok, t, {K::order_key});
    // ORDER has no stopper. Everything from the first token after ORDER to the end of the text is
    // taken, so "ORDER BY a" gives "BY a", which ComposeSQLText puts back after " ORDER ".
    if (t.Kind == K::order_key) {
        tok.Next(t);
        tok.Mark();
        orderClause = TrimSQLText(tok.GetMarkedTextTillEnd());
    }
}

QString ComposeSQLText(const QString& selectClause, const QString& fromClause,
                       const QString& whereClause, const QString& orderClause) {
    // SELECT and FROM are always written, even when empty. WHERE and ORDER are added only when
    // non-empty, so ("a", "t", "", "") gives "SELECT a FROM t".
    QString s = QStringLiteral("SELECT ") + selectClause + QStringLiteral(" FROM ") + fromClause;
    if (!whereClause.isEmpty())
        s += QStringLiteral(" WHERE ") + whereClause;
    if (!orderClause.isEmpty())
        s += QStringLiteral(" ORDER ") + orderClause;
    return s;
}

void ParseFromList(const QString& fromClause, const QString& relateName,
                   TArrayOfString& databaseNames, TArrayOfString& tableNames,
                   TArrayOfString& aliases) {
    databaseNames.clear();
    tableNames.clear();
    aliases.clear();
    TTokenizer tok(fromClause, true);
    TCodeStore code;
    TParser parser(tok, code);
    // Loads the first token. A FROM clause with no tokens throws here.
    parser.Advance();
    if (parser.Finished())
        throw ESQL(1, QStringLiteral("Brak źródła bazowego"));
    while (!parser.Finished()) {
        QString database, table;
        if (!parser.MatchParsableDataSourceName(database, table, false))
            throw ESQL(1, QStringLiteral("Napotkano ") + TokenDebugText(parser.CurrentToken()) +
                              QStringLiteral(" zamiast źródła bazowego"));
        databaseNames.push_back(database);
        tableNames.push_back(table);
        // Each source gets an alias slot, empty when there is no AS. This keeps the three arrays
        // the same length and aligned by index.
        aliases.emplace_back();
        if (parser.CurrentToken().Kind == K::as_key) {
            parser.Advance();
            if (parser.CurrentToken().Kind != K::varid)
                throw ESQL(1, QStringLiteral("Po AS spodziewana nazwa zastępcza tablicy, a nie <") +
                                  TokenDebugText(parser.CurrentToken()) + u'>');
            aliases.back() = parser.CurrentToken().U.V.StringValue();
            parser.Advance();
        }
        // A comma between sources is skipped when present but not required.
        if (parser.CurrentToken().Kind == K::comma)
            parser.Advance();
    }
    // Compares every pair without regard to case. The same database and table named twice throws,
    // as in "t.dbf, T.DBF".
    for (size_t i = 0; i < tableNames.size(); ++i) {
        for (size_t j = i + 1; j < tableNames.size(); ++j) {
            if (databaseNames[i].compare(databaseNames[j], Qt::CaseInsensitive) == 0 &&
                tableNames[i].compare(tableNames[j], Qt::CaseInsensitive) == 0)
                throw ESQL(1, QStringLiteral("Powtórzone źródło bazowe: ") + tableNames[i]);
            // Empty aliases are never compared, so any number of sources may have no alias.
            if (!aliases[i].isEmpty() && aliases[i].compare(aliases[j], Qt::CaseInsensitive) == 0)
                throw ESQL(1,
                           QStringLiteral("Powtórzony pseudonim źródła bazowego: ") + aliases[i]);
        }
    }
    // Resolution runs after the duplicate check, so duplicates are judged on the names as written.
    for (QString& table : tableNames)
        table = ResolveRelativePath(table, relateName);
}

void RebaseFromClause(const TArrayOfString& oldPaths, const TArrayOfString& newPaths,
                      QString& sqlText) {
    QString select, from, where, order;
    // Errors from splitting or from parsing the FROM list happen outside the try and reach the
    // caller.
    SplitSQLClauses(sqlText, select, from, where, order);
    TArrayOfString databases, tables, aliases;
    ParseFromList(from, QString(), databases, tables, aliases);
    QString rebuilt;
    try {
        for (size_t i = 0; i < tables.size(); ++i) {
            RedirectFolder(oldPaths, newPaths, tables[i]);
            if (i > 0)
                rebuilt += QStringLiteral(", ");
            // Each source is written back with its redirected table name. The WHERE and ORDER
            // texts are kept as they were split.
            rebuilt += MakeParsableName(databases[i], tables[i], true);
            if (!aliases[i].isEmpty())
                rebuilt += QStringLiteral(" AS ") + MakeParsableName(QString(), aliases[i], true);
        }
    } catch (const ESQL&) {
        // Leaving before the assignment below keeps sqlText unchanged and drops the partly rebuilt
        // list.
        return;
    }
    sqlText = ComposeSQLText(select, rebuilt, where, order);
}

} // namespace corvane
