/*
 * Converts doubles to Int64 or 32-bit integers, either to the nearest value (std::nearbyint) or
 * cut toward zero, and raises EConvertError instead of returning an out-of-range result. The
 * 32-bit forms first produce the checked Int64 result and then check it again against the int32
 * range.
 */
#include "foundation/core/rounding.h"

#include "foundation/core/errors.h"

#include <cmath>
#include <limits>

namespace corvane {

namespace {

// 2^63 is the first double beyond Int64.
constexpr double kInt64Limit = 9223372036854775808.0;

[[noreturn]] void RaiseConversion(double x) {
    throw EConvertError(
        QStringLiteral("Invalid floating point operation: %1 cannot become an integer").arg(x));
}

int64_t Checked64(double integral, double original) {
    // The test is negated so that NaN, which fails every comparison, is refused along with the
    // infinities.
    if (!(integral >= -kInt64Limit && integral < kInt64Limit))
        RaiseConversion(original);
    return static_cast<int64_t>(integral);
}

int32_t Checked32(int64_t v, double original) {
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        RaiseConversion(original);
    return static_cast<int32_t>(v);
}

} // namespace

int64_t Round(double x) {
    return Checked64(std::nearbyint(x), x);
}

int64_t Trunc(double x) {
    return Checked64(std::trunc(x), x);
}

int32_t Round32(double x) {
    return Checked32(Round(x), x);
}

int32_t Trunc32(double x) {
    return Checked32(Trunc(x), x);
}

} // namespace corvane
