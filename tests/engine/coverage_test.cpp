/*
 * Checks how TShapefile loads a polygon coverage written by WriteCoverage: its rows, its columns
 * and each patch's geometry in radians, sorted unique values, refusal of projected or out-of-range
 * data, and the node and path layers built from the loaded patches. Each test writes its shapefile
 * into a QTemporaryDir, constructs TShapefile on the .shp path and calls Open with a
 * TMapObjectContainer before using any other member. A second reader works record by record
 * through TESRIShapeImporter and serves as the reference that Open's rows, values and nodes must
 * equal. It is used both for generated grids with index files and for a hand-made coverage without
 * one.
 */
#include "bench/cell_coverage.h"
#include "coverage_files.h"
#include "engine/coverage.h"
#include "engine/engine_errors.h"
#include "foundation/core/numeric.h"
#include "foundation/io/stream.h"
#include "foundation/variant/variant_errors.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"
#include "tables/same_records.h"
#include "tables/shape_importer.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace corvane;
using namespace corvane::test;
using corvane::testing::TFieldSpec;

namespace {

// Two unit squares side by side, 19°–20° and 20°–21° east at 50° north, with a numeric CLASS
// column and a text NAME column; patch 1's record holds CLASS 2 and NAME "right".
TCoverageSpec TwoSquares() {
    return {{Square(19, 50), Square(20, 50)},
            {{"CLASS", 'N', 4}, {"NAME", 'C', 8}},
            {{"10", "left"}, {"2", "right"}}};
}

} // namespace

TEST(CoverageTest, LoadsRowsAndGeometry) {
    QTemporaryDir dir;
    TShapefile coverage(WriteCoverage(dir.path(), "land.v2", TwoSquares()));
    TMapObjectContainer layer;
    coverage.Open(layer);
    EXPECT_EQ(coverage.RowCount, 2);
    EXPECT_EQ(coverage.ColCount, 2);
    ASSERT_EQ(layer.ObjCount(), 2);
    // Ids are the row number, so patch 1's id is the single value 1, and coordinates come back
    // converted from degrees to radians, so its first point is (20°, 50°) in radians.
    const TGeomObject& g = coverage.GetGeom(1);
    EXPECT_EQ(g.Id(), (TArrayOfVariant{TVariant(int32_t(1))}));
    EXPECT_DOUBLE_EQ(g.cPoint()[0].x, DegToRad(20));
    EXPECT_DOUBLE_EQ(g.cPoint()[0].y, DegToRad(50));
    // Column lookup ignores case, so "name" finds NAME and "Class" finds CLASS; an unknown name
    // gives -1.
    EXPECT_EQ(coverage.ColByName("name"), 1);
    EXPECT_EQ(coverage.ColByName("Class"), 0);
    EXPECT_EQ(coverage.ColByName("area"), -1);
    // Data is indexed by column first, then by row, so Data[1][0] is the NAME of patch 0.
    EXPECT_EQ(coverage.Data[1][0].ToText(), "left");
    // Loading again empties the layer first.
    coverage.Open(layer);
    EXPECT_EQ(layer.ObjCount(), 2);
}

TEST(CoverageTest, ValuesSortByValue) {
    QTemporaryDir dir;
    TCoverageSpec spec;
    for (const char* v : {"3", "1", "3", "2", "10", ""}) {
        spec.Rings.push_back(Square(19, 50));
        spec.Records.push_back({v});
    }
    spec.Fields = {{"CLASS", 'N', 4}};
    TShapefile coverage(WriteCoverage(dir.path(), "c", spec));
    TMapObjectContainer layer;
    coverage.Open(layer);
    TArrayOfInteger counts;
    // Unique values come in numeric order with the null from the empty record first, so "10"
    // follows "3" rather than sorting before it as text would; the counts run parallel, and "3"
    // occurs twice.
    const TArrayOfVariant u = coverage.UniqueValues(0, &counts);
    ASSERT_EQ(u.size(), 5u);
    EXPECT_TRUE(u[0].IsNull());
    EXPECT_EQ(u[1].ToText(), "1");
    EXPECT_EQ(u[2].ToText(), "2");
    EXPECT_EQ(u[3].ToText(), "3");
    EXPECT_EQ(u[4].ToText(), "10");
    EXPECT_EQ(counts, (TArrayOfInteger{1, 1, 1, 2, 1}));
    // With CLASS as the resistance column, row 4's value 10 is its resistance, while row 5's empty
    // record holds a null that cannot convert, so it throws.
    coverage.NodeResistanceColumn = 0;
    EXPECT_EQ(coverage.NodeResistance(4), 10.0);
    EXPECT_THROW(coverage.NodeResistance(5), EVariantError);
}

