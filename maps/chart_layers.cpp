/*
 * Turns each data record into a chart at the record's point: bars, pie slices, or an empty mosaic
 * group, with one part for each chart sector. OpenSources compiles one size expression per sector
 * and an optional width expression. Each kind's GenerateObject0 evaluates them through
 * SectorValues and WidthValue, builds a TDrawableGroup, and records in fPartSectors which sector
 * each part came from, so that AssignRecordDrawers can give each part its sector's drawer.
 * SynchronizeObject rebuilds one object, keeping its flags, moved position and own drawers. The
 * header is saved and loaded in one fixed order, with each kind's own fields last.
 */
#include "maps/chart_layers.h"

#include "data/db_expression.h"
#include "foundation/io/streamer.h"
#include "graphics/drawable_group.h"
#include "graphics/drawable_points.h"
#include "graphics/drawer_square.h"
#include "tables/unidata.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

// Stream version thresholds handed to ReadString, to the legend slot reader, and to the
// block-header test in LoadHeaderFromStreamer.
constexpr int32_t kWideVersion = 220;
constexpr int32_t kSectorLabelVersion = 106;
constexpr int32_t kBlockHeaderFirstVersion = 107;
constexpr int32_t kBlockHeaderLastVersion = 217;
constexpr double kTwoPi = 2 * std::numbers::pi;

bool LowByte(int32_t v) {
    // Only the low byte of a stored flag counts: 0x100 reads as false.
    return (v & 0xFF) != 0;
}

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// An angle reduced to [0, 2π).
double ReduceAngle(double a) {
    a = std::fmod(a, kTwoPi);
    if (a < 0)
        a += kTwoPi;
    // fmod of a tiny negative angle plus 2π can round to exactly 2π, which is folded to 0.
    return a >= kTwoPi ? 0 : a;
}

// A value of an expression as a number: null gives 0.
double NumberOrZero(TDBExpression& ex) {
    const TVariant v = ex.AsVariant();
    if (v.IsNull() || v.IsEmpty())
        return 0;
    // Conversion errors propagate; SectorValues and WidthValue catch them.
    return TUnidata::Variant2Type(v, kUniNumber).DoubleValue();
}

} // namespace

// ---- Chart base

TChartMapLayer::TChartMapLayer(TLayerImType ImType) {
    SetImType(ImType);
    fAutoDrawers->GetItem(0, 0);
    fCanBeCloned = true;
}

TChartMapLayer::~TChartMapLayer() {
    // Releases the expressions, which were compiled against DS.
    WidthEx.reset();
    SizeEx.clear();
}

void TChartMapLayer::AddSector(const QString& ExprStr, bool Stack,
                               std::unique_ptr<TDrawer> Drawer) {
    TChartSector s;
    s.ExprStr = ExprStr;
    s.Stack = Stack;
    fSectors.push_back(s);
    if (Drawer)
        fAutoDrawers->SetItem(0, int32_t(fSectors.size()) - 1, std::move(Drawer));
}

void TChartMapLayer::SetSectors(const TArrayOfChartSector& Value) {
    fSectors.clear();
    // Only the expression, the stack flag and the label are copied; the rest of each legend slot
    // starts afresh, and drawers are untouched.
    for (const TChartSector& v : Value) {
        TChartSector s;
        s.ExprStr = v.ExprStr;
        s.Stack = v.Stack;
        s.LegendSlot.LabelText = v.LegendSlot.LabelText;
        fSectors.push_back(s);
    }
}

const TChartSector& TChartMapLayer::SectorAt(int n) const {
    // Sector numbers are 1-based.
    if (n < 1 || n > int(fSectors.size()))
        throw ERangeError(QStringLiteral("Sector index out of bounds (%1)").arg(n));
    return fSectors[size_t(n - 1)];
}

std::unique_ptr<TDBExpression> TChartMapLayer::Compile(const QString& Text,
                                                       const QString& Word) const {
    auto ex = std::make_unique<TDBExpression>(DS.get());
    try {
        ex->Parse(Text, false);
    } catch (const Exception& e) {
        // The message names the word for the kind of expression and its text, then the parser's
        // own message after a carriage return.
        throw ELayerSourceError(QStringLiteral("Błąd w ") + Word + QStringLiteral(" <") + Text +
                                QStringLiteral(">\r") + e.Message());
    }
    return ex;
}

