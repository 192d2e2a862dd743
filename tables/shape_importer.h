#pragma once

#include "foundation/core/points.h"
#include "tables/external_data_file.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class TStreamer;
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

private:
    void ReadShape();

    std::unique_ptr<TStreamer> m_shp;
    int32_t m_currentRecord = 0;
    int32_t m_shapeType = 0;
    int64_t m_fileSize = 0;
    QByteArray m_content;
    std::vector<TDoublePoint> m_points;
    std::vector<int32_t> m_partStarts;
    std::vector<TDoublePoint> m_rings;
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

private:
    std::unique_ptr<TdBASEImporter> m_dbf;
};

} // namespace corvane
