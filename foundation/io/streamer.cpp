/*
 * Reads and writes the binary formats as little-endian primitives, length-prefixed strings,
 * variants, points and boxes over an owned TStream. Every typed read and write goes through the
 * ReadLE/WriteLE templates into ReadBuffer/WriteBuffer, which unscramble or scramble each buffer
 * when a password is set. Version picks between the legacy and current encodings of doubles and
 * strings. Length-prefixed reads check the bytes left before they allocate. The text helpers parse
 * tab-separated UTF-16 cells, and the clipboard and file queries find the concrete stream type by
 * dynamic_cast.
 */
#include "foundation/io/streamer.h"

#include "foundation/io/extended_float.h"
#include "foundation/io/file_stream.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/scramble.h"
#include "foundation/text/text_codec.h"

#include <QtEndian>

#include <bit>
#include <cstring>

namespace corvane {

namespace {

// From this version on, a legacy double is stored as an 8-byte IEEE double instead of a 10-byte
// extended value.
constexpr int32_t kFirstDoubleVersion = 221;
// UTF-16 units used by ReadAsText and ReadAsMemo: TAB and LF end a cell and are consumed, CR is
// dropped, and the quote opens a quoted cell.
constexpr char16_t kTab = 9;
constexpr char16_t kLF = 10;
constexpr char16_t kCR = 13;
constexpr char16_t kQuote = u'"';

// Goes through ReadBuffer, so the bytes are unscrambled before they are assembled; the stored
// bytes 34 12 read as uint16_t give 0x1234 on any host.
template <typename T> T ReadLE(TStreamer& s) {
    uint8_t b[sizeof(T)];
    s.ReadBuffer(b, sizeof(T));
    return qFromLittleEndian<T>(b);
}

// The inverse of ReadLE: converts to little-endian first, then WriteBuffer scrambles the result if
// a password is set.
template <typename T> void WriteLE(TStreamer& s, T v) {
    uint8_t b[sizeof(T)];
    qToLittleEndian<T>(v, b);
    s.WriteBuffer(b, sizeof(T));
}

} // namespace

TStreamer::TStreamer(std::unique_ptr<TStream> stream) : m_stream(std::move(stream)) {}

TStreamer::~TStreamer() = default;

void TStreamer::ReadBuffer(void* buffer, int64_t byteCount) {
    if (byteCount <= 0)
        return;
    // Unscrambling works in place (same source and destination pointer) on exactly the bytes this
    // call read.
    m_stream->ReadBuffer(buffer, byteCount);
    if (!m_pass.isEmpty()) {
        auto* p = static_cast<uint8_t*>(buffer);
        UnscrambleBytes(p, p, static_cast<size_t>(byteCount), m_pass);
    }
}

void TStreamer::WriteBuffer(const void* buffer, int64_t byteCount) {
    if (byteCount <= 0)
        return;
    if (m_pass.isEmpty()) {
        m_stream->WriteBuffer(buffer, byteCount);
        return;
    }
    // The caller's buffer is const, so the scrambled copy goes to m_scratch, which is reused and
    // grown from call to call.
    m_scratch.resize(static_cast<size_t>(byteCount));
    ScrambleBytes(static_cast<const uint8_t*>(buffer), m_scratch.data(), m_scratch.size(), m_pass);
    m_stream->WriteBuffer(m_scratch.data(), byteCount);
}

void TStreamer::RequireBytes(int64_t count, const char* what) {
    // left can be negative when the position is past the end; the message clamps it to 0.
    const int64_t left = Size() - Position();
    if (count > left)
        throw EReadError(QStringLiteral("Stream read error: %1 of %2 bytes with %3 bytes left")
                             .arg(QLatin1String(what))
                             .arg(count)
                             .arg(std::max<int64_t>(left, 0)));
}

int64_t TStreamer::CopyFrom(TStreamer& source, int64_t count) {
    if (count <= 0)
        return 0;
    // Checks the source first, so a short source raises EReadError before anything is written; a
    // memory destination then uses its fast copy path.
    source.RequireBytes(count, "copy");
    if (auto* mem = dynamic_cast<TMemStream*>(m_stream.get()))
        return mem->CopyFromFast(*source.m_stream, count);
    return m_stream->CopyFrom(*source.m_stream, count);
}

uint8_t TStreamer::ReadByte() {
    return ReadLE<uint8_t>(*this);
}
void TStreamer::WriteByte(uint8_t v) {
    WriteLE(*this, v);
}
uint16_t TStreamer::ReadWord() {
    return ReadLE<uint16_t>(*this);
}
void TStreamer::WriteWord(uint16_t v) {
    WriteLE(*this, v);
}
int32_t TStreamer::ReadInteger() {
    return ReadLE<int32_t>(*this);
}
void TStreamer::WriteInteger(int32_t v) {
    WriteLE(*this, v);
}
uint32_t TStreamer::ReadLongword() {
    return ReadLE<uint32_t>(*this);
}
void TStreamer::WriteLongword(uint32_t v) {
    WriteLE(*this, v);
}
int64_t TStreamer::ReadInt64() {
    return ReadLE<int64_t>(*this);
}
void TStreamer::WriteInt64(int64_t v) {
    WriteLE(*this, v);
}
float TStreamer::ReadSingle() {
    // bit_cast keeps the exact bit pattern, NaNs included, with no numeric conversion.
    return std::bit_cast<float>(ReadLE<uint32_t>(*this));
}
void TStreamer::WriteSingle(float v) {
    WriteLE(*this, std::bit_cast<uint32_t>(v));
}
double TStreamer::ReadDouble() {
    return std::bit_cast<double>(ReadLE<uint64_t>(*this));
}
void TStreamer::WriteDouble(double v) {
    WriteLE(*this, std::bit_cast<uint64_t>(v));
}

double TStreamer::ReadDoubleLegacy() {
    // With Version 220 this reads 10 bytes through ExtendedToDouble; with 221 it reads 8 bytes.
    if (Version >= kFirstDoubleVersion)
        return ReadDouble();
    uint8_t b[kExtendedSize];
    ReadBuffer(b, kExtendedSize);
    return ExtendedToDouble(b);
}

void TStreamer::WriteDoubleLegacy(double v) {
    if (Version >= kFirstDoubleVersion) {
        WriteDouble(v);
        return;
    }
    uint8_t b[kExtendedSize];
    DoubleToExtended(v, b);
    WriteBuffer(b, kExtendedSize);
}

TDoublePoint TStreamer::ReadDoublePointLegacy() {
    TDoublePoint p;
    p.x = ReadDoubleLegacy();
    p.y = ReadDoubleLegacy();
    return p;
}

void TStreamer::WriteDoublePointLegacy(const TDoublePoint& p) {
    WriteDoubleLegacy(p.x);
    WriteDoubleLegacy(p.y);
}

// Always 8-byte doubles whatever Version is, unlike ReadDoublePointLegacy: 16 bytes per point, 32
// per box.
TDoublePoint TStreamer::ReadCoordPoint() {
    TDoublePoint p;
    p.x = ReadDouble();
    p.y = ReadDouble();
    return p;
}

void TStreamer::WriteCoordPoint(const TDoublePoint& p) {
    WriteDouble(p.x);
    WriteDouble(p.y);
}

TDoubleBox TStreamer::ReadCoordBox() {
    TDoubleBox b;
    b.P1 = ReadCoordPoint();
    b.P2 = ReadCoordPoint();
    return b;
}

void TStreamer::WriteCoordBox(const TDoubleBox& b) {
    WriteCoordPoint(b.P1);
    WriteCoordPoint(b.P2);
}

QByteArray TStreamer::ReadANSIBytes() {
    const int32_t n = ReadInteger();
    // A zero or negative count yields an empty array and is not an error.
    if (n <= 0)
        return QByteArray();
    // Checked before allocating, so a corrupt count near INT32_MAX raises EReadError instead of
    // reserving gigabytes.
    RequireBytes(n, "string");
    QByteArray bytes(n, Qt::Uninitialized);
    ReadBuffer(bytes.data(), n);
    return bytes;
}

void TStreamer::WriteANSIBytes(const QByteArray& bytes) {
    // The prefix is an int32, so a longer array cannot be described.
    if (bytes.size() > INT32_MAX)
        throw EWriteError(QStringLiteral("Stream write error: string too long"));
    WriteInteger(static_cast<int32_t>(bytes.size()));
    WriteBuffer(bytes.constData(), bytes.size());
}

QString TStreamer::ReadANSIString() {
    return DecodeAnsi(ReadANSIBytes());
}

void TStreamer::WriteANSIString(const QString& s) {
    WriteANSIBytes(EncodeAnsi(s));
}

QString TStreamer::ReadWidestring() {
    const int32_t n = ReadInteger();
    if (n <= 0)
        return QString();
    // The product is taken in 64 bits: n = 2^30 units needs 2^31 bytes, which would overflow
    // int32.
    RequireBytes(int64_t(n) * 2, "string");
    QString s(n, Qt::Uninitialized);
    // Reads straight into the QString storage; only big-endian hosts need the units swapped
    // afterwards.
    ReadBuffer(s.data(), int64_t(n) * 2);
    if constexpr (std::endian::native != std::endian::little)
        for (QChar& c : s)
            c = QChar(qFromLittleEndian(c.unicode()));
    return s;
}

void TStreamer::WriteWidestring(const QString& s) {
    if (s.size() > INT32_MAX)
        throw EWriteError(QStringLiteral("Stream write error: string too long"));
    WriteInteger(static_cast<int32_t>(s.size()));
    WriteAsWideText(s);
}

QString TStreamer::ReadString(int32_t wideSinceVersion) {
    // With wideSinceVersion 220, Version 219 reads the single-byte form and 220 reads the wide
    // form.
    return Version < wideSinceVersion ? ReadANSIString() : ReadWidestring();
}

TVariant TStreamer::ReadVariant() {
    // Payload sizes follow the type: Smallint and Word take 2 bytes, ShortInt and Byte 1, Boolean
    // 2 (any nonzero is true), Currency and the 64-bit types 8; Empty and Null have no payload.
    const uint16_t type = ReadWord();
    switch (type) {
    case varEmpty:
        return TVariant();
    case varNull:
        return TVariant::Null();
    case varSmallint:
        // The int16 cast restores the sign, so 0xFFFF reads back as -1.
        return TVariant::FromSmallint(static_cast<int16_t>(ReadWord()));
    case varInteger:
        return TVariant(ReadInteger());
    case varSingle:
        return TVariant(ReadSingle());
    case varDouble:
        return TVariant(ReadDouble());
    case varCurrency:
        return TVariant::FromCurrencyScaled(ReadInt64());
    case varDate:
        return TVariant::FromDate(ReadDouble());
    case varBoolean:
        return TVariant(ReadWord() != 0);
    case varShortInt:
        return TVariant::FromShortInt(static_cast<int8_t>(ReadByte()));
    case varByte:
        return TVariant::FromByte(ReadByte());
    case varWord:
        return TVariant::FromWord(ReadWord());
    case varLongWord:
        return TVariant::FromLongWord(ReadLongword());
    case varInt64:
        return TVariant(ReadInt64());
    case varUInt64:
        return TVariant::FromUInt64(static_cast<uint64_t>(ReadInt64()));
    case varString:
        return TVariant::FromAnsiString(ReadANSIBytes());
    case varUString:
        return TVariant(ReadWidestring());
    default:
        throw EReadError(
            QStringLiteral("Stream read error: unsupported variant type %1").arg(type));
    }
}

void TStreamer::WriteVariant(const TVariant& v) {
    // Mirrors ReadVariant's payload widths; Empty, Null and any type without a case write only the
    // type code.
    const uint16_t type = v.VarType();
    WriteWord(type);
    switch (type) {
    case varSmallint:
    case varWord:
        // Truncating to 16 bits keeps the two's-complement pattern, so Smallint -1 is written as
        // 0xFFFF.
        WriteWord(static_cast<uint16_t>(v.IntValue()));
        break;
    case varInteger:
    case varLongWord:
        WriteInteger(static_cast<int32_t>(v.IntValue()));
        break;
    case varSingle:
        WriteSingle(static_cast<float>(v.DoubleValue()));
        break;
    case varDouble:
    case varDate:
        WriteDouble(v.DoubleValue());
        break;
    case varCurrency:
    case varInt64:
        WriteInt64(v.IntValue());
        break;
    case varUInt64:
        WriteInt64(static_cast<int64_t>(v.UInt64Value()));
        break;
    case varBoolean:
        // True is written as 0xFFFF and false as 0; ReadVariant accepts any nonzero word as true.
        WriteWord(v.BoolValue() ? 0xFFFF : 0);
        break;
    case varShortInt:
    case varByte:
        WriteByte(static_cast<uint8_t>(v.IntValue()));
        break;
    case varString:
        WriteANSIBytes(v.BytesValue());
        break;
    case varUString:
        WriteWidestring(v.StringValue());
        break;
    default:
        break;
    }
}

// No count is written, so a reader must find the end by other means, such as the separators
// ReadAsText looks for.
void TStreamer::WriteAsANSIText(const QString& t) {
    const QByteArray bytes = EncodeAnsi(t);
    WriteBuffer(bytes.constData(), bytes.size());
}

void TStreamer::WriteAsWideText(const QString& t) {
    if constexpr (std::endian::native == std::endian::little) {
        // On a little-endian host the QString storage already has the file's byte order.
        WriteBuffer(t.constData(), t.size() * 2);
    } else {
        QString le(t.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < t.size(); ++i)
            le[i] = QChar(qToLittleEndian(t[i].unicode()));
        WriteBuffer(le.constData(), le.size() * 2);
    }
}

bool TStreamer::ReadChar(char16_t& c) {
    // Fewer than 2 bytes left counts as the end, so a trailing odd byte is left unread.
    if (Size() - Position() < 2)
        return false;
    c = ReadLE<char16_t>(*this);
    return true;
}

// For the units "ab\r\ncd" this returns "ab" and leaves the position on 'c'.
QString TStreamer::ReadAsText() {
    QString text;
    char16_t c;
    while (ReadChar(c)) {
        if (c == kTab || c == kLF)
            break;
        if (c != kCR)
            text += QChar(c);
    }
    return text;
}

// For the input "a""b" followed by a TAB it returns a"b and consumes the TAB.
QString TStreamer::ReadAsMemo() {
    QString cell;
    char16_t c;
    if (!ReadChar(c))
        return cell;
    // Only a cell whose very first unit is a quote is parsed as quoted.
    if (c == kQuote) {
        for (;;) {
            if (!ReadChar(c))
                return cell;
            if (c != kQuote) {
                cell += QChar(c);
                continue;
            }
            // A quote either doubles (a literal quote, inside or right after the closing one)
            // or closes the quoted part.
            if (!ReadChar(c))
                return cell;
            if (c == kQuote) {
                cell += QChar(c);
                continue;
            }
            // A separator right after the closing quote ends the cell and is consumed.
            if (c == kTab || c == kLF)
                return cell;
            // A CR after the closing quote also consumes a following LF; any other unit is given
            // back by stepping 2 bytes back, so the next read sees it.
            if (c == kCR) {
                char16_t next;
                if (ReadChar(next) && next != kLF)
                    SetPosition(Position() - 2);
                return cell;
            }
            // Text after the closing quote belongs to the cell, read as unquoted text.
            break;
        }
    }
    // c already holds the next unit, either the first unit of an unquoted cell or the unit after a
    // closing quote; "ab"c followed by TAB yields abc.
    for (;;) {
        if (c == kTab || c == kLF)
            return cell;
        if (c != kCR)
            cell += QChar(c);
        if (!ReadChar(c))
            return cell;
    }
}

void TStreamer::CopyToClipboard(int format) {
    // Only a memory stream can exchange data with the clipboard; any other stream raises
    // EStreamError.
    auto* mem = dynamic_cast<TMemStream*>(m_stream.get());
    if (!mem)
        throw EStreamError(QStringLiteral("The clipboard needs a memory stream"));
    mem->CopyToClipboard(format);
}

void TStreamer::CopyFromClipboard(int format) {
    auto* mem = dynamic_cast<TMemStream*>(m_stream.get());
    if (!mem)
        throw EStreamError(QStringLiteral("The clipboard needs a memory stream"));
    mem->CopyFromClipboard(format);
}

bool TStreamer::IsFileBased() const {
    return dynamic_cast<const TFileStream*>(m_stream.get()) != nullptr;
}

// A file stream reports its own Age; every other stream returns 0.
TDateTime TStreamer::Age() const {
    if (const auto* file = dynamic_cast<const TFileStream*>(m_stream.get()))
        return file->Age();
    return 0;
}

} // namespace corvane
