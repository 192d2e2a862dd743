/*
 * Turns a text into tokens, one per call of Next, using a 1-based read position into the buffer.
 * Next skips blanks and TABs, records where the token starts and ends, and chooses a reader by the
 * first character: number, quoted text, bracketed name, name or operator. Names are looked up in a
 * keyword table built once from TokenText. SQL-only keywords resolve only when the tokenizer was
 * built for SQL. Bad input does not throw: it comes back as an illegalchar or unbalancedquot token
 * carrying the text. The helpers at the end run a tokenizer over a name to decide on brackets, or
 * format a token for messages.
 */
#include "data/tokenizer.h"

#include "foundation/text/locale_service.h"
#include "foundation/text/number_text.h"
#include "foundation/variant/variant_routines.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane {

namespace {

using K = TTokenKind;

// 2 to the 63rd, the smallest double outside the range of int64_t.
constexpr double kInt64Limit = 9223372036854775808.0;

bool IsDigit(int c) {
    return c >= u'0' && c <= u'9';
}

bool IsLetter(int c) {
    // Negative values, such as the end of the text, are never letters.
    return c >= 0 && QChar(char16_t(c)).isLetter();
}

// Blanks, TAB, line breaks and the end of the text end a token without belonging to the next.
bool IsTerminator(int c) {
    return c < 0 || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsSqlOnlyKeyword(K k) {
    // Relies on the enum order: the SQL-only keywords are exactly the kinds from select_key to
    // where_key.
    return k >= K::select_key && k <= K::where_key;
}

// The keywords and word operators by their upper-case text; the first kind of a text wins. The
// views point into texts kept for the life of the process.
struct TKeywords {
    std::vector<QString> Texts;
    std::unordered_map<std::u16string_view, K> Kinds;
    qsizetype Longest = 0;
};

const TKeywords& Keywords() {
    static const TKeywords keywords = [] {
        TKeywords k;
        // Reserving keeps the vector from reallocating while views into its elements are taken.
        k.Texts.reserve(kTokenKindCount);
        // The kinds from intersectsop up to the last are the ones looked up by text.
        for (int kind = int(K::intersectsop); kind < kTokenKindCount; ++kind) {
            const QString& text = k.Texts.emplace_back(TokenText(K(kind)));
            k.Kinds.try_emplace(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                    size_t(text.size())),
                                K(kind));
            // Longest lets KeywordOf reject a longer name before any upper-casing or lookup.
            k.Longest = std::max(k.Longest, text.size());
        }
        return k;
    }();
    return keywords;
}

// The keyword a name spells in upper case by the locale's mapping, if any. Names of ASCII
// letters, the usual case, are upper-cased without allocating.
std::optional<K> KeywordOf(QStringView name) {
    const TKeywords& keywords = Keywords();
    if (name.size() > keywords.Longest)
        return std::nullopt;
    // 32 characters are enough only while no keyword text is longer than 32, which the Longest
    // check above relies on.
    char16_t upper[32];
    bool ascii = true;
    // The loop stops at the first non-ASCII character. For an ASCII name, subtracting 32
    // upper-cases a to z, so "select" becomes "SELECT".
    for (qsizetype i = 0; i < name.size() && ascii; ++i) {
        const char16_t c = name[i].unicode();
        ascii = c < 0x80;
        upper[i] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    }
    QString mapped;
    std::u16string_view key(upper, size_t(name.size()));
    if (!ascii) {
        mapped = LocaleUpperCase(name.toString());
        key = std::u16string_view(reinterpret_cast<const char16_t*>(mapped.utf16()),
                                  size_t(mapped.size()));
    }
    const auto found = keywords.Kinds.find(key);
    if (found == keywords.Kinds.end())
        return std::nullopt;
    return found->second;
}

} // namespace

TTokenizer::TTokenizer(const QString& source, bool sqlKeywordsResolution)
    : m_buf(source), m_sqlKeywordsResolution(sqlKeywordsResolution) {}

int TTokenizer::Read(bool keepBreaks) {
    // m_current is 1-based. The end is reached once it passes the buffer size, and then it no
    // longer advances.
    if (m_current > m_buf.size())
        return kEnd;
    const char16_t c = m_buf[m_current - 1].unicode();
    ++m_current;
    // Outside brackets a line break reads as a blank, so tokens end at a break as they do at a
    // space.
    if (!keepBreaks && (c == u'\r' || c == u'\n'))
        return u' ';
    return c;
}