TEST(CoverageTest, EmptyAndOddCoverages) {
    QTemporaryDir dir;
    TMapObjectContainer layer;
    {
        // A declared column but no patches: zero rows, an empty layer and no unique values.
        TShapefile coverage(WriteCoverage(dir.path(), "none", {{}, {{"A", 'N', 3}}, {}}));
        coverage.Open(layer);
        EXPECT_EQ(coverage.RowCount, 0);
        EXPECT_EQ(layer.ObjCount(), 0);
        EXPECT_TRUE(coverage.UniqueValues(0).empty());
    }
    {
        // No attribute column at all, a null shape among the patches.
        TShapefile coverage(WriteCoverage(
            dir.path(), "nocols", {{Square(19, 50), {}, Square(21, 50)}, {}, {{}, {}, {}}}));
        coverage.Open(layer);
        EXPECT_EQ(coverage.ColCount, 0);
        // The null shape in the middle still counts as a row, with no points.
        EXPECT_EQ(coverage.RowCount, 3);
        EXPECT_EQ(coverage.GetGeom(1).NP(), 0);
    }
    {
        TCoverageSpec spec;
        spec.Fields = {{"N", 'N', 5}};
        // 300 records in one column, each arriving in order so the last holds "299".
        for (int i = 0; i < 300; ++i) {
            spec.Rings.push_back(Square(19 + i * 0.001, 50));
            spec.Records.push_back({QByteArray::number(i)});
        }
        TShapefile coverage(WriteCoverage(dir.path(), "many", spec));
        coverage.Open(layer);
        EXPECT_EQ(coverage.RowCount, 300);
        EXPECT_EQ(coverage.Data[0].size(), 300u);
        EXPECT_EQ(coverage.Data[0][299].ToText(), "299");
    }
}

TEST(CoverageTest, RefusesProjectedCoverages) {
    QTemporaryDir dir;
    TMapObjectContainer layer;
    // Metres, not degrees.
    TShapefile metres(
        WriteCoverage(dir.path(), "utm", {{Square(500000, 5500000)}, {{"A", 'N', 3}}, {{"1"}}}));
    // Coordinates in the hundreds of thousands cannot be degrees, so Open throws EEngine naming
    // longitude/latitude.
    try {
        metres.Open(layer);
        FAIL() << "a projected coverage loaded";
    } catch (const EEngine& e) {
        EXPECT_TRUE(e.Message().contains("longitude/latitude")) << e.Message().toStdString();
    }
    // Degrees in range, but the .prj says projected.
    const QString shp =
        WriteCoverage(dir.path(), "prj", {{Square(19, 50)}, {{"A", 'N', 3}}, {{"1"}}});
    // The .prj is found beside the .shp even with an upper-case extension; its WKT1 PROJCS root
    // marks the coverage as projected although the coordinates are in range.
    corvane::testing::WriteFileBytes(dir.filePath("prj.PRJ"),
                                     "PROJCS[\"ETRS89 / Poland CS92\",GEOGCS[\"ETRS89\"]]");
    TShapefile projected(shp);
    EXPECT_THROW(projected.Open(layer), EEngine);
    // The WKT2 PROJCRS root, and a BOUNDCRS whose source is projected, are refused the same way.
    for (const char* wkt : {"PROJCRS[\"ETRS89 / Poland CS92\",BASEGEOGCRS[\"ETRS89\"]]",
                            "BOUNDCRS[SOURCECRS[ProjectedCRS (\"x\")]]"}) {
        corvane::testing::WriteFileBytes(dir.filePath("prj.PRJ"), wkt);
        EXPECT_THROW(TShapefile(shp).Open(layer), EEngine) << wkt;
    }
    // One too large to keep says so at its start.
    corvane::testing::WriteFileBytes(dir.filePath("prj.PRJ"),
                                     "PROJCS[\"ETRS89 / Poland CS92\",GEOGCS[\"ETRS89\"]]" +
                                         QByteArray(2'000'000, ' '));
    // 2,000,000 trailing spaces make the .prj large; the projected root at its start is still
    // recognised, and the message names a projected coordinate system.
    try {
        TShapefile(shp).Open(layer);
        ADD_FAILURE() << "a large .prj naming a projected system loaded";
    } catch (const EEngine& e) {
        EXPECT_TRUE(e.Message().contains("projected coordinate system"))
            << e.Message().toStdString();
    }
    // A geographic .prj loads.
    corvane::testing::WriteFileBytes(dir.filePath("prj.PRJ"), "GEOGCS[\"GCS_WGS_1984\"]");
    // Geographic roots load without error, both WKT1 GEOGCS and WKT2 GEOGCRS.
    TShapefile geographic(shp);
    EXPECT_NO_THROW(geographic.Open(layer));
    corvane::testing::WriteFileBytes(dir.filePath("prj.PRJ"), "GEOGCRS[\"WGS 84\"]");
    EXPECT_NO_THROW(TShapefile(shp).Open(layer));
}

