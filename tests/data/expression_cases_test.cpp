// The expression language as a table: expression and variables, then the kind and text of the
// result or the exact message, as corvane-expr prints them.
#include "expr_runner.h"

#include "foundation/text/locale_service.h"
#include "graphics/geom_builders.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

// Each helper declares one memory variable whose Kind matches the value it carries, so
// RunExpression can declare it and assign the value with no kind mismatch.
TExprVar Int(const char* name, int64_t v) {
    return {name, kUniInteger, TVariant(v)};
}
TExprVar Num(const char* name, double v) {
    return {name, kUniNumber, TVariant(v)};
}
TExprVar Txt(const char* name, const char* v) {
    return {name, kUniText, TVariant(QString::fromUtf8(v))};
}
TExprVar Bool(const char* name, bool v) {
    return {name, kUniBool, TVariant(v)};
}
// Dates count days from 30 December 1899 and add the time of day as a fraction, the same scale
// ParseVarSpec uses. Day("e", 2024, 3, 10, 12) adds 12 / 24 = 0.5, and Day("epoch", 1899, 12, 30)
// is 0.
TExprVar Day(const char* name, int y, int m, int d, double hours = 0) {
    return {name, kUniDate,
            TVariant::FromDate(double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))) + hours / 24)};
}
// Declares the kind but assigns TVariant::Null(), so the expression sees a null variable of that
// kind.
TExprVar Null(const char* name, uint16_t kind) {
    return {name, kind, TVariant::Null()};
}
// Geometry variables are declared as kUniBlob and carry the variant that AsVariantGeom gives for
// the geometry GeomDeg builds from imType and the points.
TExprVar Geometry(const char* name, int imType, const std::vector<TDoublePoint>& degrees) {
    return {name, kUniBlob, GeomDeg(imType, degrees)->AsVariantGeom()};
}

// One row of a table holds the expression, the variables declared before parsing, and the exact
// line RunExpression must return. That line is KIND and text, the bare kind when the text is
// empty, "null" for a null result, or ERROR: and the message.
struct TCase {
    QString Expr;
    std::vector<TExprVar> Vars;
    QString Expected;
};

// EXPECT rather than ASSERT lets every row run and report its own expression. The rows are
// independent, because RunExpression builds a fresh TExpression each time.
void CheckTable(const std::vector<TCase>& cases) {
    for (const TCase& c : cases)
        EXPECT_EQ(RunExpression(c.Expr, c.Vars), c.Expected) << c.Expr.toStdString();
}

// Every test in this fixture runs under English (United Kingdom) format settings, held for the
// whole test, which is why dates print as 15/03/2024 and numbers use '.'.
class ExpressionCases : public ::testing::Test {
protected:
    TScopedFormatSettings locale{QLocale(QLocale::English, QLocale::UnitedKingdom)};
};

// A literal with a zero fraction reads as INTEGER (4.0), and any other reads as NUMBER with
// trailing zeros dropped (3.50 prints 3.5). A number needs a leading digit and at most one point.
// The largest int64 is accepted but one more is an illegal token, so the smallest value is reached
// by subtraction. Bracketed names may hold blanks and points, and names match regardless of case.
// select and from may be variable names while end may not, and <> must be written with no blank
// inside.
TEST_F(ExpressionCases, Tokens) {
    CheckTable({
        {"3.50", {}, "NUMBER 3.5"},
        {"4.0", {}, "INTEGER 4"},
        {"1.2.3", {}, "ERROR: Nielegalny znak 1.2.3"},
        {".5", {}, "ERROR: Nielegalny znak ."},
        {"9223372036854775807", {}, "INTEGER 9223372036854775807"},
        {"9223372036854775808", {}, "ERROR: Nielegalny znak 9223372036854775808"},
        {"-9223372036854775807 - 1", {}, "INTEGER -9223372036854775808"},
        {"'say \"hi\"'", {}, "TEXT say \"hi\""},
        {"1 + 'ab", {}, "ERROR: Niezamknięty cudzysłów 'ab"},
        {"[my field.name] + 1", {Int("my field.name", 4)}, "INTEGER 5"},
        {"[abc", {}, "ERROR: Niezamknięty cudzysłów [abc"},
        {"select + From", {Int("select", 1), Int("from", 2)}, "INTEGER 3"},
        {"end", {}, "ERROR: Nieprawidłowa składnia wyrażenia"},
        {"abc:* * 2", {Int("abc:*", 21)}, "INTEGER 42"},
        {"a\t+\tb\r\n+ 1", {Int("a", 1), Int("b", 2)}, "INTEGER 4"},
        {"BOOL(1<>2)", {}, "BOOL 1"},
        {"BOOL(1 < > 2)", {}, "ERROR: Nieprawidłowa składnia wyrażenia"},
        {"1 + #", {}, "ERROR: Nielegalny znak #"},
        {"Total + total", {Int("TOTAL", 2)}, "INTEGER 4"},
    });
}

