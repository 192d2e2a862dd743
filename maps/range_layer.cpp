/*
 * Classifies each record of a data-source layer against one or two series of typed-in ranges and
 * picks the automatic drawer at (series-2 column, series-1 row). The text series are edited by the
 * range accessors and QuickAdd helpers, and saved and loaded with the header record. OpenSources
 * compiles the range and label expressions and turns each text series into a typed one, numbers or
 * texts. GetRecordDrawers then matches each record's values through FirstMatch. CloseSources nulls
 * the typed bounds and drops the expressions, so matching relies on OpenSources having run first.
 */
#include "maps/range_layer.h"

#include "data/db_expression.h"
#include "foundation/io/streamer.h"
#include "foundation/text/locale_service.h"
#include "graphics/drawable_points.h"
#include "graphics/drawer_square.h"

#include <optional>

namespace corvane {

namespace {

// Passed to every ReadString here; the matching writes use WriteWidestring.
constexpr int32_t kWideVersion = 220;
// Header streams of this version or later carry the two legend headers, and the legend slots are
// read with it as well.
constexpr int32_t kLegendTextsVersion = 105;

// These kinds compare by numeric value, so a boolean or a date orders against a number bound like
// any number.
bool IsNumericKind(uint16_t t) {
    return t == kUniInteger || t == kUniNumber || t == kUniDate || t == kUniBool;
}

// Integers and booleans are widened from IntValue; every other kind uses DoubleValue.
double NumberOf(const TVariant& v) {
    return v.IsInteger() || v.VarType() == varBoolean ? double(v.IntValue()) : v.DoubleValue();
}

// The order of a legal value against a bound, as the variant type compares them: numbers by
// value, texts by the locale, a text against a number as the number it reads as. None when the
// two cannot be compared.
std::optional<int> CompareToBound(const TVariant& v, const TUnidata& bound) {
    const TVariant& b = bound.V;
    const uint16_t vt = v.VarType();
    const uint16_t bt = b.VarType();
    const auto sign = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    // Two texts order by the locale, with the result folded to -1, 0 or 1.
    if (vt == kUniText && bt == kUniText) {
        const int c = LocaleCompareStr(v.StringValue(), b.StringValue());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Otherwise each side must be a numeric kind or a text the locale reads as a number. A text
    // that does not parse, or any other kind, on either side gives no order, which MatchLegal
    // treats as no match.
    double x, y;
    if (IsNumericKind(vt))
        x = NumberOf(v);
    else if (vt != kUniText || !LocaleTryStrToFloat(v.StringValue(), x))
        return std::nullopt;
    if (IsNumericKind(bt))
        y = NumberOf(b);
    else if (bt != kUniText || !LocaleTryStrToFloat(b.StringValue(), y))
        return std::nullopt;
    return sign(x, y);
}

// An empty text leaves the bound default-constructed, the null that marks an absent bound. As a
// number, a text the locale cannot read also stays null rather than failing.
TUnidata BoundOf(const QString& text, bool asNumber) {
    TUnidata u;
    if (text.isEmpty())
        return u;
    if (!asNumber) {
        u.V = TVariant(text);
        return u;
    }
    double x;
    if (LocaleTryStrToFloat(text, x))
        u.V = TVariant(x);
    return u;
}

// Layout per series: the count, then Lo, Hi and the legend slot of each range. LoadSeries reads
// the same order.
void SaveSeries(TStreamer& S, const TArrayOfTextMapRange& Ranges) {
    S.WriteInteger(int32_t(Ranges.size()));
    for (const TTextMapRange& r : Ranges) {
        S.WriteWidestring(r.Lo);
        S.WriteWidestring(r.Hi);
        WriteLegendSlot(S, r.LegendSlot);
    }
}

TArrayOfTextMapRange LoadSeries(TStreamer& S) {
    // Two strings and the legend slot: at least their prefixes.
    const int64_t minSize = 8 + LegendSlotMinSize(S.Version, kLegendTextsVersion);
    const int32_t n = S.ReadInteger();
    // The count is checked against the bytes left before anything is allocated, with the product
    // taken in 64 bits. A corrupt count such as a million with a few hundred bytes remaining
    // throws instead of allocating.
    if (n < 0 || int64_t(n) * minSize > S.Size() - S.Position())
        throw EReadError(QStringLiteral("Invalid range count %1").arg(n));
    TArrayOfTextMapRange ranges(static_cast<size_t>(n));
    for (TTextMapRange& r : ranges) {
        r.Lo = S.ReadString(kWideVersion);
        r.Hi = S.ReadString(kWideVersion);
        ReadLegendSlot(S, r.LegendSlot, kLegendTextsVersion);
    }
    return ranges;
}

// Numbers run from 1 to the size; 0 or size + 1 throws.
const TTextMapRange& RangeAt(const TArrayOfTextMapRange& Ranges, int n) {
    if (n < 1 || n > int(Ranges.size()))
        throw ERangeError(QStringLiteral("Range index out of bounds (%1)").arg(n));
    return Ranges[size_t(n - 1)];
}

// Growing fills the gap with default ranges, whose empty bounds make blank ranges. For example, n
// = 5 on three ranges adds a blank range 4 and sets range 5.
void SetRangeAt(TArrayOfTextMapRange& Ranges, int n, const TTextMapRange& Value) {
    if (n < 1)
        throw ERangeError(QStringLiteral("Range index out of bounds (%1)").arg(n));
    if (int(Ranges.size()) < n)
        Ranges.resize(size_t(n));
    Ranges[size_t(n - 1)] = Value;
}

// Every non-null bound of a series over a numeric expression must be a number.
void CheckNumericBounds(const TUnidataMapRanges& Ranges, const QString& Suffix) {
    // The message numbers the range from 1, and the suffix tells which series it is in.
    for (size_t i = 0; i < Ranges.Vals.size(); ++i) {
        const TUnidataMapRange& r = Ranges.Vals[i];
        if ((!r.Lo.IsNull() && !r.Lo.HasValidNumber()) ||
            (!r.Hi.IsNull() && !r.Hi.HasValidNumber()))
            throw ELayerSourceError(QStringLiteral("Błędne granice %1 przedziału").arg(i + 1) +
                                    Suffix);
    }
}

} // namespace

// ---- Ranges

QString RangeText(const TTextMapRange& R) {
    // The both-empty case is tested first, so equal bounds reaching the next test are never empty.
    // For example, Lo "10" with Hi "" gives "> 10", and Lo "" with Hi "5" gives "< 5".
    if (R.Lo.isEmpty() && R.Hi.isEmpty())
        return QStringLiteral(" - ");
    if (R.Hi == R.Lo)
        return R.Lo;
    if (R.Hi.isEmpty())
        return QStringLiteral("> ") + R.Lo;
    if (!R.Lo.isEmpty())
        return R.Lo + QStringLiteral(" - ") + R.Hi;
    return QStringLiteral("< ") + R.Hi;
}

TUnidataMapRange TextRangeToUnidataRange(const TTextMapRange& R, bool AsNumbers) {
    TUnidataMapRange u;
    u.Lo = BoundOf(R.Lo, AsNumbers);
    u.Hi = BoundOf(R.Hi, AsNumbers);
    // The span follows the texts, not the converted bounds. A bound that failed to convert leaves,
    // for example, rsBothBounded with a null bound, and such a range then matches nothing.
    if (R.Lo.isEmpty() && R.Hi.isEmpty())
        u.Span = rsBlank;
    else if (R.Lo == R.Hi)
        u.Span = rsSingle;
    else if (R.Hi.isEmpty())
        u.Span = rsLoBounded;
    else if (R.Lo.isEmpty())
        u.Span = rsHiBounded;
    else
        u.Span = rsBothBounded;
    // The swap happens only when both bounds compare and Lo is greater. For example, "20" to "10"
    // becomes 10 to 20.
    if (u.Span == rsBothBounded && !u.Lo.IsNull() && !u.Hi.IsNull()) {
        const std::optional<int> c = CompareToBound(u.Lo.V, u.Hi);
        if (c && *c > 0)
            std::swap(u.Lo, u.Hi);
    }
    return u;
}

TUnidataMapRanges TextRangesToUnidataRanges(const TArrayOfTextMapRange& Ranges) {
    TUnidataMapRanges u;
    double x;
    // Any non-empty bound the locale cannot read, such as "abc", makes the whole series texts. A
    // numeric value still compares with a text bound like "5" by number in CompareToBound. An
    // empty series stays numeric.
    for (const TTextMapRange& r : Ranges)
        for (const QString* bound : {&r.Lo, &r.Hi})
            if (!bound->isEmpty() && !LocaleTryStrToFloat(*bound, x))
                u.AreNumeric = false;
    u.Vals.reserve(Ranges.size());
    for (const TTextMapRange& r : Ranges)
        u.Vals.push_back(TextRangeToUnidataRange(r, u.AreNumeric));
    return u;
}

namespace {

// MatchRange of a value legalised to the seven kinds.
bool MatchLegal(const TUnidata& v, const TUnidataMapRange& R) {
    // A blank range matches exactly the null values, and a null value matches no other range.
    if (R.Span == rsBlank)
        return v.IsNull();
    if (v.IsNull())
        return false;
    // The value's own kind decides whether the upper bound is exclusive.
    const bool numeric = IsNumericKind(v.GetTyp());
    const auto cmp = [&v](const TUnidata& bound) -> std::optional<int> {
        if (bound.IsNull())
            return std::nullopt;
        return CompareToBound(v.V, bound);
    };
    switch (R.Span) {
    case rsSingle: {
        const std::optional<int> c = cmp(R.Lo);
        return c && *c == 0;
    }
    case rsBothBounded: {
        const std::optional<int> lo = cmp(R.Lo);
        const std::optional<int> hi = cmp(R.Hi);
        // For a range from 10 to 20, the number 20 falls outside but the text "20" against text
        // bounds falls inside.
        return lo && hi && *lo >= 0 && (numeric ? *hi < 0 : *hi <= 0);
    }
    case rsHiBounded: {
        const std::optional<int> hi = cmp(R.Hi);
        return hi && (numeric ? *hi < 0 : *hi <= 0);
    }
    case rsLoBounded: {
        const std::optional<int> lo = cmp(R.Lo);
        return lo && *lo >= 0;
    }
    // Already answered above; listed so that the switch covers every span.
    case rsBlank:
        break;
    }
    return false;
}

} // namespace

// Legalises the value on each call; FirstMatch legalises once for a whole series.
bool MatchRange(const TVariant& Value, const TUnidataMapRange& R) {
    TUnidata v;
    v.VariantLegalize(Value);
    return MatchLegal(v, R);
}

// ---- Layer

TRangeMapLayer::TRangeMapLayer() {
    // NewOfSameClass supplies the fresh instance that cloning starts from.
    fCanBeCloned = true;
}

TRangeMapLayer::~TRangeMapLayer() {
    // Releases the expressions in the reverse of the order OpenSources creates them.
    LEx.reset();
    R2Ex.reset();
    R1Ex.reset();
}

std::unique_ptr<TMapLayer> TRangeMapLayer::NewOfSameClass() const {
    return std::make_unique<TRangeMapLayer>();
}

TTextMapRange TRangeMapLayer::GetRange1(int n) const {
    return RangeAt(fRanges1, n);
}

TTextMapRange TRangeMapLayer::GetRange2(int n) const {
    return RangeAt(fRanges2, n);
}

void TRangeMapLayer::SetRange1(int n, const TTextMapRange& Value) {
    SetRangeAt(fRanges1, n, Value);
}

void TRangeMapLayer::SetRange2(int n, const TTextMapRange& Value) {
    SetRangeAt(fRanges2, n, Value);
}

void TRangeMapLayer::SetRange2LegendLabel(int n, const QString& ALegendText) {
    // Called only to throw ERangeError for a bad n before the index is used.
    RangeAt(fRanges2, n);
    fRanges2[size_t(n - 1)].LegendSlot.LabelText = ALegendText;
}

void TRangeMapLayer::ClearRanges() {
    // The typed series are left alone; OpenSources rebuilds them from these.
    fRanges1.clear();
    fRanges2.clear();
}

void TRangeMapLayer::QuickAddRange(const QString& ALo, const QString& AHi,
                                   std::unique_ptr<TDrawer> ADrawer, const QString& ALegendText) {
    TTextMapRange r;
    r.Lo = ALo;
    r.Hi = AHi;
    r.LegendSlot.LabelText = ALegendText;
    // The push must come first: NoRanges1() - 1 is then the new range's row. Without a drawer, the
    // table entry at that row is not touched.
    fRanges1.push_back(r);
    if (ADrawer)
        fAutoDrawers->SetItem(0, NoRanges1() - 1, std::move(ADrawer));
}

void TRangeMapLayer::QuickAddRangeSingle(const QString& Value, std::unique_ptr<TDrawer> ADrawer,
                                         const QString& ALegendText) {
    QuickAddRange(Value, Value, std::move(ADrawer), ALegendText);
}

void TRangeMapLayer::QuickAddRangeSet(const TArrayOfString& Values,
                                      std::unique_ptr<TDrawer> ADrawer,
                                      const QString& ALegendText) {
    for (size_t i = 0; i < Values.size(); ++i) {
        std::unique_ptr<TDrawer> d;
        if (ADrawer)
            d = i + 1 < Values.size() ? ADrawer->MakeClone() : std::move(ADrawer);
        QuickAddRangeSingle(Values[i], std::move(d), ALegendText);
    }
}

void TRangeMapLayer::QuickAddCartogram(const TArrayOfString& ARanges,
                                       std::unique_ptr<TDrawer> FirstDrawer,
                                       std::unique_ptr<TDrawer> LastDrawer,
                                       const TArrayOfString& ALegendTexts) {
    // All three are required; otherwise nothing is added.
    if (ARanges.empty() || !FirstDrawer || !LastDrawer)
        return;
    // For example, breaks {"10", "20"} give n = 3 ranges: "< 10", "10 - 20" and "> 20".
    const size_t n = ARanges.size() + 1;
    std::vector<std::unique_ptr<TDrawer>> drawers;
    drawers.push_back(std::move(FirstDrawer));
    // Clones of the first drawer fill the middle, so the vector holds n drawers with the originals
    // at both ends. With n = 2, no clones are made.
    while (drawers.size() + 1 < n)
        drawers.push_back(drawers.front()->MakeClone());
    drawers.push_back(std::move(LastDrawer));
    // The grading works through raw pointers while the unique_ptrs still own the drawers. It must
    // finish before ownership moves to the table below.
    TArrayOfDrawer graded;
    for (const auto& d : drawers)
        graded.push_back(d.get());
    InterpolateDrawer(graded);
    for (size_t i = 0; i < n; ++i) {
        // Only the first range lacks a lower bound and only the last lacks an upper bound.
        const QString lo = i == 0 ? QString() : ARanges[i - 1];
        const QString hi = i + 1 == n ? QString() : ARanges[i];
        const QString text = i < ALegendTexts.size() ? ALegendTexts[i] : QString();
        QuickAddRange(lo, hi, std::move(drawers[i]), text);
    }
}

// ---- Header record

void TRangeMapLayer::SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const {
    // Field order must stay the same as in LoadHeaderFromStreamer.
    TDataSourceMapLayer::SaveHeaderToStreamer(S, SaveDrawers);
    S.WriteWidestring(Range1ExprStr);
    S.WriteWidestring(Range2ExprStr);
    S.WriteWidestring(LabelExprStr);
    S.WriteWidestring(Range1LegendHeader);
    S.WriteWidestring(Range2LegendHeader);
    S.WriteInteger(Dummy);
    SaveSeries(S, fRanges1);
    SaveSeries(S, fRanges2);
}

void TRangeMapLayer::LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) {
    TDataSourceMapLayer::LoadHeaderFromStreamer(S, LoadDrawers);
    Range1ExprStr = S.ReadString(kWideVersion);
    Range2ExprStr = S.ReadString(kWideVersion);
    LabelExprStr = S.ReadString(kWideVersion);
    // Older streams lack the legend headers, which then keep their current values.
    if (S.Version >= kLegendTextsVersion) {
        Range1LegendHeader = S.ReadString(kWideVersion);
        Range2LegendHeader = S.ReadString(kWideVersion);
    }
    // Only the low byte is kept, and positions above dpMIDLINE are rejected.
    const int32_t position = S.ReadInteger() & 0xFF;
    if (position > dpMIDLINE)
        throw EReadError(QStringLiteral("Invalid label position %1").arg(position));
    Dummy = TDrawablePosition(position);
    fRanges1 = LoadSeries(S);
    fRanges2 = LoadSeries(S);
}

// ---- Drawers and legend

void TRangeMapLayer::ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows) {
    // An empty series 2 still counts as one column, so a plain series gives one drawer per row
    // from column 0.
    const int columns = NoValidRanges2();
    for (int r = 0; r < NoValidRanges1(); ++r) {
        if (columns == 1)
            AD.push_back(fAutoDrawers->GetItem(0, r));
        else
            for (int c = 0; c < columns; ++c)
                AD.push_back(fAutoDrawers->GetItem(c, r));
    }
    // The count written out is the number of columns, i.e. the drawers per row.
    if (NoRows)
        *NoRows = columns;
}

