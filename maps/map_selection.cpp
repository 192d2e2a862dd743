/*
 * Spreads hit testing, selection queries and selection or node edits across the map's layers,
 * collecting counts and arrays from each one. Most operations go through ForLayers with a
 * predicate that filters layers by visibility and edit mode, and they visit layers from 1 up to
 * NoLayers. Hit testing instead walks from the highest layer number down, so the topmost layer is
 * tried first. Geometry passes through the shared fProjection to convert between screen, Cartesian
 * and geographic coordinates. Snap templates are searched in boxes sized from the view centre, and
 * the first snap-base layer that reports success ends the search.
 */
#include "maps/map.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "foundation/text/strings.h"
#include "graphics/hit_stru.h"
#include "maps/data_source_layer.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace corvane {

namespace {

// A longitude no geographic point has: the template entry found nothing yet.
constexpr double kUnsnapped = 3 * std::numbers::pi;
// The search box without a view centre: 2" by 1" of arc.
constexpr double kFallbackHalfWidth = 2.0 / 3600 * std::numbers::pi / 180;
// Both fallback half-sizes are in radians, the same units as the geographic points boxed by
// GetSnapTemplate.
constexpr double kFallbackHalfHeight = 1.0 / 3600 * std::numbers::pi / 180;

bool AtLeast(const TMapLayer& L, TLayerEditMode Mode) {
    // The comparison relies on the ordering of TLayerEditMode values: a layer qualifies when its
    // active mode is the given mode or any value above it.
    return L.Act().Mode >= Mode;
}

TRect EmptyScrBox() {
    // The box is inverted, with Left and Top at the maximum and Right and Bottom at the minimum,
    // so the first ExpandScrBox overwrites it; if it stays inverted, no layer added anything.
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    return {hi, hi, lo, lo};
}

// Every layer that passes the test, in layer order.
template <typename F> void ForLayers(const TMap& M, bool (*Test)(const TMap&, int), F f) {
    for (int n = 1; n <= M.NoLayers(); ++n)
        if (TMapLayer* l = M.GetLayer(n); l && Test(M, n))
            f(*l);
}

bool Any(const TMap&, int) {
    return true;
}
bool EditsObjects(const TMap& M, int n) {
    return AtLeast(*M.GetLayer(n), lemEDITOBJECT);
}
bool EditsNodes(const TMap& M, int n) {
    return AtLeast(*M.GetLayer(n), lemEDITNODES);
}
bool ShownEditsObjects(const TMap& M, int n) {
    // Visibility is tested with false as the second argument, the same value used by the hit test
    // and the snap search.
    return M.IsLayerVisible(n, false) && EditsObjects(M, n);
}
bool ShownSelects(const TMap& M, int n) {
    return M.IsLayerVisible(n, false) && M.GetLayer(n)->Act().Mode != lemNONE;
}

} // namespace

// ---- Hit test and queries

bool TMap::HitTest(THitStru& Hit, bool SelectionTestOnly, bool ChangeSelectionNodes, bool ForNodes,
                   bool ForLines) {
    // A non-additive real click first clears the selection in every layer, including hidden ones,
    // before testing for new hits.
    if (!SelectionTestOnly && !Hit.Additive)
        for (int n = NoLayers(); n >= 1; --n)
            if (TMapLayer* l = GetLayer(n))
                l->SelectionClear();
    bool hit = false;
    for (int n = NoLayers(); n >= 1; --n) {
        TMapLayer* l = GetLayer(n);
        // Layers are visited from the top down, skipping missing layers, hidden layers and those
        // whose active mode is lemNONE.
        if (!l || !IsLayerVisible(n, false) || l->Act().Mode == lemNONE)
            continue;
        if ((ForNodes && !AtLeast(*l, lemEDITNODES)) ||
            (SelectionTestOnly && !AtLeast(*l, lemEDITOBJECT)))
            continue;
        if (!l->HitTest(*fProjection, Hit, SelectionTestOnly, ChangeSelectionNodes, ForNodes,
                        ForLines))
            continue;
        hit = true;
        // The loop stops at the first hit unless further layers are wanted: a pure test stops when
        // nodes are not being changed, and a real click stops unless the hit is Strong or
        // Complete.
        if ((SelectionTestOnly && !ChangeSelectionNodes) ||
            (!SelectionTestOnly && !Hit.Strong && !Hit.Complete))
            break;
    }
    return hit;
}

