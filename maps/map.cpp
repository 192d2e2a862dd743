/*
 * Implements the map document's construction, properties, layer list, view placement, scale pool
 * and bookmarks. Layers are owned in fLayers and addressed from 1. Clone layers point at a master
 * layer, so replacing a layer repoints its clones, and duplicating the map links clones again
 * inside the copy. View centring always goes through fProjection: a true centre is clamped to
 * fGeoLimits (stored in degrees, compared in radians), and a false centre to those limits
 * projected onto the plane.
 */
#include "maps/map.h"

#include "foundation/core/numeric.h"
#include "foundation/geo/map_transform.h"
#include "foundation/geo/projections/projection_table.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "graphics/area_drawers.h"
#include "graphics/gdi_routines.h"
#include "graphics/line_drawer.h"
#include "maps/cloned_layer.h"
#include "maps/data_source_layer.h"
#include "maps/raster_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

// The smallest side, in degrees, that SetGeoLimits allows; it also keeps the aspect division from
// dividing by zero.
constexpr double kMinLimitsSide = 0.01;
// How many rounds ZoomFrameToLayer uses at most.
constexpr int kZoomRounds = 10;
constexpr TColorRef kControlPointColor = 0x7F00FF;

TClonedMapLayer* AsClone(TMapLayer* L) {
    return dynamic_cast<TClonedMapLayer*>(L);
}

} // namespace

// The default limits span 14 to 24.5 east and 48.7 to 55 north, which gives the aspect 10.5 / 6.3.
// The frame is an 8000-unit square centred on the origin.
TMap::TMap()
    : fProjection(CreateProjection(QString())), fGeoLimits{{14.0, 48.7}, {24.5, 55.0}},
      fGeoLimitsAspect(10.5 / 6.3),
      fScalePool(StandardScalePool()), fFrameRect{{-4000, -4000}, {4000, 4000}} {
    FrameDrawer = std::make_unique<TAreaDrawer>(kWhite, false, 0, QString(), kBlack, 0, 0.0);
    BackColor = CMYKToColor(0, 0, 0, 0);
    // Control points are marked by an inverted 2 x 2 circle in the control-point colour, with
    // pattern 0.
    CPDrawer = TShapeDrawer::CreateDefault();
    CPDrawer->Inverted = true;
    CPDrawer->SetFillColor(kControlPointColor);
    CPDrawer->Border().SetLineColor(kControlPointColor);
    CPDrawer->SetPattern(0);
    CPDrawer->SetShapeStyle(sdsCIRCLE);
    CPDrawer->SetShapeWidth(2.0);
    CPDrawer->SetShapeHeight(2.0);
}

TMap::~TMap() = default;

void TMap::OpenDefault() {
    // Only the transform is replaced; the limits, scale pool and layers stay as they are.
    std::unique_ptr<TProjection> p = CreateProjection(QStringLiteral("Stereo"));
    p->SetScale(1000000);
    p->SetResolution(1.0);
    p->SetTrueCenter(DegToRad(19.5), DegToRad(52.0));
    fProjection = std::move(p);
}

std::unique_ptr<TMap> TMap::MakeCloneWithBorrowedObjects() {
    auto clone = std::make_unique<TMap>();
    // The header is copied by writing it to a memory stream and reading it back into the clone.
    TStreamer s(std::make_unique<TMemStream>(0));
    s.Version = kMapFileVersion;
    SaveHeaderToStreamer(s);
    s.SetPosition(0);
    clone->LoadHeaderFromStreamer(s);
    for (const auto& l : fLayers) {
        if (!l)
            continue;
        // A clone layer notes its master's place before it is duplicated.
        FixupClonedMaster(*l);
        std::unique_ptr<TMapLayer> dup = l->MakeHeaderDuplicate(clone.get());
        dup->BorrowObjectsOf(*l);
        clone->AddLayer(std::move(dup));
    }
    // Clones are linked only after every layer has been added, so that a master placed after its
    // clone is already there.
    for (int n = 1; n <= clone->NoLayers(); ++n)
        clone->DefixupClonedMaster(*clone->GetLayer(n));
    clone->fLastSaveTime = fLastSaveTime;
    clone->fLastSaveLocale = fLastSaveLocale;
    return clone;
}