int TRangeMapLayer::GetLegendSeries1Count() const {
    return NoValidRanges1();
}

int TRangeMapLayer::GetLegendSeries2Count() const {
    return NoValidRanges2();
}

QString TRangeMapLayer::GetLegendSeries1HeaderForDisplay() const {
    // The fallback order is the typed header, then the series-1 expression when there are ranges,
    // then the layer's display name.
    if (!Range1LegendHeader.isEmpty())
        return Range1LegendHeader;
    if (!fRanges1.empty())
        return Range1ExprStr;
    return GetDisplayName();
}

QString TRangeMapLayer::GetLegendSeries2Header() const {
    return Range2LegendHeader.isEmpty() ? Range2ExprStr : Range2LegendHeader;
}

QString TRangeMapLayer::GetLegendSeries2Label(int n) const {
    const TTextMapRange& r = RangeAt(fRanges2, n);
    return r.LegendSlot.LabelText.isEmpty() ? RangeText(r) : r.LegendSlot.LabelText;
}

TLegendSlotData TRangeMapLayer::GetLegendSlot1ForDisplay(int n) const {
    // An empty series 1 still has one legend entry (NoValidRanges1), labelled with the layer name,
    // and n is then not checked.
    if (fRanges1.empty()) {
        TLegendSlotData slot;
        slot.LabelText = GetDisplayName();
        return slot;
    }
    const TTextMapRange& r = RangeAt(fRanges1, n);
    TLegendSlotData slot = r.LegendSlot;
    if (slot.LabelText.isEmpty())
        slot.LabelText = RangeText(r);
    return slot;
}