TArrayOfAbstractDrawable TMap::GetSelection() const {
    TArrayOfAbstractDrawable all;
    ForLayers(*this, Any, [&](TMapLayer& l) {
        all.insert(all.end(), l.Selection().begin(), l.Selection().end());
    });
    return all;
}

TAbstractDrawable* TMap::GetSelectionIfSingle() const {
    // When several layers have selections, single holds the first selected item of the last such
    // layer, but it is returned only if the total across all layers is exactly 1.
    TAbstractDrawable* single = nullptr;
    int count = 0;
    ForLayers(*this, Any, [&](TMapLayer& l) {
        count += l.SelectionCount();
        if (l.SelectionCount() > 0)
            single = l.Selection0();
    });
    return count == 1 ? single : nullptr;
}

TArrayOfExtSelection TMap::GetExtSelection() const {
    TArrayOfExtSelection all;
    ForLayers(*this, Any, [&](TMapLayer& l) {
        for (int i = 0; i < l.SelectionCount(); ++i) {
            TExtSelection e{&l, l.Selection()[size_t(i)], {}};
            // Nodes stays empty when the layer's node selection has fewer entries than its object
            // selection.
            if (size_t(i) < l.NodeSelection().size())
                e.Nodes = l.NodeSelection()[size_t(i)];
            all.push_back(std::move(e));
        }
    });
    return all;
}

int TMap::SelectionCount() const {
    int count = 0;
    ForLayers(*this, Any, [&](TMapLayer& l) { count += l.SelectionCount(); });
    return count;
}

int TMap::NodeSelectionCount() const {
    int count = 0;
    ForLayers(*this, Any, [&](TMapLayer& l) { count += l.NodeSelectionCount(); });
    return count;
}

TArrayOfInteger TMap::SelectionLayersOfType(TLayerImType LIT) const {
    TArrayOfInteger layers;
    for (int n = 1; n <= NoLayers(); ++n)
        if (const TMapLayer* l = GetLayer(n);
            l && l->SelectionCount() > 0 && (LIT == litNOIMAGE || l->ImType() == LIT))
            layers.push_back(n);
    return layers;
}

TArrayOfMapLayer TMap::WhichLayersHaveSelection() const {
    TArrayOfMapLayer layers;
    ForLayers(*this, Any, [&](TMapLayer& l) {
        if (l.SelectionCount() > 0)
            layers.push_back(&l);
    });
    return layers;
}

QString TMap::NodeSelectionName(int n) {
    if (n == 1)
        return QStringLiteral("1 węzeł");
    // Counts other than 1 are worded by PolishCountPhrase from a stem plus the number.
    return PolishCountPhrase(1, n, QStringLiteral("węzł"));
}

void TMap::SelectionClear() {
    ForLayers(*this, Any, [](TMapLayer& l) { l.SelectionClear(); });
}

void TMap::SelectionCenterTo(bool& AlreadyCentered) {
    TRect box = EmptyScrBox();
    ForLayers(*this, Any, [&](TMapLayer& l) { l.ExpandScrBox(*fProjection, box, true); });
    if (box.Left > box.Right || box.Top > box.Bottom) {
        AlreadyCentered = false;
        return;
    }
    const TPoint c{Round32((double(box.Left) + box.Right) / 2),
                   Round32((double(box.Top) + box.Bottom) / 2)};
    // The centre counts as centred when it lies within one unit of the screen origin on both axes.
    // For example, a box from (-10,-4) to (12,6) has centre (1,1), which is already centred.
    AlreadyCentered = std::abs(c.x) < 2 && std::abs(c.y) < 2;
    TDoublePoint geo;
    // If Scr2Geo fails, the view is not moved, yet AlreadyCentered stays false.
    if (!AlreadyCentered && fProjection->Scr2Geo(geo, c))
        SetWhateverCenterGeo(geo.x, geo.y);
}

