/*
 * Tests the two shapefile importers. TESRIShapeImporter pairs each geometry record with a row of
 * the dBase table beside it. TESRIShapeGeometryImporter reads the geometry file alone and numbers
 * its records in a Key column. Input comes from ogr2ogr fed with WKT texts, or from bytes built by
 * the shared helpers. TShape turns a record's image into its type, node counts per part and nodes
 * in degrees, so expected shapes can be written as literals.
 */
#include "tables/shape_importer.h"

#include "foundation/core/numeric.h"
#include "foundation/io/stream.h"
#include "graphics/geom_object.h"
#include "tables/dbase_importer.h"

#include "tables/table_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::MakeShp;
using testing::PointContent;
using testing::PolyContent;
using testing::TXY;

// The geometry of the current record: type, parts and nodes in degrees.
struct TShape {
    // 0 with no parts or nodes is what ShapeOf gives for a Null image.
    int ImType = 0;
    // Node counts per part, as the expected values show: two rings of five nodes give {5, 5}.
    std::vector<int32_t> Parts;
    std::vector<TXY> Nodes;

    bool operator==(const TShape& o) const {
        if (ImType != o.ImType || Parts != o.Parts || Nodes.size() != o.Nodes.size())
            return false;
        // Type and parts must match exactly, while nodes may differ by up to 1e-12 degrees.
        for (size_t i = 0; i < Nodes.size(); ++i)
            if (std::abs(Nodes[i].x - o.Nodes[i].x) > 1e-12 ||
                std::abs(Nodes[i].y - o.Nodes[i].y) > 1e-12)
                return false;
        return true;
    }
    // Lets gtest print a TShape in failure messages.
    friend void PrintTo(const TShape& s, std::ostream* os) {
        *os << "type " << s.ImType << " parts";
        for (int32_t p : s.Parts)
            *os << ' ' << p;
        *os << " nodes";
        for (const TXY& p : s.Nodes)
            *os << " (" << p.x << ' ' << p.y << ')';
    }
};

TShape ShapeOf(const TGeomObject& g) {
    TShape s;
    s.ImType = g.ImType();
    s.Parts.assign(g.Sub(), g.Sub() + g.NoSub());
    for (int i = 0; i < g.NP(); ++i)
        s.Nodes.push_back({RadToDeg(g.cPoint()[i].x), RadToDeg(g.cPoint()[i].y)});
    return s;
}

TShape ShapeOf(const TVariant& image) {
    // A Null image gives the empty TShape; any other image must be a valid geometry blob before it
    // is decoded.
    if (image.IsNull())
        return TShape();
    EXPECT_TRUE(IsValidGeometryBlob(image));
    return ShapeOf(*TGeomObject::CreateFromVariantGeom(image));
}

class ShapeImporterTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString file = m_dir.filePath(name);
        testing::WriteFileBytes(file, bytes);
        return file;
    }

    // A shapefile made by GDAL from WKT texts, one record per text with its number as attribute.
    QString FromWkt(const QString& name, const QStringList& wkts) {
        // One row per WKT text, quoted because WKT holds commas, with its 1-based number as the
        // num attribute.
        QByteArray csv = "WKT,num\n";
        for (int i = 0; i < wkts.size(); ++i)
            csv += "\"" + wkts[i].toUtf8() + "\"," + QByteArray::number(i + 1) + "\n";
        Write(name + u".csv"_qs, csv);
        // The .csvt file gives the column types, so num becomes an integer of width 5 instead of
        // text.
        Write(name + u".csvt"_qs, "WKT,Integer(5)\n");
        // ogr2ogr runs inside the temporary folder, so the relative names resolve there;
        // KEEP_GEOM_COLUMNS=NO keeps the WKT text out of the attributes and leaves num alone.
        const auto run =
            testing::RunTool(testing::FindTool(u"ogr2ogr"_qs),
                             {u"-f"_qs, u"ESRI Shapefile"_qs, name + u".shp"_qs, name + u".csv"_qs,
                              u"-oo"_qs, u"KEEP_GEOM_COLUMNS=NO"_qs},
                             m_dir.path());
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        return m_dir.filePath(name + u".shp"_qs);
    }

    QTemporaryDir m_dir;
};

