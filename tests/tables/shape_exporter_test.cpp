/*
 * Tests the shapefile exporter three ways: by reading the written bytes of the main file and its
 * index at fixed offsets, by reading them back with the shape importer, and, where ogrinfo is
 * installed, by comparing its report. The fixture writes into a temporary folder in the order
 * CreateOnDisk, then SetVData, SetImage and AppendRecord for each record, then Close. Other tests
 * check that the first record fixes the file's shape type and that a failed or abandoned save
 * leaves the earlier files as they were.
 */
#include "tables/shape_exporter.h"

#include "foundation/core/errors.h"
#include "foundation/core/numeric.h"
#include "foundation/io/stream.h"
#include "foundation/variant/variant_errors.h"
#include "graphics/geom_object.h"
#include "tables/shape_importer.h"

#include "support/qt_print.h"
#include "tables/table_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <map>
#include <numbers>

namespace corvane {
namespace {

using testing::GetBE;
using testing::GetLE;
using testing::TXY;

// Geometry objects hold radians, so the degree pairs are converted first; tests can then state
// coordinates in the degrees that the files contain.
std::unique_ptr<TGeomObject> MakeGeom(int imType, const std::vector<TXY>& degrees) {
    std::vector<TDoublePoint> pts;
    for (const TXY& p : degrees)
        pts.push_back({DegToRad(p.x), DegToRad(p.y)});
    return TGeomObject::CreateFromCoordPoints(int(pts.size()), pts.data(), imType);
}

TVariant Geom(int imType, const std::vector<TXY>& degrees) {
    return MakeGeom(imType, degrees)->AsVariantGeom();
}

// A closed square of 10 degrees: five nodes, the first repeated at the end.
const std::vector<TXY> kRing = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};

class ShapeExporterTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the images with a record number column.
    void WriteShapes(const QString& name, const std::vector<TVariant>& images) {
        TESRIShapeExporter w(Path(name));
        w.AddColumn(u"NUM"_qs, TExtUnitype{varInteger}, 0);
        w.CreateOnDisk();
        int n = 0;
        for (const TVariant& image : images) {
            // Records are numbered from 1 so that read-back tests can match each attribute to its
            // image; a Null image still takes a number.
            w.SetVData(0, TVariant(++n));
            w.SetImage(image);
            w.AppendRecord();
        }
        w.Close();
    }

    // The geometry lines of ogrinfo's report, and its feature count line.
    QStringList OgrGeometries(const QString& ogrinfo, const QString& name) {
        const auto info = testing::OgrInfo(ogrinfo, Path(name));
        EXPECT_EQ(info.ExitCode, 0);
        EXPECT_TRUE(info.Err.isEmpty()) << info.Err.toStdString();
        QStringList out;
        // Keeps only the type, count, extent, geometry and NUM lines, so the rest of the report
        // never enters a comparison.
        for (const QString& line : info.Lines)
            if (line.startsWith(u"Geometry:") || line.startsWith(u"Feature Count") ||
                line.startsWith(u"Extent") || line.startsWith(u"POINT") ||
                line.startsWith(u"MULTI") || line.startsWith(u"LINESTRING") ||
                line.startsWith(u"POLYGON") || line.startsWith(u"NUM ("))
                out << line;
        return out;
    }

    // Every file of the folder with its bytes.
    std::map<QString, QByteArray> Files() const {
        std::map<QString, QByteArray> files;
        // QDir::Files lists only the folder's own files, so anything written into a subfolder is
        // left out.
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
            files[name] = testing::ReadFileBytes(Path(name));
        return files;
    }

    QTemporaryDir m_dir;
};

