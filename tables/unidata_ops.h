#pragma once

#include "tables/unidata.h"

#include <QtGlobal>

#include <optional>

namespace corvane {

// The order of the relational operators: texts by UTF-16 code units, case-sensitive, a proper
// prefix first; INTEGER and NUMBER by value with each other; dates by day number; byte strings as
// texts; FALSE before TRUE. Null is below every value and equal to null. Empty when the two cannot
// be compared (a text that is no number against a number, NaN). -1, 0 or 1.
std::optional<int> CompareUnidata(const TUnidata& a, const TUnidata& b);
// An Int64 against a double exactly, without rounding the integer; d must not be NaN.
int CompareInt64Double(int64_t i, double d);

// The operation method that evaluates an operation code, and how many operands it takes beside
// the value it is applied to; None for the codes that no method evaluates.
enum class TOpMethod { None, Op0, Op1, Op2, Op4, ImageOp0, ImageOpImage };
struct TOperationShape {
    TOpMethod Method = TOpMethod::None;
    int ExtraOperands = 0;
};
TOperationShape OperationShape(TTokenKind op);

// The longest text an operation builds (UTF-16 code units); a longer result is a failure and gives
// null, so that an expression read from a file cannot ask for gigabytes.
inline constexpr qsizetype kMaxTextResult = 16 * 1024 * 1024;

} // namespace corvane
