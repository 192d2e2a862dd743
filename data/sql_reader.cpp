/*
 * Reads a view's select list and WHERE clause into column expressions, join links and a condition.
 * Each clause gets a TClauseReader, whose parser resolves names against all the view's tables.
 * Each expression compiles into its own TDBCode: SetCode points the parser at that code and then
 * back at the reader's scratch code. Column names are then grouped case-insensitively; unaliased
 * plain columns with repeated names get qualified, and any repeat that remains raises. The WHERE
 * clause must open with one join per table after the first, joined by AND, optionally followed by
 * a condition over the view itself.
 */
#include "data/db_expression.h"
#include "data/sql.h"
#include "data/sql_text.h"
#include "data/tokenizer.h"
#include "foundation/text/strings.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

namespace {

using K = TTokenKind;

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The units of a name as SameName compares them: each folded alone, a low surrogate after a high
// one as the pair's code point.
std::u32string FoldedUnits(const QString& name) {
    // The key has one entry per UTF-16 unit. In a surrogate pair the high unit is folded alone and
    // the low unit is replaced by the pair's folded code point; for example "Ab" gives {a, b}.
    std::u32string key(size_t(name.size()), U'\0');
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const char32_t unit = i > 0 && c.isLowSurrogate() && name[i - 1].isHighSurrogate()
                                  ? QChar::surrogateToUcs4(name[i - 1], c)
                                  : char32_t(c.unicode());
        key[size_t(i)] = QChar::toCaseFolded(unit);
    }
    return key;
}

// The indexes of the names, ascending, grouped by SameName: a hash of the folded units finds the
// candidates and SameName decides, so the work stays near-linear in the number of names.
std::vector<std::vector<size_t>> SameNameGroups(const std::vector<QString>& names) {
    std::vector<std::vector<size_t>> groups;
    std::unordered_map<std::u32string, std::vector<size_t>> byKey;
    byKey.reserve(names.size());
    // Each candidate list holds the indexes of groups whose first name had this key, and a group
    // is compared through its first member. For example, ["Id", "NAME", "id"] gives the groups {0,
    // 2} and {1}.
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<size_t>& candidates = byKey[FoldedUnits(names[i])];
        const auto same = std::find_if(candidates.begin(), candidates.end(), [&](size_t g) {
            return SameName(names[groups[g][0]], names[i]);
        });
        if (same != candidates.end()) {
            groups[*same].push_back(i);
        } else {
            candidates.push_back(groups.size());
            groups.push_back({i});
        }
    }
    return groups;
}

// The tokens of one clause, with the SQL words as keywords, and a parser whose names are fields
// of the view's tables; substitution tables resolve against the query file.
struct TClauseReader {
    // The parser writes into Unused until a clause points it at real code. The query file name
    // makes relative DECODEFILE names resolve beside it.
    TClauseReader(const QString& text, const TDataSourceArray& bases, const QString& fileName)
        : Tok(text, true), Parser(Tok, Unused) {
        Parser.SetContextMultiple(bases);
        Parser.LookupFileRelatePath = fileName;
    }

    // Tok and Unused are declared before Parser, so both exist before Parser's constructor takes
    // references to them.
    TTokenizer Tok;
    TDBCode Unused;
    TDBParser Parser;
};

} // namespace

