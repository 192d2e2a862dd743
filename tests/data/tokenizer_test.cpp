/*
 * Checks the tokenizer from the outside. A helper drains a TTokenizer into the debug texts of its
 * tokens, so that a whole input can be compared with an expected token sequence. Further tests
 * cover the value types of literals, colon resolution, marks and text slices, the paren level, and
 * the name-quoting helpers. Each test builds a fresh tokenizer and only calls Next before asking
 * for state.
 */
#include "data/tokenizer.h"

#include "foundation/variant/variant_routines.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using K = TTokenKind;

// Every token of the text as its debug text, up to and including the first `empty`.
std::vector<QString> Tokens(const QString& text, bool sql = false) {
    // The sql flag decides whether words such as select and FROM come out as keywords or as
    // identifiers, as the two "select Select end FROM" cases show.
    TTokenizer tok(text, sql);
    std::vector<QString> out;
    TToken t;
    // A do-while loop records the first empty-kind token too, so empty text yields exactly one
    // entry. The cap of 100 entries makes a tokenizer that never reaches empty fail by mismatch
    // instead of hanging.
    do {
        tok.Next(t);
        out.push_back(TokenDebugText(t));
    } while (t.Kind != K::empty && out.size() < 100);
    return out;
}

TEST(Tokenizer, TokenSequences) {
    const struct {
        QString Text;
        bool Sql;
        std::vector<QString> Expected;
    } cases[] = {
        {"a<>b", false, {"identyfikator: a", "<>", "identyfikator: b", "koniec tekstu"}},
        {"a < > b", false, {"identyfikator: a", "<", ">", "identyfikator: b", "koniec tekstu"}},
        {"a<=b>=c<d",
         false,
         {"identyfikator: a", "<=", "identyfikator: b", ">=", "identyfikator: c", "<",
          "identyfikator: d", "koniec tekstu"}},
        {"3.50 4.0 1.2.3",
         false,
         {"stała: 3.5", "stała: 4", "nielegalny znak: 1.2.3", "koniec tekstu"}},
        {"9223372036854775807 9223372036854775808",
         false,
         {"stała: 9223372036854775807", "nielegalny znak: 9223372036854775808", "koniec tekstu"}},
        {"12abc .5",
         false,
         {"stała: 12", "identyfikator: abc", "nielegalny znak: .", "stała: 5", "koniec tekstu"}},
        {"'say \"hi\"' \"it's\"", false, {"stała: 'say \"hi\"'", "stała: 'it's'", "koniec tekstu"}},
        {"'abc", false, {"niezamknięty cudzysłow/nawias: 'abc", "koniec tekstu"}},
        {"'a\r\nb'", false, {"stała: 'a  b'", "koniec tekstu"}},
        {"[my field.name] [a\r\n b] [abc",
         false,
         {"identyfikator: my field.name", "identyfikator: a b",
          "niezamknięty cudzysłow/nawias: [abc", "koniec tekstu"}},
        {"select Select end FROM",
         false,
         {"identyfikator: select", "identyfikator: Select", "END", "identyfikator: FROM",
          "koniec tekstu"}},
        {"select Select end FROM", true, {"SELECT", "SELECT", "END", "FROM", "koniec tekstu"}},
        {"decode Date integer nvl In",
         false,
         {"DECODE", "DATE", "INTEGER", "NVL", "IN", "koniec tekstu"}},
        {"ınteger ſelect day_of_weeks",
         true,
         {"INTEGER", "SELECT", "identyfikator: day_of_weeks", "koniec tekstu"}},
        {"a\tb\r\nc",
         false,
         {"identyfikator: a", "identyfikator: b", "identyfikator: c", "koniec tekstu"}},
        {"abc:* abc: *",
         false,
         {"identyfikator: abc:*", "identyfikator: abc:", "*", "koniec tekstu"}},
        {"x_1.y\\z zażółć x²",
         false,
         {"identyfikator: x_1.y\\z", "identyfikator: zażółć", "identyfikator: x",
          "nielegalny znak: ²", "koniec tekstu"}},
        {"(a+b)*c/d-e,f:g;h&i@j",
         false,
         {"(",
          "identyfikator: a",
          "+",
          "identyfikator: b",
          ")",
          "*",
          "identyfikator: c",
          "/",
          "identyfikator: d",
          "-",
          "identyfikator: e",
          ",",
          "identyfikator: f:g",
          ";",
          "identyfikator: h",
          "AND",
          "identyfikator: i",
          "OR",
          "identyfikator: j",
          "koniec tekstu"}},
        {QStringLiteral("1") + QChar(0) + QStringLiteral("2"),
         false,
         {"stała: 1", QStringLiteral("nielegalny znak: ") + QChar(0), "stała: 2", "koniec tekstu"}},
        {"]", false, {"nielegalny znak: ]", "koniec tekstu"}},
        {"", false, {"koniec tekstu"}},
    };
    // Each failing case reports its input text.
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.Text, c.Sql), c.Expected) << c.Text.toStdString();
}

