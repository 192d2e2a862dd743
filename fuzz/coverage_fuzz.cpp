#include "fuzz_support.h"
#include "shapefile_seeds.h"

#include "engine/coverage.h"
#include "engine/topology.h"
#include "foundation/core/errors.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

// A coverage (geometry, attribute, .prj and index files) loaded as the engine loads it, then its
// topology built stage by stage and its patches' centroids. The index file comes last, so that
// inputs of three parts still stand for a coverage without one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    using TTopology = TShapefileTopology;
    const std::vector<QByteArray> parts = fuzz::SplitParts(data, size, 4);
    const QString shp = fuzz::InputFile(QStringLiteral("cov.shp"), parts[0]);
    fuzz::InputFile(QStringLiteral("cov.dbf"), parts[1]);
    fuzz::InputFile(QStringLiteral("cov.prj"), parts[2]);
    fuzz::InputFile(QStringLiteral("cov.shx"), parts[3]);
    try {
        TShapefile coverage(shp);
        TMapObjectContainer layer;
        coverage.Open(layer);
        const TTopology::TArrayOfPointReference points = TTopology::BuildRawPtsByBlocks(layer);
        const TTopology::TBlockInventory blocks =
            TTopology::BuildBlockInventory(points, layer, false);
        TTopology::TArrayOfConnection connections;
        int64_t memory = 0;
        TTopology::BuildConnectivity(
            points, blocks, layer.ObjCount(), [] { return false; }, connections, memory);
        TTopology::FindOrphans(points, blocks);
        TTopology::BuildAdjacency(connections, layer.ObjCount());
        TMapObjectContainer nodes;
        coverage.Nodes2Layer([] { return std::make_unique<TGeomObject>(); }, nodes);
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    const QByteArray geographic =
        QByteArrayLiteral("GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
                          "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
                          "0.0174532925199433]]");
    // Three patches in a row, two sharing a border, with a hole in the last.
    std::vector<TDoublePoint> holed = Square(3, 0);
    for (const TDoublePoint& p : Square(3.25, 0.25))
        holed.push_back({3.25 + (p.x - 3.25) / 2, 0.25 + (p.y - 0.25) / 2});
    const TShapefileFiles row =
        ShapefileSeed({Geometry(kImArea, Square(0, 0)), Geometry(kImArea, Square(1, 0)),
                       Geometry(kImArea, holed)});
    const TShapefileFiles grid =
        ShapefileSeed({Geometry(kImArea, Square(0, 0)), Geometry(kImArea, Square(1, 0)),
                       Geometry(kImArea, Square(0, 1)), Geometry(kImArea, Square(1, 1))});
    const TShapefileFiles withNull =
        ShapefileSeed({Geometry(kImArea, Square(0, 0)), TVariant::Null()});
    return {JoinParts({row.Shp, row.Dbf, geographic, row.Shx}),
            JoinParts({grid.Shp, grid.Dbf, {}, grid.Shx}),
            JoinParts({withNull.Shp, withNull.Dbf, QByteArrayLiteral("PROJCS[\"x\"]")}),
            // An index one entry short: the records are found from their headers.
            JoinParts({grid.Shp, grid.Dbf, geographic, grid.Shx.left(grid.Shx.size() - 8)})};
}

} // namespace corvane::fuzz