TEST(CoverageTest, NegativeZeroBecomesZero) {
    QTemporaryDir dir;
    TCoverageSpec spec;
    // The ring's west side lies on x = -0.0; signbit is checked as well because -0.0 == 0.0 holds
    // and would pass the first test alone.
    spec.Rings = {{{-0.0, 50}, {-0.0, 51}, {1, 51}, {1, 50}, {-0.0, 50}}};
    spec.Fields = {{"A", 'N', 3}};
    spec.Records = {{"1"}};
    TShapefile coverage(WriteCoverage(dir.path(), "z", spec));
    TMapObjectContainer layer;
    coverage.Open(layer);
    const double x = coverage.GetGeom(0).cPoint()[0].x;
    EXPECT_EQ(x, 0.0);
    EXPECT_FALSE(std::signbit(x));
}

TEST(CoverageTest, NodeAndPathLayers) {
    QTemporaryDir dir;
    TShapefile coverage(WriteCoverage(dir.path(), "two", TwoSquares()));
    TMapObjectContainer layer, nodes, paths;
    coverage.Open(layer);
    // Nodes2Layer and Path2Layer take a factory for each new object; here it makes plain
    // TGeomObjects.
    auto factory = [] { return std::make_unique<TGeomObject>(); };
    coverage.Nodes2Layer(factory, nodes);
    ASSERT_EQ(nodes.ObjCount(), 2);
    const auto& node = static_cast<const TGeomObject&>(*nodes.Obj(1));
    EXPECT_EQ(node.ImType(), kImPoint);
    EXPECT_EQ(node.Id(), (TArrayOfVariant{TVariant(int32_t(1))}));
    // Node 1 sits at the middle of its square: the longitude must lie within 1e-6 of 20.5°, the
    // latitude only within 1e-2 of 50.5°.
    EXPECT_NEAR(RadToDeg(node.cPoint()[0].x), 20.5, 1e-6);
    EXPECT_NEAR(RadToDeg(node.cPoint()[0].y), 50.5, 1e-2);
    // An empty path yields no line; the path {1, 0} yields one two-point line starting at node 1's
    // point and keyed 0.
    TShapefile::Path2Layer({}, nodes, factory, paths);
    EXPECT_EQ(paths.ObjCount(), 0);
    TShapefile::Path2Layer({1, 0}, nodes, factory, paths);
    ASSERT_EQ(paths.ObjCount(), 1);
    const auto& line = static_cast<const TGeomObject&>(*paths.Obj(0));
    EXPECT_EQ(line.ImType(), kImLine);
    EXPECT_EQ(line.NP(), 2);
    EXPECT_EQ(line.cPoint()[0], node.cPoint()[0]);
    EXPECT_EQ(line.Id(), (TArrayOfVariant{TVariant(int32_t(0))}));
}