TEST_F(ShapeImporterTest, ReadsWhatGdalWrites) {
    CORVANE_REQUIRE_TOOL(ogr2ogr, "ogr2ogr");
    struct Case {
        const char* name;
        QStringList wkts;
        int32_t shapeType;
        std::vector<TShape> shapes;
    };
    // Each multi-geometry becomes one object. A multipoint is one point object of three nodes, two
    // line strings are one line of four nodes, and two polygons are one area with two rings. The
    // measured line has shape type 23 and keeps only X and Y.
    const std::vector<Case> cases = {
        {"points",
         {u"POINT (10 20)"_qs, u"POINT (-5 45.5)"_qs},
         1,
         {{kImPoint, {1}, {{10, 20}}}, {kImPoint, {1}, {{-5, 45.5}}}}},
        {"multipoint",
         {u"MULTIPOINT (1 2,3 4,5 6)"_qs},
         8,
         {{kImPoint, {3}, {{1, 2}, {3, 4}, {5, 6}}}}},
        {"lines",
         {u"LINESTRING (0 0,1 1,2 0)"_qs, u"MULTILINESTRING ((0 0,1 0),(5 5,6 6))"_qs},
         3,
         {{kImLine, {3}, {{0, 0}, {1, 1}, {2, 0}}},
          {kImLine, {4}, {{0, 0}, {1, 0}, {5, 5}, {6, 6}}}}},
        {"measured", {u"LINESTRING M (1 2 5,3 4 6)"_qs}, 23, {{kImLine, {2}, {{1, 2}, {3, 4}}}}},
        {"polygons",
         {u"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))"_qs,
          u"MULTIPOLYGON (((20 0,20 1,21 1,20 0)),((30 0,30 1,31 1,30 0)))"_qs},
         5,
         {{kImArea,
           {5, 5},
           {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}},
          {kImArea,
           {4, 4},
           {{20, 0}, {20, 1}, {21, 1}, {20, 0}, {30, 0}, {30, 1}, {31, 1}, {30, 0}}}}},
    };
    for (const Case& c : cases) {
        TESRIShapeImporter r(FromWkt(QString::fromLatin1(c.name), c.wkts));
        r.Open();
        // The report starts with the shape type and its name, followed by a line taken from the
        // table file.
        EXPECT_TRUE(
            r.Report.startsWith(QStringLiteral("Shape type: %1 (%2)\r\nSignature 03h")
                                    .arg(c.shapeType)
                                    .arg(TESRIShapeGeometryImporter::ShapeTypeName(c.shapeType))))
            << r.Report.toStdString();
        ASSERT_EQ(r.ColumnNames(), TArrayOfString{u"num"_qs});
        for (size_t i = 0; i < c.shapes.size(); ++i) {
            ASSERT_TRUE(r.NextRecord()) << c.name;
            EXPECT_EQ(r.CurrentRecord(), int(i + 1));
            // num, declared as Integer(5), is read back as a 32-bit integer.
            EXPECT_EQ(r.GetVData(0), TVariant(int32_t(i + 1)));
            EXPECT_EQ(ShapeOf(r.Image()), c.shapes[i]) << c.name << " record " << i + 1;
        }
        EXPECT_FALSE(r.NextRecord()) << c.name;
        // After the last record, the whole geometry file has been consumed.
        EXPECT_EQ(r.BytesRead(), r.FileSize());
    }
}

TEST_F(ShapeImporterTest, NullShapesStillConsumeTheirAttributes) {
    CORVANE_REQUIRE_TOOL(ogr2ogr, "ogr2ogr");
    // The empty WKT text gives a record with a Null shape. It must still take the table's second
    // row so that record 3 gets num 3.
    TESRIShapeImporter r(FromWkt(u"nulls"_qs, {u"POINT (1 1)"_qs, u""_qs, u"POINT (3 3)"_qs}));
    r.Open();
    std::vector<std::pair<TVariant, TShape>> read;
    while (r.NextRecord())
        read.push_back({r.GetVData(0), ShapeOf(r.Image())});
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].first, TVariant(int32_t(2)));
    EXPECT_TRUE(read[1].second.Nodes.empty());
    EXPECT_EQ(read[2].first, TVariant(int32_t(3)));
    EXPECT_EQ(read[2].second, (TShape{kImPoint, {1}, {{3, 3}}}));
}