// Relations and NOT are accepted only inside BOOL(...), so a bare a > 1 leaves > as an extra
// symbol. A parenthesis opening a BOOL operand is read as a nested condition: (a + b) > 3 fails
// for lack of a relational operator inside it, while the unbracketed sum or NUMBER(a + b) works.
// NVL's result has no kind at parse time, so NVL(a, 0) + 1 is rejected until it is wrapped in
// INTEGER(). INTEGER may be compared with NUMBER (1 = 1.5 is false) but not with TEXT.
TEST_F(ExpressionCases, ParserMessages) {
    // With a = 1 and b = 3, a + b > 3 holds and a lies in (1, 2).
    const std::vector<TExprVar> ab = {Int("a", 1), Int("b", 3)};
    CheckTable({
        {"", {}, "ERROR: Nieoczekiwany koniec wyrażenia"},
        {"1 +", {}, "ERROR: Nieoczekiwany koniec wyrażenia"},
        {"+5", {}, "ERROR: Nieprawidłowa składnia wyrażenia"},
        {"NOT a", ab, "ERROR: Nieprawidłowa składnia wyrażenia"},
        {"a > 1", ab, "ERROR: Zbędny symbol: >"},
        {"1 2", {}, "ERROR: Zbędny symbol: stała: 2"},
        {"(1 + 2", {}, "ERROR: Napotkano koniec tekstu zamiast )"},
        {"BOOL((a + b) > 3)", ab, "ERROR: Spodziewany operator relacyjny zamiast )"},
        {"BOOL(a + b > 3)", ab, "BOOL 1"},
        {"BOOL(NUMBER(a + b) > 3)", ab, "BOOL 1"},
        {"BOOL(a)", ab, "ERROR: Spodziewany operator relacyjny zamiast )"},
        {"BOOL('a' = 1)", {}, "ERROR: Niezgodne typy w wyrażeniu relacyjnym: TEXT = INTEGER"},
        {"BOOL(1 = 1.5)", {}, "BOOL 0"},
        {"BOOL(f = f)", {Bool("f", false)}, "ERROR: BOOL: zbyt wiele argumentów"},
        {"BOOL(a = ANY (1, 2))", ab, "ERROR: BOOL: zbyt wiele argumentów"},
        {"BOOL(a IN 1)", ab, "ERROR: Spodziewany nawias a za nim elementy zbioru"},
        {"BOOL(x IN (1, 2))",
         {Num("x", 1)},
         "ERROR: W wyrażeniu zbiorowym spodziewane elementy typu NUMBER"},
        {"BOOL(a IN (1, 2))", ab, "BOOL 1"},
        {"BOOL(a IN (SELECT))", {Int("a", 1), Int("select", 1)}, "BOOL 1"},
        {"BOOL(a IN (1, 'x' + 1))", ab,
         "ERROR: Niezgodne typy w wyrażeniu: TEXT i INTEGER (2 element wyrażenia zbiorowego)"},
        {"BOOL(a IN (1, 2", ab, "ERROR: Brak zamykającego nawiasu w wyrażeniu zbiorowym"},
        {"BOOL(a IN (1 2))", ab, "ERROR: Napotkano stała: 2 zamiast ,"},
        {"d + 1", {Day("d", 2024, 1, 1)}, "ERROR: Dodawanie/odejmowanie niedozwolone dla dat"},
        {"'a' - 'b'", {}, "ERROR: Minus w wyrażeniu tekstowym"},
        {"'a' + 'b'", {}, "TEXT ab"},
        {"1 + 2.5 + 'a'", {}, "ERROR: Niezgodne typy w wyrażeniu arytmetycznym: INTEGER i TEXT"},
        {"'a' + 1", {}, "ERROR: Niezgodne typy w wyrażeniu: TEXT i INTEGER"},
        {"NVL(a, 0) + 1", ab, "ERROR: Niezgodne typy w wyrażeniu: null i INTEGER"},
        {"INTEGER(NVL(n, 0)) + 1", {Null("n", kUniInteger)}, "INTEGER 1"},
        {"SQRT(NVL(a, 0))", ab, "ERROR: Funkcja SQRT: 1 argument musi być typu NUMBER"},
        {"'a' / 'b'", {}, "ERROR: Mnożenie i dzielenie dozwolone tylko dla liczb"},
        {"2 * d", {Day("d", 2024, 1, 1)}, "ERROR: Mnożenie i dzielenie dozwolone tylko dla liczb"},
        {"-'a'", {}, "ERROR: Negowanie tylko dla liczb"},
        {"x + 1", {}, "ERROR: Nieznana zmienna x"},
        {"SQRT('x')", {}, "ERROR: Funkcja SQRT: 1 argument musi być typu NUMBER"},
        {"SQRT(1, 2)", {}, "ERROR: SQRT: zbyt wiele argumentów"},
        {"POWER(2)", {}, "ERROR: Funkcja POWER wymaga 2 argumentów"},
        {"SQRT 4", {}, "ERROR: Napotkano stała: 4 zamiast ("},
        {"LENGTH(12.5)", {}, "INTEGER 4"},
        {"UPPER(g)",
         {Geometry("g", kImPoint, {{1, 1}})},
         "ERROR: Funkcja UPPER: 1 argument musi być typu TEXT"},
        {"DAYS_ADD(d, 1.5)",
         {Day("d", 2024, 1, 1)},
         "ERROR: Funkcja DAYS_ADD: 2 argument musi być typu INTEGER"},
        {"GREATEST(1, 2.5)", {}, "NUMBER 2.5"},
        {"GREATEST(1, 'a')", {}, "ERROR: Niezgodne typy w wyrażeniu zbiorowym (element 'a')"},
        {"GREATEST(1, 2", {}, "ERROR: Brak zamykającego nawiasu w wyrażeniu zbiorowym"},
        {"GREATEST 1", {}, "ERROR: Spodziewany nawias a za nim elementy zbioru"},
        {"DECODE(k, x, 'one')",
         {Txt("k", "1")},
         "ERROR: W tablicy podstawień x: spodziewana 1 wartość kodu"},
        {"DECODE(k, 1, 'a', 2, x)",
         {Txt("k", "1")},
         "ERROR: W tablicy podstawień x: spodziewana 2 wartość do podstawienia"},
        {"DECODE(k, 1, 'a'",
         {Txt("k", "1")},
         "ERROR: Brak zamykającego nawiasu w wyrażeniu DECODE"},
        {"DECODE(k, 1 'a')", {Txt("k", "1")}, "ERROR: Napotkano stała: 'a' zamiast ,"},
        {"DECODE(k)", {Txt("k", "1")}, "ERROR: Napotkano ) zamiast ,"},
        {"DECODEFILE(k, (1))",
         {Txt("k", "1")},
         "ERROR: Spodziewana nazwa zbioru z tablicą podstawień"},
        {"DECODEFILE(k, 'no such table.txt')",
         {Txt("k", "1")},
         "ERROR: Nie znaleziona tablica podstawień no such table.txt"},
        {"DECODE(n, 'abc', 'x')", {Int("n", 1)}, "ERROR: 'abc' is not a valid integer value"},
    });
}