TEST(CoverageTest, NodesOfPatchesAcrossTheDateLineLieInThem) {
    QTemporaryDir dir;
    // Patch 0 lies across ±180° in two parts, 179°..180° and -180°..-179.5°; patch 1 is its
    // neighbour west of -179.5°.
    const auto box = [](double west, double east) {
        return std::vector<corvane::testing::TXY>{
            {west, -17}, {west, -16}, {east, -16}, {east, -17}, {west, -17}};
    };
    TCoverageSpec spec;
    spec.Rings = {box(179, 180), box(-179.5, -179)};
    for (const auto& p : box(-180, -179.5))
        spec.Rings[0].push_back(p);
    // Patch 0's second ring is appended after its first five points, so Parts {0, 5} splits it
    // into two rings; patch 1's empty entry keeps a single ring starting at 0.
    spec.Parts = {{0, 5}, {}};
    spec.Fields = {{"A", 'N', 3}};
    spec.Records = {{"1"}, {"2"}};
    TShapefile coverage(WriteCoverage(dir.path(), "dateline", spec));
    TMapObjectContainer layer, nodes;
    coverage.Open(layer);
    ASSERT_EQ(coverage.GetGeom(0).NoSub(), 2);
    coverage.Nodes2Layer([] { return std::make_unique<TGeomObject>(); }, nodes);
    ASSERT_EQ(nodes.ObjCount(), 2);
    // The middles of the patches, 1.5° and 0.5° wide.
    const double centreLon[] = {179.75, -179.25};
    // Taken east of 180°, patch 0 spans 179° to 180.5°, so its middle is 179.75°. A plain average
    // of its longitudes, near 179 and near -180, would fall close to 0°, outside the patch.
    for (int r = 0; r < 2; ++r) {
        const TDoublePoint node = static_cast<const TGeomObject&>(*nodes.Obj(r)).cPoint()[0];
        EXPECT_TRUE(coverage.GetGeom(r).HasPointInside(node, true)) << "patch " << r;
        EXPECT_NEAR(RadToDeg(node.x), centreLon[r], 1e-6) << "patch " << r;
        EXPECT_NEAR(RadToDeg(node.y), -16.5, 1e-2) << "patch " << r;
    }
}

TEST(CoverageTest, RingsAreKeptAsTheFileGivesThem) {
    // Needs the ogrinfo tool to check the saved file.
    CORVANE_REQUIRE_TOOL(ogrinfo, "ogrinfo");
    QTemporaryDir dir;
    // Two squares meeting at one corner; the second ring passes through the first one's start.
    TCoverageSpec spec;
    spec.Fields = {{"A", 'N', 3}};
    spec.Records = {{"1"}};
    // The second square spans 18°–19° by 49°–50°, so its north-east corner (19, 50) is the first
    // ring's start point.
    std::vector<corvane::testing::TXY> rings = Square(19, 50);
    for (const auto& p : Square(18, 49))
        rings.push_back(p);
    spec.Rings = {rings};
    spec.Parts = {{0, 5}};
    TShapefile coverage(WriteCoverage(dir.path(), "corner", spec));
    TMapObjectContainer layer;
    coverage.Open(layer);
    const TGeomObject& g = coverage.GetGeom(0);
    ASSERT_EQ(g.NP(), 10);
    // Sub holds each ring's point count, here 5 and 5, so the shared corner neither merges nor
    // splits the rings.
    EXPECT_EQ(std::vector<int32_t>(g.Sub(), g.Sub() + g.NoSub()), (std::vector<int32_t>{5, 5}));

    const QString saved = dir.filePath("corner Results.shp");
    coverage.SaveAs(saved, {}, "td", {}, "smstpw", {}, "smstps");
    const QByteArray shp = corvane::testing::ReadFileBytes(saved);
    // The size is a 100-byte file header, an 8-byte record header, 44 bytes for shape type, box,
    // part count and point count, two 4-byte part starts, and ten 16-byte points.
    ASSERT_EQ(shp.size(), 100 + 8 + 44 + 2 * 4 + 10 * 16);
    // Offsets count from 108, where the record content begins: byte 36 holds the part count, and
    // bytes 44 and 48 hold the part starts 0 and 5.
    EXPECT_EQ(corvane::testing::GetLE<int32_t>(shp, 108 + 36), 2);
    EXPECT_EQ(corvane::testing::GetLE<int32_t>(shp, 108 + 44), 0);
    EXPECT_EQ(corvane::testing::GetLE<int32_t>(shp, 108 + 48), 5);
    const auto info = corvane::testing::OgrInfo(ogrinfo, saved);
    EXPECT_EQ(info.ExitCode, 0);
    EXPECT_TRUE(info.Err.isEmpty()) << info.Err.toStdString();
    // Two polygons of one ring each.
    const QRegularExpression twoPolygons(
        QStringLiteral(R"(MULTIPOLYGON \(\(\([^()]*\)\),\(\([^()]*\)\)\))"));
    // ogrinfo must read the saved patch as a multipolygon of two single-ring polygons.
    EXPECT_TRUE(twoPolygons.match(info.Out).hasMatch()) << info.Out.toStdString();
}