// ---- Properties

void TMap::SetProjection(std::unique_ptr<TGeneralTransform> Value) {
    // A null value is ignored, which keeps the transform non-null.
    if (Value)
        fProjection = std::move(Value);
}

void TMap::SetGeoLimits(const TDoubleBox& Value) {
    if (IsCoordBoxEmpty(Value) || !std::isfinite(Value.P1.x) || !std::isfinite(Value.P1.y) ||
        !std::isfinite(Value.P2.x) || !std::isfinite(Value.P2.y))
        return;
    TDoubleBox b = NormalizeCoordBox(Value);
    b.P1.x = std::clamp(b.P1.x, -180.0, 180.0);
    b.P2.x = std::clamp(b.P2.x, -180.0, 180.0);
    b.P1.y = std::clamp(b.P1.y, -90.0, 90.0);
    b.P2.y = std::clamp(b.P2.y, -90.0, 90.0);
    // A box from 10 to 10.004 degrees wide becomes 10 to 10.01.
    if (b.P2.x - b.P1.x < kMinLimitsSide)
        b.P2.x = b.P1.x + kMinLimitsSide;
    if (b.P2.y - b.P1.y < kMinLimitsSide)
        b.P2.y = b.P1.y + kMinLimitsSide;
    fGeoLimits = b;
    // Width over height in degrees; the default gives about 1.67.
    fGeoLimitsAspect = (b.P2.x - b.P1.x) / (b.P2.y - b.P1.y);
}

void TMap::SetScrollMode(TMapScrollMode Value) {
    if (Value == fScrollMode)
        return;
    fScrollMode = Value;
    if (Value == smTRUECENTER)
        fProjection->SetFalseCenterCart(0, 0);
}

void TMap::SetScalePool(const TArrayOfInteger& Value) {
    fScalePool = Value;
    std::sort(fScalePool.begin(), fScalePool.end());
}

void TMap::SetFrameRect(int32_t P1x, int32_t P1y, int32_t P2x, int32_t P2y) {
    fFrameRect = {{P1x, P1y}, {P2x, P2y}};
}

// ---- Layers

TMapLayer* TMap::GetLayer(int n) const {
    // Layer 1 is fLayers[0].
    return n >= 1 && n <= NoLayers() ? fLayers[size_t(n - 1)].get() : nullptr;
}

void TMap::SetLayer(int n, std::unique_ptr<TMapLayer> Value) {
    if (n < 1 || n > NoLayers())
        return;
    std::unique_ptr<TMapLayer>& place = fLayers[size_t(n - 1)];
    // The place already owns this layer, so Value gives up its ownership rather than destroy the
    // layer on the assignment below.
    if (Value && Value.get() == place.get()) {
        (void)Value.release();
        return;
    }
    if (place)
        for (const auto& l : fLayers)
            if (TClonedMapLayer* c = AsClone(l.get()); c && c->Master() == place.get())
                c->SetMaster(AsClone(Value.get()) ? nullptr : Value.get());
    if (Value)
        Value->SetParentMap(this);
    // The layer formerly held here is destroyed by this assignment.
    place = std::move(Value);
}

TMapLayer* TMap::AddLayer(std::unique_ptr<TMapLayer> ALayer) {
    TMapLayer* l = ALayer.get();
    if (l)
        l->SetParentMap(this);
    fLayers.push_back(std::move(ALayer));
    return l;
}

void TMap::InsertLayer(std::unique_ptr<TMapLayer> ALayer, int AtPosition) {
    // An AtPosition of 0 inserts first, and one past the end appends.
    const int at = std::clamp(AtPosition, 1, NoLayers() + 1);
    if (ALayer)
        ALayer->SetParentMap(this);
    fLayers.insert(fLayers.begin() + (at - 1), std::move(ALayer));
}

std::unique_ptr<TMapLayer> TMap::DeleteLayer(int n) {
    if (n < 1 || n > NoLayers())
        return nullptr;
    // Moved out before the erase, so the caller receives the layer.
    std::unique_ptr<TMapLayer> l = std::move(fLayers[size_t(n - 1)]);
    fLayers.erase(fLayers.begin() + (n - 1));
    return l;
}

