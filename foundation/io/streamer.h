#pragma once

#include "foundation/core/date_time.h"
#include "foundation/core/points.h"
#include "foundation/io/stream.h"
#include "foundation/variant/variant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

// Reader and writer of the system's own binary formats over an owned stream: little-endian
// primitives, Int32-prefixed strings, variants, a format version that selects the legacy
// encodings, and optional scrambling of every buffer with a password. Scrambling restarts with
// every ReadBuffer/WriteBuffer call, so a reader repeats the writer's calls and sizes exactly.
// Every length read is checked against the bytes left before anything is allocated.
class TStreamer {
public:
    explicit TStreamer(std::unique_ptr<TStream> stream);
    TStreamer(const TStreamer&) = delete;
    TStreamer& operator=(const TStreamer&) = delete;
    virtual ~TStreamer();

    // The version of the format being read or written; 0 after creation.
    int32_t Version = 0;

    TStream& Stream() { return *m_stream; }
    const QByteArray& Pass() const { return m_pass; }
    void SetPass(const QByteArray& pass) { m_pass = pass; }
    int32_t EncryptionMethod() const { return m_encryptionMethod; }
    void SetEncryptionMethod(int32_t method) { m_encryptionMethod = method; }

    int64_t Size() { return m_stream->Size(); }
    void SetSize(int64_t size) { m_stream->SetSize(size); }
    int64_t Position() { return m_stream->Position(); }
    void SetPosition(int64_t position) { m_stream->SetPosition(position); }
    bool Eof() { return Position() >= Size(); }

    // Exactly byteCount bytes (nothing when byteCount <= 0) or EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t byteCount);
    void WriteBuffer(const void* buffer, int64_t byteCount);
    // count raw bytes (never scrambled) from source's position to this position.
    int64_t CopyFrom(TStreamer& source, int64_t count);

    uint8_t ReadByte();
    void WriteByte(uint8_t v);
    uint16_t ReadWord();
    void WriteWord(uint16_t v);
    int32_t ReadInteger();
    void WriteInteger(int32_t v);
    uint32_t ReadLongword();
    void WriteLongword(uint32_t v);
    int64_t ReadInt64();
    void WriteInt64(int64_t v);
    float ReadSingle();
    void WriteSingle(float v);
    double ReadDouble();
    void WriteDouble(double v);
    // 10-byte extended below version 221, an 8-byte double from 221.
    double ReadDoubleLegacy();
    void WriteDoubleLegacy(double v);
    TDoublePoint ReadDoublePointLegacy();
    void WriteDoublePointLegacy(const TDoublePoint& p);
    TDoublePoint ReadCoordPoint();
    void WriteCoordPoint(const TDoublePoint& p);
    TDoubleBox ReadCoordBox();
    void WriteCoordBox(const TDoubleBox& b);

    // Int32 byte count and the bytes; a count <= 0 is empty.
    QByteArray ReadANSIBytes();
    void WriteANSIBytes(const QByteArray& bytes);
    // The same with the text in the ANSI code page.
    QString ReadANSIString();
    void WriteANSIString(const QString& s);
    // Int32 count of UTF-16 units and the units.
    QString ReadWidestring();
    void WriteWidestring(const QString& s);
    // The single-byte form below wideSinceVersion (220 for map files), the wide form from it.
    QString ReadString(int32_t wideSinceVersion);

    // UInt16 type code and the payload of the type; an unknown code read raises EReadError.
    TVariant ReadVariant();
    void WriteVariant(const TVariant& v);

    // The characters without a length prefix: ANSI bytes or UTF-16 units.
    void WriteAsANSIText(const QString& t);
    void WriteAsWideText(const QString& t);
    // UTF-16 text up to (and consuming) a TAB or LF, or to the end; CR is dropped.
    QString ReadAsText();
    // One cell of tab-separated UTF-16 text; a cell that starts with a quote runs to its closing
    // quote, a doubled quote standing for one.
    QString ReadAsMemo();

    // The owned stream must be a memory stream.
    void CopyToClipboard(int format);
    void CopyFromClipboard(int format);

    bool IsFileBased() const;
    // Last-write time of the file of a file stream, 0 for other streams.
    TDateTime Age() const;

private:
    // EReadError unless count bytes remain.
    void RequireBytes(int64_t count, const char* what);
    bool ReadChar(char16_t& c);

    std::unique_ptr<TStream> m_stream;
    QByteArray m_pass;
    int32_t m_encryptionMethod = 0;
    std::vector<uint8_t> m_scratch;
};

} // namespace corvane