// Division always yields NUMBER, even 8 / 2, while integer sums stay INTEGER and an overflow gives
// null rather than wrapping. A null compared with a value sorts below it: 5 > null and 5 <> null
// are true, while 5 = null and 5 < null are false. Yet null = null is null, and in IN a null
// matches a null element. AND and OR share one precedence and run left to right, so t OR t AND f
// gives 0, where AND-first would give 1.
TEST_F(ExpressionCases, Evaluation) {
    // t AND n is null but f AND n is false, and t OR n is true but f OR n is null. With the null
    // on the left, n AND f stays null, so only the left operand can settle the result.
    const std::vector<TExprVar> bools = {Bool("t", true), Bool("f", false), Null("n", kUniBool)};
    // As null sorts lowest, a null argument loses to larger values in GREATEST and wins in LEAST.
    // Among equal values the later argument's kind is kept, so GREATEST(2, x) is NUMBER and
    // GREATEST(x, 2) is INTEGER. Text compares by code, so 'b' beats 'B'. DECODE converts the
    // chosen replacement to the key's kind and returns the key when nothing matches. A trailing
    // lone value is the default, a pair may be joined by =, and '' matches a null key.
    CheckTable({
        {"2 + 3 * 4", {}, "INTEGER 14"},
        {"-2 * 3", {}, "INTEGER -6"},
        {"--2", {}, "INTEGER 2"},
        {"10 - 4 - 3", {}, "INTEGER 3"},
        {"7 / 2", {}, "NUMBER 3.5"},
        {"8 / 2", {}, "NUMBER 4"},
        {"1 + 0.5", {}, "NUMBER 1.5"},
        {"9223372036854775807 + 1", {}, "null"},
        {"NVL(n, 5)", {Null("n", kUniInteger)}, "INTEGER 5"},
        {"NVL(n, 5)", {Int("n", 3)}, "INTEGER 3"},
        {"NVL(n, m)", {Null("n", kUniInteger), Null("m", kUniInteger)}, "null"},
        {"BOOL(3 IN (1, 2, 3))", {}, "BOOL 1"},
        {"BOOL(4 IN (1, 2))", {}, "BOOL 0"},
        {"BOOL(x IN (1, y))", {Null("x", kUniInteger), Null("y", kUniInteger)}, "BOOL 1"},
        {"BOOL(x IN (1, y))", {Null("x", kUniInteger), Int("y", 2)}, "BOOL 0"},
        {"BOOL('b' IN ('a', 'b'))", {}, "BOOL 1"},
        {"GREATEST(1, x, 3)", {Null("x", kUniInteger)}, "INTEGER 3"},
        {"LEAST(1, x, 3)", {Null("x", kUniInteger)}, "null"},
        {"LEAST(4, 1.5, 3)", {}, "NUMBER 1.5"},
        {"GREATEST(7)", {}, "INTEGER 7"},
        {"GREATEST(2, x)", {Num("x", 2)}, "NUMBER 2"},
        {"GREATEST(x, 2)", {Num("x", 2)}, "INTEGER 2"},
        {"GREATEST('b', 'ab', 'B')", {}, "TEXT b"},
        {"INTEGER('12')", {}, "INTEGER 12"},
        {"INTEGER('x')", {}, "ERROR: 'x' is not a valid integer value"},
        {"INTEGER(2.5) + INTEGER(3.5)", {}, "INTEGER 6"},
        {"NUMBER(g)", {Geometry("g", kImPoint, {{1, 1}})}, "null"},
        {"NUMBER('2.5')", {}, "NUMBER 2.5"},
        {"TEXT(BOOL(1 = 1))", {}, "TEXT 1"},
        {"DATE('15/03/2024')", {}, "DATE 15/03/2024"},
        {"DATE('x')", {}, "null"},
        {"DECODE(k, 1, 'a', 2, 'b')", {Txt("k", "2")}, "TEXT b"},
        {"DECODE(k, 1, 'a', 2, 'b')", {Int("k", 2)}, "ERROR: 'b' is not a valid integer value"},
        {"DECODE(k, 1, '10')", {Int("k", 1)}, "INTEGER 10"},
        {"DECODE(k, 1, '10')", {Int("k", 7)}, "INTEGER 7"},
        {"DECODE(k, 1, 'one', 2 = 'two', 'other')", {Txt("k", "1")}, "TEXT one"},
        {"DECODE(k, 1, 'one', 2 = 'two', 'other')", {Txt("k", "2")}, "TEXT two"},
        {"DECODE(k, 1, 'one', 2 = 'two', 'other')", {Txt("k", "5")}, "TEXT other"},
        {"DECODE(k, 1, 'one')", {Txt("k", "3")}, "TEXT 3"},
        {"DECODE(k, '', 'none', 'x', 'ex')", {Null("k", kUniText)}, "TEXT none"},
        {"DECODE(k, '', 5)", {Null("k", kUniInteger)}, "INTEGER 5"},
        {"DECODE(x, 2.5, 7.5, 1, 2)", {Num("x", 2.5)}, "NUMBER 7.5"},
        {"DECODE(x, 2.5, 7.5, 1, 2)", {Num("x", 1)}, "NUMBER 2"},
        {"DECODE(x, 2.5, 'a')", {Num("x", 3)}, "NUMBER 3"},
        {"DECODE(NVL(n, m), 1, 'x')", {Int("n", 1), Int("m", 2)}, "TEXT x"},
        {"DECODE(NVL(n, m), 2.5, 'x')", {Num("n", 2.5), Num("m", 2)}, "TEXT x"},
        {"DECODE(NVL(n, m), 1, 'x')", {Int("n", 3), Int("m", 2)}, "INTEGER 3"},
        {"ISBLANK(n)", {Null("n", kUniText)}, "BOOL 1"},
        {"ISBLANK('')", {}, "BOOL 1"},
        {"ISBLANK(' ')", {}, "BOOL 0"},
        {"ISBLANK(0)", {}, "BOOL 0"},
        {"BOOL(5 = a)", {Null("a", kUniInteger)}, "BOOL 0"},
        {"BOOL(5 <> a)", {Null("a", kUniInteger)}, "BOOL 1"},
        {"BOOL(5 > a)", {Null("a", kUniInteger)}, "BOOL 1"},
        {"BOOL(5 >= a)", {Null("a", kUniInteger)}, "BOOL 1"},
        {"BOOL(5 < a)", {Null("a", kUniInteger)}, "BOOL 0"},
        {"BOOL(5 <= a)", {Null("a", kUniInteger)}, "BOOL 0"},
        {"BOOL(a = a)", {Null("a", kUniInteger)}, "null"},
        {"BOOL('abc' < 'abd' AND 'ab' < 'abc' AND 'B' < 'a')", {}, "BOOL 1"},
        {"BOOL(t AND n)", bools, "null"},
        {"BOOL(f AND n)", bools, "BOOL 0"},
        {"BOOL(t OR n)", bools, "BOOL 1"},
        {"BOOL(f OR n)", bools, "null"},
        {"BOOL(n AND f)", bools, "null"},
        {"BOOL(t OR t AND f)", bools, "BOOL 0"},
        {"BOOL(f AND t OR t)", bools, "BOOL 1"},
        {"BOOL(t & f @ t)", bools, "BOOL 1"},
        {"BOOL(NOT f AND NOT (1 > 2))", bools, "BOOL 1"},
    });
}

