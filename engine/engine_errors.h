#pragma once

#include "foundation/errors.h"

namespace corvane {

// Failures of the landscape graph engine.
CORVANE_DECLARE_EXCEPTION(EEngine, Exception);

} // namespace corvane
