#pragma once

#include "foundation/variant/variant.h"
#include "foundation/variant/variant_errors.h"
#include "tables/unidata.h"

namespace corvane {

// A value beyond the range of the storage type asked for.
CORVANE_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);

// value (neither empty nor null) held as the variant type of storage type t: the integer widths
// by rounding and with their range checked, single and currency from a double, text, BLOB, date
// and Boolean by the data value's conversions. A value that cannot become t raises the
// conversion error of TUnidata::Variant2Type or EVariantOverflowError.
TVariant ConvertToStorage(const TVariant& value, TExtUnitype t);

} // namespace corvane