TLegendSlotData* TRangeMapLayer::GetLegendSlot1Raw(int n) {
    RangeAt(fRanges1, n);
    return &fRanges1[size_t(n - 1)].LegendSlot;
}

// ---- Sources and records

std::unique_ptr<TDBExpression> TRangeMapLayer::CompileRangeExpression(const QString& Text) const {
    // The expression is bound to the data source. A parse failure is rethrown with the expression
    // text in front of the parser's message.
    auto ex = std::make_unique<TDBExpression>(DS.get());
    try {
        ex->Parse(Text, false);
    } catch (const Exception& e) {
        throw ELayerSourceError(QStringLiteral("Błąd w wyrażeniu przedziałów <") + Text +
                                QStringLiteral(">\r") + e.Message());
    }
    return ex;
}

void TRangeMapLayer::OpenSources() {
    // Old expressions are dropped first so that reopening starts clean. New ones are compiled only
    // after the base class has opened DS.
    R1Ex.reset();
    R2Ex.reset();
    LEx.reset();
    TDataSourceMapLayer::OpenSources();
    if (!Range1ExprStr.isEmpty())
        R1Ex = CompileRangeExpression(Range1ExprStr);
    if (!Range2ExprStr.isEmpty())
        R2Ex = CompileRangeExpression(Range2ExprStr);
    // The typed series are rebuilt from the text series on every open.
    UR1 = TextRangesToUnidataRanges(fRanges1);
    UR2 = TextRangesToUnidataRanges(fRanges2);
    // Only integer and number expressions demand number bounds; a date expression does not.
    const auto numeric = [](const TDBExpression* ex) {
        return ex && (ex->Typ() == kUniInteger || ex->Typ() == kUniNumber);
    };
    if (numeric(R1Ex.get()))
        CheckNumericBounds(UR1, QString());
    if (numeric(R2Ex.get()))
        CheckNumericBounds(UR2, QStringLiteral(" w 2 serii"));
    // Only label layers compile a label expression, and they do so even when its text is empty.
    if (fImType == litLABEL) {
        LEx = std::make_unique<TDBExpression>(DS.get());
        try {
            LEx->Parse(LabelExprStr, false);
        } catch (const Exception& e) {
            throw ELayerSourceError(QStringLiteral("Błąd w wyrażeniu etykiety <") + LabelExprStr +
                                    QStringLiteral(">\r") + e.Message());
        }
    }
}

