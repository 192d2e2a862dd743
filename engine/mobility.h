#pragma once

#include "engine/mst.h"
#include "foundation/core/arrays.h"
#include "foundation/variant/variant.h"

#include <QString>

#include <memory>
#include <vector>

namespace corvane {

class TShapefile;
class TWeightMatrix;

// The classes of a coverage's class column: its distinct values in ascending order and each
// patch's class among them.
class TMobilityClasses {
public:
    TMobilityClasses(const TShapefile& shapefile, const QString& classColumnName);
    virtual ~TMobilityClasses() = default;

    // The position of value among the class values, compared by value in the order the values
    // were sorted by; a text is first read as a value of the column's type. -1 when absent.
    int ClassIndexOf(const TVariant& value) const;

    const TShapefile& refShapefile;
    TArrayOfVariant NodeClassValues;
    // Per patch, its class index, -1 when it has none.
    TArrayOfInteger NodeClassIndexCache;
};

// Patch class resistance: per class value, a resistance in each value column of a TAB-separated
// table.
class TMobilityTable : public TMobilityClasses {
public:
    TMobilityTable(const QString& fileName, const TShapefile& shapefile, double defaultResistance);

    // The class resistance of patch n in the current column; NaN without a class.
    double NodeResistance(int n) const;
    int CurrentColumn() const { return fCurrentColumn; }
    // Clamped to the value columns.
    void SetCurrentColumn(int value);

    // Entry 0 names the class column, the others the value columns.
    TArrayOfString ColumnNames;
    // The file's class values the coverage lacks, each quoted and followed by a space.
    QString MissingValues;

private:
    struct TContents;
    static std::shared_ptr<TContents> ReadFile(const QString& fileName);
    TMobilityTable(const std::shared_ptr<TContents>& contents, const TShapefile& shapefile,
                   double defaultResistance);

    std::vector<TArrayOfWeight> fTable;
    int fCurrentColumn = 0;
};

// Class-to-class transfer resistance from a TAB-separated square matrix of class values.
class TMobilityMatrix : public TMobilityClasses {
public:
    TMobilityMatrix(const QString& fileName, const TShapefile& shapefile, double defaultResistance);
    ~TMobilityMatrix() override;

    // Between the classes of patches r and c; NaN when either has none.
    double TransferResistance(int r, int c) const;

    QString MissingValues;

private:
    struct TContents;
    static std::shared_ptr<TContents> ReadFile(const QString& fileName);
    TMobilityMatrix(const std::shared_ptr<TContents>& contents, const TShapefile& shapefile,
                    double defaultResistance);

    std::unique_ptr<TWeightMatrix> fMatrix;
};

} // namespace corvane