// ROUND and INTEGER() send halves to the even neighbour, so -2.5 gives -2 and 2.5 plus 3.5 gives 2
// + 4 = 6. Failing math gives null, not an error: SQRT(-1), LN(0), 1 / 0, EXP(1000) and a floor of
// 3000000000.5 all do. MOD(7.6, 2) gives 0 as if 7.6 were taken as 8; it returns the dividend for
// divisor 0 and keeps the dividend's sign (-7 gives -1). SUBSTR counts from 0 but INSTR reports
// positions from 1, with 0 for not found.
TEST_F(ExpressionCases, Functions) {
    // d is Friday 15 March 2024, e is noon on 10 March and epoch is day 0. DAYS_DIFF(d, e) is 15 -
    // 10.5 = 4.5. DAY_OF_WEEK gives 5 for that Friday and 6 for the Saturday at day 0, counting
    // Monday as 1.
    const std::vector<TExprVar> d = {Day("d", 2024, 3, 15), Day("e", 2024, 3, 10, 12),
                                     Day("epoch", 1899, 12, 30)};
    // LPAD and RPAD repeat the fill from its start and cut the text to the length, keeping its
    // head. LPAD('ab', 7, 'xyz') is xyzxy + ab and LPAD('abcdef', 3, '*') is abc. A negative
    // length gives empty text, an empty fill leaves the text as it is, and a huge length gives
    // null. REPLACE is case-sensitive and ignores an empty pattern.
    CheckTable({
        {"ROUND(-2.5)", {}, "INTEGER -2"},
        {"ROUND(2.5) + ROUND(3.5)", {}, "INTEGER 6"},
        {"FLOOR(-2.5)", {}, "INTEGER -3"},
        {"CEIL(2.1)", {}, "INTEGER 3"},
        {"FLOOR(3000000000.5)", {}, "null"},
        {"MOD(7.6, 2)", {}, "INTEGER 0"},
        {"MOD(7, 0)", {}, "INTEGER 7"},
        {"MOD(-7, 2)", {}, "INTEGER -1"},
        {"SQRT(-1)", {}, "null"},
        {"LN(0)", {}, "null"},
        {"1 / 0", {}, "null"},
        {"EXP(1000)", {}, "null"},
        {"POWER(2, 10)", {}, "NUMBER 1024"},
        {"POWER(-8, 0.5)", {}, "null"},
        {"LOG(8, 2)", {}, "NUMBER 3"},
        {"ABS(-3)", {}, "NUMBER 3"},
        {"SQRT(16) + EXP(0) + LN(1)", {}, "NUMBER 5"},
        {"DEGREES(RADIANS(90))", {}, "NUMBER 90"},
        {"ROUND(SIN(RADIANS(30)) * 1000) + ROUND(COS(0)) + ROUND(TAN(0))", {}, "INTEGER 501"},
        {"LOGIT4(50, 0, 1, 50, 2)", {}, "NUMBER 0.5"},
        {"LOGIT4(50, 0, 1, 0, 2)", {}, "null"},
        {"SUBSTR('abcdef', 0, 2)", {}, "TEXT ab"},
        {"SUBSTR('abcdef', 5, 10)", {}, "TEXT ef"},
        {"SUBSTR('abcdef', 9, 2)", {}, "TEXT"},
        {"SUBSTR('abcdef', 2, -1)", {}, "TEXT"},
        {"INSTR('abcabc', 'bc')", {}, "INTEGER 2"},
        {"INSTR('abc', '')", {}, "INTEGER 0"},
        {"INSTR('abc', 'x')", {}, "INTEGER 0"},
        {"UPPER(BOOL(1 = 1))", {}, "TEXT TRUE"},
        {"UPPER('zażółć')", {}, "TEXT ZAŻÓŁĆ"},
        {"LOWER('ĄB')", {}, "TEXT ąb"},
        {"LENGTH('zażółć')", {}, "INTEGER 6"},
        {"ASCII('A')", {}, "INTEGER 65"},
        {"ASCII('')", {}, "null"},
        {"CHAR(65) + CHAR(322)", {}, "TEXT Ał"},
        {"LTRIM('xxabc', 'x') + RTRIM('abcyy', 'y')", {}, "TEXT abcabc"},
        {"LPAD('7', 3, '0')", {}, "TEXT 007"},
        {"RPAD('ab', 5, 'xy')", {}, "TEXT abxyx"},
        {"LPAD('abcdef', 3, '*')", {}, "TEXT abc"},
        {"LPAD('ab', 7, 'xyz') + RPAD('ab', 7, 'xyz')", {}, "TEXT xyzxyababxyzxy"},
        {"RPAD('ab', 3, 'xy') + LPAD('ab', -3, 'xy') + LPAD('abc', 5, '')", {}, "TEXT abxabc"},
        {"LPAD('a', 100000000, 'x')", {}, "null"},
        {"REPLACE('aaa', 'a', 'bb')", {}, "TEXT bbbbbb"},
        {"REPLACE('abc', '', 'x')", {}, "TEXT abc"},
        {"REPLACE('Abc', 'a', 'x')", {}, "TEXT Abc"},
        {"DATE_DECODE(d, 1) * 10000 + DATE_DECODE(d, 2) * 100 + DATE_DECODE(d, 3)", d,
         "INTEGER 20240315"},
        {"DATE_DECODE(d, 4)", d, "null"},
        {"DAY_OF_WEEK(epoch)", d, "INTEGER 6"},
        {"DAY_OF_WEEK(d)", d, "INTEGER 5"},
        {"DAYS_DIFF(d, e)", d, "NUMBER 4.5"},
        {"DAYS_ADD(d, 20)", d, "DATE 04/04/2024"},
        {"e", d, "DATE 10/03/2024 12:00:00"},
        {"DATE_FORMAT(d, 'yyyy-MM-dd')", d, "TEXT 2024-03-15"},
        {"DATE_FORMAT(e, 'dddd d MMMM yyyy HH:mm')", d, "TEXT Sunday 10 March 2024 12:00"},
        {"TEXT(2.5)", {}, "TEXT 2.5"},
        {"TEXT(d)", d, "TEXT 15/03/2024"},
    });
}