void TTokenizer::PutBack() {
    // Never moves before the first character.
    if (m_current > 1)
        --m_current;
}

QString TTokenizer::Slice(qsizetype from, qsizetype to) const {
    // Both positions are 1-based and the range is half-open. Slice(1, 4) of "abcdef" gives "abc".
    if (from < 1)
        from = 1;
    if (to <= from)
        return QString();
    return m_buf.mid(from - 1, to - from);
}

void TTokenizer::SetError(TToken& t, TTokenKind kind, const QString& text) {
    t.Kind = kind;
    t.U.V = TVariant(text);
    m_lastUnknown = text;
}

void TTokenizer::Next(TToken& t) {
    t.Kind = K::empty;
    t.U.SetNull();
    int c = Read();
    while (c == u' ' || c == u'\t')
        c = Read();
    // After a character is read, m_current is one past it. At the end nothing was read, so the
    // start is m_current itself.
    m_tokenStart = c == kEnd ? m_current : m_current - 1;
    if (c == kEnd) {
    } else if (IsDigit(c)) {
        ReadNumber(t);
    } else if (c == u'\'' || c == u'"') {
        ReadQuoted(c, t);
    } else if (c == u'[') {
        ReadBracketed(t);
    } else if (IsLetter(c)) {
        ReadName(t);
    } else {
        ReadOperator(c, t);
    }
    m_prevTokenEnd = m_tokenEnd;
    m_tokenEnd = m_current;
}

void TTokenizer::ReadNumber(TToken& t) {
    int c;
    do
        c = Read();
    while (IsDigit(c) || c == u'.');
    // A terminator is consumed. Any other stopping character is put back to begin the next token.
    if (!IsTerminator(c))
        PutBack();
    // For "12)": the reads leave m_current at 4, PutBack sets 3, and Slice(1, 3) gives "12". At
    // the end m_current is already one past the last digit.
    const int end = c == kEnd || !IsTerminator(c) ? m_current : m_current - 1;
    const QString text = Slice(m_tokenStart, end);
    if (!text.contains(u'.')) {
        // Read exactly: digits beyond the 64-bit range are no number.
        bool ok = false;
        const qlonglong i = text.toLongLong(&ok);
        if (!ok)
            return SetError(t, K::illegalchar, text);
        t.Kind = K::literal;
        t.U.V = TVariant(int64_t(i));
        return;
    }
    double x;
    if (!TryStrToFloatDot(text, x))
        return SetError(t, K::illegalchar, text);
    t.Kind = K::literal;
    // A dotted number with a whole value in range becomes an integer, so "3.0" gives 3 and "2.5"
    // stays a double. The range check keeps the cast defined.
    if (x == std::nearbyint(x) && x >= -kInt64Limit && x < kInt64Limit)
        t.U.V = TVariant(int64_t(x));
    else
        t.U.V = TVariant(x);
}

void TTokenizer::ReadQuoted(int quote, TToken& t) {
    QString text;
    for (;;) {
        // There is no escape for the quote character, and line breaks inside quotes are read as
        // blanks.
        const int c = Read();
        if (c == kEnd)
            return SetError(t, K::unbalancedquot, QChar(char16_t(quote)) + text);
        if (c == quote)
            break;
        text += QChar(char16_t(c));
    }
    t.Kind = K::literal;
    t.U.V = TVariant(text);
}

void TTokenizer::ReadBracketed(TToken& t) {
    QString text;
    for (;;) {
        // Breaks are read as they are, so they can be dropped instead of becoming blanks. A
        // bracketed text is always a name and is never looked up as a keyword.
        const int c = Read(true);
        if (c == kEnd)
            return SetError(t, K::unbalancedquot, QLatin1Char('[') + text);
        if (c == u']')
            break;
        if (c != u'\r' && c != u'\n')
            text += QChar(char16_t(c));
    }
    t.Kind = K::varid;
    t.U.V = TVariant(text);
    m_lastUnknown = text;
}