TEST_F(ShapeImporterTest, HandMadeRecords) {
    // A point content followed by 12 filler bytes, both covered by its content length; the next
    // record must be found through that length and not through the point's own size.
    const QByteArray padded = PointContent({7, 8}) + QByteArray(12, '\x55');
    const QString name =
        Write(u"hand.shp"_qs,
              MakeShp(3, {
                             // A ring without its closing point gets one.
                             PolyContent(5, {0}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}),
                             // M values are optional.
                             PolyContent(23, {0}, {{1, 1}, {2, 2}}),
                             PolyContent(23, {0}, {{1, 1}, {2, 2}}, {0.5, 0.25}),
                             // A content longer than its shape: the next record follows it.
                             padded,
                             QByteArray("\0\0\0\0", 4),
                             PointContent({90, -90}),
                             PolyContent(3, {0}, {}),
                         }));
    // The header says PolyLine, yet each record is read by its own type code. The records are a
    // polygon, PolyLineM with and without M values, a point, a 4-byte Null, and a PolyLine without
    // points that reads as a Null image.
    TESRIShapeGeometryImporter r(name);
    r.Open();
    // Without a table file, the report holds only the shape type line.
    EXPECT_EQ(r.Report, u"Shape type: 3 (PolyLine)\r\n"_qs);
    // The geometry-only reader has a single integer column, Key, holding the record number.
    EXPECT_EQ(r.ColumnNames(), TArrayOfString{u"Key"_qs});
    EXPECT_EQ(r.GetColumnDef(0).StorageType.T, varInteger);
    const std::vector<TShape> expected = {
        {kImArea, {5}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {kImLine, {2}, {{1, 1}, {2, 2}}},
        {kImLine, {2}, {{1, 1}, {2, 2}}},
        {kImPoint, {1}, {{7, 8}}},
        {},
        {kImPoint, {1}, {{90, -90}}},
        {},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(r.NextRecord()) << i;
        EXPECT_EQ(ShapeOf(r.Image()), expected[i]) << "record " << i + 1;
        EXPECT_EQ(r.GetVData(0), TVariant(int32_t(i + 1)));
    }
    EXPECT_FALSE(r.NextRecord());

    // SetToBegin rewinds, so reading restarts at record 1.
    r.SetToBegin();
    ASSERT_TRUE(r.NextRecord());
    EXPECT_EQ(r.CurrentRecord(), 1);
    EXPECT_EQ(ShapeOf(r.Image()), expected[0]);
}

TEST_F(ShapeImporterTest, PolygonRingsFromPartIndices) {
    struct Case {
        const char* what;
        std::vector<int32_t> starts;
        std::vector<TXY> points;
        TShape shape;
    };
    // Rings follow both part starts and where the nodes close. A closing node equal to another
    // ring's start does not split a ring, and a ring touching its own start stays whole. An open
    // first ring gets its first node appended. With the part start 9 beyond the 8 points, the
    // split falls where the first ring closes.
    const Case cases[] = {
        {"a second ring through the first ring's start",
         {0, 5},
         {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}},
         {kImArea,
          {5, 5},
          {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}}},
        {"a ring touching its own start stays one ring",
         {0},
         {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}, {1, -1}, {0, 0}},
         {kImArea, {7}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}, {1, -1}, {0, 0}}}},
        {"an open first ring is closed on its own",
         {0, 3},
         {{0, 0}, {0, 1}, {1, 1}, {5, 5}, {5, 6}, {6, 6}, {5, 5}},
         {kImArea, {4, 4}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {5, 5}, {5, 6}, {6, 6}, {5, 5}}}},
        {"part indices beyond the points leave the node list to tell the rings",
         {0, 9},
         {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {5, 5}, {5, 6}, {6, 6}, {5, 5}},
         {kImArea, {4, 4}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {5, 5}, {5, 6}, {6, 6}, {5, 5}}}},
    };
    for (const Case& c : cases) {
        // Each case overwrites rings.shp; the reader of the case before lived in the loop body and
        // is gone by then.
        TESRIShapeGeometryImporter r(
            Write(u"rings.shp"_qs, MakeShp(5, {PolyContent(5, c.starts, c.points)})));
        r.Open();
        ASSERT_TRUE(r.NextRecord()) << c.what;
        EXPECT_EQ(ShapeOf(*r.ImageObject()), c.shape) << c.what;
        // ImageParts must agree with the parts of the decoded image.
        EXPECT_EQ(r.ImageParts(), c.shape.Parts) << c.what;
    }
}

TEST_F(ShapeImporterTest, UnsupportedShapeTypes) {
    QByteArray z;
    // A type 13 record of 40 zero bytes. Open reads the header without error, and only the first
    // NextRecord throws.
    testing::PutLE<int32_t>(z, 13);
    z.append(QByteArray(40, '\0'));
    TESRIShapeGeometryImporter r(Write(u"z.shp"_qs, MakeShp(13, {z})));
    r.Open();
    EXPECT_EQ(r.Report, u"Shape type: 13 (PolyLineZ)\r\n"_qs);
    try {
        r.NextRecord();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Nieobsługiwany typ obrazu PolyLineZ"_qs);
    }
    // An unknown code is named by its number.
    EXPECT_EQ(TESRIShapeGeometryImporter::ShapeTypeName(99), u"99"_qs);
}

TEST_F(ShapeImporterTest, HeaderOnly) {
    TESRIShapeGeometryImporter r(Write(u"empty.shp"_qs, MakeShp(5, {})));
    r.Open();
    EXPECT_FALSE(r.NextRecord());
    // A header-only file is exactly 100 bytes and yields no record.
    EXPECT_EQ(r.FileSize(), 100);
}