// Each item takes one of three forms: "*" adds every column of every table, "alias.*" adds every
// column of the tables with that SQL name, and anything else is one expression with an optional AS
// alias. Persist records each item's text and alias.
void TSQL::ParseSelectList() {
    TClauseReader reader(fSelectClause, Bases(), fFileName);
    TTokenizer& tok = reader.Tok;
    TDBParser& parser = reader.Parser;
    parser.Advance();
    while (!parser.Finished()) {
        const TToken& ct = parser.CurrentToken();
        const QString name = ct.Kind == K::varid ? ct.U.V.StringValue() : QString();
        if (ct.Kind == K::times) {
            fPersist.FieldsNameList.append(QStringLiteral("*"));
            fPersist.FieldsAliasList.append(QString());
            for (const auto& base : Base)
                AddAllColumns(*base);
            parser.Advance();
        } else if (name.size() >= 2 && name.endsWith(QStringLiteral(".*"))) {
            const QString alias = name.left(name.size() - 2);
            fPersist.FieldsNameList.append(alias + QStringLiteral(".*"));
            fPersist.FieldsAliasList.append(QString());
            for (const auto& base : Base)
                if (SameName(base->NameInSQL(), alias))
                    AddAllColumns(*base);
            parser.Advance();
        } else {
            auto code = std::make_unique<TDBCode>();
            parser.SetCode(*code);
            // The mark is set before parsing, so the marked text is the expression's source; its
            // trailing blanks are trimmed, and it becomes the column's code text.
            tok.Mark();
            parser.UntypedExpr();
            static const TCharSet blanks = StrToCharSet(" \t\r\n");
            const QString text = TrimRightCharSet(tok.GetMarkedText2(), blanks);
            QString alias;
            if (parser.CurrentToken().Kind == K::as_key) {
                parser.Advance();
                if (parser.CurrentToken().Kind == K::varid)
                    alias = parser.CurrentToken().U.V.StringValue();
                // The alias is copied before Match advances past it. A missing name after AS
                // raises.
                parser.Match(K::varid, QStringLiteral("Po AS spodziewana nazwa zastępcza kolumny"));
            }
            parser.EmitHalt();
            fPersist.FieldsNameList.append(text);
            fPersist.FieldsAliasList.append(alias);
            ExField.push_back(std::make_unique<TDBExpression>(text, std::move(code), alias));
            // The parser goes back to scratch code so the next item cannot write into this
            // column's code.
            parser.SetCode(reader.Unused);
        }
        // Items are separated by commas, and a trailing comma raises.
        if (!parser.Finished()) {
            parser.Match(K::comma);
            if (parser.Finished())
                throw ETLXParser(QStringLiteral("Po przecinku brakuje określenia kolumny"));
        }
    }
    QualifyColumnNames();
    // Plain columns of the later tables are made read-only, because writes go only to the first
    // table.
    for (const auto& column : ExField)
        if (column->IsDirect() && column->DirectSource() != Base.front().get())
            column->ForceReadOnly(QStringLiteral("Kolumna należy do prawej części złączenia"));
}

// Each column's code is a single field read followed by HALT. The column is named after the
// table's field and has no alias.
void TSQL::AddAllColumns(TDataSource& base) {
    const int count = base.FieldCount();
    for (int fn = 1; fn <= count; ++fn) {
        auto code = std::make_unique<TDBCode>();
        code->Add(std::make_unique<TCodeItemDBVar>(&base, fn, base.FieldUnitype(fn),
                                                   base.FieldIsBLOB(fn)));
        code->Add(std::make_unique<TCodeItemOp>(K::haltprogram, kUniNull));
        ExField.push_back(
            std::make_unique<TDBExpression>(base.GetFieldName(fn), std::move(code), QString()));
    }
}

// Every member of a repeated-name group is marked; unaliased plain columns then get the table's
// SQL name, a dot and their code text. For example, ID in tables a and b becomes a.ID and b.ID,
// which no longer clash. Computed or aliased repeats remain: for ["x", "y AS X"] the group is {0,
// 1}, and the error names X.
void TSQL::QualifyColumnNames() {
    const auto names = [this] {
        std::vector<QString> all;
        all.reserve(ExField.size());
        for (const auto& column : ExField)
            all.push_back(column->AnyName());
        return all;
    };
    for (const std::vector<size_t>& group : SameNameGroups(names()))
        if (group.size() > 1)
            for (const size_t i : group)
                ExField[i]->SetNameNeedsQualification(true);
    for (const auto& column : ExField)
        if (column->NameNeedsQualification() && column->IsDirect() && column->AliasName().isEmpty())
            column->SetAliasName(column->DirectSource()->NameInSQL() + u'.' + column->CodeText());
    // Groups come in the order of their first columns: the first repeated pair in column order
    // names its later column.
    const std::vector<std::vector<size_t>> groups = SameNameGroups(names());
    const auto repeated = std::find_if(groups.begin(), groups.end(),
                                       [](const std::vector<size_t>& g) { return g.size() > 1; });
    if (repeated != groups.end())
        throw ETLXParser(QStringLiteral("Powtórzona nazwa kolumny: ") +
                         ExField[(*repeated)[1]]->AnyName());
}