void TRangeMapLayer::CloseSources() {
    // Nulls every typed bound, series 2 first and each series from its end, while the ranges
    // themselves stay. The expressions then go in reverse creation order before the base class
    // closes.
    for (TUnidataMapRanges* series : {&UR2, &UR1})
        for (auto r = series->Vals.rbegin(); r != series->Vals.rend(); ++r) {
            r->Lo.SetNull();
            r->Hi.SetNull();
        }
    LEx.reset();
    R2Ex.reset();
    R1Ex.reset();
    TDataSourceMapLayer::CloseSources();
}

// The first match wins, so overlapping ranges resolve to the earlier one. With ranges 0 to 10 and
// 5 to 15, the value 7 gives row 0.
int TRangeMapLayer::FirstMatch(const TUnidataMapRanges& Ranges, const TVariant& Value) {
    TUnidata v;
    v.VariantLegalize(Value);
    for (size_t i = 0; i < Ranges.Vals.size(); ++i)
        if (MatchLegal(v, Ranges.Vals[i]))
            return int(i);
    return -1;
}

TArrayOfDrawer TRangeMapLayer::GetRecordDrawers() {
    // Without a series-1 expression every record gets drawer (0, 0), whatever the ranges. With an
    // expression but no series-1 ranges, FirstMatch gives -1 and the record gets no drawer.
    if (!R1Ex)
        return {fAutoDrawers->GetItem(0, 0)};
    const TVariant v1 = R1Ex->AsVariant();
    // Series 2 takes part only with both an expression and at least one range; otherwise the
    // column is 0.
    if (R2Ex && !fRanges2.empty()) {
        const TVariant v2 = R2Ex->AsVariant();
        const int r = FirstMatch(UR1, v1);
        const int c = FirstMatch(UR2, v2);
        // An empty array means the record is drawn with no drawer.
        if (r < 0 || c < 0)
            return {};
        return {fAutoDrawers->GetItem(c, r)};
    }
    const int r = FirstMatch(UR1, v1);
    if (r < 0)
        return {};
    return {fAutoDrawers->GetItem(0, r)};
}