void TMap::SwapLayers(int n1, int n2) {
    if (n1 < 1 || n1 > NoLayers() || n2 < 1 || n2 > NoLayers())
        return;
    std::swap(fLayers[size_t(n1 - 1)], fLayers[size_t(n2 - 1)]);
}

int TMap::LayerByName(const QString& AName) const {
    // Both names are upper-cased, so the comparison ignores case.
    const QString name = AName.toUpper();
    for (int n = 1; n <= NoLayers(); ++n)
        if (const TMapLayer* l = GetLayer(n); l && l->Name().toUpper() == name)
            return n;
    return 0;
}

TMapLayer* TMap::AddDuplicateLayer(const QString& ADataSourceName, const QString& AName) {
    const TMapLayer* last = fLayers.empty() ? nullptr : fLayers.back().get();
    if (!last)
        return nullptr;
    // The duplicate belongs to no map until AddLayer sets its parent.
    std::unique_ptr<TMapLayer> dup = last->MakeHeaderDuplicate(nullptr);
    if (!AName.isEmpty())
        dup->SetName(AName);
    if (auto* ds = dynamic_cast<TDataSourceMapLayer*>(dup.get()))
        ds->DataSourceName = ADataSourceName;
    return AddLayer(std::move(dup));
}

int TMap::DefaultRasterLayerIndex() const {
    for (int n = 1; n <= NoLayers(); ++n)
        if (dynamic_cast<const TRasterMapLayer*>(GetLayer(n)))
            return n;
    return 0;
}

TRasterMapLayer* TMap::DefaultRasterLayer() const {
    return dynamic_cast<TRasterMapLayer*>(GetLayer(DefaultRasterLayerIndex()));
}

bool TMap::IsLayerClonedMaster(const TMapLayer* L) const {
    if (!L)
        return false;
    return std::any_of(fLayers.begin(), fLayers.end(), [&](const auto& l) {
        const TClonedMapLayer* c = AsClone(l.get());
        // A layer does not count as a clone of itself.
        return c && c != L && c->Master() == L;
    });
}

void TMap::FixupClonedMaster(TMapLayer& Cloned) const {
    if (TClonedMapLayer* c = AsClone(&Cloned))
        c->FixupMaster(*this);
}

bool TMap::DefixupClonedMaster(TMapLayer& Cloned) {
    TClonedMapLayer* c = AsClone(&Cloned);
    if (!c)
        return true;
    QString line;
    // LinkMaster fills line when it finds no master it may take.
    if (c->LinkMaster(*this, line))
        return true;
    ErrorReport << line;
    return false;
}

bool TMap::IsLayerVisible(int n, bool ForPrint) const {
    const TMapLayer* l = GetLayer(n);
    if (!l)
        return false;
    const TLayerAct& a = l->Act();
    if (ForPrint ? !a.Printable : !a.Visible)
        return false;
    if (!a.ScaleVisibleOn)
        return true;
    const double s = Scale();
    const double lo = a.ScaleVisibleLo;
    const double hi = a.ScaleVisibleHi;
    // A limit of 0 leaves that end open. With lo = 0 and hi = 50000, the layer shows at 25000 and
    // 50000 but not at 60000.
    if (a.ScaleVisibleLo == 0)
        return s <= hi;
    if (a.ScaleVisibleHi == 0)
        return s >= lo;
    return lo <= s && s <= hi;
}

TDateTime TMap::ObjStamp() const {
    TDateTime stamp = 0;
    for (const auto& l : fLayers)
        if (l)
            stamp = std::max(stamp, l->ObjStamp());
    return stamp;
}

// ---- View geometry

double TMap::Scale() const {
    return fProjection->Scale();
}

void TMap::SetScale(double Value) {
    // With MinScale 5000, a request for 2000 becomes 5000.
    if (MinScale != 0 && Value < MinScale)
        Value = MinScale;
    if (MaxScale != 0 && Value > MaxScale)
        Value = MaxScale;
    fProjection->SetScale(Value);
}

