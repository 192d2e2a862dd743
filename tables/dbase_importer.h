#pragma once

#include "tables/dbase_structures.h"
#include "tables/external_data_file.h"

#include <cstdint>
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

private:
    void ReadDescriptors();
    void OpenMemoFile();
    void DecodeField(int32_t c, const uint8_t* p, int length);

    std::unique_ptr<TStreamer> m_dbf;
    std::unique_ptr<TDBTStream> m_dbt;
    uint32_t m_currentRecord = 0;
    std::vector<uint8_t> m_recBuf;
    TdBASEHeader m_header;
    std::vector<TdBASE4FieldDescriptor> m_fieldDesc;
    int32_t m_level = 0;
    bool m_hasBLOB = false;
    int64_t m_fileSize = 0;
};

} // namespace corvane
