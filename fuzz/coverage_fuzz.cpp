#include "fuzz_support.h"
#include "shapefile_seeds.h"

#include "engine/coverage.h"
#include "engine/topology.h"
#include "foundation/core/errors.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

// A coverage (geometry, attribute and .prj files) loaded as the engine loads it, then its
// topology built stage by stage and its patches' centroids.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    using TTopology = TShapefileTopology;
    const std::vector<QByteArray> parts = fuzz::SplitParts(data, size, 3);
    const QString shp = fuzz::InputFile(QStringLiteral("cov.shp"), parts[0]);
    fuzz::InputFile(QStringLiteral("cov.dbf"), parts[1]);
    fuzz::InputFile(QStringLiteral("cov.prj"), parts[2]);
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
    std::vector<QByteArray> row =
        ShapefileSeed({Geometry(kImArea, Square(0, 0)), Geometry(kImArea, Square(1, 0)),
                       Geometry(kImArea, holed)});
    std::vector<QByteArray> grid =
        ShapefileSeed({Geometry(kImArea, Square(0, 0)), Geometry(kImArea, Square(1, 0)),
                       Geometry(kImArea, Square(0, 1)), Geometry(kImArea, Square(1, 1))});
    std::vector<QByteArray> withNull =
        ShapefileSeed({Geometry(kImArea, Square(0, 0)), TVariant::Null()});
    return {JoinParts({row[0], row[1], geographic}), JoinParts({grid[0], grid[1]}),
            JoinParts({withNull[0], withNull[1], QByteArrayLiteral("PROJCS[\"x\"]")})};
}

} // namespace corvane::fuzz
