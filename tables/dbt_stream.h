#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace corvane {

class TStream;
class TSafeFileStream;

// A dBASE memo file. Block 0 is the header; a memo starts at the beginning of a block. Version 3
// (blocks of 512 bytes): a memo runs to the first 0x1A. Version 4: at the memo's block 4 skipped
// bytes, the length L (u32, the 8 bytes of this head included) and L - 8 bytes of data.
// Memo files are written in version 4 with blocks of 512 bytes, so that any bytes, 0x1A among
// them, read back whole.
class TDBTStream {
public:
    // For reading: opens the file and reads its 512-byte header (EReadError with the memo format
    // message for a header the format does not allow). For writing: creates the file under a
    // temporary name and writes a header; Close puts it in place.
    TDBTStream(const QString& fileName, bool forWrite);
    TDBTStream(const TDBTStream&) = delete;
    TDBTStream& operator=(const TDBTStream&) = delete;
    ~TDBTStream();

    static constexpr int kHeaderSize = 512;

    int32_t BlockSize() const { return m_blockSize; }
    int32_t Version() const { return m_version; }
    uint32_t NextAppendBlock() const { return m_nextAppendBlock; }

    // The memo that starts at the block; a block or length that reaches beyond the file raises
    // EReadError with the memo format message.
    QByteArray ReadBlocks(uint32_t startingBlockNo);
    // Writes the memo's head and data at NextAppendBlock and moves NextAppendBlock past them.
    void AppendBlocks(const QByteArray& data);
    // Writing: the header with the next free block, written out under the temporary name.
    void Finish();
    // Writing: Finish, then the file takes its name.
    void Close();

private:
    void WriteHeader();

    std::unique_ptr<TStream> m_stream;
    TSafeFileStream* m_output = nullptr;
    int64_t m_size = 0;
    int32_t m_blockSize = 512;
    int32_t m_version = 3;
    uint32_t m_nextAppendBlock = 1;
    // The table's name in the header of a written file.
    QByteArray m_tableName;
};

} // namespace corvane
