#pragma once

#include <QtGlobal>

namespace corvane::testing {

// Programs that only read and write files, and the tests and benchmarks, need no display: they
// take the offscreen platform unless the caller names one.
inline void UseOffscreenUnlessSet() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace corvane::testing