// line runs from (0, 0) to (1, 0), and sq is the closed square with x from 10 to 11 and y from 50
// to 51. The bounds sum 10 + 11 * 100 + 50 * 10000 + 51 * 1000000 = 51501110 checks each side in
// its own digits.
TEST_F(ExpressionCases, GeometryFunctions) {
    const std::vector<TExprVar> g = {
        Geometry("line", kImLine, {{0, 0}, {1, 0}}),
        Geometry("sq", kImArea, {{10, 50}, {10, 51}, {11, 51}, {11, 50}, {10, 50}}),
        Null("nothing", kUniBlob),
    };
    // LINELENGTH of a null geometry and RESAMPLE with a null second argument give null, but IMTYPE
    // of a null gives INTEGER 0, whereas for a geometry it gives NUMBER. ROUND(LINELENGTH(line) *
    // 1000) = 111195 puts the length near 111.195. CORRECTBOX, RESAMPLE(line, 1) and a zero DATUM
    // shift all keep it at 111 after rounding.
    CheckTable({
        {"ROUND(LINELENGTH(line) * 1000)", g, "INTEGER 111195"},
        {"LINELENGTH(nothing)", g, "null"},
        {"IMTYPE(nothing)", g, "INTEGER 0"},
        {"IMTYPE(sq)", g, "NUMBER 128"},
        {"IMTYPE(TO_AREA(line)) + IMTYPE(TO_POINT(sq))", g, "NUMBER 129"},
        {"IMTYPE(TO_LINE(sq))", g, "NUMBER 64"},
        {"WESTBOUND(sq) + EASTBOUND(sq) * 100 + SOUTHBOUND(sq) * 10000 + NORTHBOUND(sq) * 1000000",
         g, "NUMBER 51501110"},
        {"SUBCOUNT(sq) + CHECKTOPO(sq)", g, "NUMBER 1"},
        {"ROUND(AREAAREA(sq) / 100)", g, "INTEGER 79"},
        {"ROUND(LINELENGTH(CORRECTBOX(line)))", g, "INTEGER 111"},
        {"ROUND(LINELENGTH(RESAMPLE(line, 1)))", g, "INTEGER 111"},
        {"ROUND(LINELENGTH(DATUM(line, 0, 0)))", g, "INTEGER 111"},
        {"DATUM(line, 0, 100000)", g, "null"},
        {"RESAMPLE(line, nothing)", {g[0], Null("nothing", kUniInteger)}, "null"},
    });
}

