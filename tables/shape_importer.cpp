#include "tables/shape_importer.h"

#include "foundation/core/numeric.h"
#include "foundation/io/file_stream.h"
#include "foundation/io/streamer.h"
#include "foundation/jobs/parallel_chunks.h"
#include "graphics/geom_object.h"
#include "tables/dbase_importer.h"
#include "tables/table_file_names.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <bit>

namespace corvane {

// Where the records start in the geometry file, and where the last ends: read from the index
// file, or found by a walk over the record headers, which may have ended at one that the format
// does not allow.
struct TShapeRecordStarts {
    TOwnedBytes IndexBytes;
    // The index file's entries, and how many of them are the records'.
    const uint8_t* Index = nullptr;
    size_t IndexCount = 0;
    std::vector<int64_t> Walked;
    int64_t End = 0;
    bool BadHeader = false;

    size_t Count() const { return Index ? IndexCount : Walked.size(); }
    // Start(Count()) is where the last record ends.
    int64_t Start(size_t i) const {
        if (i == Count())
            return End;
        return Index ? 2 * int64_t(qFromBigEndian<int32_t>(Index + 8 * i)) : Walked[i];
    }
};

// The buffers one record is parsed into, kept between records.
struct TShapeRecordParts {
    std::vector<TDoublePoint> Points;
    std::vector<int32_t> PartStarts;
    std::vector<TDoublePoint> Rings;
    // The ring counts of an area.
    TArrayOfInteger Counts;
};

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
    TContentReader(const uint8_t* content, int64_t size) : m_p(content), m_size(size) {}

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

// A record's content: its image type with its nodes in s.Points (and an area's ring counts in
// s.Counts), or kImBlank when it has no nodes.
int ParseShape(const uint8_t* content, int64_t size, TShapeRecordParts& s) {
    TContentReader r(content, size);
    const int32_t shapeType = r.Int32();
    int imType = kImPoint;
    s.Points.clear();
    s.Counts.clear();
    switch (shapeType) {
    case kShapeNull:
        return kImBlank;
    case kShapePoint:
        r.Points(1, s.Points);
        break;
    case kShapeMultiPoint:
        r.Skip(32);
        r.Points(r.Count(16), s.Points);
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
        s.PartStarts.resize(static_cast<size_t>(numParts));
        for (int32_t& start : s.PartStarts)
            start = r.Int32();
        r.Points(numPoints, s.Points);
        imType = shapeType == kShapePolygon ? kImArea : kImLine;
        break;
    }
    default:
        throw Exception(QStringLiteral("Nieobsługiwany typ obrazu ") +
                        TESRIShapeGeometryImporter::ShapeTypeName(shapeType));
    }
    if (s.Points.empty())
        return kImBlank;
    if (imType == kImArea) {
        // Part indices that make no sense leave the node list to tell the rings, as a whole.
        if (!UsablePartStarts(s.PartStarts, static_cast<int32_t>(s.Points.size())))
            s.PartStarts.assign(1, 0);
        ReadRings(s.Points, s.PartStarts, s.Rings, s.Counts);
        s.Points.swap(s.Rings);
    }
    return imType;
}

// The object of a parsed record with nodes.
std::unique_ptr<TGeomObject> ShapeObject(int imType, const TShapeRecordParts& s) {
    auto g = TGeomObject::CreateFromCoordPoints(static_cast<int>(s.Points.size()), s.Points.data(),
                                                imType);
    if (imType == kImArea)
        g->SetSubs(s.Counts);
    return g;
}

// Raised when a record's header does not give the length the index file gave.
struct TIndexDisagrees {};

