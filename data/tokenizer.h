#pragma once

#include "tables/token_kind.h"
#include "tables/unidata.h"

#include <QString>

namespace corvane {

// One token: the value of a literal, the text of a name, or the offending text of an error token
// in U. The parameters are left to the token's consumers.
struct TToken {
    TTokenKind Kind = TTokenKind::empty;
    TUnidata U;
    int Param1 = 0;
    int Param2 = 0;
    bool ParamBool = false;
};

// Cuts expression and SQL text into tokens. Positions are 1-based character indices into the
// text.
class TTokenizer {
public:
    TTokenizer(const QString& source, bool sqlKeywordsResolution);

    // The next token; at the end of the text `empty`, again on every further call.
    void Next(TToken& t);

    // Remembers the start of the current token.
    void Mark() { m_markedPos = m_tokenStart; }
    // From the mark up to the end of the last token, up to the end of the token before it, to the
    // end of the text; from the start of the last token to the end of the text.
    QString GetMarkedText1() const { return Slice(m_markedPos, m_tokenEnd); }
    QString GetMarkedText2() const { return Slice(m_markedPos, m_prevTokenEnd); }
    QString GetMarkedTextTillEnd() const { return Slice(m_markedPos, m_buf.size() + 1); }
    QString GetBufTillEnd1() const { return Slice(m_tokenStart, m_buf.size() + 1); }

    bool ParenBalanced() const { return m_parenLevel == 0; }
    int ParenLevel() const { return m_parenLevel; }
    bool SQLKeywordsResolution() const { return m_sqlKeywordsResolution; }
    void SetSQLKeywordsResolution(bool on) { m_sqlKeywordsResolution = on; }
    // When set, ':' ends a name instead of belonging to it.
    bool ColonResolution() const { return m_colonResolution; }
    void SetColonResolution(bool on) { m_colonResolution = on; }
    const QString& LastUnknown() const { return m_lastUnknown; }
    int Current() const { return m_current; }
    int TokenStart() const { return m_tokenStart; }
    int TokenEnd() const { return m_tokenEnd; }
    int PrevTokenEnd() const { return m_prevTokenEnd; }

private:
    static constexpr int kEnd = -1;

    // The next character, kEnd past the end (without advancing). CR and LF read as blanks unless
    // keepBreaks.
    int Read(bool keepBreaks = false);
    void PutBack();
    QString Slice(qsizetype from, qsizetype to) const;
    void ReadNumber(TToken& t);
    void ReadQuoted(int quote, TToken& t);
    void ReadBracketed(TToken& t);
    void ReadName(TToken& t);
    void ReadOperator(int c, TToken& t);
    void SetError(TToken& t, TTokenKind kind, const QString& text);

    QString m_buf;
    int m_current = 1;
    int m_markedPos = 1;
    int m_tokenStart = 1;
    int m_tokenEnd = 1;
    int m_prevTokenEnd = 1;
    int m_parenLevel = 0;
    bool m_colonResolution = false;
    bool m_sqlKeywordsResolution = false;
    QString m_lastUnknown;
};

// Whether a data-source or field name must be written in square brackets: anything but a single
// name token (a keyword, a number, an operator, several tokens). False for the empty name.
bool NameNeedsBrackets(const QString& name);
// The name in square brackets when it needs them. A name holding ']', CR or LF cannot be
// bracketed and is returned unchanged.
QString QuoteName(const QString& name);
// The token as the parser's messages name it.
QString TokenDebugText(const TToken& t);

} // namespace corvane
