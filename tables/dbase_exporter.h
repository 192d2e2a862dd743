#pragma once

#include "tables/dbase_structures.h"
#include "tables/external_data_file.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class TDBTStream;
class TSafeFileStream;

// Writes a dBASE table (.DBF) and, with memo columns, its memo file (.DBT). The columns are
// defined first (AddField, AddColumn); CreateOnDisk starts the files; each record is set with
// SetVData and written with AppendRecord; Close finishes the files and only then puts them in
// place of the files of the same names. A writer destroyed without Close, after a failure for
// instance, removes what it wrote and leaves the previous files as they were. Text is written in
// the ANSI code page, numbers with '.'; a number wider than its field, or a date outside years
// 1..9999, raises EConvertError rather than being cut.
class TdBASEExporter : public TExternalDataFile {
public:
    // version 3 or 4: the field types allowed and the signature byte.
    TdBASEExporter(const QString& fileName, int32_t version);
    ~TdBASEExporter() override;

    // One field and its column (storage type by DBFFieldStorageType, Len = len). Wrong or
    // unsupported types, numeric fields longer than 19 and tables beyond the format's limits
    // raise an Exception.
    void AddField(const QString& name, char dbfType, int32_t len, int32_t decimals);
    // The field for a column storage type: 'N' of the type's width, 'D', 'L', 'M' for a byte
    // string or 'C' of len (at most 254) for text; the column keeps the storage type asked for.
    void AddColumn(const QString& name, TExtUnitype storageType, int32_t len);

    // Creates the files under temporary names: the table and, with memo columns, the memo file.
    virtual void CreateOnDisk();
    virtual void AppendRecord();
    // Completes and writes out every file, and only then puts them all in place; nothing when no
    // file was created.
    void Close();

    const TdBASEHeader& Header() const { return m_header; }
    const std::vector<TdBASE3FieldDescriptor>& FieldDesc3() const { return m_fieldDesc; }
    int32_t RequestedVersion() const { return m_requestedVersion; }
    // The table file being written, once CreateOnDisk has named it.
    const QString& TableFileName() const { return m_tableFileName; }

protected:
    // The headers completed and everything written out under the temporary names.
    virtual void FinishFiles();
    // Every finished file put in place.
    virtual void CommitFiles();

private:
    void WriteField(const TdBASE3FieldDescriptor& d, const TVariant& v, uint8_t* field,
                    const QString& columnName);

    std::unique_ptr<TSafeFileStream> m_dbf;
    std::unique_ptr<TDBTStream> m_dbt;
    TdBASEHeader m_header;
    std::vector<uint8_t> m_recBuf;
    bool m_hasMemo = false;
    std::vector<TdBASE3FieldDescriptor> m_fieldDesc;
    int32_t m_requestedVersion;
    QString m_tableFileName;
    uint16_t m_dataOffset = 0;
    uint16_t m_recordSize = 0;
};

} // namespace corvane
