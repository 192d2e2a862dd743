#pragma once

#include "fuzz_support.h"

#include "foundation/core/numeric.h"
#include "graphics/geom_object.h"
#include "tables/shape_exporter.h"

#include <vector>

namespace corvane::fuzz {

// A geometry of nodes given in degrees.
inline TVariant Geometry(int imType, const std::vector<TDoublePoint>& degrees) {
    std::vector<TDoublePoint> nodes;
    for (const TDoublePoint& p : degrees)
        nodes.push_back({DegToRad(p.x), DegToRad(p.y)});
    return TGeomObject::CreateFromCoordPoints(int(nodes.size()), nodes.data(), imType)
        ->AsVariantGeom();
}

// The clockwise ring of the unit square whose south-west corner is (x, y), in degrees.
inline std::vector<TDoublePoint> Square(double x, double y) {
    return {{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}, {x, y}};
}

// The files of a shapefile written by the system's writer.
struct TShapefileFiles {
    QByteArray Shp;
    QByteArray Dbf;
    QByteArray Shx;
};

// A shapefile of one record per image with its class, resistance and name.
inline TShapefileFiles ShapefileSeed(const std::vector<TVariant>& images) {
    const QString shp = InputFile(QStringLiteral("seed.shp"), {});
    {
        TESRIShapeExporter w(shp);
        w.AddField(QStringLiteral("KLASA"), 'N', 5, 0);
        w.AddField(QStringLiteral("OPOR"), 'N', 12, 4);
        w.AddField(QStringLiteral("NAZWA"), 'C', 10, 0);
        w.CreateOnDisk();
        for (size_t i = 0; i < images.size(); ++i) {
            w.SetVData(0, TVariant(int32_t(i % 3 + 1)));
            w.SetVData(1, TVariant(1.5 * double(i)));
            w.SetVData(2, TVariant(QStringLiteral("płat %1").arg(i)));
            w.SetImage(images[i]);
            w.AppendRecord();
        }
        w.Close();
    }
    return {FileBytes(shp), FileBytes(InputPath(QStringLiteral("seed.dbf"))),
            FileBytes(InputPath(QStringLiteral("seed.shx")))};
}

} // namespace corvane::fuzz
