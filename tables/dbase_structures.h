#pragma once

#include "tables/unidata.h"

#include <QString>

#include <array>
#include <cstdint>

namespace corvane {

// The 32 bytes at the start of a dBASE table; numbers little-endian.
struct TdBASEHeader {
    static constexpr int kSize = 32;

    uint8_t Signature = 0;
    std::array<uint8_t, 3> LastUpdate{}; // year - 1900, month, day
    uint32_t RecordCount = 0;
    uint16_t DataOffset = 0; // header, descriptors and terminator
    uint16_t RecordSize = 0; // the deletion flag included
    uint16_t Reserved1 = 0;
    uint8_t IncompleteTransaction = 0;
    uint8_t EncryptionFlag = 0;
    uint32_t FreeRecordThread = 0;
    std::array<uint8_t, 8> Reserved2{};
    uint8_t MDXFlags = 0;
    uint8_t LanguageDriver = 0;
    uint16_t Reserved3 = 0;

    static TdBASEHeader FromBytes(const uint8_t* b);
    void ToBytes(uint8_t* b) const;
};

// A field descriptor of the levels other than 4 (32 bytes).
struct TdBASE3FieldDescriptor {
    static constexpr int kSize = 32;

    std::array<char, 11> Name{}; // ANSI, padded with 0 bytes
    char FieldType = 0;
    uint32_t MemoryAddress = 0;
    uint8_t FieldLength = 0;
    uint8_t DecimalCount = 0;
    uint16_t Reserved1 = 0;
    uint8_t WorkAreaId = 0;
    uint16_t Reserved2 = 0;
    uint8_t FlagForSetFields = 0;
    std::array<uint8_t, 7> Reserved3{};
    uint8_t IndexFieldFlag = 0;

    static TdBASE3FieldDescriptor FromBytes(const uint8_t* b);
    void ToBytes(uint8_t* b) const;
};

// A field descriptor of level 4 (48 bytes); the reader holds level-3 descriptors in this form.
struct TdBASE4FieldDescriptor {
    static constexpr int kSize = 48;

    std::array<char, 32> Name{};
    char FieldType = 0;
    uint8_t FieldLength = 0;
    uint8_t DecimalCount = 0;
    uint16_t Reserved1 = 0;
    uint8_t MDXFlag = 0;
    uint16_t Reserved2 = 0;
    uint32_t NextAutoincrement = 0;
    uint32_t Reserved3 = 0;

    static TdBASE4FieldDescriptor FromBytes(const uint8_t* b);
    static TdBASE4FieldDescriptor FromLevel3(const TdBASE3FieldDescriptor& d);
    // The name up to its first 0 byte, from the ANSI code page.
    QString NameText() const;
};

// Bytes between the header and the descriptors of a level-4 table.
inline constexpr int kdBASE4HeaderExtra = 36;
inline constexpr uint8_t kdBASEDescriptorTerminator = 0x0D;
inline constexpr uint8_t kdBASEEndOfFile = 0x1A;

// The column storage type of a field: 'N' and 'F' with decimals, or wider than 18, as double,
// wider than 9 as a 64-bit integer, otherwise as a 32-bit integer; 'O' double; 'I' and '+' 32-bit
// integer; 'L' Boolean; 'D' date; 'M', 'G' and 'B' byte string; 'C' and any other type text.
TExtUnitype DBFFieldStorageType(char fieldType, int fieldLength, int decimalCount);

// Whether the field's data live in the memo file.
inline bool IsMemoFieldType(char fieldType) {
    return fieldType == 'M' || fieldType == 'G' || fieldType == 'B';
}

// The read error of a table or memo file whose structure is not what the format allows.
[[noreturn]] void RaiseDBFFormatError();
[[noreturn]] void RaiseDBTFormatError();

} // namespace corvane
