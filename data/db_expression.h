#pragma once

#include "data/code.h"
#include "data/data_source.h"
#include "data/expression.h"
#include "data/parser.h"

namespace corvane {

// A parser whose names are fields of data sources.
class TDBParser : public TParser {
public:
    using TParser::TParser;

    // One source (none for nullptr).
    void SetContextSingle(TDataSource* ds);
    // Several sources, as the SQL view's tables in FROM order.
    void SetContextMultiple(const TDataSourceArray& ds);
    const TDataSourceArray& Context() const { return DS; }

    // With several sources a name alias.field names the field of the source of that alias, and
    // a plain name found in two sources is ambiguous; with one source a dotted name is a field
    // name as a whole. nullptr when no field has the name.
    std::unique_ptr<TCodeItemDBVar> ProcessDbVar(const QString& columnName) override;

private:
    TDataSourceArray DS;
};

// Code that reads the current values of data-source fields.
class TDBCode : public TCode {
protected:
    void FetchDbVar(const TCodeItemDBVar& item) override;
};

// An expression over a data source. One that is nothing but a column is direct: it reads the
// field as the source delivers it and can write it.
class TDBExpression : public TExpression {
public:
    explicit TDBExpression(TDataSource* dataSource);
    // Wraps code compiled elsewhere (by the SQL reader).
    TDBExpression(const QString& codeText, std::unique_ptr<TCode> code, const QString& aliasName);
    ~TDBExpression() override;

    // Direct: writes the field; forced read-only or computed: EDataSource.
    void SetAsVariant(const TVariant& value);
    void SetAsText(const QString& value);
    // The alias, or the code text when there is none.
    QString AnyName() const;
    // Refuses writes with the message; a later parse clears it.
    void ForceReadOnly(const QString& readOnlyMessage);

    const QString& AliasName() const { return fAliasName; }
    void SetAliasName(const QString& alias) { fAliasName = alias; }
    TDataSource* DirectSource() const { return fDirectSource; }
    int DirectFN() const { return fDirectFN; }
    bool IsDirect() const { return fIsDirect; }
    bool NameNeedsQualification() const { return fNameNeedsQualification; }
    void SetNameNeedsQualification(bool on) { fNameNeedsQualification = on; }

protected:
    std::unique_ptr<TParser> NewParser(TTokenizer& tok, TCodeStore& code) override;
    TVariant GetAsVariant() override;
    void SetupParser(TParser& parser) override;
    void AfterParse() override;

private:
    QString fAliasName;
    TDataSource* fDirectSource = nullptr;
    int fDirectFN = 0;
    bool fIsDirect = false;
    bool fForcedReadOnly = false;
    QString ForcedReadOnlyMessage;
    bool fNameNeedsQualification = false;
};

} // namespace corvane