TEST_F(ShapeExporterTest, EmptyShapefile) {
    WriteShapes(u"empty.shp"_qs, {});
    for (const QString& ext : {u"shp"_qs, u"shx"_qs}) {
        const QByteArray s = testing::ReadFileBytes(Path(u"empty."_qs + ext));
        // A file without records is its 100-byte header alone: file code 9994 big-endian at 0,
        // length 50 in 16-bit words at 24, version 1000 at 28 and shape type 0 at 32
        // little-endian, and a zero bounding box in the 64 bytes from 36.
        ASSERT_EQ(s.size(), 100);
        EXPECT_EQ(GetBE<int32_t>(s, 0), 9994);
        EXPECT_EQ(GetBE<int32_t>(s, 24), 50);
        EXPECT_EQ(GetLE<int32_t>(s, 28), 1000);
        EXPECT_EQ(GetLE<int32_t>(s, 32), 0);
        EXPECT_EQ(s.mid(36), QByteArray(64, '\0'));
    }
    CORVANE_REQUIRE_TOOL(ogrinfo, "ogrinfo");
    EXPECT_EQ(OgrGeometries(ogrinfo, u"empty.shp"_qs),
              (QStringList{u"Geometry: Unknown (any)"_qs, u"Feature Count: 0"_qs,
                           u"Extent: (0.000000, 0.000000) - (0.000000, 0.000000)"_qs}));
}

TEST_F(ShapeExporterTest, OneRingOfFiveNodes) {
    WriteShapes(u"ring.shp"_qs, {Geom(kImArea, kRing)});
    const QByteArray shp = testing::ReadFileBytes(Path(u"ring.shp"_qs));
    const QByteArray shx = testing::ReadFileBytes(Path(u"ring.shx"_qs));
    // 100 header bytes, an 8-byte record header and 128 content bytes. The content is type 4, box
    // 32, part and point counts 8, one part start 4 and five points of 16 bytes each. That makes
    // 236 bytes, 118 words in the file length, and 64 words of content.
    ASSERT_EQ(shp.size(), 236);
    EXPECT_EQ(GetBE<int32_t>(shp, 24), 118);
    EXPECT_EQ(GetLE<int32_t>(shp, 32), 5);
    // Xmax sits at 52 because the box starts at 36 and holds Xmin, Ymin, Xmax and Ymax as 8-byte
    // doubles.
    EXPECT_NEAR(GetLE<double>(shp, 52), 10, 1e-12) << "header Xmax";
    EXPECT_EQ(GetBE<int32_t>(shp, 100), 1);
    EXPECT_EQ(GetBE<int32_t>(shp, 104), 64);
    EXPECT_EQ(GetLE<int32_t>(shp, 108), 5);
    EXPECT_EQ(GetLE<int32_t>(shp, 144), 1) << "parts";
    EXPECT_EQ(GetLE<int32_t>(shp, 148), 5) << "points";
    EXPECT_EQ(GetLE<int32_t>(shp, 152), 0) << "first part start";
    // The index is the 100-byte header and one 8-byte entry: offset 50 words, which is byte 100
    // where record 1 starts, and content length 64 words.
    ASSERT_EQ(shx.size(), 108);
    EXPECT_EQ(GetBE<int32_t>(shx, 24), 54);
    EXPECT_EQ(GetLE<int32_t>(shx, 32), 5);
    EXPECT_EQ(GetBE<int32_t>(shx, 100), 50);
    EXPECT_EQ(GetBE<int32_t>(shx, 104), 64);

    CORVANE_REQUIRE_TOOL(ogrinfo, "ogrinfo");
    EXPECT_EQ(OgrGeometries(ogrinfo, u"ring.shp"_qs),
              (QStringList{u"Geometry: Polygon"_qs, u"Feature Count: 1"_qs,
                           u"Extent: (0.000000, 0.000000) - (10.000000, 10.000000)"_qs,
                           u"NUM (Integer64) = 1"_qs, u"POLYGON ((0 0,0 10,10 10,10 0,0 0))"_qs}));
}