void TMap::SetTrueCenter(double x, double y) {
    // The limits are in degrees and the centre in radians, so the limits are converted before
    // clamping.
    x = std::clamp(x, DegToRad(fGeoLimits.P1.x), DegToRad(fGeoLimits.P2.x));
    y = std::clamp(y, DegToRad(fGeoLimits.P1.y), DegToRad(fGeoLimits.P2.y));
    fProjection->SetTrueCenter(x, y);
}

bool TMap::GetCartLimits(T4LimitsCoordBox& Box4) const {
    return fProjection->GeoBox2CartLimits(fGeoLimits, Box4);
}

void TMap::SetFalseCenterCart(double x, double y) {
    T4LimitsCoordBox b;
    if (!GetCartLimits(b))
        return;
    // The west and east midpoints bound x; the south and north midpoints bound y.
    fProjection->SetFalseCenterCart(std::clamp(x, b.West.x, b.East.x),
                                    std::clamp(y, b.South.y, b.North.y));
}

void TMap::SetFalseCenterLM(double x, double y) {
    SetFalseCenterCart(fProjection->LM2Cart(x), fProjection->LM2Cart(y));
}

void TMap::SetFalseCenterGeo(double x, double y) {
    TDoublePoint cart;
    // Only a conversion that returns 1 moves the centre.
    if (fProjection->Geo2Cart({x, y}, cart) == 1)
        SetFalseCenterCart(cart.x, cart.y);
}

void TMap::SetWhateverCenterGeo(double x, double y) {
    if (fScrollMode == smTRUECENTER)
        SetTrueCenter(x, y);
    else
        SetFalseCenterGeo(x, y);
}

bool TMap::GetWhateverCenterGeo(TDoublePoint& Geo) const {
    if (fScrollMode == smTRUECENTER)
        return fProjection->GetTrueCenter(Geo.x, Geo.y);
    TDoublePoint g;
    // In false-centre mode the centre is the geographic point under logical (0, 0).
    if (!fProjection->Scr2Geo(g, TPoint{0, 0}) || !IsGeoCoordValid(g.x, g.y))
        return false;
    Geo = g;
    return true;
}

void TMap::SetWhateverCenterScr(int32_t x, int32_t y) {
    TDoublePoint g;
    if (fProjection->Scr2Geo(g, TPoint{x, y}))
        SetWhateverCenterGeo(g.x, g.y);
}

void TMap::VerifyCenterAgainstLimits() {
    double x, y;
    // Setting the current true centre again clamps it into the current limits.
    if (fProjection->GetTrueCenter(x, y))
        SetTrueCenter(x, y);
}

void TMap::GetPanPos(int PanLow, int PanHigh, double& XPos, double& YPos) const {
    const double range = double(PanHigh) - PanLow;
    if (fScrollMode == smTRUECENTER) {
        double x, y;
        if (!fProjection->GetTrueCenter(x, y))
            return;
        const TDoubleBox& g = fGeoLimits;
        // With limits 14 to 24.5 and a centre at 19.25 degrees, a range of 0 to 100 gives 50.
        XPos = (RadToDeg(x) - g.P1.x) / (g.P2.x - g.P1.x) * range + PanLow;
        YPos = (RadToDeg(y) - g.P1.y) / (g.P2.y - g.P1.y) * range + PanLow;
        return;
    }
    T4LimitsCoordBox b;
    if (!GetCartLimits(b)) {
        // The integer division puts 0..101 at 50.
        XPos = YPos = (PanLow + PanHigh) / 2;
        return;
    }
    double fx, fy;
    fProjection->GetFalseCenterCart(fx, fy);
    // The false-centre position is clamped to PanLow..PanHigh.
    XPos = std::clamp((fx - b.West.x) / (b.East.x - b.West.x) * range + PanLow, double(PanLow),
                      double(PanHigh));
    YPos = std::clamp((fy - b.South.y) / (b.North.y - b.South.y) * range + PanLow, double(PanLow),
                      double(PanHigh));
}

