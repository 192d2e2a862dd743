#pragma once

#include <cstdint>

namespace corvane {

// The 10-byte x87 extended format of the legacy records: a 64-bit mantissa with an explicit
// integer bit, then the sign and a 15-bit exponent biased by 16383, little-endian. Converted from
// the bits, so it does not depend on the compiler's long double.
inline constexpr int kExtendedSize = 10;

// Exact: every double is an extended value.
void DoubleToExtended(double x, uint8_t out[kExtendedSize]);
// Rounds the 64-bit mantissa to 53 bits, halves to even; out-of-range values become infinities
// or zeros (subnormal results where the double has them).
double ExtendedToDouble(const uint8_t in[kExtendedSize]);

} // namespace corvane
