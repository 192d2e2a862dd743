#include "tables/shape_importer.h"

#include "foundation/core/numeric.h"
#include "foundation/io/file_stream.h"
#include "foundation/io/streamer.h"
#include "graphics/geom_object.h"
#include "tables/dbase_importer.h"
#include "tables/table_file_names.h"

#include <QtEndian>

#include <bit>

namespace corvane {

namespace {

constexpr int kFileHeaderSize = 100;
constexpr int kRecordHeaderSize = 8;
constexpr int32_t kFileCode = 9994;

[[noreturn]] void RaiseSHPFormatError() {
    throw EReadError(QStringLiteral("Zły format pliku SHP"));
}

// The content of one record, read with every access checked against its length.
class TContentReader {
public:
    explicit TContentReader(const QByteArray& content)
        : m_p(reinterpret_cast<const uint8_t*>(content.constData())), m_size(content.size()) {}

    void Require(int64_t count) const {
        if (count > m_size - m_pos)
            RaiseSHPFormatError();
    }
    void Skip(int64_t count) {
        Require(count);
        m_pos += count;
    }
    int32_t Int32() {
        Require(4);
        const int32_t v = qFromLittleEndian<int32_t>(m_p + m_pos);
        m_pos += 4;
        return v;
    }
    // A count that must be at least 0 and leave room for itemSize bytes per item.
    int32_t Count(int64_t itemSize) {
        const int32_t n = Int32();
        if (n < 0)
            RaiseSHPFormatError();
        Require(int64_t(n) * itemSize);
        return n;
    }
    // n points in degrees as radians.
    void Points(int32_t n, std::vector<TDoublePoint>& out) {
        Require(int64_t(n) * 16);
        out.resize(static_cast<size_t>(n));
        for (TDoublePoint& p : out) {
            p.x = DegToRad(std::bit_cast<double>(qFromLittleEndian<uint64_t>(m_p + m_pos)));
            p.y = DegToRad(std::bit_cast<double>(qFromLittleEndian<uint64_t>(m_p + m_pos + 8)));
            m_pos += 16;
        }
    }

private:
    const uint8_t* m_p;
    int64_t m_size;
    int64_t m_pos = 0;
};

// Part starts that a polygon's rings can be read from: the first at 0, each within the points
// and after the one before.
bool UsablePartStarts(const std::vector<int32_t>& starts, int32_t numPoints) {
    if (starts.empty() || starts[0] != 0)
        return false;
    for (size_t k = 1; k < starts.size(); ++k)
        if (starts[k] <= starts[k - 1] || starts[k] >= numPoints)
            return false;
    return true;
}

// The rings of a polygon, each ending where its first node repeats, as within a file part the
// node list tells; a ring of three or more nodes that does not end at its first node is closed.
void ReadRings(const std::vector<TDoublePoint>& points, const std::vector<int32_t>& starts,
               std::vector<TDoublePoint>& nodes, TArrayOfInteger& counts) {
    nodes.clear();
    counts.clear();
    for (size_t k = 0; k < starts.size(); ++k) {
        const int32_t first = starts[k];
        const int32_t end =
            k + 1 < starts.size() ? starts[k + 1] : static_cast<int32_t>(points.size());
        const TDoublePoint* part = points.data() + first;
        for (const int32_t count : TGeomObject::CompSubCounts(part, end - first, false)) {
            nodes.insert(nodes.end(), part, part + count);
            const bool open = count >= 3 && !part[0].Equals(part[count - 1]);
            if (open)
                nodes.push_back(part[0]);
            counts.push_back(open ? count + 1 : count);
            part += count;
        }
    }
}

} // namespace

TESRIShapeGeometryImporter::TESRIShapeGeometryImporter(const QString& fileName)
    : TUniversalImporter(fileName) {}

TESRIShapeGeometryImporter::~TESRIShapeGeometryImporter() = default;

QString TESRIShapeGeometryImporter::ShapeTypeName(int32_t shapeType) {
    switch (shapeType) {
    case 0:
        return QStringLiteral("Null Shape");
    case 1:
        return QStringLiteral("Point");
    case 3:
        return QStringLiteral("PolyLine");
    case 5:
        return QStringLiteral("Polygon");
    case 8:
        return QStringLiteral("MultiPoint");
    case 11:
        return QStringLiteral("PointZ");
    case 13:
        return QStringLiteral("PolyLineZ");
    case 15:
        return QStringLiteral("PolygonZ");
    case 18:
        return QStringLiteral("MultiPointZ");
    case 21:
        return QStringLiteral("PointM");
    case 23:
        return QStringLiteral("PolyLineM");
    case 25:
        return QStringLiteral("PolygonM");
    case 28:
        return QStringLiteral("MultiPointM");
    case 31:
        return QStringLiteral("MultiPatch");
    default:
        return QString::number(shapeType);
    }
}

void TESRIShapeGeometryImporter::Open() {
    m_shp = std::make_unique<TStreamer>(
        std::make_unique<TFileStream>(FileName(), TFileMode::fmOpenRead));
    m_fileSize = m_shp->Size();
    if (m_fileSize < kFileHeaderSize)
        RaiseSHPFormatError();
    uint8_t header[kFileHeaderSize];
    m_shp->ReadBuffer(header, kFileHeaderSize);
    if (qFromBigEndian<int32_t>(header) != kFileCode)
        RaiseSHPFormatError();
    m_shapeType = qFromLittleEndian<int32_t>(header + 32);
    Report =
        QStringLiteral("Shape type: %1 (%2)\r\n").arg(m_shapeType).arg(ShapeTypeName(m_shapeType));
    SetColumnCount(1);
    SetColumnDef(0, MakeColDef(QStringLiteral("Key"), TExtUnitype{varInteger}, 0));
    TESRIShapeGeometryImporter::SetToBegin();
}

void TESRIShapeGeometryImporter::SetToBegin() {
    if (!m_shp)
        return;
    m_shp->SetPosition(kFileHeaderSize);
    m_currentRecord = 0;
}

int64_t TESRIShapeGeometryImporter::BytesRead() {
    return m_shp ? m_shp->Position() : 0;
}

int64_t TESRIShapeGeometryImporter::FileSize() {
    return m_fileSize;
}

TVariant TESRIShapeGeometryImporter::GetVData(int32_t c) const {
    if (c != 0)
        return TExternalDataFile::GetVData(c);
    return m_currentRecord > 0 ? TVariant(m_currentRecord) : TVariant::Null();
}

bool TESRIShapeGeometryImporter::NextRecord() {
    const int64_t start = m_shp->Position();
    if (start >= m_fileSize)
        return false;
    ++m_currentRecord;
    SetImage(TVariant::Null());
    if (m_fileSize - start < kRecordHeaderSize)
        RaiseSHPFormatError();
    uint8_t header[kRecordHeaderSize];
    m_shp->ReadBuffer(header, kRecordHeaderSize);
    const int64_t contentSize = 2 * int64_t(qFromBigEndian<int32_t>(header + 4));
    if (contentSize < 0 || contentSize > m_fileSize - start - kRecordHeaderSize)
        RaiseSHPFormatError();
    if (contentSize == 0)
        return true;
    m_content.resize(contentSize);
    m_shp->ReadBuffer(m_content.data(), contentSize);
    ReadShape();
    return true;
}

void TESRIShapeGeometryImporter::ReadShape() {
    TContentReader r(m_content);
    const int32_t shapeType = r.Int32();
    int imType = kImPoint;
    switch (shapeType) {
    case kShapeNull:
        return;
    case kShapePoint:
        r.Points(1, m_points);
        break;
    case kShapeMultiPoint:
        r.Skip(32);
        r.Points(r.Count(16), m_points);
        break;
    case kShapePolyLine:
    case kShapePolygon:
    case kShapePolyLineM: {
        r.Skip(32);
        const int32_t numParts = r.Int32();
        const int32_t numPoints = r.Int32();
        if (numParts < 0 || numPoints < 0)
            RaiseSHPFormatError();
        r.Require(int64_t(numParts) * 4);
        m_partStarts.resize(static_cast<size_t>(numParts));
        for (int32_t& start : m_partStarts)
            start = r.Int32();
        r.Points(numPoints, m_points);
        imType = shapeType == kShapePolygon ? kImArea : kImLine;
        break;
    }
    default:
        throw Exception(QStringLiteral("Nieobsługiwany typ obrazu ") + ShapeTypeName(shapeType));
    }
    if (m_points.empty())
        return;
    TArrayOfInteger counts;
    if (imType == kImArea) {
        // Part indices that make no sense leave the node list to tell the rings, as a whole.
        if (!UsablePartStarts(m_partStarts, static_cast<int32_t>(m_points.size())))
            m_partStarts.assign(1, 0);
        ReadRings(m_points, m_partStarts, m_rings, counts);
        m_points.swap(m_rings);
    }
    auto g = TGeomObject::CreateFromCoordPoints(static_cast<int>(m_points.size()), m_points.data(),
                                                imType);
    if (imType == kImArea)
        g->SetSubs(counts);
    QByteArray blob;
    g->SaveGeometryBlob(blob);
    SetImage(TVariant::FromAnsiString(blob), std::move(counts));
}

TESRIShapeImporter::TESRIShapeImporter(const QString& fileName)
    : TESRIShapeGeometryImporter(fileName),
      m_dbf(std::make_unique<TdBASEImporter>(FindCompanionFile(fileName, QStringLiteral("dbf")))) {}

TESRIShapeImporter::~TESRIShapeImporter() = default;

void TESRIShapeImporter::Open() {
    TESRIShapeGeometryImporter::Open();
    m_dbf->Open();
    Report += m_dbf->Report;
    SetColumnCount(m_dbf->ColumnCount());
    for (int32_t i = 0; i < m_dbf->ColumnCount(); ++i)
        SetColumnDef(i, m_dbf->GetColumnDef(i));
}

void TESRIShapeImporter::SetToBegin() {
    TESRIShapeGeometryImporter::SetToBegin();
    m_dbf->SetToBegin();
}

bool TESRIShapeImporter::NextRecord() {
    return TESRIShapeGeometryImporter::NextRecord() && m_dbf->NextRecord();
}

TVariant TESRIShapeImporter::GetVData(int32_t c) const {
    return m_dbf->GetVData(c);
}

} // namespace corvane
