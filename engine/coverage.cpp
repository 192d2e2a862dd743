/*
 * Loads a polygon shapefile as the coverage and writes results back into a copy of it. Open reads
 * the .prj first and refuses a projected one, then loads each geometry into the caller's layer,
 * checking that its coordinates are radians of longitude and latitude and keying object n by row
 * n, and loads the attribute columns into Data. The other methods read those rows and geometries
 * by the same index, so Open must come first; Nodes2Layer and Path2Layer build point and line
 * objects from the patches, and SaveAs copies the coverage with added result columns.
 */
#include "engine/coverage.h"

#include "engine/engine_errors.h"
#include "foundation/core/numeric.h"
#include "foundation/core/points.h"
#include "foundation/core/quick_sort.h"
#include "foundation/jobs/parallel_chunks.h"
#include "foundation/variant/variant_errors.h"
#include "foundation/variant/variant_routines.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"
#include "tables/shape_exporter.h"
#include "tables/shape_importer.h"
#include "tables/table_file_names.h"
#include "tables/unidata.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <thread>

namespace corvane {

namespace {

// A weight above this, such as infinity, is written as this value.
constexpr double kLargestSavedWeight = 1e19;

const QString kReprojectHint =
    QStringLiteral("Reproject it to longitude/latitude in degrees first.");

// A .prj larger than this is no coordinate system description.
constexpr qint64 kMaxPrjSize = 1 << 20;

// The coverage's .prj (found whatever the case of its extension) as far as it was read.
struct TPrjReading {
    QString FileName;
    // All of it when it is kept; the first bytes of one too large to keep.
    QByteArray Text;
    // Why a .prj beside the coverage is not kept; empty when it is, or when there is none.
    QString LeftOut;
};

// Reads at most one byte past the limit, so a larger file is seen as too large without reading all
// of it. A dangling symbolic link passes the existence test through isSymLink and is then reported
// as not a regular file; when nothing is there, Text and LeftOut stay empty.
TPrjReading ReadPrj(const QString& shpFileName) {
    TPrjReading r;
    r.FileName = FindCompanionFile(shpFileName, QStringLiteral("prj"));
    const QFileInfo info(r.FileName);
    if (!info.exists() && !info.isSymLink())
        return r;
    // A FIFO or a device beside the coverage is not opened.
    if (!info.isFile()) {
        r.LeftOut = QStringLiteral("not a regular file");
        return r;
    }
    QFile prj(r.FileName);
    if (!prj.open(QIODevice::ReadOnly)) {
        r.LeftOut = QStringLiteral("cannot be read (%1)").arg(prj.errorString());
        return r;
    }
    r.Text = prj.read(kMaxPrjSize + 1);
    if (prj.error() != QFileDevice::NoError) {
        // A failed read keeps none of its bytes, so nothing from it is checked or kept as a
        // projection.
        r.Text.clear();
        r.LeftOut = QStringLiteral("cannot be read (%1)").arg(prj.errorString());
    } else if (r.Text.size() > kMaxPrjSize) {
        r.LeftOut = QStringLiteral("larger than 1 MiB");
    }
    return r;
}

// A .prj that names a projected system.
bool IsProjectedPrj(const QByteArray& text) {
    // WKT1 and both WKT2 keywords, with either bracket.
    static const QRegularExpression projected(
        QStringLiteral(R"(\b(PROJCS|PROJCRS|PROJECTEDCRS)\s*[\[(])"),
        QRegularExpression::CaseInsensitiveOption);
    // Only ASCII keywords are searched for, so a Latin-1 reading of any bytes is enough; the
    // leading \b keeps a longer word ending in these letters from matching.
    return projected.match(QString::fromLatin1(text)).hasMatch();
}

// Radians within ±360° of longitude and ±90° of latitude; -0.0 becomes +0.0 so that one point
// is one point in the topology.
void CheckAndNormalizeNodes(TGeomObject& g, int row) {
    // The negated comparisons also reject NaN coordinates, for which every comparison is false.
    TDoublePoint* nodes = g.cPoint();
    const double maxLon = 2 * std::numbers::pi, maxLat = std::numbers::pi / 2;
    for (int i = 0; i < g.NP(); ++i) {
        TDoublePoint& p = nodes[i];
        if (!(std::fabs(p.x) <= maxLon) || !(std::fabs(p.y) <= maxLat))
            throw EEngine(QStringLiteral("Patch %1 has coordinates (%2, %3) outside longitude "
                                         "±360° and latitude ±90°: the coverage is not in "
                                         "geographic coordinates. ")
                              .arg(row)
                              .arg(RadToDeg(p.x))
                              .arg(RadToDeg(p.y)) +
                          kReprojectHint);
        // Adding +0.0 turns -0.0 into +0.0 and leaves every other value unchanged.
        p.x += 0.0;
        p.y += 0.0;
    }
    if (g.NP() >= 2)
        g.ComputecBox();
}

const TGeomObject& GeomAt(const TMapObjectContainer& layer, int n) {
    return static_cast<const TGeomObject&>(*layer.Obj(n));
}

} // namespace

// The same comparison that SortedValues sorts with, so two values are one class exactly when
// UniqueValues would merge them.
bool SameClassValue(const TVariant& a, const TVariant& b) {
    return CompareVariants(a, b, true) == 0;
}

TShapefile::TShapefile(const QString& fileName) : FileName(fileName) {}

void TShapefile::Open(TMapObjectContainer& storeLayer) {
    // The layer pointer is set before anything can fail, so GetGeom and SaveAs use this layer even
    // after a failed Open.
    refStoreLayer = &storeLayer;
    storeLayer.DestroyAndRemoveAll();
    Projection.clear();
    ProjectionFileName.clear();
    ProjectionLeftOut.clear();
    TPrjReading prj = ReadPrj(FileName);
    // A .prj too large to keep is still looked at as far as it was read: one that names a
    // projected system there is one.
    if (IsProjectedPrj(prj.Text))
        throw EEngine(QStringLiteral("The coverage's .prj names a projected coordinate system. ") +
                      kReprojectHint);
    // A kept .prj is written out with the copy; one left out is only recorded with its name and
    // the reason.
    if (prj.LeftOut.isEmpty()) {
        Projection = std::move(prj.Text);
    } else {
        ProjectionFileName = prj.FileName;
        ProjectionLeftOut = prj.LeftOut;
    }
    TESRIShapeImporter reader(FileName);
    reader.Open();
    RowCount = 0;
    ColCount = reader.ColumnCount();
    ColDefs.clear();
    for (int c = 0; c < ColCount; ++c)
        ColDefs.push_back(reader.GetColumnDef(c));
    TESRIShapeImporter::TRecords records;
    // The rows before a broken one stay loaded, as when they were read one by one.
    auto keep = [&] {
        // Moves the read geometries into the layer and the values into Data and sets RowCount to
        // the number moved, so the table and the layer stay the same length.
        storeLayer.SetCapacity(static_cast<int>(records.Objects.size()));
        for (auto& g : records.Objects)
            storeLayer.AddObj(std::move(g));
        RowCount = static_cast<int>(records.Objects.size());
        Data = std::move(records.Values);
    };
    try {
        // Each geometry is checked and normalised, then keyed by its row number.
        reader.ReadAll(records, [](int32_t row, TGeomObject& g) {
            CheckAndNormalizeNodes(g, row);
            g.SetId({TVariant(row)});
        });
    } catch (...) {
        keep();
        throw;
    }
    keep();
}

int TShapefile::ColByName(const QString& name) const {
    const QString upper = name.toUpper();
    for (int c = 0; c < ColCount; ++c)
        if (ColDefs[c].Name.toUpper() == upper)
            return c;
    return -1;
}

const TGeomObject& TShapefile::GetGeom(int n) const {
    return GeomAt(*refStoreLayer, n);
}

double TShapefile::NodeResistance(int n) const {
    const TVariant& v = Data[NodeResistanceColumn][n];
    // A null or empty cell raises a type-cast error instead of being read as a number.
    if (v.IsNull() || v.IsEmpty())
        RaiseVariantTypeCast(v.VarType(), varDouble);
    return TUnidata::Variant2Type(v, kUniNumber).DoubleValue();
}

TArrayOfVariant TShapefile::SortedValues(int col) const {
    const TArrayOfVariant& values = Data[col];
    // Sorting positions instead of the values moves integers, not variants; the order is the same.
    std::vector<int> order(values.size());
    // Positions 0 to n-1 are sorted by the values they point to; the size test keeps QuickSort
    // from being called on an empty or one-item range.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    if (order.size() >= 2)
        QuickSort(order.data(), 0, static_cast<int>(order.size()) - 1,
                  [&](int a, int b) { return CompareVariants(values[a], values[b], true) < 0; });
    TArrayOfVariant sorted;
    sorted.reserve(values.size());
    for (int i : order)
        sorted.push_back(values[i]);
    return sorted;
}

TArrayOfVariant TShapefile::UniqueValues(int col, TArrayOfInteger* frequencies) const {
    const TArrayOfVariant sorted = SortedValues(col);
    TArrayOfVariant result;
    TArrayOfInteger counts;
    for (const TVariant& v : sorted) {
        // Values equal in sort order are neighbours, so each run of them becomes one entry.
        // Example: sorted 1, 1, 2, 5, 5, 5 give 1, 2, 5 with counts 2, 1, 3.
        if (!result.empty() && SameClassValue(v, result.back())) {
            ++counts.back();
            continue;
        }
        result.push_back(v);
        counts.push_back(1);
    }
    if (frequencies)
        *frequencies = std::move(counts);
    return result;
}

void TShapefile::Nodes2Layer(const TGeomObjectFactory& drawableClass,
                             TMapObjectContainer& resultLayer) const {
    // The objects come from the caller's factory on this thread while the centroids are
    // computed on the others; then the points and keys are set on all.
    const size_t rows = static_cast<size_t>(RowCount);
    std::vector<TDoublePoint> centres(rows);
    std::vector<std::unique_ptr<TGeomObject>> points(rows);
    std::exception_ptr centroidFailure;
    {
        // The centroid work uses one worker fewer than the processors, but at least one, as this
        // thread is busy with the factory. A failure there is caught and rethrown only after the
        // jthread is joined at the end of the block; if the factory throws, the join still comes
        // first, so the captured references stay valid.
        std::jthread centroids([&] {
            try {
                ParallelChunks(
                    RowCount, 1024,
                    [&](int64_t first, int64_t last) {
                        for (int64_t r = first; r < last; ++r)
                            centres[static_cast<size_t>(r)] =
                                GetGeom(static_cast<int>(r)).GravityCenter(true);
                    },
                    std::max(LogicalProcessorCount() - 1, 1));
            } catch (...) {
                centroidFailure = std::current_exception();
            }
        });
        for (auto& o : points)
            o = drawableClass();
    }
    if (centroidFailure)
        std::rethrow_exception(centroidFailure);
    // Each object gets its row as its key and its row's centroid as its single point.
    ParallelChunks(RowCount, 4096, [&](int64_t first, int64_t last) {
        for (int64_t r = first; r < last; ++r) {
            TGeomObject& o = *points[static_cast<size_t>(r)];
            o.SetId({TVariant(int32_t(r))});
            o.SetFromCoordPoints(1, &centres[static_cast<size_t>(r)], kImPoint);
        }
    });
    // The new objects are appended after any already in the layer, which is not emptied.
    resultLayer.SetCapacity(resultLayer.ObjCount() + RowCount);
    for (auto& o : points)
        resultLayer.AddObj(std::move(o));
}

void TShapefile::Path2Layer(const TNodePath& path, const TMapObjectContainer& nodesLayer,
                            const TGeomObjectFactory& drawableClass,
                            TMapObjectContainer& resultLayer) {
    if (path.empty())
        return;
    std::vector<TDoublePoint> line;
    line.reserve(path.size());
    // In a layer built by Nodes2Layer the first node is the patch's centroid, so the line runs
    // from centroid to centroid in path order; an empty path adds nothing.
    for (int patch : path)
        line.push_back(GeomAt(nodesLayer, patch).cPoint()[0]);
    std::unique_ptr<TGeomObject> o = drawableClass();
    o->SetId({TVariant(int32_t(0))});
    o->SetFromCoordPoints(static_cast<int>(line.size()), line.data(), kImLine);
    resultLayer.AddObj(std::move(o));
}

void TShapefile::SaveAs(const QString& newFileName, const TArrayOfArrayOfInteger& auxData1,
                        const QString& auxData1NamePrefix,
                        const TArrayOfArrayOfEdgeWeight& auxData2,
                        const QString& auxData2NamePrefix, const TArrayOfArrayOfInteger& auxData3,
                        const QString& auxData3NamePrefix) const {
    auto checkRows = [this](const auto& runs) {
        for (const auto& run : runs)
            if (static_cast<int>(run.size()) != RowCount)
                throw EEngine(
                    QStringLiteral("Results do not match the coverage's %1 rows").arg(RowCount));
    };
    // All runs are checked before the writer is made; each must hold one value per row.
    checkRows(auxData1);
    checkRows(auxData2);
    checkRows(auxData3);
    TESRIShapeExporter writer(newFileName);
    for (const auto& def : ColDefs)
        writer.AddColumn(def.Name, def.StorageType, def.Len);
    const TExtUnitype int32Type = TExtUnitype::Create(varInteger);
    const TExtUnitype doubleType = TExtUnitype::Create(varDouble);
    // Example: prefix "CL" with two runs adds the columns CL1 and CL2.
    for (size_t k = 0; k < auxData1.size(); ++k)
        writer.AddColumn(auxData1NamePrefix + QString::number(k + 1), int32Type, 0);
    for (size_t k = 0; k < auxData2.size(); ++k)
        writer.AddColumn(auxData2NamePrefix + QString::number(k + 1), doubleType, 0);
    for (size_t k = 0; k < auxData3.size(); ++k)
        writer.AddColumn(auxData3NamePrefix + QString::number(k + 1), int32Type, 0);
    writer.SetProjection(Projection);
    writer.CreateOnDisk();
    // c runs on from the coverage's columns through all three results, in the order their columns
    // were added.
    for (int r = 0; r < RowCount; ++r) {
        int c = 0;
        for (; c < ColCount; ++c)
            writer.SetVData(c, Data[c][r]);
        for (const auto& run : auxData1)
            writer.SetVData(c++, TVariant(run[r]));
        for (const auto& run : auxData2)
            writer.SetVData(c++, TVariant(std::min(run[r], kLargestSavedWeight)));
        for (const auto& run : auxData3)
            writer.SetVData(c++, TVariant(run[r]));
        // The geometry is object r of the layer, so the layer that Open filled must still hold the
        // coverage's rows in order.
        writer.SetImageObject(static_cast<TGeomObject&>(*refStoreLayer->Obj(r)));
        writer.AppendRecord();
    }
    writer.Close();
}

} // namespace corvane
