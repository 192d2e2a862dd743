/*
 * Builds the rows of all 128 fill patterns and the pseudo-random table at compile time and serves
 * them by number. MakePattern chooses a dither threshold, the banded pattern 63 or a line motif,
 * and FromPredicate turns that pixel test into eight row bytes. Both lookups clamp or wrap their
 * index.
 */
#include "graphics/fill_patterns.h"

#include "foundation/core/numeric.h"

namespace corvane {

namespace {

// The 8x8 ordered-dither (Bayer) matrix: every value 0..63 once, each threshold spread evenly.
constexpr int BayerRank(int x, int y) {
    // Interleaves the bits of x ^ y and y, with the lowest coordinate bits becoming the highest
    // rank bits. For the top-left 2x2 cell, (0,0) is 0, (1,0) is 32, (0,1) is 48 and (1,1) is 16,
    // so low thresholds land far apart.
    int v = 0;
    for (int bit = 0; bit < 3; ++bit) {
        v |= (((x ^ y) >> bit) & 1) << (2 * (2 - bit) + 1);
        v |= ((y >> bit) & 1) << (2 * (2 - bit));
    }
    return v;
}

// Pattern n < 16 colours the pixels whose rank is below kRampCounts[n]. Each rank occurs once, so
// that is exactly that many pixels, from none for 0 to all 64 for 15.
constexpr int kRampCounts[16] = {0, 1, 2, 4, 8, 12, 16, 24, 32, 40, 48, 52, 56, 60, 62, 64};

// Period and thickness of the lines of each weight, in rising density.
struct TWeight {
    int Period;
    int Thickness;
};
constexpr TWeight kWeights[8] = {{8, 1}, {8, 2}, {4, 1}, {8, 3}, {8, 4}, {4, 2}, {8, 5}, {8, 6}};

// Always gives 0..m-1, even for negative a: Mod(-3, 8) is 5. The falling lines and zigzags need
// this because x - y goes below zero.
constexpr int Mod(int a, int m) {
    return ((a % m) + m) % m;
}

// Whether pixel (x, y) of family f at weight w is in the drawer's colour.
constexpr bool Motif(int f, const TWeight& w, int x, int y) {
    const int p = w.Period;
    const auto line = [&](int u) { return Mod(u, p) < w.Thickness; };
    const int stagger = ((y / p) % 2) * (p / 2);
    switch (f) {
    case 0:
        return line(y);
    case 1:
        return line(x);
    case 2:
        return line(x + y);
    case 3:
        return line(x - y);
    case 4:
        return line(x) || line(y);
    case 5:
        return line(x + y) || line(x - y);
    case 6:
        return line(x) && line(y);
    case 7:
        return line(x + stagger) && line(y);
    case 8:
        return line(y) || line(x + stagger);
    case 9:
        return line(y) && x < 4;
    case 10:
        return line(x) && y < 4;
    case 11:
        return line(y + (Mod(x, 8) < 4 ? Mod(x, 8) : 8 - Mod(x, 8)));
    case 12:
        return line(x + (Mod(y, 8) < 4 ? Mod(y, 8) : 8 - Mod(y, 8)));
    default:
        return ((x / 4 + y / 4) % 2 == 0) ? line(y) : line(x);
    }
}

constexpr TPatternRows FromPredicate(auto inDrawerColour) {
    TPatternRows rows{};
    for (int y = 0; y < 8; ++y) {
        // A pixel outside the drawer's colour sets its bit, and 0x80 >> x puts x = 0 in bit 7.
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x)
            if (!inDrawerColour(x, y))
                bits |= uint8_t(0x80 >> x);
        rows[y] = bits;
    }
    return rows;
}

constexpr TPatternRows MakePattern(int n) {
    if (n < 16)
        return FromPredicate([n](int x, int y) { return BayerRank(x, y) < kRampCounts[n]; });
    if (n == 63)
        return FromPredicate([](int, int y) { return y % 4 < 2; });
    // Example: n = 43 gives m = 27, which is family 3 (x - y lines) with weight kWeights[3] = {8,
    // 3}.
    const int m = n - 16;
    return FromPredicate([m](int x, int y) { return Motif(m / 8, kWeights[m % 8], x, y); });
}

constexpr std::array<TPatternRows, kFillPatternCount> MakePatterns() {
    std::array<TPatternRows, kFillPatternCount> all{};
    for (int n = 0; n < kFillPatternCount; ++n)
        all[n] = MakePattern(n);
    return all;
}

constexpr std::array<int32_t, kRandomTableSize> MakeRandomTable() {
    std::array<int32_t, kRandomTableSize> t{};
    int64_t x = 1;
    for (int32_t i = 0; i < kRandomTableSize; ++i) {
        // x stays below the modulus and the multiplier is below 2^30, so the product fits in 64
        // bits before it is reduced.
        x = x * kRandomMultiplier % LehmerModulus;
        t[i] = int32_t(x);
    }
    return t;
}

constexpr std::array<TPatternRows, kFillPatternCount> kPatterns = MakePatterns();
constexpr std::array<int32_t, kRandomTableSize> kRandomTable = MakeRandomTable();

static_assert(kRandomTable[0] == 630360016);

} // namespace

const TPatternRows& FillPatternRows(int32_t n) {
    return kPatterns[n >= 0 && n < kFillPatternCount ? n : 0];
}

TBrush FillPatternBrush(int32_t n) {
    return PatternBrush(FillPatternRows(n));
}

int32_t RandomTableEntry(int32_t i) {
    // Wraps any index into the table: -1 reads entry 1024, and 1025 reads entry 0.
    return kRandomTable[Mod(i, kRandomTableSize)];
}

} // namespace corvane