// ---- Acting on the selection

int TMap::SelectionDuplicate(bool ForNodes) {
    int count = 0;
    // Duplicating is limited to visible editable layers, whereas deleting and closing also reach
    // hidden layers that are in an edit mode.
    ForLayers(*this, ShownEditsObjects,
              [&](TMapLayer& l) { count += l.SelectionDuplicate(ForNodes); });
    return count;
}

int TMap::SelectionDeleteObjects() {
    int count = 0;
    ForLayers(*this, EditsObjects, [&](TMapLayer& l) { count += l.SelectionDeleteObjects(); });
    return count;
}

int TMap::SelectionCloseObjects() {
    int count = 0;
    ForLayers(*this, EditsNodes, [&](TMapLayer& l) { count += l.SelectionCloseObjects(); });
    return count;
}

TArrayOfDrawer TMap::SelectionExposeDrawersUnique() const {
    TArrayOfDrawer all;
    ForLayers(*this, EditsObjects, [&](TMapLayer& l) {
        const TArrayOfDrawer d = l.SelectionExposeDrawersUnique();
        all.insert(all.end(), d.begin(), d.end());
    });
    return all;
}

TArrayOfDrawer TMap::SelectionAddManualDrawers() {
    TArrayOfDrawer all;
    ForLayers(*this, EditsObjects, [&](TMapLayer& l) {
        const TArrayOfDrawer d = l.SelectionAddManualDrawers();
        all.insert(all.end(), d.begin(), d.end());
    });
    return all;
}

void TMap::SelectionRevokeManualDrawers(uint32_t RevokeMask) {
    ForLayers(*this, EditsObjects,
              [&](TMapLayer& l) { l.SelectionRevokeManualDrawers(RevokeMask); });
}

void TMap::SelectionSetFlags(uint32_t Flags, bool Value) {
    ForLayers(*this, EditsObjects, [&](TMapLayer& l) { l.SelectionSetFlags(Flags, Value); });
}

void TMap::SelectionSelectByProps(uint32_t Props) {
    // The selecting operations reach every visible layer whose mode is not lemNONE, not only the
    // editable ones.
    ForLayers(*this, ShownSelects, [&](TMapLayer& l) { l.SelectionSelectByProps(Props); });
}

int TMap::SelectionSelectAll() {
    int count = 0;
    ForLayers(*this, ShownSelects, [&](TMapLayer& l) { count += l.SelectionSelectAll(); });
    return count;
}

void TMap::SelectionSelectInvert() {
    ForLayers(*this, ShownSelects, [](TMapLayer& l) { l.SelectionSelectInvert(); });
}

void TMap::SelectionSelectByMask(const TArrayOfGeomObject& Mask, bool Inclusive) {
    ForLayers(*this, ShownSelects, [&](TMapLayer& l) { l.SelectionSelectByMask(Mask, Inclusive); });
}

// ---- Nodes

void TMap::NodeSelectionNext(bool Next) {
    ForLayers(*this, EditsNodes, [&](TMapLayer& l) { l.NodeSelectionNext(Next); });
}

void TMap::NodeSelectionAll() {
    ForLayers(*this, EditsNodes, [](TMapLayer& l) { l.NodeSelectionAll(); });
}

void TMap::NodeSelectionAllOfSubpoly() {
    ForLayers(*this, EditsNodes, [](TMapLayer& l) { l.NodeSelectionAllOfSubpoly(); });
}

void TMap::NodeSelectionNone() {
    ForLayers(*this, EditsNodes, [](TMapLayer& l) { l.NodeSelectionNone(); });
}

