/*
 * Translates between the fixed little-endian byte layouts of the dBASE header and field
 * descriptors and their structs, and maps field types to column storage types. FromBytes and
 * ToBytes of each type use the same offsets, so a header or level-3 descriptor written back keeps
 * every byte, reserved ones included. Level-3 descriptors are widened to the level-4 form by
 * FromLevel3, so the reader handles a single form.
 */
#include "tables/dbase_structures.h"

#include "foundation/io/stream.h"
#include "foundation/text/text_codec.h"

#include <QtEndian>

#include <cstring>

namespace corvane {

namespace {

// Offsets such as 21 are not aligned; qFromLittleEndian and qToLittleEndian read and write through
// pointers of any alignment.
template <typename T> T Get(const uint8_t* b, int offset) {
    return qFromLittleEndian<T>(b + offset);
}

template <typename T> void Put(uint8_t* b, int offset, T v) {
    qToLittleEndian<T>(v, b + offset);
}

} // namespace

TdBASEHeader TdBASEHeader::FromBytes(const uint8_t* b) {
    TdBASEHeader h;
    h.Signature = b[0];
    // The three date bytes are copied as they stand, with no check of month or day.
    std::memcpy(h.LastUpdate.data(), b + 1, 3);
    h.RecordCount = Get<uint32_t>(b, 4);
    h.DataOffset = Get<uint16_t>(b, 8);
    h.RecordSize = Get<uint16_t>(b, 10);
    h.Reserved1 = Get<uint16_t>(b, 12);
    h.IncompleteTransaction = b[14];
    h.EncryptionFlag = b[15];
    h.FreeRecordThread = Get<uint32_t>(b, 16);
    std::memcpy(h.Reserved2.data(), b + 20, 8);
    h.MDXFlags = b[28];
    h.LanguageDriver = b[29];
    h.Reserved3 = Get<uint16_t>(b, 30);
    return h;
}

// Writes exactly kSize (32) bytes, so b must hold at least that many.
void TdBASEHeader::ToBytes(uint8_t* b) const {
    b[0] = Signature;
    std::memcpy(b + 1, LastUpdate.data(), 3);
    Put<uint32_t>(b, 4, RecordCount);
    Put<uint16_t>(b, 8, DataOffset);
    Put<uint16_t>(b, 10, RecordSize);
    Put<uint16_t>(b, 12, Reserved1);
    b[14] = IncompleteTransaction;
    b[15] = EncryptionFlag;
    Put<uint32_t>(b, 16, FreeRecordThread);
    std::memcpy(b + 20, Reserved2.data(), 8);
    b[28] = MDXFlags;
    b[29] = LanguageDriver;
    Put<uint16_t>(b, 30, Reserved3);
}

TdBASE3FieldDescriptor TdBASE3FieldDescriptor::FromBytes(const uint8_t* b) {
    TdBASE3FieldDescriptor d;
    std::memcpy(d.Name.data(), b, 11);
    d.FieldType = static_cast<char>(b[11]);
    d.MemoryAddress = Get<uint32_t>(b, 12);
    d.FieldLength = b[16];
    d.DecimalCount = b[17];
    d.Reserved1 = Get<uint16_t>(b, 18);
    d.WorkAreaId = b[20];
    d.Reserved2 = Get<uint16_t>(b, 21);
    d.FlagForSetFields = b[23];
    std::memcpy(d.Reserved3.data(), b + 24, 7);
    d.IndexFieldFlag = b[31];
    return d;
}

// Writes the 32 bytes that FromBytes reads, at the same offsets.
void TdBASE3FieldDescriptor::ToBytes(uint8_t* b) const {
    std::memcpy(b, Name.data(), 11);
    b[11] = static_cast<uint8_t>(FieldType);
    Put<uint32_t>(b, 12, MemoryAddress);
    b[16] = FieldLength;
    b[17] = DecimalCount;
    Put<uint16_t>(b, 18, Reserved1);
    b[20] = WorkAreaId;
    Put<uint16_t>(b, 21, Reserved2);
    b[23] = FlagForSetFields;
    std::memcpy(b + 24, Reserved3.data(), 7);
    b[31] = IndexFieldFlag;
}

TdBASE4FieldDescriptor TdBASE4FieldDescriptor::FromBytes(const uint8_t* b) {
    TdBASE4FieldDescriptor d;
    // The whole 32-byte name is copied with its padding; NameText stops at the first 0 byte.
    std::memcpy(d.Name.data(), b, 32);
    d.FieldType = static_cast<char>(b[32]);
    d.FieldLength = b[33];
    d.DecimalCount = b[34];
    d.Reserved1 = Get<uint16_t>(b, 35);
    d.MDXFlag = b[37];
    d.Reserved2 = Get<uint16_t>(b, 38);
    d.NextAutoincrement = Get<uint32_t>(b, 40);
    d.Reserved3 = Get<uint32_t>(b, 44);
    return d;
}

// Only name, type, length, decimals and the index flag carry over; every other member keeps its
// zero default.
TdBASE4FieldDescriptor TdBASE4FieldDescriptor::FromLevel3(const TdBASE3FieldDescriptor& d) {
    TdBASE4FieldDescriptor r;
    // The 11-byte name fills the start of the 32-byte array, whose rest stays 0, so NameText ends
    // within the first 11 bytes.
    std::memcpy(r.Name.data(), d.Name.data(), d.Name.size());
    r.FieldType = d.FieldType;
    r.FieldLength = d.FieldLength;
    r.DecimalCount = d.DecimalCount;
    r.MDXFlag = d.IndexFieldFlag;
    return r;
}

QString TdBASE4FieldDescriptor::NameText() const {
    const void* zero = std::memchr(Name.data(), 0, Name.size());
    // A name with no 0 byte uses all 32 bytes.
    const qsizetype n = zero ? static_cast<const char*>(zero) - Name.data() : Name.size();
    return DecodeAnsi(QByteArrayView(Name.data(), n));
}

TExtUnitype DBFFieldStorageType(char fieldType, int fieldLength, int decimalCount) {
    switch (fieldType) {
    case 'N':
    case 'F':
        // Nine digits always fit a 32-bit integer and eighteen a 64-bit one; any decimals, or 19
        // digits and more, go to double. N(9,0) gives a 32-bit integer, N(10,0) a 64-bit one,
        // N(19,0) and N(5,2) a double.
        if (decimalCount > 0 || fieldLength > 18)
            return TExtUnitype{varDouble};
        return TExtUnitype{fieldLength > 9 ? uint16_t(varInt64) : uint16_t(varInteger)};
    case 'O':
        return TExtUnitype{varDouble};
    case 'I':
    case '+':
        return TExtUnitype{varInteger};
    case 'L':
        return TExtUnitype{varBoolean};
    case 'D':
        return TExtUnitype{varDate};
    case 'M':
    case 'G':
    case 'B':
        return TExtUnitype{varString};
    // 'C' and any type not listed are read as text.
    default:
        return TExtUnitype{varUString};
    }
}

void RaiseDBFFormatError() {
    throw EReadError(QStringLiteral("Zły format pliku DBF"));
}

void RaiseDBTFormatError() {
    throw EReadError(QStringLiteral("Zły format pliku DBT"));
}

} // namespace corvane