void TSQL::SplitWhereClause() {
    TClauseReader reader(fWhereClause, Bases(), fFileName);
    TTokenizer& tok = reader.Tok;
    TDBParser& parser = reader.Parser;
    // Errors are rethrown as ESQL with clause number 3 while joins are read and 4 once the
    // condition starts.
    int clause = 3;
    try {
        parser.Advance();
        tok.Mark();
        // There is one join per pair of neighbouring tables. With three tables the clause reads:
        // join1 AND join2 [AND condition].
        const size_t joins = Base.empty() ? 0 : Base.size() - 1;
        for (size_t k = 0; k < joins; ++k) {
            ReadJoin(parser, tok, k);
            if (k + 1 < joins)
                parser.Match(K::andop);
        }
        // Names in the condition resolve against the view's own columns, not the base tables.
        parser.SetContextSingle(this);
        if (!parser.Finished()) {
            clause = 4;
            if (joins > 0)
                parser.Match(K::andop);
            // The condition text runs from the current token to the end and is taken before
            // parsing.
            fConditionSubclause = TrimSQLText(tok.GetBufTillEnd1());
            auto code = std::make_unique<TDBCode>();
            parser.SetCode(*code);
            parser.BoolExpr();
            parser.EmitHalt();
            parser.SetCode(reader.Unused);
            Query =
                std::make_unique<TDBExpression>(fConditionSubclause, std::move(code), QString());
        }
        // Tokens left after the joins and condition raise.
        if (!parser.Finished())
            throw ETLXParser(QStringLiteral("Na końcu napotkano ") +
                             TokenDebugText(parser.CurrentToken()));
    } catch (const Exception& e) {
        throw ESQL(clause, e.Message());
    }
}

// The left side must read only from table k. The right side must be a single column of table k+1,
// and that column becomes the slave's join field.
void TSQL::ReadJoin(TDBParser& parser, TTokenizer& tok, size_t k) {
    auto code = std::make_unique<TDBCode>();
    parser.SetCode(*code);
    tok.Mark();
    parser.UntypedExpr();
    TDataSource* left = code->IsSingleSource();
    if (!left)
        throw ETLXParser(
            QStringLiteral("Lewa strona złączenia musi odwoływać się do jednej tablicy"));
    if (left != Base[k].get())
        throw ETLXParser(QStringLiteral("Lewa strona złączenia musi pochodzić wyłącznie od ") +
                         Base[k]->NiceName());
    parser.EmitHalt();
    parser.Match(K::equal);
    const TToken& ct = parser.CurrentToken();
    const QString rightSide = QStringLiteral("Prawa strona złączenia musi być nazwą kolumny");
    if (ct.Kind != K::varid)
        throw ETLXParser(rightSide);
    // Returns nullptr when the name is not a field of the view's tables.
    const std::unique_ptr<TCodeItemDBVar> column = parser.ProcessDbVar(ct.U.V.StringValue());
    if (!column)
        throw ETLXParser(rightSide);
    if (column->DataSource != Base[k + 1].get())
        throw ETLXParser(QStringLiteral("Kolumna prawej strony złączenia musi pochodzić z ") +
                         Base[k + 1]->NiceName());
    TDataSource* slave = Base[k + 1].get();
    Join.push_back(std::make_unique<TJoinLink>(
        nullptr, slave, std::make_unique<TDBExpression>(QString(), std::move(code), QString()),
        column->FN));
    // Each join overwrites this, so it ends up holding the last join's text.
    fJoinSubclause = TrimSQLText(tok.GetMarkedText1());
    parser.Advance();
    // A trailing "(+)", as in a.x = b.y(+), makes the join outer.
    if (parser.CurrentToken().Kind == K::openparen) {
        parser.Advance();
        parser.Match(K::plus);
        parser.Match(K::closeparen);
        Join.back()->fIsOuter = true;
    }
}

} // namespace corvane
