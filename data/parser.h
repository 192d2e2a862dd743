#pragma once

#include "data/tokenizer.h"
#include "foundation/core/errors.h"

#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

class TCodeItem;
class TCodeItemDBVar;
class TCodeStore;
class TLookup;

// Every syntax and kind error of the expression language, with its Polish message.
CORVANE_DECLARE_EXCEPTION(ETLXParser, Exception);

// Compiles expression text into postfix code by recursive descent, checking the kinds of the
// operands as it goes. The caller advances to the first token, parses one production, emits the
// HALT and checks that the text is finished.
class TParser {
public:
    // Parentheses and function calls nest at most this deep.
    static constexpr int kMaxNesting = 256;

    TParser(TTokenizer& tok, TCodeStore& code);
    TParser(const TParser&) = delete;
    TParser& operator=(const TParser&) = delete;
    virtual ~TParser();

    void SetCode(TCodeStore& code) { m_code = &code; }
    void Advance();
    // Advances past a token of the kind, or raises errorStr (by default "Napotkano ... zamiast
    // ...").
    void Match(TTokenKind kind, const QString& errorStr = QString());
    bool Finished() const { return m_ct.Kind == TTokenKind::empty; }
    void EmitHalt();
    // A condition; its kind is BOOL.
    void BoolExpr();
    // A value; returns its declared kind.
    uint16_t UntypedExpr();
    // With tillFinished, the whole rest of the text from the current token, trimmed, is the table
    // name and nothing is consumed; otherwise the current token must be a name, which is consumed.
    bool MatchParsableDataSourceName(QString& databaseName, QString& tableName, bool tillFinished);

    const TToken& CurrentToken() const { return m_ct; }
    TTokenizer& Tokenizer() { return *m_tok; }
    TCodeStore& Code() { return *m_code; }

    // A file whose folder is the base of relative DECODEFILE names; empty: names are taken as
    // they are.
    QString LookupFileRelatePath;

protected:
    // The item of a data-source field of that name, or nullptr; here always nullptr.
    virtual std::unique_ptr<TCodeItemDBVar> ProcessDbVar(const QString& columnName);

private:
    class TNesting;

    void Emit(std::unique_ptr<TCodeItem> item);
    void EmitOp(TTokenKind kind, uint16_t typ);
    [[noreturn]] void Error(const QString& message) const;
    void BoolFactor();
    void RelExpr();
    void ParseSetExpr(uint16_t testedKind);
    uint16_t Term();
    uint16_t Factor();
    uint16_t ParseFunction(TTokenKind kind);
    void ParseFunctionArgs(const QString& name, const QString& signature);
    uint16_t ParseGreatestLeastList(int& count);
    // "(" before the elements of a set, the end of the list and its closing parenthesis.
    void OpenSet();
    bool NextElement();
    template <typename F> void Element(int n, F parse);
    uint16_t ParseDecode(bool fromFile);
    void ParseDecodePairs(TLookup& lookup);
    std::shared_ptr<TLookup> ParseDecodeFile(uint16_t keyKind);
    uint16_t Variable();

    // A substitution file of this parse: its texts, read once, and a prepared table for each key
    // kind, shared by the references with keys of that kind.
    struct TSubstitutionFile {
        bool Read = false;
        std::vector<std::pair<QString, QString>> Pairs;
        std::map<uint16_t, std::shared_ptr<TLookup>> Tables;
    };

    TTokenizer* m_tok;
    TCodeStore* m_code;
    TToken m_ct;
    int m_nesting = 0;
    // By the file's canonical path, and the names already met that lead to each.
    std::map<QString, TSubstitutionFile> m_lookupFiles;
    std::map<QString, TSubstitutionFile*> m_lookupNames;
};

} // namespace corvane
