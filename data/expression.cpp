/*
 * Compiles expression text into a TCode and runs it. Parse clears the code, tokenizes with
 * SQLResolution, takes a parser from the subclass and lets it prepare it, then parses a condition
 * or a value. It then emits a halt and requires that every token was used. TakeCodeFacts records
 * the result's type, BLOB flag and constancy, and AfterParse lets the subclass react; AdoptCode
 * does the same two steps for code compiled elsewhere. Each evaluation resets and reruns the whole
 * code.
 */
#include "data/expression.h"

#include "data/code.h"
#include "data/parser.h"
#include "data/tokenizer.h"
#include "foundation/variant/variant_errors.h"
#include "foundation/variant/variant_routines.h"

namespace corvane {

TExpression::TExpression() : TExpression(std::make_unique<TCode>()) {}

TExpression::TExpression(std::unique_ptr<TCode> code) : fCode(std::move(code)), fTyp(kUniNull) {}

TExpression::~TExpression() = default;

std::unique_ptr<TParser> TExpression::NewParser(TTokenizer& tok, TCodeStore& code) {
    return std::make_unique<TParser>(tok, code);
}

void TExpression::SetupParser(TParser&) {}

void TExpression::AfterParse() {}

void TExpression::Parse(const QString& codeText, bool logical) {
    fCodeText = codeText;
    // The text is replaced before parsing, so after an ETLXParser fCodeText holds the rejected
    // text and AfterParse has not run.
    fCode->ClearItems();
    TTokenizer tok(codeText, SQLResolution);
    const std::unique_ptr<TParser> parser = NewParser(tok, *fCode);
    SetupParser(*parser);
    // Loads the first token; the expression routines start from the current token.
    parser->Advance();
    if (logical)
        parser->BoolExpr();
    else
        parser->UntypedExpr();
    parser->EmitHalt();
    // Catches trailing input such as "a b", where "a" alone is a complete expression.
    if (!parser->Finished())
        throw ETLXParser(QStringLiteral("Zbędny symbol: ") +
                         TokenDebugText(parser->CurrentToken()));
    TakeCodeFacts();
    AfterParse();
}

void TExpression::AdoptCode(const QString& codeText, std::unique_ptr<TCode> code) {
    fCodeText = codeText;
    fCode = std::move(code);
    TakeCodeFacts();
    AfterParse();
}

void TExpression::TakeCodeFacts() {
    // The item before the last (the halt) produces the result; empty code gives kUniNull.
    const TCodeItem* result = fCode->LastMinus1();
    fTyp = result ? result->GetTyp() : kUniNull;
    fIsBLOB = result && result->IsBLOB();
    fIsConstant = fCode->IsConstant();
}

TVariant TExpression::GetAsVariant() {
    // Reset before each run, so every evaluation starts from the beginning of the code.
    fCode->Reset();
    fCode->Run();
    return fCode->PopResult().V;
}

QString TExpression::AsText() {
    return VariantToText(AsVariant(), QString());
}

double TExpression::AsDouble() {
    const TVariant v = AsVariant();
    // Checked first so that null raises the variant cast error instead of going through
    // Variant2Type.
    if (v.IsNull())
        RaiseVariantTypeCast(v.VarType(), varDouble);
    return TUnidata::Variant2Type(v, kUniNumber).DoubleValue();
}

} // namespace corvane
