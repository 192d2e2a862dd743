#pragma once

#include "platform/gdi_objects.h"

#include <array>
#include <cstdint>

namespace corvane {

// The 128 monochrome 8x8 fill patterns of the area drawers. Rows run top to bottom, bit 7 is the
// leftmost pixel; a 0 bit is drawn in the drawer's colour, a 1 bit in its back colour.
//   0..15   a density ramp of 0, 1, 2, 4, 8, 12, 16, 24, 32, 40, 48, 52, 56, 60, 62 and 64
//           pixels in the drawer's colour, spread by the 8x8 ordered-dither matrix.
//   16..127 fourteen families of eight (family (n - 16) / 8, weight (n - 16) % 8): horizontal,
//           vertical, rising and falling lines, square and diagonal grids, dots, staggered dots,
//           bricks, horizontal and vertical dashes, horizontal and vertical zigzags, basket
//           weave; the weight chooses the period and thickness of the lines the motif is made of.
//           43 (falling lines, weight 3) is the selection look. 63 is the exception: horizontal
//           bands two pixels high, kept from the files in which it stood for a solid fill.
inline constexpr int32_t kFillPatternCount = 128;
using TPatternRows = std::array<uint8_t, 8>;

// The rows of pattern n; a number outside 0..127 gives pattern 0.
const TPatternRows& FillPatternRows(int32_t n);
// The pattern brush of pattern n (the colours come from the context when it fills).
TBrush FillPatternBrush(int32_t n);

// The table of pseudo-random integers the random symbol lattice takes its row seeds from:
// entry 0 = L(1), entry i = L(entry i - 1), L(x) = x * 630360016 mod (2^31 - 1) in 64 bits.
inline constexpr int32_t kRandomTableSize = 1025;
int32_t RandomTableEntry(int32_t i);

// The multiplier of the sequence.
inline constexpr int64_t kRandomMultiplier = 630360016;

} // namespace corvane
