/*
 * Binds compiled expressions to data sources. TDBParser turns names into field numbers of one or
 * several sources, and TDBCode pushes a field's value each time the code runs. TDBExpression
 * passes its own source to the parser before parsing. After the parse it checks whether the code
 * is nothing but one field fetch; if so, reads and writes go straight to that field without
 * running the code. Writes are refused for computed expressions, and after ForceReadOnly until the
 * next parse or adopted code.
 */
#include "data/db_expression.h"

#include "data/tokenizer.h"

namespace corvane {

namespace {

// The longest field name after an alias.
constexpr int kMaxFieldNameLength = 255;

} // namespace

void TDBParser::SetContextSingle(TDataSource* ds) {
    // Cleared first, so a null source leaves no context at all: every name then fails to resolve
    // and ProcessDbVar returns nullptr.
    DS.clear();
    if (ds)
        DS.push_back(ds);
}

void TDBParser::SetContextMultiple(const TDataSourceArray& ds) {
    DS = ds;
}

std::unique_ptr<TCodeItemDBVar> TDBParser::ProcessDbVar(const QString& columnName) {
    const qsizetype dot = columnName.indexOf(u'.');
    const QString alias = dot < 0 ? QString() : columnName.left(dot).toUpper();
    TDataSource* found = nullptr;
    int fn = 0;
    // Once a source is found the loop goes on, and any later source that knows the name as given
    // (dotted or not) makes the name ambiguous. For example, with sources A and B, "b.price" skips
    // A, because aliases are compared upper-cased, and takes "price" from B.
    for (TDataSource* source : DS) {
        if (found) {
            if (source->FieldNoByName(columnName) != 0)
                throw ETLXParser(QStringLiteral("Niejednoznaczna nazwa pola ") + columnName);
        } else if (dot >= 0 && DS.size() > 1) {
            if (source->NameInSQL().toUpper() != alias)
                continue;
            found = source;
            // At most kMaxFieldNameLength characters after the dot are looked up.
            fn = source->FieldNoByName(columnName.mid(dot + 1, kMaxFieldNameLength));
        } else {
            fn = source->FieldNoByName(columnName);
            if (fn != 0)
                found = source;
        }
    }
    // A matching alias whose source has no such field leaves found set but fn at 0, which also
    // gives nullptr.
    if (!found || fn == 0)
        return nullptr;
    return std::make_unique<TCodeItemDBVar>(found, fn, found->FieldUnitype(fn),
                                            found->FieldIsBLOB(fn));
}

void TDBCode::FetchDbVar(const TCodeItemDBVar& item) {
    TUnidata u;
    // The value is read when the code runs, not when it is parsed, and goes through
    // VariantLegalize before it reaches the stack.
    u.VariantLegalize(item.DataSource->GetFieldAsVariant(item.FN));
    Stack().Push(u);
}

// TDBCode makes field fetches go through FetchDbVar. The source only becomes the parser's context
// in SetupParser.
TDBExpression::TDBExpression(TDataSource* dataSource)
    : TExpression(std::make_unique<TDBCode>()), fDirectSource(dataSource) {}

TDBExpression::TDBExpression(const QString& codeText, std::unique_ptr<TCode> code,
                             const QString& aliasName)
    : TExpression(std::make_unique<TDBCode>()), fAliasName(aliasName) {
    // AdoptCode runs AfterParse, which fills fDirectSource and fDirectFN when the adopted code is
    // a lone field fetch.
    AdoptCode(codeText, std::move(code));
}

TDBExpression::~TDBExpression() = default;

std::unique_ptr<TParser> TDBExpression::NewParser(TTokenizer& tok, TCodeStore& code) {
    return std::make_unique<TDBParser>(tok, code);
}

void TDBExpression::SetupParser(TParser& parser) {
    static_cast<TDBParser&>(parser).SetContextSingle(fDirectSource);
}

void TDBExpression::AfterParse() {
    fForcedReadOnly = false;
    const TCode& code = Code();
    // Two items are the fetch and the item that ends the code (Parse closes every code with
    // EmitHalt), so "a" is direct while "a+0" is not.
    fIsDirect = code.Count() == 2 && code.Item(0).GetKind() == TTokenKind::dbvar;
    if (fIsDirect) {
        const auto& var = static_cast<const TCodeItemDBVar&>(code.Item(0));
        fDirectSource = var.DataSource;
        fDirectFN = var.FN;
    }
}

TVariant TDBExpression::GetAsVariant() {
    // A direct read skips running the code, so the value is not passed through VariantLegalize as
    // FetchDbVar does.
    if (fIsDirect)
        return fDirectSource->GetFieldAsVariant(fDirectFN);
    return TExpression::GetAsVariant();
}

void TDBExpression::SetAsVariant(const TVariant& value) {
    // Checked before the direct test, so a forced message wins even for a computed expression.
    if (fForcedReadOnly)
        throw EDataSource(ForcedReadOnlyMessage);
    if (!fIsDirect)
        throw EDataSource(QStringLiteral("Pole obliczeniowe: tylko do odczytu"));
    fDirectSource->SetFieldAsVariant(fDirectFN, value);
}

void TDBExpression::SetAsText(const QString& value) {
    SetAsVariant(TVariant(value));
}

QString TDBExpression::AnyName() const {
    return fAliasName.isEmpty() ? fCodeText : fAliasName;
}

void TDBExpression::ForceReadOnly(const QString& readOnlyMessage) {
    fForcedReadOnly = true;
    ForcedReadOnlyMessage = readOnlyMessage;
}

} // namespace corvane
