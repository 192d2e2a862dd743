#pragma once

#include "foundation/core/errors.h"

#include <QString>

#include <cstdint>

namespace corvane {

CORVANE_DECLARE_EXCEPTION(EVariantError, Exception);
// A value that cannot become the type asked for.
CORVANE_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);

// The name of a variant type code ("Smallint", "OleStr", "UnicodeString" ...).
QString VarTypeAsText(uint16_t varType);
// "Could not convert variant of type (From) into type (To)".
[[noreturn]] void RaiseVariantTypeCast(uint16_t fromType, uint16_t toType);

} // namespace corvane