namespace {

// The coverage as it was loaded record by record: each patch's values and its object from the
// record's geometry, -0 made +0 and keyed by its row.
struct TRecordByRecord {
    // One object per record, in file order.
    std::vector<std::unique_ptr<TGeomObject>> Objects;
    // One array per column, each holding one value per record, laid out like TShapefile::Data.
    std::vector<TArrayOfVariant> Data;
};

// Builds the reference that Open must reproduce, by reading the .shp one record at a time.
TRecordByRecord LoadRecordByRecord(const QString& shp) {
    TRecordByRecord loaded;
    TESRIShapeImporter reader(shp);
    reader.Open();
    loaded.Data.resize(static_cast<size_t>(reader.ColumnCount()));
    while (reader.NextRecord()) {
        for (int c = 0; c < reader.ColumnCount(); ++c)
            loaded.Data[static_cast<size_t>(c)].push_back(reader.GetVData(c));
        std::unique_ptr<TGeomObject> g = reader.ImageObject();
        for (int i = 0; i < g->NP(); ++i) {
            // Adding 0.0 turns -0.0 into +0.0 under IEEE round-to-nearest and leaves every other
            // value unchanged.
            g->cPoint()[i].x += 0.0;
            g->cPoint()[i].y += 0.0;
        }
        // The box is computed only for objects of two or more points, so a null shape or a lone
        // point keeps none.
        if (g->NP() >= 2)
            g->ComputecBox();
        g->SetId({TVariant(int32_t(loaded.Objects.size()))});
        loaded.Objects.push_back(std::move(g));
    }
    return loaded;
}

void ExpectLoadedAsRecordByRecord(const QString& shp) {
    SCOPED_TRACE(shp.toStdString());
    const TRecordByRecord expected = LoadRecordByRecord(shp);
    TShapefile coverage(shp);
    TMapObjectContainer layer;
    coverage.Open(layer);
    ASSERT_EQ(coverage.RowCount, static_cast<int>(expected.Objects.size()));
    ASSERT_EQ(layer.ObjCount(), coverage.RowCount);
    // Every patch must equal its reference object under SameObject.
    for (int r = 0; r < coverage.RowCount; ++r)
        ASSERT_TRUE(corvane::testing::SameObject(*expected.Objects[r], coverage.GetGeom(r)))
            << "patch " << r;
    ASSERT_EQ(coverage.Data.size(), expected.Data.size());
    for (size_t c = 0; c < expected.Data.size(); ++c) {
        ASSERT_EQ(coverage.Data[c].size(), expected.Data[c].size());
        // Values are compared with SameVariant, so a null must meet a null, not just an equal
        // text.
        for (size_t r = 0; r < expected.Data[c].size(); ++r)
            ASSERT_TRUE(corvane::testing::SameVariant(expected.Data[c][r], coverage.Data[c][r]))
                << "column " << c << " patch " << r;
    }
    // The Nodes layer: each patch's centroid, keyed by its row.
    TMapObjectContainer nodes;
    coverage.Nodes2Layer([] { return std::make_unique<TGeomObject>(); }, nodes);
    ASSERT_EQ(nodes.ObjCount(), coverage.RowCount);
    for (int r = 0; r < coverage.RowCount; ++r) {
        TGeomObject point;
        point.SetId({TVariant(int32_t(r))});
        // Each node must be its reference object's GravityCenter(true), made into a point keyed by
        // its row.
        const TDoublePoint centre = expected.Objects[r]->GravityCenter(true);
        point.SetFromCoordPoints(1, &centre, kImPoint);
        ASSERT_TRUE(
            corvane::testing::SameObject(point, static_cast<const TGeomObject&>(*nodes.Obj(r))))
            << "node " << r;
    }
}

} // namespace