// Under Polish settings the output turns to comma decimals, dd.MM.yyyy dates and Polish month
// names. The expression source and NUMBER() on text still take '.' only, so NUMBER('2,5') fails,
// 1.2.3 is rejected as before, and a TEXT key '2.5' still matches the literal 2.5.
TEST(ExpressionCasesLocale, NumbersUnderACommaDecimalLocale) {
    const TScopedFormatSettings polish(QLocale(QLocale::Polish, QLocale::Poland));
    CheckTable({
        {"DECODE(x, 2.5, 7.5, 1, 2)", {Num("x", 2.5)}, "NUMBER 7,5"},
        {"DECODE(x, 2.5, 'a')", {Num("x", 3.25)}, "NUMBER 3,25"},
        {"DECODE(k, 2.5, 'x')", {Txt("k", "2.5")}, "TEXT x"},
        {"NUMBER('2.5') + 0.25", {}, "NUMBER 2,75"},
        {"NUMBER('2,5')", {}, "ERROR: '2,5' is not a valid floating point value"},
        {"TEXT(1.5) + '|' + DATE_FORMAT(d, 'd MMMM yyyy')",
         {Day("d", 2024, 3, 15)},
         "TEXT 1,5|15 marca 2024"},
        {"d", {Day("d", 2024, 3, 15)}, "DATE 15.03.2024"},
        {"1.2.3", {}, "ERROR: Nielegalny znak 1.2.3"},
    });
}

} // namespace
} // namespace corvane::test
