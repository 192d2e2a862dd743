/*
 * Writes the geometry of a shapefile beside the dBASE table that the base exporter writes.
 * CreateOnDisk opens the .shp and .shx with zeroed 100-byte headers. Each AppendRecord turns the
 * current Image into record content through BuildContent and checks the size limits. It then
 * appends the attribute row, the geometry record and its index entry, and folds the points into
 * the accumulated type, box and count. FinishFiles writes both headers with the final lengths and
 * a .prj when a projection is set. CommitFiles puts the files in place, or removes a leftover .prj
 * when none was written.
 */
#include "tables/shape_exporter.h"

#include "foundation/core/errors.h"
#include "foundation/core/numeric.h"
#include "foundation/io/safe_file_stream.h"
#include "graphics/geom_object.h"
#include "tables/shape_importer.h"
#include "tables/table_file_names.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <bit>
#include <cstring>

namespace corvane {

namespace {

constexpr int kFileHeaderSize = 100;
constexpr int kRecordHeaderSize = 8;
constexpr int32_t kFileCode = 9994;
constexpr int32_t kVersion = 1000;
// Offsets and lengths are counted in 16-bit words in 32-bit integers.
constexpr int64_t kMaxFileSize = 2 * int64_t(INT32_MAX);

void AppendLE32(QByteArray& s, int32_t v) {
    char b[4];
    qToLittleEndian<int32_t>(v, b);
    s.append(b, 4);
}

// Writes the degree value's bit pattern little-endian, so the bytes do not depend on the host's
// byte order.
void AppendDegrees(QByteArray& s, double radians) {
    char b[8];
    qToLittleEndian<uint64_t>(std::bit_cast<uint64_t>(RadToDeg(radians)), b);
    s.append(b, 8);
}

// 32 bytes: P1.x, P1.y, P2.x, P2.y, each in degrees.
void AppendBox(QByteArray& s, const TDoubleBox& b) {
    AppendDegrees(s, b.P1.x);
    AppendDegrees(s, b.P1.y);
    AppendDegrees(s, b.P2.x);
    AppendDegrees(s, b.P2.y);
}

// With no points this returns EmptyCoordBox unchanged.
TDoubleBox BoxOf(const TDoublePoint* p, size_t n) {
    TDoubleBox b = EmptyCoordBox();
    for (size_t i = 0; i < n; ++i)
        ExpandCoordBox(b, p[i]);
    return b;
}

} // namespace

TESRIShapeExporter::TESRIShapeExporter(const QString& fileName)
    : TdBASEExporter(fileName, 3), m_box(EmptyCoordBox()) {}

TESRIShapeExporter::~TESRIShapeExporter() = default;

void TESRIShapeExporter::CreateOnDisk() {
    TdBASEExporter::CreateOnDisk();
    m_shp = std::make_unique<TSafeFileStream>(FindCompanionFile(FileName(), QStringLiteral("shp")));
    m_shx = std::make_unique<TSafeFileStream>(FindCompanionFile(FileName(), QStringLiteral("shx")));
    // Space is reserved now; FinishFiles writes the real headers once the lengths and the box are
    // known.
    const QByteArray placeholder(kFileHeaderSize, '\0');
    m_shp->WriteBuffer(placeholder.constData(), kFileHeaderSize);
    m_shx->WriteBuffer(placeholder.constData(), kFileHeaderSize);
    m_shpSize = kFileHeaderSize;
    m_shxSize = kFileHeaderSize;
}

// The record's content in m_content and its points in m_points; the shape type.
int32_t TESRIShapeExporter::BuildContent() {
    const auto g = ImageObject();
    m_content.clear();
    m_points.clear();
    m_subs.clear();
    int32_t type = kShapeNull;
    if (!g->IsBlank()) {
        if (g->IsPoint()) {
            m_points.assign(g->cPoint(), g->cPoint() + g->NP());
            // Once the file is MultiPoint, a one-node object is written as MultiPoint too. A
            // several-node object in a Point file becomes MultiPoint and fails the check below.
            type = m_points.size() == 1 && m_shapeType != kShapeMultiPoint ? kShapePoint
                                                                           : kShapeMultiPoint;
        } else {
            // Fills the nodes and the part counts; an object with no exported nodes stays a Null
            // Shape.
            g->GeometryExport(false, m_points, m_subs);
            if (!m_points.empty())
                type = g->IsLine() ? kShapePolyLine : kShapePolygon;
        }
    }
    // A Null Shape fits any file, and the first other type fixes the file's type; this raises
    // before any byte of the record is written.
    if (type != kShapeNull && m_shapeType != kShapeNull && type != m_shapeType)
        throw Exception(QStringLiteral("A shapefile of %1 records cannot hold a %2 record")
                            .arg(TESRIShapeGeometryImporter::ShapeTypeName(m_shapeType),
                                 TESRIShapeGeometryImporter::ShapeTypeName(type)));

    AppendLE32(m_content, type);
    switch (type) {
    case kShapeNull:
        break;
    case kShapePoint:
        AppendDegrees(m_content, m_points[0].x);
        AppendDegrees(m_content, m_points[0].y);
        break;
    case kShapeMultiPoint:
        // MultiPoint content: box, count, then the points added below.
        AppendBox(m_content, BoxOf(m_points.data(), m_points.size()));
        AppendLE32(m_content, static_cast<int32_t>(m_points.size()));
        break;
    default: {
        AppendBox(m_content, BoxOf(m_points.data(), m_points.size()));
        AppendLE32(m_content, static_cast<int32_t>(m_subs.size()));
        AppendLE32(m_content, static_cast<int32_t>(m_points.size()));
        // Counts become starts. Example: m_subs {4, 5} writes 0 and 4.
        int32_t start = 0;
        for (int32_t count : m_subs) {
            AppendLE32(m_content, start);
            start += count;
        }
        break;
    }
    }
    if (type == kShapeMultiPoint || type == kShapePolyLine || type == kShapePolygon) {
        const qsizetype at = m_content.size();
        // 16 bytes per point. Example: 9 points add 144 bytes.
        m_content.resize(at + 16 * qsizetype(m_points.size()));
        char* p = m_content.data() + at;
        for (const TDoublePoint& pt : m_points) {
            qToLittleEndian<uint64_t>(std::bit_cast<uint64_t>(RadToDeg(pt.x)), p);
            qToLittleEndian<uint64_t>(std::bit_cast<uint64_t>(RadToDeg(pt.y)), p + 8);
            p += 16;
        }
    }
    return type;
}

void TESRIShapeExporter::AppendRecord() {
    if (!m_shp)
        throw Exception(QStringLiteral("The shapefile is not created yet"));
    const int32_t type = BuildContent();
    const int64_t recordSize = kRecordHeaderSize + m_content.size();
    // All limits are checked before writing, so a failure leaves no partial record in any file.
    // Offsets and record numbers must fit in int32.
    if (m_shpSize + recordSize > kMaxFileSize || m_shxSize + kRecordHeaderSize > kMaxFileSize ||
        Header().RecordCount >= uint32_t(INT32_MAX))
        throw EWriteError(QStringLiteral("The shapefile would exceed the format's size limit"));

    // The attribute row goes first; the record number below is Header().RecordCount as it stands
    // after this call.
    TdBASEExporter::AppendRecord();

    char head[kRecordHeaderSize];
    // Content sizes are always even, since every field is 4 or 8 bytes. Example: a Point is 4 + 16
    // = 20 bytes, or 10 words.
    const int32_t words = static_cast<int32_t>(m_content.size() / 2);
    qToBigEndian<int32_t>(static_cast<int32_t>(Header().RecordCount), head);
    qToBigEndian<int32_t>(words, head + 4);
    m_shp->WriteBuffer(head, kRecordHeaderSize);
    m_shp->WriteBuffer(m_content.constData(), m_content.size());

    // The index entry reuses the head: the offset in words replaces the record number, and the
    // word length at head + 4 stays.
    qToBigEndian<int32_t>(static_cast<int32_t>(m_shpSize / 2), head);
    m_shx->WriteBuffer(head, kRecordHeaderSize);
    m_shpSize += recordSize;
    m_shxSize += kRecordHeaderSize;

    // Null records leave the type, box and non-blank count unchanged.
    if (type != kShapeNull) {
        m_shapeType = type;
        for (const TDoublePoint& p : m_points)
            ExpandCoordBox(m_box, p);
        ++m_nonBlankCount;
    }
}

void TESRIShapeExporter::WriteFileHeader(TSafeFileStream& file, int64_t size) {
    QByteArray h(kFileHeaderSize, '\0');
    char* p = h.data();
    qToBigEndian<int32_t>(kFileCode, p);
    // The file length goes in 16-bit words, big-endian, at byte 24.
    qToBigEndian<int32_t>(static_cast<int32_t>(size / 2), p + 24);
    qToLittleEndian<int32_t>(kVersion, p + 28);
    qToLittleEndian<int32_t>(m_shapeType, p + 32);
    // Without any geometry the box bytes stay zero instead of the empty box's values.
    if (m_nonBlankCount > 0) {
        QByteArray box;
        AppendBox(box, m_box);
        std::memcpy(p + 36, box.constData(), 32);
    }
    file.SetPosition(0);
    file.WriteBuffer(h.constData(), kFileHeaderSize);
}

void TESRIShapeExporter::FinishFiles() {
    if (!m_shp || !m_shx)
        throw Exception(QStringLiteral("The shapefile is not created yet"));
    WriteFileHeader(*m_shp, m_shpSize);
    WriteFileHeader(*m_shx, m_shxSize);
    // Finished, not committed: the files stay under their temporary names until CommitFiles.
    m_shp->Finish();
    m_shx->Finish();
    if (!m_projection.isEmpty()) {
        // An existing .prj of another case is replaced, not joined by a second one.
        m_prj =
            std::make_unique<TSafeFileStream>(FindCompanionFile(FileName(), QStringLiteral("prj")));
        m_prj->WriteBuffer(m_projection.constData(), m_projection.size());
        m_prj->Finish();
    }
    // The table is finished last, after the geometry files and the .prj.
    TdBASEExporter::FinishFiles();
}

void TESRIShapeExporter::CommitFiles() {
    TdBASEExporter::CommitFiles();
    // The table is committed first; m_shp and m_shx exist here, since FinishFiles raised without
    // them.
    m_shp->Commit();
    m_shx->Commit();
    if (m_prj) {
        m_prj->Commit();
        return;
    }
    // A .prj left beside the new files belongs to the set they replaced and would pass for theirs.
    const QString stale = FindCompanionFile(FileName(), QStringLiteral("prj"));
    const QFileInfo info(stale);
    // isSymLink also catches a link whose target is gone, which isFile reports as false.
    if (!info.isFile() && !info.isSymLink())
        return;
    QFile file(stale);
    // A .prj that cannot be removed raises EWriteError, although the new files are already in
    // place.
    if (!file.remove())
        throw EWriteError(
            QStringLiteral(
                "Cannot remove the old \"%1\", which does not describe the new files. %2")
                .arg(stale, file.errorString()));
}

} // namespace corvane
