/*
 * Converts between doubles and the 10-byte extended format purely through bit fields. The forward
 * path splits the double, rebiases its exponent and shifts its fraction under an explicit integer
 * bit. The reverse path normalises the 64-bit mantissa and rounds it to 53 bits, or to a subnormal
 * width. Store writes the mantissa bytes and then the sign-exponent word, low byte first, in the
 * order ExtendedToDouble reads them back.
 */
#include "foundation/io/extended_float.h"

#include <bit>
#include <cstring>

namespace corvane {

namespace {

constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;
constexpr uint64_t kIntegerBit = uint64_t(1) << 63;

void Store(uint64_t mantissa, uint16_t signExponent, uint8_t out[kExtendedSize]) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    out[8] = static_cast<uint8_t>(signExponent);
    out[9] = static_cast<uint8_t>(signExponent >> 8);
}

double FromBits(uint64_t bits) {
    return std::bit_cast<double>(bits);
}

} // namespace

void DoubleToExtended(double x, uint8_t out[kExtendedSize]) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);

    if (exponent == 0x7FF) {
        // Infinities keep only the integer bit; NaNs keep their payload and stay quiet.
        const uint64_t mantissa = fraction == 0 ? kIntegerBit : kIntegerBit | (fraction << 11);
        Store(mantissa, sign | 0x7FFF, out);
    } else if (exponent == 0) {
        if (fraction == 0) {
            Store(0, sign, out);
            return;
        }
        // A subnormal equals fraction * 2^-1074. For fraction 1, top is 0 and the exponent becomes
        // 15309, and 2^(15309 - 16383) = 2^-1074. The shift puts the leading one into the explicit
        // integer bit.
        const int top = 63 - std::countl_zero(fraction);
        Store(fraction << (63 - top), static_cast<uint16_t>(sign | (top - 1074 + kExtendedBias)),
              out);
    } else {
        // Rebiasing maps the double exponent 1023, the one for 1.0, to 16383. The shift by 11 puts
        // the 52 fraction bits just below the integer bit.
        Store(kIntegerBit | (fraction << 11),
              static_cast<uint16_t>(sign | (exponent - kDoubleBias + kExtendedBias)), out);
    }
}

double ExtendedToDouble(const uint8_t in[kExtendedSize]) {
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | in[i];
    const uint16_t signExponent = static_cast<uint16_t>(in[8] | (in[9] << 8));
    const uint64_t sign = uint64_t(signExponent >> 15) << 63;
    const int exponent = signExponent & 0x7FFF;

    if (exponent == 0x7FFF) {
        if ((mantissa & ~kIntegerBit) == 0)
            return FromBits(sign | (uint64_t(0x7FF) << 52));
        return FromBits(sign | (uint64_t(0x7FF) << 52) | (uint64_t(1) << 51) |
                        ((mantissa >> 11) & ((uint64_t(1) << 52) - 1)));
    }
    if (mantissa == 0)
        return FromBits(sign);

    // value = mantissa * 2^(e - 16383 - 63), the zero exponent standing for 1 (denormals).
    const int lz = std::countl_zero(mantissa);
    const uint64_t m = mantissa << lz;
    // After normalisation the value is m * 2^(e2 - 63), so e2 is the unbiased exponent of its
    // leading bit.
    int e2 = (exponent == 0 ? 1 : exponent) - kExtendedBias - lz;

    if (e2 > kDoubleBias)
        return FromBits(sign | (uint64_t(0x7FF) << 52));
    // An e2 of -1022 or more fits a normal double.
    if (e2 >= 1 - kDoubleBias) {
        uint64_t kept = m >> 11;
        const uint64_t rest = m & 0x7FF;
        // Rounds to nearest, ties to even, on the 11 dropped bits, where 0x400 is exactly half.
        if (rest > 0x400 || (rest == 0x400 && (kept & 1)))
            ++kept;
        // Rounding 53 one-bits up gives 2^53. Halving it keeps the value and moves to the next
        // exponent, which may then overflow to infinity.
        if (kept == uint64_t(1) << 53) {
            kept >>= 1;
            ++e2;
            if (e2 > kDoubleBias)
                return FromBits(sign | (uint64_t(0x7FF) << 52));
        }
        return FromBits(sign | (uint64_t(e2 + kDoubleBias) << 52) |
                        (kept & ((uint64_t(1) << 52) - 1)));
    }

    // Subnormal double: fewer mantissa bits survive the lower the exponent.
    const int drop = 11 + (1 - kDoubleBias - e2);
    // Above 64 the value is below 2^-1075, under half the smallest subnormal, so it becomes zero.
    // At exactly 64 every bit goes to rest, and only rounding can yield the smallest subnormal.
    if (drop > 64)
        return FromBits(sign);
    // Shifting a 64-bit value by 64 is undefined in C++, so that width is handled separately.
    const uint64_t kept = drop == 64 ? 0 : m >> drop;
    const uint64_t rest = drop == 64 ? m : m & ((uint64_t(1) << drop) - 1);
    const uint64_t half = uint64_t(1) << (drop - 1);
    uint64_t result = kept;
    if (rest > half || (rest == half && (kept & 1)))
        ++result;
    // A carry into bit 52 gives the smallest normal number, as the bit pattern says.
    return FromBits(sign | result);
}

} // namespace corvane
