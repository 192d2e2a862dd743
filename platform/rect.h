#pragma once

#include <cstdint>

namespace corvane {

// The integer rectangle of the drawing surface, in logical units or pixels.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    friend bool operator==(const TRect&, const TRect&) = default;
};

} // namespace corvane
