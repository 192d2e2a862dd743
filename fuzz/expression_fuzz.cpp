/*
 * Fuzzes expression compiling and evaluation. Each input text is parsed twice: once as a value and
 * once as a condition with SQL resolution on. Each pass uses a fresh expression and fresh memory
 * variables of every kind. The seeds cover operators, the function library, geometry functions,
 * SQL forms, deep nesting and broken texts.
 */
#include "expression_run.h"
#include "fuzz_support.h"

#include "data/code.h"
#include "data/expression.h"
#include "foundation/core/errors.h"
#include "foundation/core/numeric.h"
#include "graphics/geom_object.h"

namespace {

using namespace corvane;

// Memory variables of every kind, so that names reach typed values; Z is null.
void DeclareVariables(TCodeStore& code) {
    // Declares the variable and immediately assigns the value to the slot that DeclareMemVar
    // returned.
    const auto declare = [&code](const char* name, uint16_t kind, const TVariant& value) {
        code.AssignMemVar(code.DeclareMemVar(QString::fromLatin1(name), kind), value);
    };
    declare("I", kUniInteger, TVariant(int64_t(7)));
    declare("N", kUniNumber, TVariant(2.5));
    declare("T", kUniText, TVariant(QStringLiteral("Zażółć 12")));
    declare("D", kUniDate, TVariant::FromDate(45366.5));
    declare("B", kUniBool, TVariant(true));
    // Declared as an integer but holding null, so arithmetic, comparisons and IN lists that use Z
    // reach null handling.
    declare("Z", kUniInteger, TVariant::Null());
    // A closed ring one degree on a side, in radians; the first point is repeated as the last.
    const TDoublePoint ring[] = {{DegToRad(10), DegToRad(50)},
                                 {DegToRad(10), DegToRad(51)},
                                 {DegToRad(11), DegToRad(51)},
                                 {DegToRad(11), DegToRad(50)},
                                 {DegToRad(10), DegToRad(50)}};
    // G holds the area's own variant form, so the geometry functions in the seeds get a real
    // object.
    declare("G", kUniBlob, TGeomObject::CreateFromCoordPoints(5, ring, kImArea)->AsVariantGeom());
}

} // namespace

// An expression text, compiled as a value with the SQL words as names and as a condition with
// them as keywords, and run when it compiles.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const bool logical : {false, true}) {
        // A new expression per pass, so nothing compiled as a value carries into the condition
        // pass.
        TExpression e;
        e.SQLResolution = logical;
        DeclareVariables(e.Code());
        fuzz::ParseAndRun(e, text, logical);
    }
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    // The last texts are malformed or unusual on purpose: stray dots, an unclosed quote, control
    // characters, the largest 64-bit integer plus one, and non-ASCII bytes.
    const char* seeds[] = {
        "2 + 3 * 4 - -I / (N - 2.5)",
        "'a' + T + TEXT(N) + TEXT(D) + TEXT(B)",
        "BOOL(I > 1 AND (N <= 2 OR T <> 'x') & NOT B @ Z = 1)",
        "I IN (1, 2, Z) AND T IN ('a', 'b')",
        "GREATEST(1, Z, N) + LEAST(I, 2.5)",
        "DECODE(I, 1, 'one', 2 = 'two', 7, '70', 'other')",
        "DECODE(T, '', 'none', 2.5, 'x')",
        "DECODEFILE(I, 'no such file.txt')",
        "NVL(Z, I) + INTEGER('12') + INTEGER(NUMBER('2.5'))",
        "DATE(N) + 0",
        "SQRT(N) + POWER(N, 2) + MOD(I, 0) + LN(N) + LOG(8, 2) + EXP(1) + ABS(-N)",
        "LOGIT4(N, 0, 1, 2, 3) + ROUND(-2.5) + FLOOR(N) + CEIL(N)",
        "SIN(N) + COS(N) + TAN(N) + DEGREES(N) + RADIANS(N)",
        "LENGTH(T) + ASCII(T) + INSTR(T, 'ż')",
        "UPPER(T) + LOWER(T) + CHAR(322) + LTRIM(T, 'Z') + RTRIM(T, '12 ')",
        "LPAD(T, 12, 'xy') + RPAD(T, 3, '-') + REPLACE(T, 'ż', 'zz') + SUBSTR(T, 2, 3)",
        "DATE_FORMAT(D, 'yyyy-MM-dd HH:mm') + TEXT(DATE_DECODE(D, 2) + DAY_OF_WEEK(D))",
        "DAYS_DIFF(D, DAYS_ADD(D, -3)) + DAYS_ADD(D, I)",
        "LINELENGTH(G) + AREAAREA(G) + CHECKTOPO(G) + SUBCOUNT(G) + IMTYPE(G)",
        "WESTBOUND(G) + EASTBOUND(G) + SOUTHBOUND(G) + NORTHBOUND(G)",
        "IMTYPE(TO_LINE(CORRECTBOX(RESAMPLE(DATUM(G, 0, 1), 5))))",
        "TO_POINT(G) INTERSECTS TO_AREA(G)",
        "ISBLANK(Z) AND ISBLANK(T)",
        "[Z] + [I]",
        "SELECT I FROM t WHERE I = ANY (1)",
        "((((((((((I))))))))))",
        "1.2.3 + 'open",
        "abc:* + \t[x\r\ny] ; : @ &",
        "9223372036854775807 + 1",
        "I\xef\xbc\x8b T \xc4\x85",
    };
    std::vector<QByteArray> out;
    for (const char* s : seeds)
        out.emplace_back(s);
    return out;
}

} // namespace corvane::fuzz