QString TRangeMapLayer::LabelTextOfRecord() {
    return LEx ? LEx->AsText() : QString();
}

std::unique_ptr<TAbstractDrawable> TRangeMapLayer::GenerateObject0(const TVariant& ImV,
                                                                   const TArrayOfVariant& Key) {
    const TAbstractDrawableClass cls = GetDefaultObjectClass();
    // With no default class, or an object that is no geometry object, the record gets no object.
    if (!cls)
        return nullptr;
    std::unique_ptr<TAbstractDrawable> o = cls();
    auto* geom = dynamic_cast<TGeomObject*>(o.get());
    if (!geom)
        return nullptr;
    geom->SetAsVariantGeom(ImV);
    // Centroid binding reduces symbol, shape and label objects to a point.
    const bool centroid = fPointBinding == lpbCENTROID;
    if (fImType == litSYMBOL || fImType == litSHAPE) {
        if (centroid)
            geom->DemoteToPoint();
    } else if (fImType == litLABEL) {
        const QString text = LabelTextOfRecord();
        // An empty label text is checked before any change to the geometry and yields no object.
        if (text.isEmpty())
            return nullptr;
        if (centroid)
            geom->DemoteToPoint();
        if (auto* label = dynamic_cast<TDrawableText*>(o.get())) {
            label->Text = text;
            label->Position = Dummy;
        }
    }
    o->SetId(Key);
    return o;
}

// Acts only for label layers. An empty text schedules the object for deletion and leaves Changed
// as it was. Otherwise the text is always assigned, Changed is set only when the text differs, and
// kFlagKeptByLayer is cleared.
void TRangeMapLayer::SynchronizeLabelText(int n, bool& Changed, bool& ScheduledForDelete) {
    if (fImType != litLABEL)
        return;
    const QString text = LabelTextOfRecord();
    if (text.isEmpty()) {
        ScheduledForDelete = true;
        return;
    }
    auto* label = dynamic_cast<TDrawableText*>(Obj(n));
    if (!label)
        return;
    if (label->Text != text)
        Changed = true;
    label->Text = text;
    label->SetAbsoluteFlags(kFlagKeptByLayer, false);
}

} // namespace corvane
