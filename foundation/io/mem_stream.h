#pragma once

#include "foundation/io/stream.h"

#include <cstdint>
#include <vector>

namespace corvane {

// A stream over one memory block that can be handed to and taken from the clipboard.
class TMemStream : public TStream {
public:
    explicit TMemStream(int allocStep);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Origin soEnd counts the offset back from the end (Size - Offset).
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    int64_t Size() override { return m_size; }

    uint8_t* Ptr() { return m_block.data(); }
    int64_t AllocSize() const { return static_cast<int64_t>(m_block.size()); }

    // Hands the block (exactly Size bytes) to the clipboard; the stream must not be written again.
    void CopyToClipboard(int format);
    // Takes the clipboard's block for format; the position goes to 0.
    void CopyFromClipboard(int format);
    int64_t CopyFromFast(TStream& source, int64_t count);
    void ReadFrom(TStream& source, int64_t count);
    void WriteTo(TStream& dest, int64_t count);

private:
    std::vector<uint8_t> m_block;
    int64_t m_size = 0;
    int64_t m_position = 0;
    int m_allocStep;
    bool m_clipboardWritten = false;
};

} // namespace corvane
