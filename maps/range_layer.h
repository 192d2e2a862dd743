#pragma once

#include "maps/data_source_layer.h"
#include "tables/unidata.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace corvane {

// Which bounds a range has.
enum TMapRangeSpan : int32_t {
    rsHiBounded = 0,   // only an upper bound
    rsLoBounded = 1,   // only a lower bound
    rsBothBounded = 2, // both
    rsSingle = 3,      // one value: both bounds equal
    rsBlank = 4,       // no bounds: the range of null values
};

// A range as the user typed it; an empty bound is absent.
struct TTextMapRange {
    QString Lo;
    QString Hi;
    TLegendSlotData LegendSlot;

    friend bool operator==(const TTextMapRange&, const TTextMapRange&) = default;
};
using TArrayOfTextMapRange = std::vector<TTextMapRange>;

// The typed form of a range: null for an absent bound.
struct TUnidataMapRange {
    TUnidata Lo;
    TUnidata Hi;
    TMapRangeSpan Span = rsBlank;
};

// A typed series, parallel to its text series.
struct TUnidataMapRanges {
    // Every bound of the series is a number in the user's locale.
    bool AreNumeric = true;
    std::vector<TUnidataMapRange> Vals;
};

// The display text of a range: " - ", the single value, "> Lo", "Lo - Hi" or "< Hi".
QString RangeText(const TTextMapRange& R);
// Numbers include the lower bound and exclude the upper one, texts include both; a null value
// matches only the blank range, and a value that cannot be compared with the bounds (a text that
// is no number against numbers, a BLOB) matches none.
bool MatchRange(const TVariant& Value, const TUnidataMapRange& R);
// The series typed as numbers when every bound reads as one in the user's locale, else as texts.
TUnidataMapRanges TextRangesToUnidataRanges(const TArrayOfTextMapRange& Ranges);
// Bounds that do not convert become null; bounds given high first are swapped.
TUnidataMapRange TextRangeToUnidataRange(const TTextMapRange& R, bool AsNumbers);

// A data-source layer that styles each record's object by classifying one value per record (or
// two) against ordered series of ranges: series 1 gives the row and series 2 the column of the
// automatic drawer. The ranges make the legend, one entry per range.
//
// The application's result layers are range layers read from the map template and filled by
// code: the objects are added directly (AddObj), coloured by range row with ObjAssignAutoDrawer
// (o, row) for row < NoRanges1, or all given drawer (0, 0) with SetDefaultObjectDrawers, and
// emptied with DestroyAndRemoveAll. Such a layer never opens its sources.
class TRangeMapLayer : public TDataSourceMapLayer {
public:
    TRangeMapLayer();
    ~TRangeMapLayer() override;

    int NoRanges1() const { return int(fRanges1.size()); }
    int NoRanges2() const { return int(fRanges2.size()); }
    // At least 1: an empty series counts as one range.
    int NoValidRanges1() const { return std::max(NoRanges1(), 1); }
    int NoValidRanges2() const { return std::max(NoRanges2(), 1); }

    // Ranges are numbered from 1; ERangeError for a number outside the series.
    TTextMapRange GetRange1(int n) const;
    TTextMapRange GetRange2(int n) const;
    // The series first grows with blank ranges to reach n (from 1).
    void SetRange1(int n, const TTextMapRange& Value);
    void SetRange2(int n, const TTextMapRange& Value);
    void SetRange2LegendLabel(int n, const QString& ALegendText);
    // Empties both series; the drawers stay.
    void ClearRanges();
    const TArrayOfTextMapRange& Ranges1() const { return fRanges1; }
    const TArrayOfTextMapRange& Ranges2() const { return fRanges2; }

    // Appends a series-1 range; its drawer (owned by the table from now on) goes to column 0 of
    // its row.
    void QuickAddRange(const QString& ALo, const QString& AHi, std::unique_ptr<TDrawer> ADrawer,
                       const QString& ALegendText);
    void QuickAddRangeSingle(const QString& Value, std::unique_ptr<TDrawer> ADrawer,
                             const QString& ALegendText);
    // One single-value range per value; each further row gets a copy of ADrawer.
    void QuickAddRangeSet(const TArrayOfString& Values, std::unique_ptr<TDrawer> ADrawer,
                          const QString& ALegendText);
    // A graduated series: n break values give n + 1 ranges (below the first, between each two,
    // from the last on) with drawers graded from FirstDrawer to LastDrawer and legend texts from
    // ALegendTexts where given. Nothing without break values.
    void QuickAddCartogram(const TArrayOfString& ARanges, std::unique_ptr<TDrawer> FirstDrawer,
                           std::unique_ptr<TDrawer> LastDrawer, const TArrayOfString& ALegendTexts);

    // Expressions evaluated per record.
    QString Range1ExprStr;
    QString Range2ExprStr;
    QString Range1LegendHeader;
    QString Range2LegendHeader;
    // The text of a label layer's objects.
    QString LabelExprStr;
    // Where every label object sits.
    TDrawablePosition Dummy = dpCENTROID;

    void SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const override;
    void LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) override;
    // Row by row, NoValidRanges2 drawers each; the table grows to cover them.
    void ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows) override;

    int GetLegendSeries1Count() const override;
    int GetLegendSeries2Count() const override;
    QString GetLegendSeries1HeaderForDisplay() const override;
    QString GetLegendSeries2Header() const override;
    QString GetLegendSeries2Label(int n) const override;
    TLegendSlotData GetLegendSlot1ForDisplay(int n) const override;
    TLegendSlotData* GetLegendSlot1Raw(int n) override;

    // Drawer (0, 0) without a series-1 expression; else the drawer of the first matching range
    // of each series; none when a series matches nothing.
    TArrayOfDrawer GetRecordDrawers() override;
    // Also compiles the range and label expressions and types the series.
    void OpenSources() override;
    void CloseSources() override;
    // An object of the default class; point kinds at the centroid reduced to a point; a label
    // layer's object carries the label text, and an empty text gives no object.
    std::unique_ptr<TAbstractDrawable> GenerateObject0(const TVariant& ImV,
                                                       const TArrayOfVariant& Key) override;
    void SynchronizeLabelText(int n, bool& Changed, bool& ScheduledForDelete) override;

protected:
    std::unique_ptr<TMapLayer> NewOfSameClass() const override;

private:
    // The 0-based index of the first range of the typed series that Value matches; -1 for none.
    static int FirstMatch(const TUnidataMapRanges& Ranges, const TVariant& Value);
    std::unique_ptr<TDBExpression> CompileRangeExpression(const QString& Text) const;
    QString LabelTextOfRecord();

    TArrayOfTextMapRange fRanges1;
    TArrayOfTextMapRange fRanges2;
    std::unique_ptr<TDBExpression> R1Ex;
    std::unique_ptr<TDBExpression> R2Ex;
    TUnidataMapRanges UR1;
    TUnidataMapRanges UR2;
    std::unique_ptr<TDBExpression> LEx;
};

} // namespace corvane