// The first `wanted` records as the index file gives them, when it describes a chain of records
// from the geometry file's header on that reaches its end exactly, or the first wanted of them.
// An index file that is missing, or changes while it is read, is not used.
bool IndexedRecordStarts(const QString& shxName, int64_t shpSize, size_t wanted,
                         TShapeRecordStarts& starts, const std::function<void()>& beforeRead) {
    int64_t size = 0;
    try {
        TFileStream shx(shxName, TFileMode::fmOpenRead);
        size = shx.Size();
        if (size < kFileHeaderSize || (size - kFileHeaderSize) % 8 != 0 ||
            !ReadUnchanged(shx, size, 0, size, starts.IndexBytes, beforeRead))
            return false;
    } catch (const EFOpenError&) {
        return false;
    }
    const uint8_t* index = starts.IndexBytes.get();
    const size_t count = std::min(static_cast<size_t>((size - kFileHeaderSize) / 8), wanted);
    int64_t next = kFileHeaderSize;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = index + kFileHeaderSize + 8 * i;
        const int64_t offset = 2 * int64_t(qFromBigEndian<int32_t>(entry));
        const int64_t contentSize = 2 * int64_t(qFromBigEndian<int32_t>(entry + 4));
        if (offset != next || contentSize < 0 || contentSize > shpSize - offset - kRecordHeaderSize)
            return false;
        next = offset + kRecordHeaderSize + contentSize;
    }
    if (count < wanted && next != shpSize)
        return false;
    starts.Index = index + kFileHeaderSize;
    starts.IndexCount = count;
    starts.End = next;
    starts.BadHeader = false;
    return true;
}

// The records as NextRecord walks them from the geometry file's header on, up to wanted.
void WalkRecordStarts(const uint8_t* shp, int64_t shpSize, size_t wanted,
                      TShapeRecordStarts& starts) {
    starts.Index = nullptr;
    starts.Walked.clear();
    starts.BadHeader = false;
    int64_t pos = kFileHeaderSize;
    while (pos < shpSize && starts.Walked.size() < wanted) {
        if (shpSize - pos < kRecordHeaderSize) {
            starts.BadHeader = true;
            break;
        }
        const int64_t contentSize = 2 * int64_t(qFromBigEndian<int32_t>(shp + pos + 4));
        if (contentSize < 0 || contentSize > shpSize - pos - kRecordHeaderSize) {
            starts.BadHeader = true;
            break;
        }
        starts.Walked.push_back(pos);
        pos += kRecordHeaderSize + contentSize;
    }
    starts.End = pos;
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
    m_position = kFileHeaderSize;
    m_currentRecord = 0;
}

int64_t TESRIShapeGeometryImporter::BytesRead() {
    return m_shp ? m_position : 0;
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
    // The position is kept here: asking the file for it would flush its buffer every record.
    const int64_t start = m_position;
    if (start >= m_fileSize)
        return false;
    ++m_currentRecord;
    SetImage(TVariant::Null());
    if (m_fileSize - start < kRecordHeaderSize)
        RaiseSHPFormatError();
    uint8_t header[kRecordHeaderSize];
    m_shp->ReadBuffer(header, kRecordHeaderSize);
    m_position += kRecordHeaderSize;
    const int64_t contentSize = 2 * int64_t(qFromBigEndian<int32_t>(header + 4));
    if (contentSize < 0 || contentSize > m_fileSize - start - kRecordHeaderSize)
        RaiseSHPFormatError();
    if (contentSize == 0)
        return true;
    m_content.resize(contentSize);
    m_shp->ReadBuffer(m_content.data(), contentSize);
    m_position += contentSize;
    ReadShape();
    return true;
}

TOwnedBytes TESRIShapeGeometryImporter::ReadWholeFile(const std::function<void()>& beforeRead) {
    TOwnedBytes bytes;
    if (!ReadUnchanged(m_shp->Stream(), m_fileSize, 0, m_fileSize, bytes, beforeRead))
        RaiseSHPFormatError();
    return bytes;
}

