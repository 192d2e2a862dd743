#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace corvane {

// The optional scrambling of map files: a byte-wise XOR with a running 16-bit key drawn from the
// password, restarted for every buffer. in and out may be the same buffer. An empty password
// leaves the bytes as they are.
void ScrambleBytes(const uint8_t* in, uint8_t* out, size_t count, QByteArrayView password);
void UnscrambleBytes(const uint8_t* in, uint8_t* out, size_t count, QByteArrayView password);
QByteArray UnscrambleString(const QByteArray& s, QByteArrayView password);

} // namespace corvane
