#pragma once

#include <cstdint>

namespace corvane {

// An extent in logical units or pixels.
struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;

    friend bool operator==(const TSize&, const TSize&) = default;
};

} // namespace corvane
