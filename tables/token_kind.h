#pragma once

#include <QString>

#include <cstdint>

namespace corvane {

// The expression language's token kinds; their ordinals are also the operation codes of the data
// value's operations.
enum class TTokenKind : uint8_t {
    empty,          // 0
    illegalchar,    // 1
    unbalancedquot, // 2
    varid,          // 3
    literal,        // 4
    dbvar,          // 5
    memvar,         // 6
    setinfo,        // 7
    jump,           // 8
    jmpz,           // 9
    haltprogram,    // 10
    unaryminus,     // 11
    openparen,      // 12
    closeparen,     // 13
    comma,          // 14
    colon,          // 15
    semicolon,      // 16
    plus,           // 17
    minus,          // 18
    times,          // 19
    divide,         // 20
    equal,          // 21
    nequal,         // 22
    greater,        // 23
    less,           // 24
    greatereq,      // 25
    lesseq,         // 26
    intersectsop,   // 27
    insetop,        // 28
    greatestsetop,  // 29
    leastsetop,     // 30
    anykey,         // 31
    allkey,         // 32
    andop,          // 33
    orop,           // 34
    notop,          // 35
    decodefunc,     // 36
    decodefilefunc, // 37
    integercast,    // 38
    numcast,        // 39
    datecast,       // 40
    textcast,       // 41
    boolcast,       // 42
    isblankfunc,    // 43
    nvlfunc,        // 44
    sqrtfunc,       // 45
    powerfunc,      // 46
    modfunc,        // 47
    lnfunc,         // 48
    logfunc,        // 49
    expfunc,        // 50
    logit4func,     // 51
    absfunc,        // 52
    roundfunc,      // 53
    floorfunc,      // 54
    ceilfunc,       // 55
    sinfunc,        // 56
    cosfunc,        // 57
    tanfunc,        // 58
    degreesfunc,    // 59
    radiansfunc,    // 60
    lenfunc,        // 61
    upperfunc,      // 62
    lowerfunc,      // 63
    asciifunc,      // 64
    ltrimfunc,      // 65
    rtrimfunc,      // 66
    lpadfunc,       // 67
    rpadfunc,       // 68
    replacefunc,    // 69
    instrfunc,      // 70
    charfunc,       // 71
    substrfunc,     // 72
    dateformatfunc, // 73
    datedecodefunc, // 74
    daysdifffunc,   // 75
    daysaddfunc,    // 76
    dayofweekfunc,  // 77
    correctboxfunc, // 78
    resamplefunc,   // 79
    datumfunc,      // 80
    pointimagecast, // 81
    lineimagecast,  // 82
    areaimagecast,  // 83
    linelengthfunc, // 84
    areaareafunc,   // 85
    checktopofunc,  // 86
    subcountfunc,   // 87
    westboundfunc,  // 88
    eastboundfunc,  // 89
    southboundfunc, // 90
    northboundfunc, // 91
    imtypefunc,     // 92
    select_key,     // 93
    alias_key,      // 94
    as_key,         // 95
    order_key,      // 96
    from_key,       // 97
    where_key,      // 98
    end_key,        // 99
};

inline constexpr int kTokenKindCount = 100;
// The built-in functions and casts, the only kinds with a result kind and a signature.
inline constexpr TTokenKind kFirstFunctionToken = TTokenKind::integercast;
inline constexpr TTokenKind kLastFunctionToken = TTokenKind::imtypefunc;

bool IsFunctionToken(TTokenKind k);
// The token's keyword or operator, also its name in messages.
QString TokenText(TTokenKind k);
// The kind the parser records for a function's result; ERangeError for other tokens.
uint16_t TokenResultType(TTokenKind k);
// One letter per argument (F NUMBER, I INTEGER, T TEXT, D DATE, B BLOB, blank any kind);
// ERangeError for other tokens.
QString TokenSignature(TTokenKind k);

} // namespace corvane