void TESRIShapeGeometryImporter::ReadShape() {
    if (!m_parts)
        m_parts = std::make_unique<TShapeRecordParts>();
    const int imType = ParseShape(reinterpret_cast<const uint8_t*>(m_content.constData()),
                                  m_content.size(), *m_parts);
    if (imType == kImBlank)
        return;
    auto g = ShapeObject(imType, *m_parts);
    QByteArray blob;
    g->SaveGeometryBlob(blob);
    SetImage(TVariant::FromAnsiString(blob), m_parts->Counts);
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

void TESRIShapeImporter::ReadRecordByRecord(TRecords& records, const TPrepareObject& prepare) {
    SetToBegin();
    int32_t record = 0;
    while (NextRecord()) {
        std::unique_ptr<TGeomObject> g = ImageObject();
        if (prepare)
            prepare(record, *g);
        for (int32_t c = 0; c < ColumnCount(); ++c)
            records.Values[static_cast<size_t>(c)].push_back(GetVData(c));
        records.Objects.push_back(std::move(g));
        ++record;
    }
}

std::function<void()> TESRIShapeImporter::BeforeReading(const QString& fileName) const {
    return [this, fileName] {
        if (BeforeRead)
            BeforeRead(fileName);
    };
}

void TESRIShapeImporter::ReadAll(TRecords& records, const TPrepareObject& prepare, int threads) {
    records.Objects.clear();
    records.Values.assign(static_cast<size_t>(ColumnCount()), {});
    if (m_dbf->HasMemoFile()) {
        ReadRecordByRecord(records, prepare);
        return;
    }
    const int64_t fileSize = TESRIShapeGeometryImporter::FileSize();
    const TOwnedBytes shp = ReadWholeFile(BeforeReading(FileName()));
    m_dbf->SetToBegin();
    const TOwnedBytes table =
        m_dbf->ReadRecordBytes(m_dbf->RecordCount(), BeforeReading(m_dbf->FileName()));
    // The records NextRecord would find, up to the one after the table's last: its geometry is
    // still read before the table ends the reading.
    const size_t wanted = size_t(m_dbf->RecordCount()) + 1;
    const QString shxName = FindCompanionFile(FileName(), QStringLiteral("shx"));
    TShapeRecordStarts starts;
    if (IndexedRecordStarts(shxName, fileSize, wanted, starts, BeforeReading(shxName))) {
        try {
            ReadRecords(shp.get(), table.get(), starts, records, prepare, threads);
            return;
        } catch (const TIndexDisagrees&) {
            records.Objects.clear();
            records.Values.assign(records.Values.size(), {});
        }
    }
    WalkRecordStarts(shp.get(), fileSize, wanted, starts);
    ReadRecords(shp.get(), table.get(), starts, records, prepare, threads);
}

void TESRIShapeImporter::ReadRecords(const uint8_t* shp, const uint8_t* table,
                                     const TShapeRecordStarts& starts, TRecords& records,
                                     const TPrepareObject& prepare, int threads) {
    const size_t columns = records.Values.size();
    const int64_t shapes = static_cast<int64_t>(starts.Count());
    const int64_t rows = std::min<int64_t>(shapes, m_dbf->RecordCount());
    const int64_t recordSize = m_dbf->RecordSize();

    records.Objects.resize(static_cast<size_t>(rows));
    for (TArrayOfVariant& column : records.Values)
        column.resize(static_cast<size_t>(rows));
    auto readRecord = [&](int64_t i, TShapeRecordParts& parts) {
        const int64_t start = starts.Start(static_cast<size_t>(i));
        const int64_t contentSize =
            starts.Start(static_cast<size_t>(i) + 1) - start - kRecordHeaderSize;
        if (2 * int64_t(qFromBigEndian<int32_t>(shp + start + 4)) != contentSize)
            throw TIndexDisagrees();
        const int imType = contentSize == 0
                               ? kImBlank
                               : ParseShape(shp + start + kRecordHeaderSize, contentSize, parts);
        if (i >= rows)
            return;
        const uint8_t* record = table + i * recordSize;
        for (size_t c = 0; c < columns; ++c)
            records.Values[c][static_cast<size_t>(i)] =
                m_dbf->FieldValue(static_cast<int32_t>(c), record);
        std::unique_ptr<TGeomObject> g =
            imType == kImBlank ? std::make_unique<TGeomObject>() : ShapeObject(imType, parts);
        if (prepare)
            prepare(static_cast<int32_t>(i), *g);
        records.Objects[static_cast<size_t>(i)] = std::move(g);
    };
    // The records before the first one that raises are kept.
    std::atomic<int64_t> kept{rows};
    try {
        ParallelChunks(
            shapes, 512,
            [&](int64_t first, int64_t last) {
                TShapeRecordParts parts;
                for (int64_t i = first; i < last; ++i) {
                    try {
                        readRecord(i, parts);
                    } catch (...) {
                        int64_t k = kept.load();
                        while (i < k && !kept.compare_exchange_weak(k, i)) {
                        }
                        throw;
                    }
                }
            },
            threads);
    } catch (...) {
        records.Objects.resize(static_cast<size_t>(kept.load()));
        for (TArrayOfVariant& column : records.Values)
            column.resize(static_cast<size_t>(kept.load()));
        throw;
    }
    if (starts.BadHeader && shapes <= rows)
        RaiseSHPFormatError();
}

} // namespace corvane