void TChartMapLayer::OpenSources() {
    // Cleared first so that reopening does not duplicate expressions; the base opens DS before
    // they are compiled against it.
    SizeEx.clear();
    WidthEx.reset();
    TDataSourceMapLayer::OpenSources();
    for (const TChartSector& s : fSectors)
        SizeEx.push_back(Compile(s.ExprStr, SizeWord()));
    if (!WidthExprStr.isEmpty())
        WidthEx = Compile(WidthExprStr, WidthWord());
}

void TChartMapLayer::CloseSources() {
    WidthEx.reset();
    SizeEx.clear();
    TDataSourceMapLayer::CloseSources();
}

std::vector<double> TChartMapLayer::SectorValues(double d) {
    std::vector<double> values;
    values.reserve(SizeEx.size());
    try {
        for (const auto& ex : SizeEx) {
            const double v = NumberOrZero(*ex) / d;
            // A non-finite value, or any evaluation error, drops the whole record to an empty
            // list, and the callers then build no parts.
            if (!std::isfinite(v))
                return {};
            values.push_back(v);
        }
    } catch (const Exception&) {
        return {};
    }
    return values;
}

double TChartMapLayer::WidthValue(double d) {
    if (!WidthEx)
        return 1 / d;
    try {
        const double v = NumberOrZero(*WidthEx) / d;
        return std::isfinite(v) ? v : 0;
    } catch (const Exception&) {
        return 0;
    }
}

template <class T> std::unique_ptr<T> TChartMapLayer::DiagramPart(const TVariant& ImV) {
    auto part = std::make_unique<T>();
    part->SetAsVariantGeom(ImV);
    // The record's geometry is reduced to a point, where the chart is drawn.
    part->DemoteToPoint();
    return part;
}

TArrayOfDrawer TChartMapLayer::GetRecordDrawers() {
    TArrayOfDrawer drawers;
    for (size_t i = 0; i < fSectors.size(); ++i)
        drawers.push_back(fAutoDrawers->GetItem(0, int32_t(i)));
    return drawers;
}

void TChartMapLayer::ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows) {
    const TArrayOfDrawer drawers = GetRecordDrawers();
    AD.insert(AD.end(), drawers.begin(), drawers.end());
    if (NoRows)
        *NoRows = 1;
}

void TChartMapLayer::AssignRecordDrawers(TAbstractDrawable& o, const TArrayOfDrawer& Drawers) {
    auto* group = dynamic_cast<TDrawableGroup*>(&o);
    // Per-part drawers are used only when the object is a group with exactly one recorded sector
    // per member; otherwise the plain list applies.
    if (!group || fPartSectors.size() != size_t(group->NoMembers())) {
        o.SetDrawers(Drawers);
        return;
    }
    TArrayOfDrawer bySector;
    for (int sector : fPartSectors)
        bySector.push_back(size_t(sector) < Drawers.size() ? Drawers[size_t(sector)] : nullptr);
    o.SetDrawers(bySector);
}

void TChartMapLayer::SynchronizeObject(int n, bool& Changed, bool& ScheduledForDelete) {
    Changed = false;
    ScheduledForDelete = false;
    TArrayOfDrawer drawers = GetRecordDrawers();
    std::unique_ptr<TAbstractDrawable> fresh;
    // No sectors means no drawers, and the object is scheduled for deletion, as when nothing is
    // generated.
    if (!drawers.empty())
        fresh = GenerateObject();
    if (!fresh) {
        ScheduledForDelete = true;
        return;
    }
    TAbstractDrawable* old = Obj(n);
    fresh->Flags = old->Flags;
    // With any of the layer-property flags set, the object keeps its own drawers. Clones of those
    // beyond the sector count go to fManualDrawers, which owns them, and are appended, so that
    // only the properties whose flags are clear are overridden from the layer's drawers.
    if (old->FlagsAny(kLayerPropsMask)) {
        const TArrayOfDrawer own = old->GetDrawers();
        std::vector<std::unique_ptr<TDrawer>> copies;
        for (size_t k = drawers.size(); k < own.size(); ++k)
            if (own[k]) {
                copies.push_back(own[k]->MakeClone());
                drawers.push_back(copies.back().get());
            }
        fManualDrawers->Append(std::move(copies));
        fresh->SetDrawers(own);
        fresh->OverrideDrawersProps(drawers, ~old->Flags & kLayerPropsMask);
    } else {
        AssignRecordDrawers(*fresh, drawers);
    }
    if (old->FlagsAny(kFlagMoved))
        fresh->MoveTo(old->AbstractPosition());
    delete RemoveObj(n);
    // Put back at the same index as the removed object.
    InsertObj(std::move(fresh), n);
    Changed = true;
}

