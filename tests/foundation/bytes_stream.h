/*
 * An in-memory TStream over a public QByteArray, so tests can preset what a reader sees and
 * inspect what a writer produced; reads and writes share one position that Seek moves.
 */
#pragma once

#include "foundation/io/stream.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace corvane {

// A plain growable memory stream whose bytes the tests can see and set.
class TBytesStream : public TStream {
public:
    TBytesStream() = default;
    explicit TBytesStream(QByteArray bytes) : Bytes(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override {
        // At most the bytes between the position and the end; a negative count, or a position at
        // or past the end, reads 0 bytes.
        const int64_t n = std::clamp<int64_t>(Bytes.size() - m_pos, 0, std::max<int64_t>(count, 0));
        std::memcpy(buffer, Bytes.constData() + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return n;
    }
    int64_t Write(const void* buffer, int64_t count) override {
        if (count <= 0)
            return 0;
        // Writing past the end first grows the array to position + count.
        if (m_pos + count > Bytes.size())
            Bytes.resize(m_pos + count);
        std::memcpy(Bytes.data() + m_pos, buffer, static_cast<size_t>(count));
        m_pos += count;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                             : origin == TSeekOrigin::soCurrent ? m_pos
                                                                : Bytes.size();
        // Clamped at 0 but may pass the end; soEnd counts from the current size.
        m_pos = std::max<int64_t>(base + offset, 0);
        return m_pos;
    }
    // Does not move the position.
    void SetSize(int64_t newSize) override { Bytes.resize(newSize); }
    int64_t Size() override { return Bytes.size(); }

    QByteArray Bytes;

private:
    int64_t m_pos = 0;
};

} // namespace corvane