TEST_F(ShapeExporterTest, ShapesOfEveryKindReadBack) {
    // A five-node line with a false border added over nodes 2 to 4; ogrinfo reads it below as two
    // parts, (0 0,1 0) and (3 0,4 0).
    auto fb = MakeGeom(kImLine, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    fb->AddFalseBorder(2, 4);
    const std::vector<TXY> twoRings = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0},
                                       {2, 2}, {4, 2},  {4, 4},   {2, 4},  {2, 2}};
    struct Case {
        const char* name;
        std::vector<TVariant> images;
        int32_t shapeType;
        QStringList ogr;
    };
    // The first record fixes each file's type. Single points give 1. A two-node point gives
    // MultiPoint 8, so the later single point is written as a multipoint too. Lines give 3 and
    // areas give 5, with the rectangle written as a polygon. Null records add no geometry line to
    // ogrinfo's report.
    const std::vector<Case> cases = {
        {"points",
         {Geom(kImPoint, {{90, -45}}), TVariant::Null(), Geom(kImPoint, {{-180, 90}})},
         1,
         {u"Geometry: Point"_qs, u"POINT (90 -45)"_qs, u"POINT (-180 90)"_qs}},
        {"multi",
         {Geom(kImPoint, {{1, 2}, {3, 4}}), Geom(kImPoint, {{5, 6}})},
         8,
         {u"Geometry: Multi Point"_qs, u"MULTIPOINT ((1 2),(3 4))"_qs, u"MULTIPOINT ((5 6))"_qs}},
        {"lines",
         {Geom(kImLine, {{0, 0}, {1, 1}, {2, 0}}), fb->AsVariantGeom()},
         3,
         {u"Geometry: Line String"_qs, u"LINESTRING (0 0,1 1,2 0)"_qs,
          u"MULTILINESTRING ((0 0,1 0),(3 0,4 0))"_qs}},
        {"areas",
         {Geom(kImArea, kRing), TVariant::Null(), Geom(kImArea, twoRings), Geom(kImRect, kRing)},
         5,
         {u"Geometry: Polygon"_qs, u"POLYGON ((0 0,0 10,10 10,10 0,0 0))"_qs,
          u"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))"_qs,
          u"POLYGON ((0 0,0 10,10 10,10 0,0 0))"_qs}},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name) + u".shp"_qs;
        WriteShapes(name, c.images);
        const QByteArray shp = testing::ReadFileBytes(Path(name));
        EXPECT_EQ(GetLE<int32_t>(shp, 32), c.shapeType) << c.name;

        TESRIShapeImporter r(Path(name));
        r.Open();
        for (size_t i = 0; i < c.images.size(); ++i) {
            ASSERT_TRUE(r.NextRecord()) << c.name;
            // The NUM column is read back as a 64-bit integer.
            EXPECT_EQ(r.GetVData(0), TVariant(int64_t(i + 1)));
            const auto want = TGeomObject::CreateFromVariantGeom(c.images[i]);
            const auto got = TGeomObject::CreateFromVariantGeom(r.Image());
            // False-bordered lines and rectangles are not compared node by node, since the file
            // holds a different form than the object they came from; the ogrinfo lines check them
            // instead.
            if (want->HasFalseBorders() || want->ImType() == kImRect)
                continue;
            ASSERT_EQ(got->NP(), want->NP()) << c.name << ' ' << i;
            EXPECT_EQ(got->ImType(), want->ImType());
            for (int k = 0; k < got->NP(); ++k) {
                // 1e-15 radians allows for the conversion to degrees on writing and back to
                // radians on reading.
                EXPECT_NEAR(got->cPoint()[k].x, want->cPoint()[k].x, 1e-15);
                EXPECT_NEAR(got->cPoint()[k].y, want->cPoint()[k].y, 1e-15);
            }
        }
        EXPECT_FALSE(r.NextRecord());

        // Without ogrinfo only this comparison is skipped; the byte and read-back checks above
        // have already run.
        if (testing::FindTool(u"ogrinfo"_qs).isEmpty())
            continue;
        QStringList ogr;
        for (const QString& line : OgrGeometries(testing::FindTool(u"ogrinfo"_qs), name))
            if (!line.startsWith(u"NUM") && !line.startsWith(u"Feature") &&
                !line.startsWith(u"Extent"))
                ogr << line;
        EXPECT_EQ(ogr, c.ogr) << c.name;
    }
}

