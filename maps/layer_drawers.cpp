/*
 * TMapLayer operations built on the layer's two drawer sets (automatic and manual). They override
 * and revoke drawer properties in pairs, give objects automatic drawers, clone or copy automatic
 * drawers at checked positions, render a drawer sample image, and recount manual drawer references
 * so that unused ones are purged. The same file also creates objects from nodes, gathers geometric
 * objects, grows geographic and screen bounding boxes over all objects or only the selection, and
 * tests group membership by backslash-separated, case-insensitive group paths.
 */
#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "graphics/drawable.h"
#include "graphics/drawer_square.h"
#include "graphics/geom_object.h"
#include "maps/map_layer.h"
#include "platform/dc.h"
#include "platform/gui/raster_backend.h"

#include <QColor>

namespace corvane {

namespace {

// Drawer positions are stored as 16-bit words counted from 1.
constexpr int kLastDrawerPosition = 65534;

void CheckDrawerPosition(int c, int r, const QString& layer) {
    if (c < 0 || c > kLastDrawerPosition || r < 0 || r > kLastDrawerPosition)
        throw ERangeError(QStringLiteral("Drawer position %1, %2 outside 0..%3 in layer %4")
                              .arg(c)
                              .arg(r)
                              .arg(kLastDrawerPosition)
                              .arg(layer));
}

} // namespace

// The arrays returned here hold the former properties and must later be handed to RevokeDrawers to
// restore both sets.
void TMapLayer::OverrideDrawers(const TOverrideDrawerStru& Over,
                                TArrayOfOverrideDrawerStru& OldAutoProps,
                                TArrayOfOverrideDrawerStru& OldManualProps) {
    OldAutoProps = fAutoDrawers->OverrideForSelection(Over);
    OldManualProps = fManualDrawers->OverrideForSelection(Over);
}

void TMapLayer::RevokeDrawers(const TArrayOfOverrideDrawerStru& OldAutoProps,
                              const TArrayOfOverrideDrawerStru& OldManualProps) {
    fAutoDrawers->RevokeForSelection(OldAutoProps);
    fManualDrawers->RevokeForSelection(OldManualProps);
}

// Objects that are not TDrawable, or that carry a manual drawer, are left alone. The drawer (0, 0)
// is fetched only once, when the first object needs it.
void TMapLayer::SetDefaultObjectDrawers() {
    TDrawer* d = nullptr;
    for (int i = 0; i < ObjCount(); ++i) {
        auto* o = dynamic_cast<TDrawable*>(Obj()[size_t(i)]);
        if (!o || o->HasManualDrawer())
            continue;
        if (!d)
            d = fAutoDrawers->GetItem(0, 0);
        o->SetDrawer(d);
    }
}

// Validates the object index first, then row d of column 0, so nothing changes on a bad argument.
void TMapLayer::ObjAssignAutoDrawer(int o, int d) {
    if (o < 0 || o >= ObjCount())
        throw ERangeError(QStringLiteral("Object %1 outside the %2 objects of layer %3")
                              .arg(o)
                              .arg(ObjCount())
                              .arg(fName));
    CheckDrawerPosition(0, d, fName);
    Obj(o)->SetDrawersOne(fAutoDrawers->GetItem(0, d));
}

// The position is checked before the drawer set is touched, so a bad position raises ERangeError
// rather than reaching GetItem.
std::unique_ptr<TDrawer> TMapLayer::MakeAutoDrawerClone(int c, int r) const {
    CheckDrawerPosition(c, r, fName);
    return fAutoDrawers->GetItem(c, r)->MakeClone();
}

// D's CopyContents is given the layer's drawer at (c, r).
void TMapLayer::AutoDrawerCopyFrom(int c, int r, const TDrawer& D) {
    CheckDrawerPosition(c, r, fName);
    D.CopyContents(*fAutoDrawers->GetItem(c, r));
}

// Only the properties selected by kLayerPropsMask go to Dest's automatic drawers.
void TMapLayer::AutoDrawersCopyProps(TMapLayer& Dest) const {
    fAutoDrawers->CopyProps(kLayerPropsMask, *Dest.fAutoDrawers);
}

// A width or height of 0 or less gives a null image. Otherwise the result is a white 32-bit,
// 96-dpi image.
QImage TMapLayer::DrawersSampleAsBitmap(int pxWidth, int pxHeight) {
    if (pxWidth <= 0 || pxHeight <= 0)
        return QImage();
    auto backend = std::make_unique<RasterBackend>(pxWidth, pxHeight, 32, 96, 96);
    // The reference is taken before the backend's ownership moves into the Dc, so the image can
    // still be filled and read afterwards.
    RasterBackend& raster = *backend;
    raster.Image().fill(Qt::white);
    Dc canvas(std::move(backend));
    TArrayOfDrawer exposed;
    int rowLength = 0;
    ExposeAutoDrawers(exposed, &rowLength);
    if (!exposed.empty()) {
        // Copies, because the layer's own drawers may be prepared for a drawing under way.
        std::vector<std::unique_ptr<TDrawer>> copies;
        TArrayOfDrawer samples;
        for (const TDrawer* d : exposed) {
            copies.push_back(d->MakeClone());
            samples.push_back(copies.back().get());
        }
        DrawDrawerSampleGrid(samples, canvas, TRect{0, 0, pxWidth, pxHeight}, rowLength);
    }
    // copy() detaches the result from the backend, which is destroyed with the canvas when the
    // method returns.
    return raster.Image().copy();
}

// The order matters: counts are zeroed before every drawer slot of every object adds one
// reference, and only then are the manual drawers left at zero purged. Purging earlier would drop
// drawers still in use.
void TMapLayer::RefreshDrawerReferences() {
    fManualDrawers->ClearRefCount();
    fManualDrawers->RefreshFixups();
    for (int i = 0; i < ObjCount(); ++i)
        if (const TAbstractDrawable* o = Obj()[size_t(i)])
            for (TDrawer* d : o->GetDrawers())
                if (d)
                    d->AddRef();
    fManualDrawers->PurgeZeroRefDrawers();
}

// Returns null for empty nodes, for no default class, or for a class that is not a TGeomObject
// (that object is then destroyed). Otherwise the layer owns the returned object.
TAbstractDrawable* TMapLayer::NewObj(const TArrayOfCoordPoint& Nodes) {
    if (Nodes.empty())
        return nullptr;
    const TAbstractDrawableClass cls = GetDefaultObjectClass();
    if (!cls)
        return nullptr;
    std::unique_ptr<TAbstractDrawable> o = cls();
    auto* geom = dynamic_cast<TGeomObject*>(o.get());
    if (!geom)
        return nullptr;
    geom->SetFromCoordPoints(int(Nodes.size()), Nodes.data(), GetDefaultObjectImType());
    o->SetDrawersOne(fAutoDrawers->GetItem(0, 0));
    // The pointer must be taken before the move, which empties o.
    TAbstractDrawable* result = o.get();
    AddObj(std::move(o));
    return result;
}

// Keeps only TGeomObject objects with at least MinNP points. The pointers stay owned by the layer.
TArrayOfAbstractDrawable TMapLayer::ObjAsGeom(int MinNP) const {
    TArrayOfAbstractDrawable result;
    for (int i = 0; i < ObjCount(); ++i) {
        const auto* g = dynamic_cast<const TGeomObject*>(Obj()[size_t(i)]);
        if (g && g->NP() >= MinNP)
            result.push_back(Obj()[size_t(i)]);
    }
    return result;
}

void TMapLayer::ExpandGeoBox(TDoubleBox& Box, bool SelectionOnly) const {
    if (SelectionOnly) {
        for (const TAbstractDrawable* o : fSelection)
            o->ExpandGeoBox(Box);
        return;
    }
    for (int i = 0; i < ObjCount(); ++i)
        if (const TAbstractDrawable* o = Obj()[size_t(i)])
            o->ExpandGeoBox(Box);
}

TDoubleBox TMapLayer::GeoBox(bool SelectionOnly) const {
    TDoubleBox box = EmptyCoordBox();
    ExpandGeoBox(box, SelectionOnly);
    return box;
}

// Halving each corner before adding keeps the sum within range for very large values; P1.x 10 and
// P2.x 20 give 15.
bool TMapLayer::xGeoCenter(TDoublePoint& G) const {
    const TDoubleBox box = GeoBox(false);
    G.x = box.P1.x / 2 + box.P2.x / 2;
    G.y = box.P1.y / 2 + box.P2.y / 2;
    return true;
}

void TMapLayer::ExpandOutlayers(TOutlayers& OL) const {
    for (int i = 0; i < ObjCount(); ++i)
        if (const TAbstractDrawable* o = Obj()[size_t(i)])
            o->ExpandOutlayers(OL);
}

void TMapLayer::ExpandScrBox(TGeneralTransform& Proj, TRect& Box, bool SelectionOnly) const {
    bool grown = false;
    const auto grow = [&](TAbstractDrawable* o) {
        if (o) {
            o->ExpandScrBox(&Proj, Box);
            grown = true;
        }
    };
    if (SelectionOnly) {
        for (TAbstractDrawable* o : fSelection)
            grow(o);
    } else {
        for (int i = 0; i < ObjCount(); ++i)
            grow(Obj()[size_t(i)]);
    }
    // The offset shifts the box only when at least one object grew it. For offset.x 2 at
    // resolution 3, dx = Round32(2 × 10 × 3) = 60.
    if (!grown)
        return;
    const int32_t dx = Round32(fOffset.x * 10 * Proj.Resolution());
    const int32_t dy = Round32(fOffset.y * 10 * Proj.Resolution());
    Box.Left += dx;
    Box.Right += dx;
    Box.Top += dy;
    Box.Bottom += dy;
}

// The comparison ignores case and also matches any subgroup path. Group "ROADS\MAIN" belongs to
// "roads", but "ROADSIDE" does not, because the backslash is required.
bool TMapLayer::BelongsToGroup(const QString& GName) const {
    const QString group = fGroupName.toUpper();
    const QString name = GName.toUpper();
    return group == name || group.startsWith(name + QLatin1Char('\\'));
}

bool TMapLayer::BelongsToGroups(const TArrayOfString& GNames) const {
    for (const QString& g : GNames)
        if (BelongsToGroup(g))
            return true;
    return false;
}

// The fixups of both of the source's drawer sets are refreshed before its objects are borrowed.
void TMapLayer::BorrowObjectsOf(const TMapLayer& Source) {
    Source.fAutoDrawers->RefreshFixups();
    Source.fManualDrawers->RefreshFixups();
    BorrowObjects(Source);
}

} // namespace corvane
