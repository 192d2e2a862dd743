#pragma once

#include <cstdint>

namespace corvane {

// The integer point of the drawing surface: screen pixels or logical units.
struct TPoint {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const TPoint&, const TPoint&) = default;
};

} // namespace corvane
