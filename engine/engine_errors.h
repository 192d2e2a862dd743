#pragma once

#include "foundation/core/errors.h"

namespace corvane {

// Failures of the landscape graph engine.
CORVANE_DECLARE_EXCEPTION(EEngine, Exception);

} // namespace corvane
