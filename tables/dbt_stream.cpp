/*
 * Reads and writes dBASE memo files block by block over a TStream. For reading, the constructor
 * takes the version, block size and next free block from the 512-byte header, and ReadBlocks seeks
 * to a block and returns one memo. In version 4 the memo's extent comes from its length head; in
 * version 3 it runs to the first end mark. For writing, a TSafeFileStream is used. The constructor
 * writes an early header, and AppendBlocks adds memos at the next free block while m_size and
 * m_nextAppendBlock track the file's end. Finish rewrites the header, and Close then commits the
 * file.
 */
#include "tables/dbt_stream.h"

#include "foundation/io/file_stream.h"
#include "foundation/io/safe_file_stream.h"
#include "foundation/text/text_codec.h"
#include "tables/dbase_structures.h"

#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace corvane {

namespace {

// Ends a version-3 memo; ReadBlocks keeps the bytes before its first occurrence.
constexpr uint8_t kMemoEnd = 0x1A;
// The reader tests the byte at this same offset (header[8]) to choose version 4 over 3.
constexpr int kTableNameAt = 8;
constexpr int kTableNameLength = 8;
constexpr int kWrittenHeaderMark = 16;
// The 16-bit little-endian block size, read only for version 4.
constexpr int kBlockSizeAt = 20;
constexpr int kMemoHeadSize = 8;
// The first bytes of a version-4 memo, before its length.
constexpr uint8_t kMemoHeadMark[4] = {0xFF, 0xFF, 0x08, 0x00};

} // namespace

TDBTStream::TDBTStream(const QString& fileName, bool forWrite) {
    if (forWrite) {
        // m_stream owns the object; m_output keeps the TSafeFileStream view for Finish and Commit
        // and stays null when reading, so that Finish and Close do nothing.
        auto output = std::make_unique<TSafeFileStream>(fileName);
        m_output = output.get();
        m_stream = std::move(output);
        m_version = 4;
        // A name that is not empty marks version 4.
        m_tableName = EncodeAnsi(QFileInfo(fileName).completeBaseName()).left(kTableNameLength);
        // A name that is empty or starts with NUL would leave byte 8 zero, and the file would read
        // back as version 3.
        if (m_tableName.isEmpty() || m_tableName[0] == '\0')
            m_tableName = "MEMO";
        WriteHeader();
        // Block 0 is the header and m_nextAppendBlock starts at 1, so the first memo begins at
        // 512.
        m_size = kHeaderSize;
        return;
    }
    m_stream = std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead);
    m_size = m_stream->Size();
    if (m_size < kHeaderSize)
        RaiseDBTFormatError();
    uint8_t header[kHeaderSize];
    m_stream->ReadBuffer(header, kHeaderSize);
    m_version = header[8] != 0 ? 4 : 3;
    m_blockSize = m_version == 4 ? qFromLittleEndian<uint16_t>(header + 20) : 512;
    // A zero size from the header would place every block at offset 0.
    if (m_blockSize <= 0)
        RaiseDBTFormatError();
    // Bytes 0 to 3 hold the next free block, the same field that WriteHeader fills.
    m_nextAppendBlock = qFromLittleEndian<uint32_t>(header);
}

TDBTStream::~TDBTStream() = default;

QByteArray TDBTStream::ReadBlocks(uint32_t startingBlockNo) {
    // Computed in 64 bits: block 0xFFFFFFFF times 512 does not fit in 32.
    const int64_t start = int64_t(startingBlockNo) * m_blockSize;
    if (start >= m_size)
        RaiseDBTFormatError();
    m_stream->SetPosition(start);
    if (m_version == 4) {
        if (m_size - start < 8)
            RaiseDBTFormatError();
        uint8_t head[8];
        m_stream->ReadBuffer(head, 8);
        const uint32_t length = qFromLittleEndian<uint32_t>(head + 4);
        // A length too short to cover its own head gives an empty memo rather than an error.
        if (length < 8)
            return QByteArray();
        // Example: start 1024, m_size 1100, length 100; 92 bytes of data exceed the 68 left, so
        // this raises.
        if (int64_t(length) - 8 > m_size - start - 8)
            RaiseDBTFormatError();
        QByteArray data(qsizetype(length - 8), Qt::Uninitialized);
        m_stream->ReadBuffer(data.data(), data.size());
        return data;
    }
    QByteArray data;
    char chunk[4096];
    // Version 3 reads 4096-byte chunks from the block onward; without an end mark the memo runs to
    // the end of the file.
    int64_t left = m_size - start;
    while (left > 0) {
        const int64_t n = std::min<int64_t>(left, sizeof chunk);
        m_stream->ReadBuffer(chunk, n);
        const void* end = std::memchr(chunk, kMemoEnd, static_cast<size_t>(n));
        if (end) {
            data.append(chunk, static_cast<const char*>(end) - chunk);
            break;
        }
        data.append(chunk, n);
        left -= n;
    }
    return data;
}

void TDBTStream::AppendBlocks(const QByteArray& data) {
    const int64_t start = int64_t(m_nextAppendBlock) * m_blockSize;
    const int64_t length = kMemoHeadSize + int64_t(data.size());
    // Example: block 1, 100 bytes of data; length 108, one block, m_size becomes 620 and the next
    // block is 2.
    const int64_t blocks = (length + m_blockSize - 1) / m_blockSize;
    // Both the length and the next free block are stored as u32.
    if (length > int64_t(UINT32_MAX) || int64_t(m_nextAppendBlock) + blocks > int64_t(UINT32_MAX))
        throw EWriteError(QStringLiteral("Memo file too large"));
    // Seeks to the written end every time, because WriteHeader leaves the stream just after the
    // header.
    m_stream->SetPosition(m_size);
    // The previous memo ends mid-block. Example: m_size 620, start 1024, so 404 zero bytes are
    // written first.
    if (start > m_size) {
        const std::vector<char> gap(static_cast<size_t>(start - m_size), 0);
        m_stream->WriteBuffer(gap.data(), static_cast<int64_t>(gap.size()));
    }
    uint8_t head[kMemoHeadSize];
    std::memcpy(head, kMemoHeadMark, sizeof kMemoHeadMark);
    qToLittleEndian<uint32_t>(static_cast<uint32_t>(length), head + 4);
    m_stream->WriteBuffer(head, kMemoHeadSize);
    m_stream->WriteBuffer(data.constData(), data.size());
    // The end is not rounded to a block; the next call pads.
    m_size = start + length;
    m_nextAppendBlock += static_cast<uint32_t>(blocks);
}

void TDBTStream::WriteHeader() {
    uint8_t header[kHeaderSize] = {};
    qToLittleEndian<uint32_t>(m_nextAppendBlock, header);
    std::memcpy(header + kTableNameAt, m_tableName.constData(),
                static_cast<size_t>(m_tableName.size()));
    header[kWrittenHeaderMark] = 3;
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(m_blockSize), header + kBlockSizeAt);
    m_stream->SetPosition(0);
    m_stream->WriteBuffer(header, kHeaderSize);
}

void TDBTStream::Finish() {
    if (!m_output || m_output->Committed())
        return;
    // Rewritten here because m_nextAppendBlock has moved since the constructor wrote the header.
    WriteHeader();
    m_output->Finish();
}

void TDBTStream::Close() {
    if (!m_output || m_output->Committed())
        return;
    // Finish runs again even if it was already called, so the header is rewritten before Commit.
    Finish();
    m_output->Commit();
}

} // namespace corvane
