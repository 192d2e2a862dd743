/*
 * Converts a variant to the variant type of a column's storage type, and returns it unchanged when
 * the types already match. Integer targets go through TUnidata's integer conversion and a range
 * check for their width. Single, double and currency go through its number conversion. Date,
 * Boolean and the text types go through its conversion to that type. Out-of-range values raise
 * EVariantOverflowError naming both types, and any other target raises the type-cast error.
 */
#include "tables/column_storage.h"

#include "foundation/core/rounding.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane {

namespace {

[[noreturn]] void RaiseOverflow(uint16_t from, uint16_t to) {
    throw EVariantOverflowError(
        QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
            .arg(VarTypeAsText(from), VarTypeAsText(to)));
}

// Converts value to an integer and raises the overflow error when it falls outside lo..hi, so the
// caller's narrowing cast loses nothing.
int64_t CheckedInteger(const TVariant& value, uint16_t to, int64_t lo, int64_t hi) {
    const int64_t x = TUnidata::Variant2Type(value, kUniInteger).IntValue();
    if (x < lo || x > hi)
        RaiseOverflow(value.VarType(), to);
    return x;
}

} // namespace

TVariant ConvertToStorage(const TVariant& value, TExtUnitype t) {
    if (value.VarType() == t.T)
        return value;
    switch (t.T) {
    case varSmallint:
        return TVariant::FromSmallint(int16_t(CheckedInteger(value, t.T, INT16_MIN, INT16_MAX)));
    case varInteger:
        return TVariant(int32_t(CheckedInteger(value, t.T, INT32_MIN, INT32_MAX)));
    case varShortInt:
        return TVariant::FromShortInt(int8_t(CheckedInteger(value, t.T, INT8_MIN, INT8_MAX)));
    case varByte:
        return TVariant::FromByte(uint8_t(CheckedInteger(value, t.T, 0, UINT8_MAX)));
    case varWord:
        return TVariant::FromWord(uint16_t(CheckedInteger(value, t.T, 0, UINT16_MAX)));
    case varLongWord:
        return TVariant::FromLongWord(uint32_t(CheckedInteger(value, t.T, 0, UINT32_MAX)));
    case varInt64:
        return TVariant(CheckedInteger(value, t.T, INT64_MIN, INT64_MAX));
    case varUInt64:
        // Only 0..INT64_MAX is accepted, because the checked value is an int64_t; a negative value
        // raises overflow.
        return TVariant::FromUInt64(uint64_t(CheckedInteger(value, t.T, 0, INT64_MAX)));
    case varSingle: {
        const double x = TUnidata::Variant2Type(value, kUniNumber).DoubleValue();
        // Infinities and NaN pass through to float; only a finite magnitude beyond the float
        // range, such as 1e39, raises overflow.
        if (std::isfinite(x) && std::fabs(x) > double(std::numeric_limits<float>::max()))
            RaiseOverflow(value.VarType(), t.T);
        return TVariant(float(x));
    }
    case varDouble:
        return TUnidata::Variant2Type(value, kUniNumber);
    case varCurrency: {
        const double x = TUnidata::Variant2Type(value, kUniNumber).DoubleValue();
        // The negated comparison also rejects NaN. Values are stored scaled by 10000, so 1.5
        // becomes 15000.
        if (!(std::fabs(x) < 922337203685477.0))
            RaiseOverflow(value.VarType(), t.T);
        return TVariant::FromCurrencyScaled(Round(x * 10000.0));
    }
    case varDate:
    case varBoolean:
    case varString:
    case varUString:
        return TUnidata::Variant2Type(value, t.T);
    // Any other storage type raises the type-cast error rather than returning.
    default:
        RaiseVariantTypeCast(value.VarType(), t.T);
    }
}

} // namespace corvane
