/*
 * Checks conversion between double and the 10-byte x87 extended format. The format is a 64-bit
 * mantissa with an explicit integer bit, lowest byte first, followed by a word holding the sign
 * and the exponent. The cases cover fixed encodings and decoding that rounds halves to even, both
 * into subnormals and past the largest double. They also cover NaN and round trips of random
 * doubles.
 */
#include "foundation/io/extended_float.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace corvane {
namespace {

QByteArray Encode(double x) {
    uint8_t b[kExtendedSize];
    DoubleToExtended(x, b);
    return QByteArray(reinterpret_cast<const char*>(b), kExtendedSize);
}

// Builds the bytes from the two fields, lowest byte first, so the cases can be written as numbers.
double Decode(uint64_t mantissa, uint16_t signExponent) {
    uint8_t b[kExtendedSize];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    b[8] = static_cast<uint8_t>(signExponent);
    b[9] = static_cast<uint8_t>(signExponent >> 8);
    return ExtendedToDouble(b);
}

TEST(ExtendedFloat, Encoding) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        const char* hex;
    };
    // The hex lists bytes in memory order, so the sign and exponent word comes last and
    // byte-swapped: 1.0 ends in ff3f for 0x3FFF. Subnormal doubles come out normalized, so
    // denorm_min, 2^-1074, gets exponent 16383 - 1074 = 0x3BCD.
    const Case cases[] = {
        {1.0, "0000000000000080ff3f"},
        {-2.0, "000000000000008000c0"},
        {0.0, "00000000000000000000"},
        {-0.0, "00000000000000000080"},
        {0.5, "0000000000000080fe3f"},
        {inf, "0000000000000080ff7f"},
        {-inf, "0000000000000080ffff"},
        {std::numeric_limits<double>::quiet_NaN(), "00000000000000c0ff7f"},
        {std::numeric_limits<double>::max(), "00f8fffffffffffffe43"},
        {std::numeric_limits<double>::min(), "0000000000000080013c"},
        {std::numeric_limits<double>::denorm_min(), "0000000000000080cd3b"},
        {3 * std::numeric_limits<double>::denorm_min(), "00000000000000c0ce3b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.x).toHex(), QByteArray(c.hex)) << c.x;
}

TEST(ExtendedFloat, DecodingRoundsHalvesToEven) {
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        uint64_t mantissa;
        uint16_t signExponent;
        double expected;
    };
    // Bit 63 is worth 1 at exponent 0x3FFF and a double keeps 53 bits, so the low 11 bits are
    // dropped and 0x400 is exactly half a unit, 2^-53. In 0xC00 the last kept bit is odd, so that
    // tie rounds up to 1 + 2^-51. 0x43FE is exponent 1023, where the carry passes the largest
    // double, and 0x3BCC is 2^-1075, half of denorm_min.
    const Case cases[] = {
        {0x8000000000000400, 0x3FFF, 1.0},                      // 1 + 2^-53: tie, stays even
        {0x8000000000000C00, 0x3FFF, 1.0 + std::ldexp(1, -51)}, // tie, rounds up to even
        {0x8000000000000401, 0x3FFF, 1.0 + std::ldexp(1, -52)}, // just above the tie
        {0x80000000000003FF, 0x3FFF, 1.0},                      // just below the tie
        {0xFFFFFFFFFFFFFC00, 0x3FFF, 2.0},                      // the carry moves the exponent
        {0xFFFFFFFFFFFFFC00, 0x43FE, inf},                      // beyond the largest double
        {0x8000000000000000, 0xC3FF, -inf},
        {0x8000000000000000, 0x7FFE, inf},
        {0x8000000000000000, 0x0001, 0.0},
        {0x0000000000000001, 0x0000, 0.0},                    // extended denormal
        {0x8000000000000000, 0x3BCC, 0.0},                    // half the smallest: tie to 0
        {0xC000000000000000, 0x3BCC, tiny},                   // three quarters of it
        {0xC000000000000000, 0x3BCD, 2 * tiny},               // 1.5 of it: tie to even
        {0x4000000000000000, 0x3FFF, 0.5},                    // unnormal
        {0x8000000000000000, 0x3BFF, std::ldexp(1.0, -1024)}, // subnormal result
        {0xFFFFFFFFFFFFFFFF, 0x3C00, std::numeric_limits<double>::min()}, // carry to normal
    };
    for (const Case& c : cases) {
        const double got = Decode(c.mantissa, c.signExponent);
        // Bit patterns are compared so that -0.0, +0.0 and each subnormal are told apart exactly.
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.expected))
            << std::hex << c.mantissa << " " << c.signExponent << ": " << got;
    }
    // An all-ones exponent with a nonzero fraction decodes as NaN, whatever the sign.
    EXPECT_TRUE(std::isnan(Decode(0xC000000000000000, 0x7FFF)));
    EXPECT_TRUE(std::isnan(Decode(0x8000000000000001, 0xFFFF)));
    EXPECT_EQ(std::bit_cast<uint64_t>(Decode(0, 0x8000)), std::bit_cast<uint64_t>(-0.0));
}

TEST(ExtendedFloat, EveryDoubleRoundTripsExactly) {
    // The fixed seed makes failures repeatable.
    std::mt19937_64 rng(42);
    for (int i = 0; i < 200000; ++i) {
        uint64_t bits = rng();
        if (i % 4 == 0)
            bits &= 0x800FFFFFFFFFFFFF; // subnormals
        const double x = std::bit_cast<double>(bits);
        uint8_t b[kExtendedSize];
        DoubleToExtended(x, b);
        const double back = ExtendedToDouble(b);
        // For NaN only NaN-ness is checked, not the payload bits.
        if (std::isnan(x))
            ASSERT_TRUE(std::isnan(back));
        else
            ASSERT_EQ(std::bit_cast<uint64_t>(back), bits) << x;
    }
}

} // namespace
} // namespace corvane
