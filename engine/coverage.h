#pragma once

#include "engine/topology.h"
#include "foundation/core/arrays.h"
#include "foundation/graph/graph.h"
#include "foundation/variant/variant.h"
#include "tables/external_data_file.h"

#include <QString>

#include <vector>

namespace corvane {

class TGeomObject;
class TMapObjectContainer;

// Whether a patch's class value a is the class value b: the equality of the order the distinct
// values are sorted in (UniqueValues), so that a value chosen from them selects exactly the
// patches counted for it.
bool SameClassValue(const TVariant& a, const TVariant& b);

// The loaded coverage: the attribute table of a polygon shapefile, one row per patch, with the
// patches' geometries in a layer that it does not own. Row n, object n of the layer and patch n
// of the graph are one patch.
class TShapefile {
public:
    explicit TShapefile(const QString& fileName);

    // Reads the shapefile into the table and the layer (emptied first), and its .prj, which is
    // left out when it cannot be read whole. The coverage must be in geographic degrees: a .prj
    // that names a projected system is refused.
    void Open(TMapObjectContainer& storeLayer);
    // Writes a copy with, after the coverage's own columns, one column per run of each result:
    // prefix1 + k (integers), prefix2 + k (doubles, above 1e19 written as 1e19), prefix3 + k;
    // with the coverage's .prj beside it when it has one.
    void SaveAs(const QString& newFileName, const TArrayOfArrayOfInteger& auxData1,
                const QString& auxData1NamePrefix, const TArrayOfArrayOfEdgeWeight& auxData2,
                const QString& auxData2NamePrefix, const TArrayOfArrayOfInteger& auxData3,
                const QString& auxData3NamePrefix) const;

    // The first column whose name matches, ignoring case; -1 when none.
    int ColByName(const QString& name) const;
    const TGeomObject& GetGeom(int n) const;
    // The individual resistance of patch n from NodeResistanceColumn.
    double NodeResistance(int n) const;
    TArrayOfVariant SortedValues(int col) const;
    // The distinct values in ascending order, with their counts when frequencies is given.
    TArrayOfVariant UniqueValues(int col, TArrayOfInteger* frequencies = nullptr) const;

    // One point object per patch at its centroid, keyed [row].
    void Nodes2Layer(const TGeomObjectFactory& drawableClass,
                     TMapObjectContainer& resultLayer) const;
    // A line through the first node of each path patch's object in nodesLayer, keyed [0].
    static void Path2Layer(const TNodePath& path, const TMapObjectContainer& nodesLayer,
                           const TGeomObjectFactory& drawableClass,
                           TMapObjectContainer& resultLayer);

    const QString FileName;
    int RowCount = 0;
    int ColCount = 0;
    std::vector<TExternalDataFile::TColumnDef> ColDefs;
    // Data[c][r]: column c of row r.
    std::vector<TArrayOfVariant> Data;
    int NodeResistanceColumn = -1;
    // The .prj beside the coverage as read by Open; empty when it has none or it is left out.
    QByteArray Projection;
    // The .prj Open left out, and why (not a regular file, unreadable or too large); both empty
    // when it is kept or there is none.
    QString ProjectionFileName;
    QString ProjectionLeftOut;

private:
    TMapObjectContainer* refStoreLayer = nullptr;
};

} // namespace corvane