TEST_F(ShapeExporterTest, NullRecordBetweenPolygons) {
    WriteShapes(u"gap.shp"_qs, {Geom(kImArea, kRing), TVariant::Null(), Geom(kImArea, kRing)});
    const QByteArray shp = testing::ReadFileBytes(Path(u"gap.shp"_qs));
    // A Null record is an 8-byte header and a 4-byte type 0, so the file is 100 + 136 + 12 + 136
    // bytes; the record header at 236 holds number 2 and a content length of 2 words.
    ASSERT_EQ(shp.size(), 100 + 136 + 12 + 136);
    EXPECT_EQ(GetLE<int32_t>(shp, 32), 5);
    EXPECT_EQ(GetBE<int32_t>(shp, 236), 2);
    EXPECT_EQ(GetBE<int32_t>(shp, 240), 2);
    EXPECT_EQ(GetLE<int32_t>(shp, 244), 0);
    const QByteArray shx = testing::ReadFileBytes(Path(u"gap.shx"_qs));
    // Index entries are 8 bytes each from 100. Entry 2 points at word 118 (byte 236) with length
    // 2. Entry 3 points at word 124, byte 248, just after the 12-byte Null record.
    EXPECT_EQ(GetBE<int32_t>(shx, 108), 118);
    EXPECT_EQ(GetBE<int32_t>(shx, 112), 2);
    EXPECT_EQ(GetBE<int32_t>(shx, 116), 124);
}

TEST_F(ShapeExporterTest, RadiansLeaveAsDegrees) {
    // No column is added, so the record carries its geometry alone.
    TESRIShapeExporter w(Path(u"deg.shp"_qs));
    w.CreateOnDisk();
    const TDoublePoint p{std::numbers::pi / 2, -std::numbers::pi / 4};
    w.SetImage(TGeomObject::CreateFromCoordPoints(1, &p, kImPoint)->AsVariantGeom());
    w.AppendRecord();
    // Both counters are already set after AppendRecord, before Close.
    EXPECT_EQ(w.AccumulatedShapeType(), 1);
    EXPECT_EQ(w.NonBlankCount(), 1);
    w.Close();
    const QByteArray shp = testing::ReadFileBytes(Path(u"deg.shp"_qs));
    // The point's X and Y follow its record header at 100 and its type at 108. pi/2 and -pi/4 come
    // out as exactly 90 and -45, both in the record and in the header's Xmin at 36 and Ymax at 60.
    EXPECT_EQ(GetLE<double>(shp, 112), 90.0);
    EXPECT_EQ(GetLE<double>(shp, 120), -45.0);
    EXPECT_EQ(GetLE<double>(shp, 36), 90.0);
    EXPECT_EQ(GetLE<double>(shp, 60), -45.0);
}

TEST_F(ShapeExporterTest, MixedShapeTypesAreRefused) {
    const QString name = Path(u"mixed.shp"_qs);
    TESRIShapeExporter w(name);
    w.AddColumn(u"N"_qs, TExtUnitype{varInteger}, 0);
    w.CreateOnDisk();
    w.SetImage(Geom(kImPoint, {{1, 1}}));
    w.AppendRecord();
    // Once the first record has made the file a Point file, a line, a two-node point and an area
    // are each refused.
    for (const TVariant& other : {Geom(kImLine, {{0, 0}, {1, 1}}), Geom(kImPoint, {{1, 1}, {2, 2}}),
                                  Geom(kImArea, kRing)}) {
        w.SetImage(other);
        try {
            w.AppendRecord();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(u"A shapefile of Point records cannot hold a "_qs))
                << e.Message().toStdString();
        }
    }
    EXPECT_EQ(w.Header().RecordCount, 1u) << "nothing of a refused record is written";
    // Text that is no geometry blob raises EGeometryError, and the writer still takes the next
    // valid point.
    w.SetImage(TVariant::FromAnsiString("not a geometry"));
    EXPECT_THROW(w.AppendRecord(), EGeometryError);
    w.SetImage(Geom(kImPoint, {{2, 2}}));
    w.AppendRecord();
    w.Close();

    TESRIShapeImporter r(name);
    r.Open();
    std::vector<TDoublePoint> read;
    while (r.NextRecord())
        read.push_back(TGeomObject::CreateFromVariantGeom(r.Image())->cPoint()[0]);
    // Only the two accepted points are in the file, so the second record read is the point at 2
    // degrees.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_NEAR(read[1].x, DegToRad(2), 1e-15);
}

