#include "foundation/io/scramble.h"

namespace corvane {

namespace {

constexpr uint16_t kP = 40503;
constexpr uint16_t kQ = 23505;

// The key moves on with the scrambled byte, which is the output when scrambling and the input
// when unscrambling.
template <bool Scrambling>
void Run(const uint8_t* in, uint8_t* out, size_t count, QByteArrayView password) {
    const size_t len = static_cast<size_t>(password.size());
    if (len == 0) {
        if (in != out)
            for (size_t i = 0; i < count; ++i)
                out[i] = in[i];
        return;
    }
    const auto* pw = reinterpret_cast<const uint8_t*>(password.data());
    // Only the low 16 bits of the key matter, and the low 16 bits of sums and products depend
    // only on the low 16 bits of their operands, so the key runs unmasked in 32 bits. Spreading
    // the product over its terms keeps the multiplication by the key off the byte's own chain.
    uint32_t key = static_cast<uint16_t>(static_cast<uint16_t>(len * pw[0]) * kP + kQ);
    size_t j = 1 % len;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t src = in[i];
        const uint8_t dst = static_cast<uint8_t>(src ^ (key >> 8));
        out[i] = dst;
        const uint32_t c = Scrambling ? dst : src;
        key = key * kQ + (c * kQ + (uint32_t(pw[j]) * kQ + kP));
        if (++j == len)
            j = 0;
    }
}

} // namespace

void ScrambleBytes(const uint8_t* in, uint8_t* out, size_t count, QByteArrayView password) {
    Run<true>(in, out, count, password);
}

void UnscrambleBytes(const uint8_t* in, uint8_t* out, size_t count, QByteArrayView password) {
    Run<false>(in, out, count, password);
}

QByteArray UnscrambleString(const QByteArray& s, QByteArrayView password) {
    QByteArray result(s.size(), Qt::Uninitialized);
    UnscrambleBytes(reinterpret_cast<const uint8_t*>(s.constData()),
                    reinterpret_cast<uint8_t*>(result.data()), static_cast<size_t>(s.size()),
                    password);
    return result;
}

} // namespace corvane
