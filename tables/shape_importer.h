#pragma once

#include "foundation/core/points.h"
#include "foundation/io/stream.h"
#include "platform/threads.h"
#include "tables/external_data_file.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {

class TGeomObject;
class TStreamer;
struct TShapeRecordParts;
struct TShapeRecordStarts;
class TdBASEImporter;

// Shape types of the geometry file.
inline constexpr int32_t kShapeNull = 0;
inline constexpr int32_t kShapePoint = 1;
inline constexpr int32_t kShapePolyLine = 3;
inline constexpr int32_t kShapePolygon = 5;
inline constexpr int32_t kShapeMultiPoint = 8;
inline constexpr int32_t kShapePolyLineM = 23;

// Reads the geometry file (.SHP) of a shapefile alone: one column, Key, the 1-based record
// number, and each record's geometry as a geometry blob in Image, coordinates in radians.
// Points, multipoints (one point object with every point as a node), polylines (with or without
// M values, which are dropped) and polygons (their rings from the part indices, also given as
// ImageParts; an open ring is closed) are read; a record of any other type raises
// "Nieobsługiwany typ obrazu " and the type's name. A file whose structure the format does not
// allow raises EReadError "Zły format pliku SHP".
class TESRIShapeGeometryImporter : public TUniversalImporter {
public:
    explicit TESRIShapeGeometryImporter(const QString& fileName);
    ~TESRIShapeGeometryImporter() override;

    void Open() override;
    void SetToBegin() override;
    int64_t BytesRead() override;
    int64_t FileSize() override;
    bool NextRecord() override;
    TVariant GetVData(int32_t c) const override;

    // The shape type of the file's header.
    int32_t ShapeType() const { return m_shapeType; }
    // Records read since the start.
    int32_t CurrentRecord() const { return m_currentRecord; }

    static QString ShapeTypeName(int32_t shapeType);

protected:
    // The whole geometry file in memory the reader owns; raises "Zły format pliku SHP" when its
    // size is no longer the one Open found, before or after the read.
    TOwnedBytes ReadWholeFile(const std::function<void()>& beforeRead);

private:
    void ReadShape();

    std::unique_ptr<TStreamer> m_shp;
    int64_t m_position = 0;
    int32_t m_currentRecord = 0;
    int32_t m_shapeType = 0;
    int64_t m_fileSize = 0;
    QByteArray m_content;
    std::unique_ptr<TShapeRecordParts> m_parts;
};

// A shapefile: the geometry file and, record by record in step with it, the attribute table
// (.DBF) of the same name, whose columns become this reader's. Reading stops at the end of
// whichever file ends first.
class TESRIShapeImporter : public TESRIShapeGeometryImporter {
public:
    explicit TESRIShapeImporter(const QString& fileName);
    ~TESRIShapeImporter() override;

    void Open() override;
    void SetToBegin() override;
    bool NextRecord() override;
    TVariant GetVData(int32_t c) const override;

    TdBASEImporter& DBF() { return *m_dbf; }

    // Every record, as NextRecord gives them one by one.
    struct TRecords {
        // ImageObject of each record.
        std::vector<std::unique_ptr<TGeomObject>> Objects;
        // Values[c][r]: GetVData(c) of record r.
        std::vector<TArrayOfVariant> Values;
    };
    // Called with each record's number (from 0) and object once it is read; may raise.
    using TPrepareObject = std::function<void(int32_t record, TGeomObject& object)>;
    // Reads every record from the first, the records parsed on up to `threads` threads from one
    // read of the geometry file, where the index file (.SHX) tells where they start, and one
    // read of the table (record by record when the table has a memo file). prepare is called on
    // the reading threads, for a record more than once when the index file proves wrong. Raises
    // what reading record by record and calling prepare after each record would raise first,
    // records holding the records before it; a geometry file or table that changes while it is
    // read raises its format's error, an index file that does is not used. The reader is left
    // at no particular record: SetToBegin to read again.
    void ReadAll(TRecords& records, const TPrepareObject& prepare = {},
                 int threads = LogicalProcessorCount());

    // Test seam: called by ReadAll with each file's name after its size is checked and before
    // it is read.
    std::function<void(const QString& fileName)> BeforeRead;

private:
    std::function<void()> BeforeReading(const QString& fileName) const;
    void ReadRecordByRecord(TRecords& records, const TPrepareObject& prepare);
    void ReadRecords(const uint8_t* shp, const uint8_t* table, const TShapeRecordStarts& starts,
                     TRecords& records, const TPrepareObject& prepare, int threads);

    std::unique_ptr<TdBASEImporter> m_dbf;
};

} // namespace corvane