void TMap::NodeSelectionSequentialSpan() {
    ForLayers(*this, EditsNodes, [](TMapLayer& l) { l.NodeSelectionSequentialSpan(); });
}

void TMap::NodeSelectionDelete(int& UndeletedCount) {
    UndeletedCount = 0;
    ForLayers(*this, EditsNodes, [&](TMapLayer& l) {
        int n = 0;
        l.NodeSelectionDelete(n);
        UndeletedCount += n;
    });
}

void TMap::NodeSelectionRevert(int& SegmentCount) {
    SegmentCount = 0;
    ForLayers(*this, EditsNodes, [&](TMapLayer& l) {
        int n = 0;
        l.NodeSelectionRevert(n);
        SegmentCount += n;
    });
}

void TMap::NodeSelectionReduce(int& SegmentCount, double FlatAngle, double CuspAngle,
                               double RefLength) {
    SegmentCount = 0;
    ForLayers(*this, EditsNodes, [&](TMapLayer& l) {
        int n = 0;
        l.NodeSelectionReduce(n, FlatAngle, CuspAngle, RefLength);
        SegmentCount += n;
    });
}

int TMap::NodeSelectionToggleFalseBorder() {
    int count = 0;
    ForLayers(*this, EditsNodes, [&](TMapLayer& l) { count += l.NodeSeltionToggleFalseBorder(); });
    return count;
}

void TMap::NodeSelectionSnap(const TSnapTemplate* Template) {
    if (!Template)
        return;
    // The index is shared across layers, so consecutive layers take consecutive template entries
    // rather than each starting again from zero.
    int next = 0;
    ForLayers(*this, EditsNodes, [&](TMapLayer& l) { l.NodeSelectionSnap(*Template, next); });
}

TArrayOfCoordPoint TMap::NodeSelectionAsPoints() const {
    TArrayOfCoordPoint all;
    ForLayers(*this, EditsNodes, [&](TMapLayer& l) {
        const TArrayOfCoordPoint p = l.NodeSelectionAsPoints();
        all.insert(all.end(), p.begin(), p.end());
    });
    return all;
}

void TMap::NodeSelectionByCheckTopo(QString& ErrorMessage) {
    // The output is reset, and each layer's non-empty message is appended followed by CRLF, so the
    // result ends with a line break when it is not empty.
    ErrorMessage.clear();
    ForLayers(*this, EditsNodes, [&](TMapLayer& l) {
        QString message;
        l.NodeSelectionByCheckTopo(message);
        if (!message.isEmpty())
            ErrorMessage += message + QStringLiteral("\r\n");
    });
}

bool TMap::NodeSelectionTranslateRotate(double lmX, double lmY, double Angle, bool AllNodes) {
    // Moving whole objects needs only object-edit mode, while moving individual nodes needs
    // node-edit mode. The method always returns true.
    ForLayers(*this, AllNodes ? EditsObjects : EditsNodes, [&](TMapLayer& l) {
        l.NodeSelectionTranslateRotate(lmX, lmY, Angle, AllNodes, nullptr, *fProjection);
    });
    return true;
}

void TMap::SelectionMove(TPoint logStart, TPoint logEnd, bool ForNodes, TPoint logInitialPos,
                         bool Elastic) {
    const double res = fProjection->Resolution();
    // The logical drag distance is divided by the projection's resolution to turn it into plane
    // units. For example, 200 logical units at resolution 100 give 2.
    const double dx = (double(logEnd.x) - logStart.x) / res;
    const double dy = (double(logEnd.y) - logStart.y) / res;
    TDoublePoint anchor;
    // For an elastic move, the initial pointer position is converted to Cartesian coordinates and
    // passed as the anchor; otherwise a null anchor is passed.
    if (Elastic)
        fProjection->Scr2Cart(anchor, {double(logInitialPos.x), double(logInitialPos.y)});
    ForLayers(*this, ForNodes ? EditsNodes : EditsObjects, [&](TMapLayer& l) {
        l.NodeSelectionTranslateRotate(dx, dy, 0.0, !ForNodes, Elastic ? &anchor : nullptr,
                                       *fProjection);
    });
}

