#pragma once

#include "foundation/core/errors.h"

namespace corvane {

// A file that cannot be opened or read.
CORVANE_DECLARE_EXCEPTION(EInOutError, Exception);

} // namespace corvane
