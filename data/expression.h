#pragma once

#include "foundation/variant/variant.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace corvane {

class TCode;
class TCodeStore;
class TParser;
class TTokenizer;

// An expression compiled once and evaluated as often as needed. Names are memory variables of
// the code; subclasses bring their own parser (names as data-source fields) and code (which
// fetches them) through the virtual factories.
class TExpression {
public:
    TExpression();
    TExpression(const TExpression&) = delete;
    TExpression& operator=(const TExpression&) = delete;
    virtual ~TExpression();

    // Compiles the text as a condition (logical) or as a value; ETLXParser for a text that is not
    // one. The code of an earlier parse is dropped first.
    void Parse(const QString& codeText, bool logical);

    // Evaluation errors pass through unchanged.
    TVariant AsVariant() { return GetAsVariant(); }
    // Null gives the empty text, BOOL 1 or 0.
    QString AsText();
    // A null result raises the variant conversion error.
    double AsDouble();

    const QString& CodeText() const { return fCodeText; }
    // The declared kind of the result.
    uint16_t Typ() const { return fTyp; }
    bool IsBLOB() const { return fIsBLOB; }
    bool IsConstant() const { return fIsConstant; }
    TCode& Code() { return *fCode; }
    const TCode& Code() const { return *fCode; }

    // Whether SELECT, ALIAS, AS, ORDER, FROM and WHERE are keywords.
    bool SQLResolution = false;

protected:
    // The common constructor, with the code object of the expression's code class.
    explicit TExpression(std::unique_ptr<TCode> code);

    // The parser class: a new parser over the tokenizer, appending to the code.
    virtual std::unique_ptr<TParser> NewParser(TTokenizer& tok, TCodeStore& code);
    virtual TVariant GetAsVariant();
    // Called with the new parser before parsing.
    virtual void SetupParser(TParser& parser);
    // Called after a successful parse.
    virtual void AfterParse();

    // Takes over code compiled elsewhere (by the SQL reader) as if this expression had parsed
    // codeText into it, then calls AfterParse.
    void AdoptCode(const QString& codeText, std::unique_ptr<TCode> code);

    std::unique_ptr<TCode> fCode;
    QString fCodeText;
    uint16_t fTyp;
    bool fIsBLOB = false;
    bool fIsConstant = false;

private:
    void TakeCodeFacts();
};

} // namespace corvane
