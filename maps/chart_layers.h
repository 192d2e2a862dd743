#pragma once

#include "maps/data_source_layer.h"

#include <memory>
#include <vector>

namespace corvane {

class TDrawableGroup;

// One bar or slice of a chart: its size expression and its legend entry.
struct TChartSector {
    QString ExprStr;
    // The bar continues the previous sector's column.
    bool Stack = false;
    TLegendSlotData LegendSlot;

    friend bool operator==(const TChartSector&, const TChartSector&) = default;
};
using TArrayOfChartSector = std::vector<TChartSector>;

enum TChartOrientation : int32_t { coNormal = 0, coRotated = 1 };
// Where a bar chart's zero line sits on its point.
enum TBarChartAnchor : int32_t { baBaseline = 0, baCenter = 1, baWeighted = 2 };

// A data-source layer that draws a small diagram at every record's point: one part per sector,
// sized by the sector's expression, drawn with the automatic drawer of the sector's row (column
// 0). Lengths of the diagrams are in tenths of a millimetre on paper.
class TChartMapLayer : public TDataSourceMapLayer {
public:
    ~TChartMapLayer() override;

    const TArrayOfChartSector& Sectors() const { return fSectors; }
    TChartOrientation Orientation() const { return fOrientation; }
    void SetOrientation(TChartOrientation v) { fOrientation = v; }

    // The width (bars) or radius (pies) expression; empty for none.
    QString WidthExprStr;
    // Data units of a size value per centimetre (pies: per full circle); 0 for the default.
    double SizeUnitsPerCM = 0;
    // Data units of a width value per centimetre (pies: of the radius); 0 for the default.
    double WidthUnitsPerCM = 0;

    // Appends a sector; Drawer, when given, becomes the automatic drawer of its row (the table
    // owns it).
    void AddSector(const QString& ExprStr, bool Stack, std::unique_ptr<TDrawer> Drawer);
    // Copies of the expressions, stack flags and label texts of Value; the other legend fields
    // start empty.
    void SetSectors(const TArrayOfChartSector& Value);

    // Also compiles the size expressions and the width expression.
    void OpenSources() override;
    void CloseSources() override;
    // The drawer of every sector's row.
    TArrayOfDrawer GetRecordDrawers() override;
    // The drawer of every sector's row; one per row.
    void ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows) override;
    // The record's diagram replaces object n; drawers styled by hand stay, and a diagram moved
    // by hand stays where it was.
    void SynchronizeObject(int n, bool& Changed, bool& ScheduledForDelete) override;

    // One legend entry per sector, labelled by its expression when it has no label.
    int GetLegendSeries1Count() const override;
    int GetLegendSeries2Count() const override;
    QString GetLegendSeries1HeaderForDisplay() const override;
    QString GetLegendSeries2Header() const override;
    QString GetLegendSeries2Label(int n) const override;
    TLegendSlotData GetLegendSlot1ForDisplay(int n) const override;
    TLegendSlotData* GetLegendSlot1Raw(int n) override;

    // The data-source record, the chart's settings and sectors, then the kind's fields.
    void SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const override;
    void LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) override;

protected:
    // A chart kind of this image type: area drawers, one default drawer at (0, 0).
    explicit TChartMapLayer(TLayerImType ImType);

    // The words of the expression error messages.
    virtual QString SizeWord() const = 0;
    virtual QString WidthWord() const = 0;
    // The kind's own fields of the header record.
    virtual void SaveKindFields(TStreamer&) const {}
    virtual void LoadKindFields(TStreamer&) {}

    // The current record's sector values divided by d, null counting 0; empty when any of them
    // fails.
    std::vector<double> SectorValues(double d);
    // The width expression's value divided by d, or 1 / d without one; 0 for null or a failure.
    double WidthValue(double d);
    // A part of a diagram: the kind's point class on the record's geometry, reduced to its point.
    template <class T> static std::unique_ptr<T> DiagramPart(const TVariant& ImV);
    // Each part of a diagram made by the kind gets the drawer of the sector it shows.
    void AssignRecordDrawers(TAbstractDrawable& o, const TArrayOfDrawer& Drawers) override;

    std::vector<std::unique_ptr<TDBExpression>> SizeEx;
    std::unique_ptr<TDBExpression> WidthEx;
    TArrayOfChartSector fSectors;
    TChartOrientation fOrientation = coNormal;
    // The sector of each part of the diagram GenerateObject0 made last.
    std::vector<int> fPartSectors;

private:
    std::unique_ptr<TDBExpression> Compile(const QString& Text, const QString& Word) const;
    const TChartSector& SectorAt(int n) const;
};

// Groups of bars, one column per sector that does not stack on the previous one.
class TBarChartMapLayer : public TChartMapLayer {
public:
    TBarChartMapLayer();

    TBarChartAnchor Anchor() const { return fAnchor; }
    void SetAnchor(TBarChartAnchor v) { fAnchor = v; }
    // The gap between bar columns, in millimetres.
    double mmLeeSize = 0;

    // A group of the record's non-zero bars, null when it has none.
    std::unique_ptr<TAbstractDrawable> GenerateObject0(const TVariant& ImV,
                                                       const TArrayOfVariant& Key) override;

protected:
    std::unique_ptr<TMapLayer> NewOfSameClass() const override;
    QString SizeWord() const override;
    QString WidthWord() const override;
    void SaveKindFields(TStreamer& S) const override;
    void LoadKindFields(TStreamer& S) override;

private:
    TBarChartAnchor fAnchor = baBaseline;
};

// The settings and storage of a chart, diagrams without parts.
class TMosaicChartMapLayer : public TChartMapLayer {
public:
    TMosaicChartMapLayer();

    // An empty group carrying the key; null without sectors.
    std::unique_ptr<TAbstractDrawable> GenerateObject0(const TVariant& ImV,
                                                       const TArrayOfVariant& Key) override;

protected:
    std::unique_ptr<TMapLayer> NewOfSameClass() const override;
    QString SizeWord() const override;
    QString WidthWord() const override;
};

// Pies of slices following one another from the start angle, clockwise unless rotated.
class TPieChartMapLayer : public TChartMapLayer {
public:
    TPieChartMapLayer();

    // Degrees.
    double ChartStartAngle = 0;

    // A group of the record's slices (none when its values fail); null without sectors.
    std::unique_ptr<TAbstractDrawable> GenerateObject0(const TVariant& ImV,
                                                       const TArrayOfVariant& Key) override;

protected:
    std::unique_ptr<TMapLayer> NewOfSameClass() const override;
    QString SizeWord() const override;
    QString WidthWord() const override;
    void SaveKindFields(TStreamer& S) const override;
    void LoadKindFields(TStreamer& S) override;
};

} // namespace corvane
