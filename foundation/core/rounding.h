#pragma once

#include <cstdint>

namespace corvane {

// Rounds halves to even. NaN, infinities and values outside Int64 raise EConvertError.
int64_t Round(double x);
// Cuts toward zero, with the same checks as Round.
int64_t Trunc(double x);
// The same, for results that must fit a 32-bit Integer.
int32_t Round32(double x);
int32_t Trunc32(double x);

} // namespace corvane
