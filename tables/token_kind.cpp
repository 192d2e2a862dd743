/*
 * Maps token kinds to their display texts and, for the built-in functions and casts, to result
 * kinds and argument signatures. kTokenTexts is indexed by the enum's ordinal. kResultTypes and
 * kSignatures are indexed by the ordinal less that of kFirstFunctionToken, through FunctionIndex,
 * which raises ERangeError for any other kind.
 */
#include "tables/token_kind.h"

#include "foundation/graph/integer_set.h"
#include "tables/unidata.h"

namespace corvane {

namespace {

// One text per kind in enum order; an entry out of place would give every later token another
// token's name in messages.
const char16_t* const kTokenTexts[kTokenKindCount] = {
    u"koniec tekstu",
    u"nielegalny znak",
    u"niezamknięty cudzysłow/nawias",
    u"identyfikator",
    u"stała",
    u"dbvar",
    u"memvar",
    u"SET",
    u"JUMP",
    u"JMPZ",
    u"HALT",
    u"unary -",
    u"(",
    u")",
    u",",
    u":",
    u";",
    u"+",
    u"-",
    u"*",
    u"/",
    u"=",
    u"<>",
    u">",
    u"<",
    u">=",
    u"<=",
    u"INTERSECTS",
    u"IN",
    u"GREATEST",
    u"LEAST",
    u"ANY",
    u"ALL",
    u"AND",
    u"OR",
    u"NOT",
    u"DECODE",
    u"DECODEFILE",
    u"INTEGER",
    u"NUMBER",
    u"DATE",
    u"TEXT",
    u"BOOL",
    u"ISBLANK",
    u"NVL",
    u"SQRT",
    u"POWER",
    u"MOD",
    u"LN",
    u"LOG",
    u"EXP",
    u"LOGIT4",
    u"ABS",
    u"ROUND",
    u"FLOOR",
    u"CEIL",
    u"SIN",
    u"COS",
    u"TAN",
    u"DEGREES",
    u"RADIANS",
    u"LENGTH",
    u"UPPER",
    u"LOWER",
    u"ASCII",
    u"LTRIM",
    u"RTRIM",
    u"LPAD",
    u"RPAD",
    u"REPLACE",
    u"INSTR",
    u"CHAR",
    u"SUBSTR",
    u"DATE_FORMAT",
    u"DATE_DECODE",
    u"DAYS_DIFF",
    u"DAYS_ADD",
    u"DAY_OF_WEEK",
    u"CORRECTBOX",
    u"RESAMPLE",
    u"DATUM",
    u"TO_POINT",
    u"TO_LINE",
    u"TO_AREA",
    u"LINELENGTH",
    u"AREAAREA",
    u"CHECKTOPO",
    u"SUBCOUNT",
    u"WESTBOUND",
    u"EASTBOUND",
    u"SOUTHBOUND",
    u"NORTHBOUND",
    u"IMTYPE",
    u"SELECT",
    u"ALIAS",
    u"AS",
    u"ORDER",
    u"FROM",
    u"WHERE",
    u"END",
};

constexpr int kFunctionCount = int(kLastFunctionToken) - int(kFirstFunctionToken) + 1;
// Changing the function range in the enum stops the build here, so both function tables must be
// revised with it.
static_assert(kFunctionCount == 55);

// Result kind of each function by its index; for example sqrtfunc, ordinal 45, has index 7 and
// yields kUniNumber.
constexpr uint16_t kResultTypes[kFunctionCount] = {
    kUniInteger, kUniNumber,  kUniDate,    kUniText,    kUniBool,    kUniBool,    kUniNull,
    kUniNumber,  kUniNumber,  kUniInteger, kUniNumber,  kUniNumber,  kUniNumber,  kUniNumber,
    kUniNumber,  kUniInteger, kUniInteger, kUniInteger, kUniNumber,  kUniNumber,  kUniNumber,
    kUniNumber,  kUniNumber,  kUniInteger, kUniText,    kUniText,    kUniInteger, kUniText,
    kUniText,    kUniText,    kUniText,    kUniText,    kUniInteger, kUniText,    kUniText,
    kUniText,    kUniInteger, kUniInteger, kUniDate,    kUniInteger, kUniBlob,    kUniBlob,
    kUniBlob,    kUniBlob,    kUniBlob,    kUniBlob,    kUniInteger, kUniInteger, kUniInteger,
    kUniInteger, kUniNumber,  kUniNumber,  kUniNumber,  kUniNumber,  kUniInteger,
};

// A signature's length is the argument count: nvlfunc, index 6, takes two arguments of any kind,
// and substrfunc, index 34, takes text then two integers ("TII").
const char16_t* const kSignatures[kFunctionCount] = {
    u" ",  u" ",   u" ",     u" ",  u" ",  u" ",  u"  ", u"F",   u"FF",  u"FF",  u"F",
    u"FF", u"F",   u"FFFFF", u"F",  u"F",  u"F",  u"F",  u"F",   u"F",   u"F",   u"F",
    u"F",  u"T",   u"T",     u"T",  u"T",  u"TT", u"TT", u"TIT", u"TIT", u"TTT", u"TT",
    u"I",  u"TII", u"DT",    u"DI", u"DD", u"DI", u"D",  u"B",   u"BI",  u"BII", u"B",
    u"B",  u"B",   u"B",     u"B",  u"B",  u"B",  u"B",  u"B",   u"B",   u"B",   u"B",
};

int FunctionIndex(TTokenKind k) {
    if (!IsFunctionToken(k))
        throw ERangeError(QStringLiteral("Token %1 is no function").arg(int(k)));
    return int(k) - int(kFirstFunctionToken);
}

} // namespace

// Relies on the function kinds being contiguous in the enum, from integercast to imtypefunc.
bool IsFunctionToken(TTokenKind k) {
    return k >= kFirstFunctionToken && k <= kLastFunctionToken;
}

// The kind is unsigned, so only the upper bound needs checking.
QString TokenText(TTokenKind k) {
    if (int(k) >= kTokenKindCount)
        throw ERangeError(QStringLiteral("Token %1 out of range").arg(int(k)));
    return QString::fromUtf16(kTokenTexts[int(k)]);
}

uint16_t TokenResultType(TTokenKind k) {
    return kResultTypes[FunctionIndex(k)];
}

QString TokenSignature(TTokenKind k) {
    return QString::fromUtf16(kSignatures[FunctionIndex(k)]);
}

} // namespace corvane
