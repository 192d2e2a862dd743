#pragma once

#include "foundation/io/stream.h"
#include "tables/dbase_structures.h"
#include "tables/external_data_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {

class TDBTStream;
class TStreamer;

// Reads a dBASE table: its fields become the columns (DBFFieldStorageType), each record a row of
// typed values, memo fields read from the memo file of the same name. Text is in the ANSI code
// page; numbers use '.' whatever the locale. A header, descriptor list or memo that the format
// does not allow raises EReadError "Zły format pliku DBF" (or "... DBT") before anything is read.
class TdBASEImporter : public TUniversalImporter {
public:
    explicit TdBASEImporter(const QString& fileName);
    ~TdBASEImporter() override;

    void Open() override;
    void SetToBegin() override;
    int64_t BytesRead() override;
    int64_t FileSize() override;
    bool NextRecord() override;

    uint32_t RecordCount() const { return m_header.RecordCount; }
    const TdBASEHeader& Header() const { return m_header; }
    int32_t dbaseLevel() const { return m_level; }
    const std::vector<TdBASE4FieldDescriptor>& FieldDesc() const { return m_fieldDesc; }
    // Whether a memo file is open.
    bool HasMemoFile() const { return m_dbt != nullptr; }

    // The bytes of the next count records (at most those left) in one read into memory the
    // caller owns, RecordSize() each; the records count as read. Raises "Zły format pliku DBF"
    // when the file's size is no longer the one Open found, before or after the read;
    // beforeRead is called between the check and the read.
    TOwnedBytes ReadRecordBytes(uint32_t count, const std::function<void()>& beforeRead = {});
    int32_t RecordSize() const { return m_header.RecordSize; }
    // Column c of a record's bytes as NextRecord stores it. Safe on several threads at once
    // unless HasMemoFile().
    TVariant FieldValue(int32_t c, const uint8_t* record) const;

private:
    void ReadDescriptors();
    void OpenMemoFile();
    // Column c from its field's bytes, before conversion to the column's storage type.
    TVariant DecodeField(int32_t c, const uint8_t* p, int length) const;

    std::unique_ptr<TStreamer> m_dbf;
    std::unique_ptr<TDBTStream> m_dbt;
    uint32_t m_currentRecord = 0;
    std::vector<uint8_t> m_recBuf;
    TdBASEHeader m_header;
    std::vector<TdBASE4FieldDescriptor> m_fieldDesc;
    // Where each field starts in a record, after the deletion flag.
    std::vector<int32_t> m_fieldOffsets;
    int32_t m_level = 0;
    bool m_hasBLOB = false;
    int64_t m_fileSize = 0;
};

} // namespace corvane
