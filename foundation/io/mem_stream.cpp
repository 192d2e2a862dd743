/*
 * Keeps the stream's bytes in one vector whose allocated length can run ahead of the logical size
 * by the allocation step, with a position that Seek may set anywhere, negative or past the end.
 * Reads clamp against Size and writes grow it. Once the block has been sent to the clipboard,
 * writes throw until CopyFromClipboard takes data back.
 */
#include "foundation/io/mem_stream.h"

#include "platform/clipboard.h"

#include <algorithm>
#include <cstring>

namespace corvane {

// A negative step is treated as 0, so growth then allocates exactly the new size.
TMemStream::TMemStream(int allocStep) : m_allocStep(allocStep < 0 ? 0 : allocStep) {}

void TMemStream::SetSize(int64_t newSize) {
    if (newSize == m_size)
        return;
    // Any size of zero or below frees the whole block rather than keeping spare capacity.
    if (newSize <= 0) {
        m_block = {};
        m_size = 0;
        return;
    }
    // Only growth reallocates, with allocStep bytes of slack: with step 1024, SetSize(100) on an
    // empty block allocates 1124 bytes, and a later SetSize(1000) reuses them. Shrinking keeps the
    // allocation and only lowers the size.
    if (newSize > AllocSize())
        m_block.resize(static_cast<size_t>(newSize + m_allocStep));
    m_size = newSize;
}

int64_t TMemStream::Read(void* buffer, int64_t count) {
    // A negative position reads nothing and stays as it is.
    if (m_position < 0)
        return 0;
    // Reading stops at the end of the data rather than running past the block.
    const int64_t n = std::clamp<int64_t>(m_size - m_position, 0, std::max<int64_t>(count, 0));
    if (n > 0)
        std::memcpy(buffer, m_block.data() + m_position, static_cast<size_t>(n));
    // With size 10, position 8 and count 5, the clamp gives 2 bytes and the position moves to 10.
    // A position already past the end reads 0 bytes and does not move.
    m_position += count > 0 ? n : 0;
    return n;
}

int64_t TMemStream::Write(const void* buffer, int64_t count) {
    // Set by CopyToClipboard and cleared only by CopyFromClipboard.
    if (m_clipboardWritten)
        throw EWriteError(QStringLiteral("The memory block belongs to the clipboard"));
    if (count <= 0 || m_position < 0)
        return 0;
    // An appending write leaves the size one byte beyond the data.
    if (m_position + count >= m_size)
        SetSize(m_position + count + 1);
    std::memcpy(m_block.data() + m_position, buffer, static_cast<size_t>(count));
    m_position += count;
    return count;
}

int64_t TMemStream::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::soBeginning:
        m_position = offset;
        break;
    case TSeekOrigin::soCurrent:
        m_position += offset;
        break;
    case TSeekOrigin::soEnd:
        // Size 100 and offset 10 give position 90; a negative offset puts the position past the
        // end.
        m_position = m_size - offset;
        break;
    }
    return m_position;
}

void TMemStream::CopyToClipboard(int format) {
    // The flag is set before the clipboard is looked up, so writes are refused even when there is
    // no clipboard.
    m_clipboardWritten = true;
    if (IClipboard* clipboard = Clipboard())
        clipboard->SetData(format, QByteArray(reinterpret_cast<const char*>(m_block.data()),
                                              static_cast<qsizetype>(m_size)));
}

void TMemStream::CopyFromClipboard(int format) {
    QByteArray data;
    if (IClipboard* clipboard = Clipboard())
        data = clipboard->Data(format);
    // With no clipboard, or no data for the format, the block becomes empty and the size 0.
    m_block.assign(data.begin(), data.end());
    m_size = data.size();
    m_position = 0;
    m_clipboardWritten = false;
}

int64_t TMemStream::CopyFromFast(TStream& source, int64_t count) {
    if (count <= 0 || m_position < 0)
        return 0;
    // Unlike an appending write, the size ends with the data: readers test the end by it.
    if (m_position + count > m_size)
        SetSize(m_position + count);
    // ReadBuffer throws when the source has fewer than count bytes, and by then the size has
    // already grown.
    source.ReadBuffer(m_block.data() + m_position, count);
    m_position += count;
    return count;
}

void TMemStream::ReadFrom(TStream& source, int64_t count) {
    if (count <= 0 || m_position < 0)
        return;
    // The size becomes exactly position plus count, which can shorten a longer stream. The
    // position stays at the start of the copied bytes.
    SetSize(m_position + count);
    source.ReadBuffer(m_block.data() + m_position, count);
}

void TMemStream::WriteTo(TStream& dest, int64_t count) {
    if (m_position < 0)
        return;
    // At most the bytes from the position to the end are written, and a negative count writes
    // nothing. The position does not move.
    count = std::clamp<int64_t>(count, 0, m_size - m_position);
    dest.WriteBuffer(m_block.data() + m_position, count);
}

} // namespace corvane