// ---- Legend

int TChartMapLayer::GetLegendSeries1Count() const {
    return int(fSectors.size());
}

int TChartMapLayer::GetLegendSeries2Count() const {
    // Charts have one legend column.
    return 1;
}

QString TChartMapLayer::GetLegendSeries1HeaderForDisplay() const {
    return LegendBlockHeader.isEmpty() ? GetDisplayName() : LegendBlockHeader;
}

QString TChartMapLayer::GetLegendSeries2Header() const {
    return QString();
}

QString TChartMapLayer::GetLegendSeries2Label(int) const {
    return QString();
}

TLegendSlotData TChartMapLayer::GetLegendSlot1ForDisplay(int n) const {
    const TChartSector& s = SectorAt(n);
    TLegendSlotData slot = s.LegendSlot;
    // An empty label falls back to the expression text.
    if (slot.LabelText.isEmpty())
        slot.LabelText = s.ExprStr;
    return slot;
}

TLegendSlotData* TChartMapLayer::GetLegendSlot1Raw(int n) {
    // Called only for its range check; the pointer lasts until fSectors changes.
    SectorAt(n);
    return &fSectors[size_t(n - 1)].LegendSlot;
}

// ---- Header record

void TChartMapLayer::SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const {
    // The order here must mirror LoadHeaderFromStreamer field by field.
    TDataSourceMapLayer::SaveHeaderToStreamer(S, SaveDrawers);
    S.WriteWidestring(WidthExprStr);
    S.WriteDoubleLegacy(SizeUnitsPerCM);
    S.WriteDoubleLegacy(WidthUnitsPerCM);
    S.WriteInteger(fOrientation);
    S.WriteInteger(int32_t(fSectors.size()));
    for (const TChartSector& s : fSectors) {
        S.WriteWidestring(s.ExprStr);
        S.WriteInteger(s.Stack);
        WriteLegendSlot(S, s.LegendSlot);
    }
    SaveKindFields(S);
}

void TChartMapLayer::LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) {
    TDataSourceMapLayer::LoadHeaderFromStreamer(S, LoadDrawers);
    const int32_t v = S.Version;
    WidthExprStr = S.ReadString(kWideVersion);
    SizeUnitsPerCM = S.ReadDoubleLegacy();
    WidthUnitsPerCM = S.ReadDoubleLegacy();
    // Only the low byte holds the orientation; anything past coRotated is rejected.
    const int32_t orientation = S.ReadInteger() & 0xFF;
    if (orientation > coRotated)
        throw EReadError(QStringLiteral("Invalid chart orientation %1").arg(orientation));
    fOrientation = TChartOrientation(orientation);
    // An expression, a flag and the legend slot.
    const int64_t minSize = 8 + LegendSlotMinSize(v, kSectorLabelVersion);
    const int32_t n = S.ReadInteger();
    // A count that cannot fit in the bytes left is rejected before any sector is read: with 100
    // bytes left and 20 per sector, at most 5 pass.
    if (n < 0 || int64_t(n) * minSize > S.Size() - S.Position())
        throw EReadError(QStringLiteral("Invalid sector count %1").arg(n));
    fSectors.clear();
    for (int32_t i = 0; i < n; ++i) {
        const QString expr = S.ReadString(kWideVersion);
        const bool stack = LowByte(S.ReadInteger());
        AddSector(expr, stack, nullptr);
        ReadLegendSlot(S, fSectors.back().LegendSlot, kSectorLabelVersion);
    }
    // Stored with the sectors until the legend slots came.
    if (v >= kBlockHeaderFirstVersion && v <= kBlockHeaderLastVersion)
        LegendBlockHeader = S.ReadString(kWideVersion);
    // Each kind's fields come last, as in the save.
    LoadKindFields(S);
}