TEST(CoverageTest, LoadsAsRecordByRecordReadingDid) {
    QTemporaryDir dir;
    // Generated coverages in file and shuffled order, with their index files.
    for (const bool shuffled : {false, true}) {
        const QString shp = dir.filePath(shuffled ? "shuffled.shp" : "file.shp");
        bench::TCellCoverage(40, 40, 2, shuffled).Write(shp);
        ExpectLoadedAsRecordByRecord(shp);
    }
    // Without an index file: holes, null shapes, -0 and single nodes among the squares.
    TCoverageSpec spec;
    spec.Fields = {{"CLASS", 'N', 4}, {"NAME", 'C', 6}, {"SHARE", 'N', 8, 3}};
    for (int i = 0; i < 1300; ++i) {
        std::vector<corvane::testing::TXY> ring =
            Square(19 + 0.01 * (i % 50), 50 + 0.01 * (i / 50));
        std::vector<int32_t> parts;
        // Patches with i % 7 equal to 1 are null shapes, 2 are a lone point at (-0, -0), 3 are
        // squares with two coordinates set to -0, and 4 are squares followed by a second ring of
        // half size starting from (19.25, 50.25).
        switch (i % 7) {
        case 1:
            ring = {};
            break;
        case 2:
            ring = {{-0.0, -0.0}};
            break;
        case 3:
            ring[1].x = ring[2].y = -0.0;
            break;
        case 4:
            parts = {0, 5};
            for (const auto& p : Square(19.25, 50.25))
                ring.push_back({19.25 + (p.x - 19.25) / 2, 50.25 + (p.y - 50.25) / 2});
            break;
        default:
            break;
        }
        spec.Rings.push_back(ring);
        spec.Parts.push_back(parts);
        // CLASS is i mod 13, NAME is "las" unless i is a multiple of 3, and SHARE is i/7 to three
        // decimals; for i = 10 that gives "10", "las", "1.429".
        spec.Records.push_back(
            {QByteArray::number(i % 13), i % 3 ? "las" : "", QByteArray::number(i / 7.0, 'f', 3)});
    }
    ExpectLoadedAsRecordByRecord(WriteCoverage(dir.path(), "odd", spec));
}

TEST(CoverageTest, TheFirstBrokenPatchIsReported) {
    QTemporaryDir dir;
    TCoverageSpec spec;
    spec.Fields = {{"A", 'N', 5}};
    for (int i = 0; i < 1500; ++i) {
        spec.Rings.push_back(Square(19, 50));
        spec.Records.push_back({QByteArray::number(i)});
    }
    // Out of range at patch 900; then, in one file, the geometry file is cut inside patch 1300,
    // in the other inside patch 300.
    spec.Rings[900] = Square(500, 50);
    for (const int cut : {1300, 300}) {
        const QString shp = WriteCoverage(dir.path(), QStringLiteral("cut%1").arg(cut), spec);
        QByteArray bytes = corvane::testing::ReadFileBytes(shp);
        // Each record here takes 8 + 44 + 4 + 5·16 = 136 bytes, so the file ends 20 bytes into
        // record `cut`: a cut at 1300 leaves patch 900 whole, while a cut at 300 ends the file
        // before it.
        bytes.truncate(100 + qsizetype(cut) * (8 + 44 + 4 + 5 * 16) + 20);
        corvane::testing::WriteFileBytes(shp, bytes);
        TShapefile coverage(shp);
        TMapObjectContainer layer;
        try {
            coverage.Open(layer);
            FAIL() << "a broken coverage loaded";
        } catch (const EEngine& e) {
            // The range error is expected only when the cut lies after patch 900.
            EXPECT_EQ(cut, 1300);
            EXPECT_TRUE(e.Message().startsWith("Patch 900 has coordinates (500, 50)"))
                << e.Message().toStdString();
        } catch (const EReadError& e) {
            // With the cut before patch 900, the read error comes first and is what Open throws.
            EXPECT_EQ(cut, 300);
            EXPECT_EQ(e.Message(), "Zły format pliku SHP");
        }
    }
}
