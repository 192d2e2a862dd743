/*
 * Fuzzes the shapefile readers. The input splits into a geometry file and an attribute file,
 * written as in.shp and in.dbf. The full importer walks every record, reading each column as text
 * and building each geometry that passes the blob check. The geometry-only importer then walks the
 * same geometry file. Each stage catches Exception on its own, so a broken attribute file still
 * lets the geometry file be read.
 */
#include "fuzz_support.h"
#include "shapefile_seeds.h"

#include "foundation/core/errors.h"
#include "graphics/geom_object.h"
#include "tables/dbase_importer.h"
#include "tables/shape_importer.h"

// A shapefile's geometry and attribute files: every record, its values and its geometry; then
// the geometry file alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    const std::vector<QByteArray> parts = fuzz::SplitParts(data, size, 2);
    const QString shp = fuzz::InputFile(QStringLiteral("in.shp"), parts[0]);
    fuzz::InputFile(QStringLiteral("in.dbf"), parts[1]);
    try {
        TESRIShapeImporter r(shp);
        r.Open();
        while (r.NextRecord()) {
            for (int c = 0; c < r.ColumnCount(); ++c)
                r.GetVDataAsText(c);
            // A geometry is built only from a non-null image that IsValidGeometryBlob accepts;
            // Area is called only to use the built object, and its result is dropped.
            if (!r.Image().IsNull() && IsValidGeometryBlob(r.Image()))
                TGeomObject::CreateFromVariantGeom(r.Image())->Area();
        }
    } catch (const Exception&) {
    }
    try {
        TESRIShapeGeometryImporter g(shp);
        g.Open();
        while (g.NextRecord())
            g.GetVData(0);
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    // Each seed keeps only the .shp and .dbf of the written shapefile, in the order the target
    // splits them; the .shx is left out.
    auto geometryAndTable = [](const std::vector<TVariant>& images) {
        const TShapefileFiles files = ShapefileSeed(images);
        return JoinParts({files.Shp, files.Dbf});
    };
    std::vector<QByteArray> seeds;
    seeds.push_back(geometryAndTable(
        {Geometry(kImPoint, {{19.5, 52.25}}), Geometry(kImPoint, {{-3, 40}}), TVariant::Null()}));
    // One point image given three nodes.
    seeds.push_back(geometryAndTable({Geometry(kImPoint, {{1, 2}, {3, 4}, {5, 6}})}));
    seeds.push_back(geometryAndTable(
        {Geometry(kImLine, {{0, 0}, {1, 1}, {2, 0}}), Geometry(kImLine, {{5, 5}, {6, 7}})}));
    // Two unit squares three degrees apart go into one node list, so the area image holds two
    // closed rings.
    std::vector<TDoublePoint> twoRings = Square(0, 0);
    for (const TDoublePoint& p : Square(3, 0))
        twoRings.push_back(p);
    seeds.push_back(geometryAndTable(
        {Geometry(kImArea, Square(0, 0)), Geometry(kImArea, twoRings), TVariant::Null()}));
    // The geometry file alone.
    seeds.push_back(ShapefileSeed({Geometry(kImArea, Square(10, 10))}).Shp);
    return seeds;
}

} // namespace corvane::fuzz
