/*
 * Draws another layer's objects a second time for a clone layer. On each draw, the clone's
 * automatic drawer table is sized to the master's, each master object is copied into scratch
 * space, and the copy is relinked to the clone's drawer at the same position; an object styled by
 * hand is drawn with a one-off working drawer instead. While the map is open the master is held as
 * a pointer; in files it is stored as a 1-based position. FixupMaster records that position before
 * writing, and LinkMaster turns it back into a pointer after reading. GetClonedLayers lets any
 * layer find the clones that draw it.
 */
#include "maps/cloned_layer.h"

#include "foundation/io/streamer.h"
#include "graphics/drawer_square.h"
#include "graphics/viewport.h"
#include "maps/layer_drawing.h"
#include "maps/legend_group.h"

#include <QtGlobal>

namespace corvane {

TClonedMapLayer::TClonedMapLayer() {
    // The clone has no objects of its own, so it gets the edit mode lemNONE; it is also hidden
    // while panning.
    fAct.PanHide = true;
    fAct.Mode = lemNONE;
}

std::unique_ptr<TMapLayer> TClonedMapLayer::NewOfSameClass() const {
    return std::make_unique<TClonedMapLayer>();
}

// Checks run in order: first no layer at all, whose message names fMasterIndex because LinkMaster
// reaches this case after reading; then the clone itself or any clone.
QString TClonedMapLayer::MasterRefusal(const TMapLayer* Candidate) const {
    if (!Candidate)
        return QStringLiteral("brak warstwy wzorcowej (pozycja %1)").arg(fMasterIndex);
    if (Candidate == this || dynamic_cast<const TClonedMapLayer*>(Candidate))
        return QStringLiteral("wzorcem kalki nie może być kalka ani ona sama");
    return QString();
}

void TClonedMapLayer::SetMaster(TMapLayer* Value) {
    // A null Value skips the check and just unlinks. A refused layer throws before fMaster
    // changes, so the previous master stays linked.
    if (Value) {
        const QString refusal = MasterRefusal(Value);
        if (!refusal.isEmpty())
            throw EMapLayerError(QStringLiteral("Warstwa ") + GetDisplayName() +
                                 QStringLiteral(": ") + refusal);
    }
    fMaster = Value;
}

void TClonedMapLayer::FixupMaster(const ILayerMap& Map) {
    // Reset first so that no master, or a master no longer in Map, stores 0, which LinkMaster
    // later refuses. Example: with the master third of three layers, fMasterIndex becomes 3.
    fMasterIndex = 0;
    for (int n = 1; n <= Map.NoLayers(); ++n)
        if (fMaster && Map.GetLayer(n) == fMaster) {
            fMasterIndex = n;
            return;
        }
}

bool TClonedMapLayer::LinkMaster(const ILayerMap& Map, QString& ErrorLine) {
    // Cleared first so a failed link leaves no stale master. An index outside 1..NoLayers gives a
    // null candidate, which MasterRefusal reports as the missing-master message with the index.
    fMaster = nullptr;
    TMapLayer* candidate =
        fMasterIndex >= 1 && fMasterIndex <= Map.NoLayers() ? Map.GetLayer(fMasterIndex) : nullptr;
    const QString refusal = MasterRefusal(candidate);
    if (!refusal.isEmpty()) {
        ErrorLine = QStringLiteral("Warstwa ") + GetDisplayName() + QStringLiteral(": ") + refusal;
        return false;
    }
    fMaster = candidate;
    return true;
}

QString TClonedMapLayer::GetDisplayName() const {
    if (!fName.isEmpty())
        return fName;
    if (!fMaster)
        return QStringLiteral("Kalka");
    return QStringLiteral("Kalka (") + fMaster->DisplayName() + QStringLiteral(")");
}

bool TClonedMapLayer::GetVisibleInLegend() const {
    // Without a master the clone is never shown in the legend.
    return fMaster && fMaster->GetVisibleInLegend();
}

void TClonedMapLayer::SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const {
    TMapLayer::SaveHeaderToStreamer(S, SaveDrawers);
    S.WriteInteger(fMasterIndex);
}

void TClonedMapLayer::LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) {
    TMapLayer::LoadHeaderFromStreamer(S, LoadDrawers);
    fMasterIndex = S.ReadInteger();
}

void TClonedMapLayer::SetImType(TLayerImType Value) {
    if (Value == fImType)
        return;
    fImType = Value;
    const TDrawerClass cls = GetDefaultDrawerClass();
    fAutoDrawers->SetDrawerClass(cls);
    // With no default class for the new type, the table's class is set to null and its items are
    // not recreated.
    if (cls)
        fAutoDrawers->ReCreateItems();
}

// Nothing is generated: the objects are read from the master at draw time.
void TClonedMapLayer::Generate() {}

void TClonedMapLayer::ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows) {
    int rows = 0;
    if (fMaster) {
        TArrayOfDrawer exposed;
        fMaster->ExposeAutoDrawers(exposed, &rows);
        // The exposed drawers' Fixups are refreshed before they are read. A Fixup is 1-based
        // (column, row), so a master drawer with Fixup (2, 3) becomes the clone's item (1, 2).
        fMaster->AutoDrawers().RefreshFixups();
        for (const TDrawer* d : exposed)
            AD.push_back(fAutoDrawers->GetItem(int32_t(d->Fixup.c) - 1, int32_t(d->Fixup.r) - 1));
    }
    if (NoRows)
        *NoRows = rows;
}