// The value type follows the value rather than its spelling: 2.0 and 123456789012.0 are integers,
// while 2.5 is a number.
TEST(Tokenizer, LiteralKinds) {
    TTokenizer tok(QStringLiteral("2.0 2.5 7 'x' 123456789012.0"), false);
    TToken t;
    const uint16_t kinds[] = {kUniInteger, kUniNumber, kUniInteger, kUniText, kUniInteger};
    for (uint16_t kind : kinds) {
        tok.Next(t);
        EXPECT_EQ(t.Kind, K::literal);
        EXPECT_EQ(t.U.GetTyp(), kind);
    }
    // Calling Next after the end keeps returning empty-kind tokens.
    tok.Next(t);
    EXPECT_EQ(t.Kind, K::empty);
    tok.Next(t);
    EXPECT_EQ(t.Kind, K::empty);
}

// With colon resolution on, "a:b" splits into varid, colon and varid. Without it, "f:g" stays one
// identifier in the sequence test.
TEST(Tokenizer, ColonResolution) {
    TTokenizer tok(QStringLiteral("a:b"), false);
    tok.SetColonResolution(true);
    TToken t;
    std::vector<K> kinds;
    for (tok.Next(t); t.Kind != K::empty; tok.Next(t))
        kinds.push_back(t.Kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::varid, K::colon, K::varid}));
}

TEST(Tokenizer, MarksSlicesAndParenLevel) {
    TTokenizer tok(QStringLiteral("SELECT a, (b) FROM t"), true);
    TToken t;
    tok.Next(t);
    tok.Next(t);
    tok.Mark();
    // The two tokens read so far are SELECT and a, and a sits at offset 7, so 8 is the offset just
    // past it.
    EXPECT_EQ(tok.TokenStart(), 8);
    for (int i = 0; i < 3; ++i)
        tok.Next(t);
    // The three tokens read are ",", "(" and "b", so one paren is still open.
    EXPECT_FALSE(tok.ParenBalanced());
    tok.Next(t);
    EXPECT_TRUE(tok.ParenBalanced());
    tok.Next(t);
    EXPECT_EQ(t.Kind, K::from_key);
    // Text 2 stops at the end of ")", while text 1 runs up to the start of FROM, including the
    // space before it.
    EXPECT_EQ(tok.GetMarkedText2(), QStringLiteral("a, (b)"));
    EXPECT_EQ(tok.GetMarkedText1(), QStringLiteral("a, (b) FROM "));
    EXPECT_EQ(tok.GetBufTillEnd1(), QStringLiteral("FROM t"));
    EXPECT_EQ(tok.GetMarkedTextTillEnd(), QStringLiteral("a, (b) FROM t"));
    // b is the last identifier read before FROM; t is never read.
    EXPECT_EQ(tok.LastUnknown(), QStringLiteral("b"));
}

// Names with underscores, dots, Polish letters, and the empty name pass bare. A space, tab,
// leading digit, keyword, hyphen or quote needs brackets. QuoteName returns "a]b c" and "a\nb" as
// given.
TEST(Tokenizer, NamesThatNeedBrackets) {
    for (const char* name : {"Area_km2", "a.b", "zażółć", ""})
        EXPECT_FALSE(NameNeedsBrackets(QString::fromUtf8(name))) << name;
    for (const char* name : {"two words", "2abc", "From", "a-b", "'a'", "x\ty"})
        EXPECT_TRUE(NameNeedsBrackets(QString::fromUtf8(name))) << name;
    EXPECT_EQ(QuoteName(QStringLiteral("From")), QStringLiteral("[From]"));
    EXPECT_EQ(QuoteName(QStringLiteral("Area_km2")), QStringLiteral("Area_km2"));
    EXPECT_EQ(QuoteName(QStringLiteral("a]b c")), QStringLiteral("a]b c"));
    EXPECT_EQ(QuoteName(QStringLiteral("a\nb")), QStringLiteral("a\nb"));
}

} // namespace
} // namespace corvane