// ---- Bars

TBarChartMapLayer::TBarChartMapLayer() : TChartMapLayer(litBARCHART) {}

std::unique_ptr<TMapLayer> TBarChartMapLayer::NewOfSameClass() const {
    return std::make_unique<TBarChartMapLayer>();
}

QString TBarChartMapLayer::SizeWord() const {
    return QStringLiteral("zmiennej długości");
}

QString TBarChartMapLayer::WidthWord() const {
    return QStringLiteral("zmiennej szerokości");
}

void TBarChartMapLayer::SaveKindFields(TStreamer& S) const {
    // The gap between columns, in millimetres.
    S.WriteInteger(fAnchor);
    S.WriteDoubleLegacy(mmLeeSize);
}

void TBarChartMapLayer::LoadKindFields(TStreamer& S) {
    const int32_t anchor = S.ReadInteger() & 0xFF;
    // Only the low byte holds the anchor; anything past baWeighted is rejected.
    if (anchor > baWeighted)
        throw EReadError(QStringLiteral("Invalid bar chart anchor %1").arg(anchor));
    fAnchor = TBarChartAnchor(anchor);
    mmLeeSize = S.ReadDoubleLegacy();
}

std::unique_ptr<TAbstractDrawable> TBarChartMapLayer::GenerateObject0(const TVariant& ImV,
                                                                      const TArrayOfVariant& Key) {
    fPartSectors.clear();
    if (fSectors.empty())
        return nullptr;
    // Units per centimetre become units per tenth of a millimetre, so a value over ds is a length
    // in lm: 50 units per cm gives ds 0.5, and a value of 100 gives 200 lm. Unset units count as 1
    // unit per cm.
    const double ds = SizeUnitsPerCM == 0 ? 0.01 : SizeUnitsPerCM / 100;
    const double dw = WidthUnitsPerCM == 0 ? 0.01 : WidthUnitsPerCM / 100;
    // Millimetres to tenths of a millimetre.
    const double gap = mmLeeSize * 10;
    const double w = WidthValue(dw);
    const std::vector<double> v = SectorValues(ds);

    double total = w;
    // Each sector after the first that does not stack starts a new column: three sectors with the
    // second stacked give 2w + gap.
    for (size_t i = 1; i < fSectors.size(); ++i)
        if (!fSectors[i].Stack)
            total += w + gap;

    auto group = std::make_unique<TDrawableGroup>();
    if (total > 0 && !v.empty()) {
        // Sums each column's stacked values for the anchors below.
        std::vector<double> columns{0};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!fSectors[i].Stack)
                columns.push_back(0);
            columns.back() += v[i];
        }
        double y0 = 0;
        if (fAnchor == baCenter) {
            const double hi = std::max(0.0, *std::max_element(columns.begin(), columns.end()));
            const double lo = std::min(0.0, *std::min_element(columns.begin(), columns.end()));
            // Centres the span from the lowest to the highest column end, zero included: columns
            // 30 and −10 give y0 = −10, so the bars span −20 to 20.
            y0 = -(hi + lo) / 2;
        } else if (fAnchor == baWeighted) {
            double sumAbs = 0, weighted = 0;
            for (double s : columns) {
                sumAbs += std::fabs(s);
                weighted += s * std::fabs(s);
            }
            // Shifts by half the mean weighted by each column's size: columns 30 and 10 give 1000
            // / 40 = 25, so y0 = −12.5.
            y0 = sumAbs == 0 ? 0 : -(weighted / sumAbs) / 2;
        }
        double x = -total / 2;
        double y = y0;
        for (size_t i = 0; i < v.size(); ++i) {
            // A zero value makes no bar.
            if (v[i] == 0)
                continue;
            // A new column steps right by one width and the gap and starts again at y0; a stacked
            // sector starts where the last one ended.
            if (i > 0 && !fSectors[i].Stack) {
                x += w + gap;
                y = y0;
            }
            std::unique_ptr<TDrawableBar> bar = DiagramPart<TDrawableBar>(ImV);
            bar->lmLength = float(v[i]);
            bar->lmWidth = float(w);
            bar->lmOffsetX = float(x);
            bar->lmOffsetY = float(y);
            if (fOrientation == coRotated) {
                std::swap(bar->lmLength, bar->lmWidth);
                std::swap(bar->lmOffsetX, bar->lmOffsetY);
                // After the swap the column offset becomes a y offset measured down, so the bar
                // covers −x − w to −x.
                bar->lmOffsetY = float(-double(bar->lmOffsetY) - w);
            }
            y += v[i];
            group->AddMember(std::move(bar));
            // The bar's sector, read by AssignRecordDrawers.
            fPartSectors.push_back(int(i));
        }
    }
    // A record with no bars makes no object.
    if (group->NoMembers() == 0)
        return nullptr;
    group->SetId(Key);
    return group;
}

