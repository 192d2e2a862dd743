#pragma once

#include <cstdint>

namespace corvane {

// Bytes of physical memory the machine has; 0 when the system does not tell.
int64_t PhysicalMemoryBytes();

} // namespace corvane
