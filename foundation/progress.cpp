/*
 * Defines the one process-wide progress hook, which starts out null.
 */
#include "foundation/progress.h"

namespace corvane {

TProgressProcs* ProgressHook = nullptr;

} // namespace corvane