// ---- Mosaics

TMosaicChartMapLayer::TMosaicChartMapLayer() : TChartMapLayer(litMOSAICCHART) {}

std::unique_ptr<TMapLayer> TMosaicChartMapLayer::NewOfSameClass() const {
    return std::make_unique<TMosaicChartMapLayer>();
}

QString TMosaicChartMapLayer::SizeWord() const {
    return QStringLiteral("zmiennej pola");
}

QString TMosaicChartMapLayer::WidthWord() const {
    return QStringLiteral("zmiennej pola");
}

std::unique_ptr<TAbstractDrawable>
TMosaicChartMapLayer::GenerateObject0(const TVariant&, const TArrayOfVariant& Key) {
    fPartSectors.clear();
    if (fSectors.empty())
        return nullptr;
    // A mosaic makes a group with no parts, so fPartSectors stays empty.
    auto group = std::make_unique<TDrawableGroup>();
    group->SetId(Key);
    return group;
}

// ---- Pies

TPieChartMapLayer::TPieChartMapLayer() : TChartMapLayer(litPIECHART) {}

std::unique_ptr<TMapLayer> TPieChartMapLayer::NewOfSameClass() const {
    return std::make_unique<TPieChartMapLayer>();
}

QString TPieChartMapLayer::SizeWord() const {
    return QStringLiteral("zmiennej kąta");
}

QString TPieChartMapLayer::WidthWord() const {
    return QStringLiteral("zmiennej wielkości");
}

void TPieChartMapLayer::SaveKindFields(TStreamer& S) const {
    // The start angle, in degrees.
    S.WriteDoubleLegacy(ChartStartAngle);
}

void TPieChartMapLayer::LoadKindFields(TStreamer& S) {
    ChartStartAngle = S.ReadDoubleLegacy();
}

std::unique_ptr<TAbstractDrawable> TPieChartMapLayer::GenerateObject0(const TVariant& ImV,
                                                                      const TArrayOfVariant& Key) {
    fPartSectors.clear();
    if (fSectors.empty())
        return nullptr;
    // A value over da is the slice's angle in degrees: 360 units per cm gives da 1, so a value of
    // 90 makes 90°; unset units divide by 100.
    const double da = SizeUnitsPerCM == 0 ? 100 : SizeUnitsPerCM / 360;
    const double dr = WidthUnitsPerCM == 0 ? 0.01 : WidthUnitsPerCM / 100;
    const double r = WidthValue(dr);
    // Normal orientation goes clockwise from the start angle, building each slice from its end
    // backwards; rotated goes counter-clockwise.
    double a =
        fOrientation == coNormal ? kTwoPi - Radians(ChartStartAngle) : Radians(ChartStartAngle);
    const std::vector<double> values = SectorValues(da);
    auto group = std::make_unique<TDrawableGroup>();
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        std::unique_ptr<TDrawablePie> slice = DiagramPart<TDrawablePie>(ImV);
        slice->lmRadius = float(r);
        // A value of exactly 360 gets start and end angles of 0 and leaves the running angle where
        // it was.
        if (v == 360) {
            slice->StartAngle = 0;
            slice->EndAngle = 0;
        } else if (fOrientation == coNormal) {
            slice->EndAngle = float(a);
            a = ReduceAngle(a - Radians(v));
            slice->StartAngle = float(a);
        } else {
            slice->StartAngle = float(a);
            a = ReduceAngle(a + Radians(v));
            slice->EndAngle = float(a);
        }
        // Every value makes a slice, zeros included, unlike bars.
        group->AddMember(std::move(slice));
        fPartSectors.push_back(int(i));
    }
    group->SetId(Key);
    return group;
}

} // namespace corvane