int TMap::SelectionInsertNodes(const TArrayOfPoint* ScrPoints, const TArrayOfCoordPoint& GeoPoints,
                               bool Append, bool WatchDirection, bool UnselectNodes) {
    TArrayOfCoordPoint geo = GeoPoints;
    // Screen points, when given, replace GeoPoints entirely. If conversion fails, nothing is
    // inserted and the method returns 0; an empty list passes an empty array to the layers.
    if (ScrPoints) {
        geo.assign(ScrPoints->size(), {});
        if (!ScrPoints->empty() &&
            !fProjection->Scr2GeoBlock(geo.data(), ScrPoints->data(), int(ScrPoints->size())))
            return 0;
    }
    int count = 0;
    ForLayers(*this, EditsNodes, [&](TMapLayer& l) {
        // A layer with no node selection always receives Append as true, whatever the caller asked
        // for.
        count += l.SelectionInsertNodes(geo, Append || !l.HasNodeSelection(), WatchDirection,
                                        UnselectNodes);
    });
    return count;
}

int TMap::SelectionSelectByKeys(TDataSource* DS, const TArrayOfArrayOfVariant& Keys) {
    // The previous selection is cleared in every layer, even when no keys match afterwards.
    SelectionClear();
    int count = 0;
    ForLayers(*this, ShownSelects, [&](TMapLayer& l) {
        auto* ds = dynamic_cast<TDataSourceMapLayer*>(&l);
        // Only data-source layers take part. With non-empty keys, a layer must also reference DS,
        // so a null DS selects nothing; empty keys are passed to every data-source layer without
        // that check.
        if (!ds || (!Keys.empty() && (!DS || !ds->References(*DS))))
            return;
        count += ds->SelectionSelectByKeys(Keys);
    });
    return count;
}

bool TMap::GetSnapTemplate(const TArrayOfCoordPoint& Points, bool Exhaustive,
                           TSnapTemplate& Template) const {
    if (Points.empty())
        return false;
    double hx = kFallbackHalfWidth, hy = kFallbackHalfHeight;
    TDoublePoint centre, size;
    const int32_t side = Round32(kSnapDistance);
    // The search half-size is the geographic extent of a kSnapDistance-sized square at the view
    // centre; the arc-second fallback is used when there is no centre or the size cannot be
    // computed.
    if (GetWhateverCenterGeo(centre) && fProjection->LocalGeoSize({side, side}, centre, size)) {
        hx = size.x;
        hy = size.y;
    }
    TArrayOfCoordBox boxes;
    for (const TDoublePoint& p : Points)
        boxes.push_back({{p.x - hx, p.y - hy}, {p.x + hx, p.y + hy}});
    // A non-exhaustive search resets the template to one entry per point, each marked kUnsnapped.
    // An exhaustive search keeps and extends whatever the caller passed in.
    if (!Exhaustive) {
        Template.assign(Points.size(), {});
        for (TSnapTemplateEntry& e : Template)
            e.Point.x = kUnsnapped;
    }
    for (int n = 1; n <= NoLayers(); ++n) {
        const TMapLayer* l = GetLayer(n);
        // The first visible snap-base layer that returns true ends the search, so lower-numbered
        // layers take priority.
        if (l && l->IsSnapBase && IsLayerVisible(n, false) &&
            l->GetSnapTemplate(Points, boxes, Exhaustive, Template))
            return true;
    }
    return false;
}

bool TMap::GetSnapTemplate(const TDoublePoint& Point, bool Exhaustive,
                           TSnapTemplate& Template) const {
    return GetSnapTemplate(TArrayOfCoordPoint{Point}, Exhaustive, Template);
}

} // namespace corvane