TEST_F(ShapeImporterTest, BadFilesGiveTheFormatError) {
    const QByteArray ring = PolyContent(5, {0}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}});
    const QByteArray good = MakeShp(5, {ring});
    // with and withLE overwrite 4 bytes of a copy of the good file, as a big- or little-endian
    // int32, for header fields and content fields respectively.
    auto with = [&](int at, int32_t v) {
        QByteArray s = good;
        QByteArray b;
        testing::PutBE<int32_t>(b, v);
        s.replace(at, 4, b);
        return s;
    };
    auto withLE = [&](int at, int32_t v) {
        QByteArray s = good;
        QByteArray b;
        testing::PutLE<int32_t>(b, v);
        s.replace(at, 4, b);
        return s;
    };
    // The polygon content starts at 108, after the 100-byte header and the 8-byte record header;
    // the part count is at +36 after type and box, and the point count at +40.
    const int content = 108;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Every case must end in EReadError with the one format message, whether Open or NextRecord
    // finds the fault; counts near 2^31, negative counts and cut files all fall under it.
    const Case cases[] = {
        {"wrong file code", with(0, 9993)},
        {"shorter than the header", good.left(60)},
        {"record header cut", good.left(104)},
        {"content cut", good.left(good.size() - 1)},
        {"content length beyond the file", with(104, 0x7FFFFFFF)},
        {"negative content length", with(104, -2)},
        {"content too short for its type", with(104, 1)},
        {"point count beyond the content", withLE(content + 40, 5)},
        {"point count of 2^31 - 1", withLE(content + 40, 0x7FFFFFFF)},
        {"negative point count", withLE(content + 40, -1)},
        {"part count beyond the content", withLE(content + 36, 1000)},
        {"negative part count", withLE(content + 36, -4)},
        {"multipoint count beyond the content",
         MakeShp(8, {QByteArray("\x08\0\0\0", 4) + QByteArray(32, '\0') + "\xFF\xFF\0\0"})},
        {"point without coordinates", MakeShp(1, {QByteArray("\x01\0\0\0", 4)})},
    };
    int n = 0;
    for (const Case& c : cases) {
        TESRIShapeGeometryImporter r(Write(QStringLiteral("bad%1.shp").arg(++n), c.bytes));
        try {
            // Open is inside the try because a bad header already fails there.
            r.Open();
            while (r.NextRecord()) {
            }
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"Zły format pliku SHP"_qs) << c.what;
        }
    }
}

TEST_F(ShapeImporterTest, AttributesBesideTheGeometryFile) {
    // A folder with a dot and a geometry file without an extension: the table is x.DBF beside it.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"a.b"_qs));
    Write(u"a.b/x"_qs,
          MakeShp(1, {PointContent({1, 2}), PointContent({3, 4}), PointContent({5, 6})}));
    // Two table rows for three geometry records.
    Write(u"a.b/x.DBF"_qs, testing::MakeDbf({{"NAME", 'C', 4}}, {{"one"}, {"two"}}));
    // a.DBF in the parent folder is what a split at the folder's dot would find, and it must not
    // be used.
    Write(u"a.DBF"_qs, testing::MakeDbf({{"WRONG", 'C', 4}}, {}));
    TESRIShapeImporter r(m_dir.filePath(u"a.b/x"_qs));
    r.Open();
    EXPECT_EQ(r.ColumnNames(), TArrayOfString{u"NAME"_qs});
    ASSERT_TRUE(r.NextRecord());
    EXPECT_EQ(r.GetVData(0), TVariant(u"one"_qs));
    ASSERT_TRUE(r.NextRecord());
    EXPECT_EQ(r.GetVDataAsText(0), u"two"_qs);
    EXPECT_EQ(ShapeOf(r.Image()), (TShape{kImPoint, {1}, {{3, 4}}}));
    EXPECT_FALSE(r.NextRecord()) << "the table ends first";

    // SetToBegin rewinds the table together with the geometry.
    r.SetToBegin();
    ASSERT_TRUE(r.NextRecord());
    EXPECT_EQ(r.GetVData(0), TVariant(u"one"_qs));
}

TEST_F(ShapeImporterTest, MissingTableFailsToOpen) {
    TESRIShapeImporter r(Write(u"alone.shp"_qs, MakeShp(1, {PointContent({1, 2})})));
    // TESRIShapeImporter needs the table file beside the geometry, so without one Open throws
    // EStreamError.
    EXPECT_THROW(r.Open(), EStreamError);
}

} // namespace
} // namespace corvane