TEST_F(ShapeExporterTest, AFailedSaveKeepsThePreviousFiles) {
    WriteShapes(u"keep.shp"_qs, {Geom(kImArea, kRing)});
    const auto before = Files();
    // The shp, shx and dbf of one record.
    ASSERT_EQ(before.size(), 3u);
    {
        TESRIShapeExporter w(Path(u"keep.shp"_qs));
        w.AddColumn(u"NUM"_qs, TExtUnitype{varSmallint}, 0);
        w.CreateOnDisk();
        w.SetImage(Geom(kImArea, kRing));
        // 99999 is beyond the Smallint column, so the value is refused; the area record is then
        // still appended.
        EXPECT_THROW(w.SetVData(0, TVariant(int32_t(99999))), EVariantError);
        w.AppendRecord();
        w.SetImage(Geom(kImLine, {{0, 0}, {1, 1}}));
        // The line cannot join a polygon file, and the exporter then leaves scope without Close.
        EXPECT_THROW(w.AppendRecord(), Exception);
    }
    EXPECT_EQ(Files(), before) << "the previous files, and no temporary file";
}

// Writes beyond limit bytes fail, as on a full disk, while the object lives.
class TFileSizeLimit {
public:
    // Ignores SIGXFSZ so that a write past the limit fails with an error instead of ending the
    // process. Only the soft file-size limit is lowered; the hard one stays, so the destructor can
    // raise the soft one back.
    explicit TFileSizeLimit(rlim_t limit) {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit lower{limit, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    // Restores the limit first and the signal handler second, the reverse of the constructor's
    // order.
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

TEST_F(ShapeExporterTest, AFailureAtTheEndKeepsThePreviousSet) {
    WriteShapes(u"set.shp"_qs, {Geom(kImArea, kRing)});
    const auto before = Files();
    {
        TESRIShapeExporter w(Path(u"set.shp"_qs));
        w.AddColumn(u"NUM"_qs, TExtUnitype{varInteger}, 0);
        w.CreateOnDisk();
        // 30 polygons of 136 bytes plus the 100-byte header make the 4180-byte geometry file named
        // below.
        for (int i = 0; i < 30; ++i) {
            w.SetVData(0, TVariant(i));
            w.SetImage(Geom(kImArea, kRing));
            w.AppendRecord();
        }
        // Only the geometry file, of 4180 bytes, grows beyond the limit; its bytes reach the
        // disk when the headers are written.
        TFileSizeLimit limit(2048);
        EXPECT_THROW(w.Close(), EWriteError);
    }
    EXPECT_EQ(Files(), before) << "the previous set, and no temporary file";
}

TEST_F(ShapeExporterTest, CompanionsOfADottedBaseName) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"p.2024"_qs));
    // A name without an extension gets lowercase companions, an uppercase SHP gets uppercase ones,
    // and the dots in the folder name and in v1 or v2 are kept.
    WriteShapes(u"p.2024/land.v1"_qs, {Geom(kImPoint, {{1, 1}})});
    WriteShapes(u"p.2024/land.v2.SHP"_qs, {Geom(kImPoint, {{2, 2}})});
    QStringList files = QDir(Path(u"p.2024"_qs)).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{u"land.v1.dbf"_qs, u"land.v1.shp"_qs, u"land.v1.shx"_qs,
                                  u"land.v2.DBF"_qs, u"land.v2.SHP"_qs, u"land.v2.SHX"_qs}));
}

} // namespace
} // namespace corvane