void TTokenizer::ReadName(TToken& t) {
    const auto isNameChar = [this](int c) {
        // A colon is part of a name only while colon resolution is off.
        return IsLetter(c) || IsDigit(c) || c == u'.' || c == u'\\' || c == u'_' ||
               (c == u':' && !m_colonResolution);
    };
    int c;
    do
        c = Read();
    while (isNameChar(c));
    int end = m_current - 1;
    if (c == kEnd) {
        end = m_current;
    } else if (c == u'*' && (m_buf[end - 2] == u':' || m_buf[end - 2] == u'.')) {
        // A name such as abc:* or the select item alias.* takes the star.
        end = m_current;
    } else if (!IsTerminator(c)) {
        PutBack();
    }
    const QString name = Slice(m_tokenStart, end);
    const std::optional<K> keyword = KeywordOf(name);
    // Without SQL resolution a SQL-only keyword is read as a plain name. Keyword tokens carry no
    // value.
    if (keyword && (m_sqlKeywordsResolution || !IsSqlOnlyKeyword(*keyword))) {
        t.Kind = *keyword;
        return;
    }
    t.Kind = K::varid;
    t.U.V = TVariant(name);
    m_lastUnknown = name;
}

void TTokenizer::ReadOperator(int c, TToken& t) {
    // "<=", ">=" and "<>" are read as single tokens. Otherwise the second character is put back
    // unless it is a terminator.
    if (c == u'<' || c == u'>') {
        const int d = Read();
        if (d == u'=') {
            t.Kind = c == u'<' ? K::lesseq : K::greatereq;
        } else if (c == u'<' && d == u'>') {
            t.Kind = K::nequal;
        } else {
            t.Kind = c == u'<' ? K::less : K::greater;
            if (!IsTerminator(d))
                PutBack();
        }
        return;
    }
    static constexpr std::pair<char16_t, K> kSingle[] = {
        {u'=', K::equal},     {u'+', K::plus},       {u'-', K::minus}, {u'*', K::times},
        {u'/', K::divide},    {u',', K::comma},      {u':', K::colon}, {u';', K::semicolon},
        {u'(', K::openparen}, {u')', K::closeparen}, {u'&', K::andop}, {u'@', K::orop},
    };
    for (const auto& [ch, kind] : kSingle) {
        if (c != ch)
            continue;
        t.Kind = kind;
        // Each '(' adds 1 and each ')' subtracts 1, with no check that the level stays at zero or
        // above.
        m_parenLevel += kind == K::openparen ? 1 : kind == K::closeparen ? -1 : 0;
        return;
    }
    // A NUL inside the text is a character like any other, not the end of the text.
    SetError(t, K::illegalchar, QString(QChar(char16_t(c))));
}

bool NameNeedsBrackets(const QString& name) {
    // An empty name never gets brackets.
    if (name.isEmpty())
        return false;
    TTokenizer tok(name, true);
    TToken t;
    tok.Next(t);
    // A name reads as plain only if it is exactly one varid token. "my table" gives two tokens and
    // "select" gives a keyword, so both need brackets.
    if (t.Kind != TTokenKind::varid)
        return true;
    tok.Next(t);
    return t.Kind != TTokenKind::empty;
}

QString QuoteName(const QString& name) {
    // Names with ']' or line breaks are returned unbracketed, because the bracket reader would
    // stop at ']' and drop the breaks.
    if (name.contains(u']') || name.contains(u'\r') || name.contains(u'\n'))
        return name;
    return NameNeedsBrackets(name) ? u'[' + name + u']' : name;
}

QString TokenDebugText(const TToken& t) {
    QString s = TokenText(t.Kind);
    // Adds the value for names, errors and literals. Text literals are shown in single quotes.
    switch (t.Kind) {
    case TTokenKind::illegalchar:
    case TTokenKind::unbalancedquot:
    case TTokenKind::varid:
        s += QStringLiteral(": ") + VariantToText(t.U.V, QString());
        break;
    case TTokenKind::literal: {
        const QString text = VariantToText(t.U.V, QString());
        s += QStringLiteral(": ") + (t.U.IsText() ? u'\'' + text + u'\'' : text);
        break;
    }
    default:
        break;
    }
    return s;
}

} // namespace corvane
