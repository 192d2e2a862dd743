#pragma once

#include "foundation/core/arrays.h"
#include "foundation/variant/variant.h"
#include "tables/unidata.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class TGeomObject;

// A table file read or written record by record: column definitions, the values of the current
// record and, for files with geometry, its geometry blob in Image. Column indices are 0-based and
// below ColumnCount.
class TExternalDataFile {
public:
    struct TColumnDef {
        QString Name;
        TExtUnitype StorageType;
        // Width in characters or bytes as the file declares it, 0 where the format has none.
        int32_t Len = 0;
    };

    explicit TExternalDataFile(const QString& fileName);
    TExternalDataFile(const TExternalDataFile&) = delete;
    TExternalDataFile& operator=(const TExternalDataFile&) = delete;
    virtual ~TExternalDataFile();

    const QString& FileName() const { return m_fileName; }
    int32_t ColumnCount() const { return static_cast<int32_t>(m_colDefs.size()); }
    // New columns and values are empty.
    void SetColumnCount(int32_t n);
    void SetColumnDef(int32_t i, const TColumnDef& def);
    TColumnDef GetColumnDef(int32_t n) const;
    // The first column whose name equals searchName upper-cased by the user's locale; -1 if none.
    int32_t ColumnByName(const QString& searchName) const;
    TArrayOfString ColumnNames() const;

    virtual TVariant GetVData(int32_t c) const;
    QString GetVDataAsText(int32_t c) const;
    // Null (or empty) stores Null; any other value is converted to the column's storage type,
    // and a value that cannot be raises the conversion error leaving the column as it was. The
    // empty text in a text column stores Null.
    void SetVData(int32_t c, const TVariant& value);
    // The value SetVData would store in column c; safe on several threads at once.
    TVariant StoredValue(int32_t c, const TVariant& value) const;

    // The current record's geometry blob (a byte string), or Null, with the part counts the
    // geometry was read with or is to be written with; without them the parts follow from the
    // blob's node list, which cannot tell a ring that passes through another ring's first node.
    const TVariant& Image() const { return m_image; }
    const TArrayOfInteger& ImageParts() const { return m_imageParts; }
    void SetImage(const TVariant& image, TArrayOfInteger parts = {}) {
        m_image = image;
        m_imageParts = std::move(parts);
    }
    // Image as an object with its parts; a blank object for Null.
    std::unique_ptr<TGeomObject> ImageObject() const;
    void SetImageObject(TGeomObject& g);

    static TColumnDef MakeColDef(const QString& name, TExtUnitype storageType, int32_t len);
    // s with the first invalidDecimalSeparator replaced by the user's decimal separator.
    static QString SubstDecimalSeparator(QChar invalidDecimalSeparator, const QString& s);
    static QString SubstDotWithDecimalSeparator(const QString& s);

protected:
    std::vector<TColumnDef> m_colDefs;
    TArrayOfVariant m_vData;
    TVariant m_image = TVariant::Null();
    TArrayOfInteger m_imageParts;

private:
    QString m_fileName;
};

// A reader: Open, then NextRecord until it gives false, reading the columns, values and Image
// after each true; SetToBegin starts the records again; destruction closes the files.
class TUniversalImporter : public TExternalDataFile {
public:
    using TExternalDataFile::TExternalDataFile;

    // Reads the header and column definitions and builds Report.
    virtual void Open() = 0;
    virtual void SetToBegin() = 0;
    // Bytes consumed so far and the size of the main file, for progress.
    virtual int64_t BytesRead() = 0;
    virtual int64_t FileSize() = 0;
    // The next record into the values and Image; false at the end.
    virtual bool NextRecord() = 0;

    // A description of the file, lines separated by CR LF, with the warnings that do not stop
    // reading.
    QString Report;
};

} // namespace corvane
