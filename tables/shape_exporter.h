#pragma once

#include "foundation/core/arrays.h"
#include "foundation/core/points.h"
#include "tables/dbase_exporter.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace corvane {

class TSafeFileStream;

// Writes a shapefile: the attribute table through the dBASE writer (version 3) and, record by
// record, the geometry blob of Image (with ImageParts when given) into the geometry file (.SHP)
// and its index (.SHX), radians written as degrees. A point object of one node is a Point, of
// several nodes a MultiPoint (and every point of a MultiPoint file is written as one); a line is a
// PolyLine of its visible runs; an area or rectangle a Polygon of its rings as stored; a blank
// geometry or Null a Null Shape. One file holds one shape type: a record of another raises an
// Exception before anything of it is written. Close writes the headers (shape type, box, file
// length) and puts all the files in place, the .PRJ among them when a projection was set; without
// one, a .PRJ of the files replaced is removed once the new ones are in place. Without Close the
// previous files stay as they were.
class TESRIShapeExporter : public TdBASEExporter {
public:
    explicit TESRIShapeExporter(const QString& fileName);
    ~TESRIShapeExporter() override;

    void CreateOnDisk() override;
    void AppendRecord() override;
    // The coordinate system text written as the .PRJ beside the shapefile; none when empty.
    void SetProjection(const QByteArray& text) { m_projection = text; }

    // The shape type of the records with a geometry, 0 before any.
    int32_t AccumulatedShapeType() const { return m_shapeType; }
    int32_t NonBlankCount() const { return m_nonBlankCount; }
    // Radians; empty before any geometry.
    const TDoubleBox& AccumulatedBox() const { return m_box; }

protected:
    void FinishFiles() override;
    void CommitFiles() override;

private:
    int32_t BuildContent();
    void WriteFileHeader(TSafeFileStream& file, int64_t size);

    std::unique_ptr<TSafeFileStream> m_shp;
    std::unique_ptr<TSafeFileStream> m_shx;
    std::unique_ptr<TSafeFileStream> m_prj;
    QByteArray m_projection;
    int64_t m_shpSize = 0;
    int64_t m_shxSize = 0;
    int32_t m_shapeType = 0;
    int32_t m_nonBlankCount = 0;
    TDoubleBox m_box;
    QByteArray m_content;
    TArrayOfCoordPoint m_points;
    TArrayOfInteger m_subs;
};

} // namespace corvane