void TMap::ZoomFrameToLayer(const TMapLayer& L) {
    const double fw = std::abs(double(fFrameRect.P2.x) - fFrameRect.P1.x);
    const double fh = std::abs(double(fFrameRect.P2.y) - fFrameRect.P1.y);
    TDoublePoint center;
    if (fScrollMode != smTRUECENTER || L.ObjCount() == 0 || fw == 0 || fh == 0 ||
        !L.xGeoCenter(center))
        return;
    TGeneralTransform& proj = *fProjection;
    SetTrueCenter(center.x, center.y);
    // Each round measures the layer on screen and centres the view on the middle of that box. It
    // then multiplies the scale denominator by the larger of the width and height ratios to the
    // frame: a layer 16000 units wide at resolution 1 in an 8000-unit frame doubles the scale. The
    // loop stops once the box centre lies within one unit of the origin.
    for (int round = 0; round < kZoomRounds; ++round) {
        TIntBox empty;
        EmptyIntBox(empty, true);
        TRect box{empty.P1.x, empty.P1.y, empty.P2.x, empty.P2.y};
        L.ExpandScrBox(proj, box, false);
        // The box starts inverted, so a box still inverted means the layer drew nothing on screen.
        if (box.Left > box.Right || box.Top > box.Bottom)
            return;
        const double resolution = proj.Resolution();
        const double w = (double(box.Right) - box.Left) / resolution;
        const double h = (double(box.Bottom) - box.Top) / resolution;
        // The sums are taken in int64 so that adding two int32 coordinates cannot overflow.
        const TPoint c{int32_t((int64_t(box.Left) + box.Right) / 2),
                       int32_t((int64_t(box.Top) + box.Bottom) / 2)};
        TDoublePoint geo;
        if (proj.Scr2Geo(geo, c))
            SetTrueCenter(geo.x, geo.y);
        SetScale(Scale() * std::max(w / fw, h / fh));
        if (std::abs(c.x) / resolution <= 1.0 && std::abs(c.y) / resolution <= 1.0)
            return;
    }
}

void TMap::ZoomFrameToLayer(int n) {
    if (const TMapLayer* l = GetLayer(n))
        ZoomFrameToLayer(*l);
}

// ---- Scales

TArrayOfInteger TMap::StandardScalePool() {
    // Scale denominators, ascending.
    return {10000,   12500,   15000,   20000,   25000,   30000,   40000,   50000,
            60000,   75000,   100000,  125000,  150000,  200000,  250000,  300000,
            400000,  500000,  600000,  750000,  1000000, 1250000, 1500000, 2000000,
            2500000, 3000000, 4000000, 5000000, 6000000, 7500000};
}

void TMap::InsertScaleToPool(int32_t S) {
    if (S < 1000 || std::find(fScalePool.begin(), fScalePool.end(), S) != fScalePool.end())
        return;
    fScalePool.push_back(S);
    // Sorted after each insertion, which keeps the pool ascending.
    std::sort(fScalePool.begin(), fScalePool.end());
}

int32_t TMap::GetPooledValue(double Value, const TArrayOfInteger& Pool, int Fact) {
    if (Pool.empty()) {
        constexpr double lo = std::numeric_limits<int32_t>::min();
        constexpr double hi = std::numeric_limits<int32_t>::max();
        // Without a pool the value is only clamped to the int32 range, and NaN gives 0.
        return std::isnan(Value) ? 0 : int32_t(std::clamp(Value, lo, hi));
    }
    int i = int(Pool.size()) - 1;
    // Scans down from the top for the largest pool value not above Value. NaN fails every
    // comparison and so ends with Pool[0].
    while (i >= 0 && !(Value >= Pool[size_t(i)]))
        --i;
    if (i < 0)
        return Pool[0];
    // With pool {10000, 20000, 50000}: Value 20000 with Fact 1 gives 50000, and with Fact -1 gives
    // 10000. Value 30000 stands at 20000, so Fact -1 gives 20000 and Fact 1 gives 50000. Value
    // 5000 gives 10000 whatever Fact is.
    int j = i + Fact;
    if (Fact < 0 && Value > Pool[size_t(i)])
        j = i + Fact + 1;
    return Pool[size_t(std::clamp(j, 0, int(Pool.size()) - 1))];
}

// ---- Bookmarks

void TMap::DeleteBookmark(int n) {
    // Bookmarks count from 0, unlike layers.
    if (n >= 0 && n < int(fBookmarks.size()))
        fBookmarks.erase(fBookmarks.begin() + n);
}

} // namespace corvane