std::unique_ptr<TLegendGroup> TClonedMapLayer::MakeLegendGroup(TViewport&, int32_t&, int32_t&) {
    // Returns null with a warning: the map's legend draws a clone's samples over its master's.
    qWarning("pseudo abstract TClonedMapLayer.MakeLegendGroup");
    return nullptr;
}

void TClonedMapLayer::Draw(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
                           const TLayerDrawBreakFunc& BreakFunc, bool, bool) {
    // Nothing is drawn when the clone is hidden, has no master, or the master is empty.
    if (!fAct.Visible || !fMaster || fMaster->ObjCount() == 0)
        return;
    // These flags record what has been prepared, so the cleanup after the try block unprepares
    // exactly that, even after an exception.
    std::unique_ptr<TDrawer> working;
    bool tablePrepared = false;
    bool workingPrepared = false;
    try {
        const TLayerViewGeometry g = ViewGeometry(VP, Proj, VisiRect);
        // The offset is applied to each copy only when it is non-zero.
        const bool shifted = g.Shift.x != 0 || g.Shift.y != 0;
        TDrawerSquare& masterAuto = fMaster->AutoDrawers();
        masterAuto.RefreshFixups();
        fMaster->ManualDrawers().RefreshFixups();
        // Every position the master's objects use exists before the table is prepared.
        fAutoDrawers->SetSize(masterAuto.ColCount(), masterAuto.RowCount());
        fAutoDrawers->RefreshFixups();
        if (const TDrawerClass cls = GetDefaultDrawerClass())
            working = cls->CreateDefault();
        fAutoDrawers->Prepare(VP);
        tablePrepared = true;
        TDrawingScratch scratch;
        for (int i = 0; i < fMaster->ObjCount(); ++i) {
            if (const TAbstractDrawable* o = fMaster->Obj()[size_t(i)]) {
                // Only the scratch copy is relinked and offset; the master's object keeps its own
                // drawers and position.
                TAbstractDrawable& copy = scratch.CopyOf(*o);
                bool linked = true;
                if (o->HasManualDrawer()) {
                    // Without a default drawer class there is no working drawer. The throw lands
                    // in the catch below, which draws the error message.
                    if (!working)
                        throw EMapLayerError(QStringLiteral("Warstwa ") + GetDisplayName() +
                                             QStringLiteral(": kalka bez rodzaju obiektów"));
                    // CopyProps is applied between the working drawer and the clone's (0, 0)
                    // drawer over all layer properties, then between it and the object's own first
                    // drawer over just the properties its Flags mark.
                    fAutoDrawers->GetItem(0, 0)->CopyProps(kLayerPropsMask, *working);
                    const TArrayOfDrawer own = o->GetDrawers();
                    if (!own.empty() && own[0])
                        own[0]->CopyProps(o->Flags & kLayerPropsMask, *working);
                    working->Prepare(VP);
                    workingPrepared = true;
                    copy.SetDrawersOne(working.get());
                } else {
                    // When relinking fails, the copy is not drawn.
                    linked = RelinkDrawers(copy, *fAutoDrawers);
                }
                if (linked && copy.IsVisible(&Proj, &g.Rect, &g.GeoBox, &VP) &&
                    copy.TransformForDrawing(&Proj, &VP)) {
                    if (shifted)
                        copy.iOffset(g.Shift);
                    copy.Draw(&VP);
                }
                // The working drawer is unprepared after each object, so the next hand-styled
                // object prepares it again with its own properties.
                if (workingPrepared) {
                    workingPrepared = false;
                    working->UnPrepare(VP);
                }
            }
            // BreakFunc is polled every 8 objects (i = 0, 8, 16, …), so the check costs little.
            if (i % 8 == 0 && BreakFunc && BreakFunc())
                break;
        }
    } catch (...) {
        // A failure anywhere shows the error message in VisiRect; it is not passed to the caller.
        DrawErrorMessage(VP, VisiRect);
    }
    // Cleanup never throws, so an error in unpreparing cannot escape Draw.
    try {
        if (workingPrepared)
            working->UnPrepare(VP);
        if (tablePrepared)
            fAutoDrawers->Unprepare(VP);
    } catch (...) {
    }
}

TArrayOfMapLayer TMapLayer::GetClonedLayers(bool IncludeSelf, bool OnlyVisibleInLegend,
                                            bool ForPrint) const {
    TArrayOfMapLayer result;
    // A layer outside a map has no clones.
    if (!refParentMap)
        return result;
    const ILayerMap& map = *refParentMap;
    for (int n = 1; n <= map.NoLayers(); ++n) {
        TMapLayer* l = map.GetLayer(n);
        if (!l)
            continue;
        const auto* clone = dynamic_cast<const TClonedMapLayer*>(l);
        // A layer is taken when it is this layer and IncludeSelf is set, or when it is a clone
        // whose master is this layer.
        bool take = (l == this && IncludeSelf) || (clone && clone->Master() == this);
        if (take && OnlyVisibleInLegend)
            take = l->GetVisibleInLegend() && map.IsLayerVisible(n, ForPrint);
        if (take)
            result.push_back(l);
    }
    return result;
}

} // namespace corvane
