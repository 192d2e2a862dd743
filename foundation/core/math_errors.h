#pragma once

#include "foundation/core/errors.h"

namespace corvane {

// Floating-point faults that the system raises where the arithmetic itself would give NaN or an
// infinity.
CORVANE_DECLARE_EXCEPTION(EMathError, Exception);
CORVANE_DECLARE_EXCEPTION(EInvalidOp, EMathError);
CORVANE_DECLARE_EXCEPTION(EZeroDivide, EMathError);
CORVANE_DECLARE_EXCEPTION(EOverflow, EMathError);

} // namespace corvane
