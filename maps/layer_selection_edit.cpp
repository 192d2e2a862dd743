/*
 * Edits the objects and drawers of TMapLayer's current selection while keeping fNodeSelection
 * paired index for index with fSelection. Duplicating replaces each selected entry with a clone
 * added to the layer. Node insertion and undo keep the node lists valid against the changed
 * geometry, and deletion maps the selection back to indices before clearing it. The drawer methods
 * collect the selection's drawers, build a common one, move them into clones owned by
 * fManualDrawers, or hand objects back to the single auto drawer.
 */
#include "graphics/drawer_square.h"
#include "graphics/geom_object.h"
#include "maps/layer_selection_tools.h"
#include "maps/map_layer.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace corvane {

int TMapLayer::SelectionDuplicate(bool ForNodes) {
    int count = 0;
    for (size_t i = 0; i < fSelection.size(); ++i) {
        const TAbstractDrawable* o = fSelection[i];
        if (!o)
            continue;
        std::unique_ptr<TAbstractDrawable> copy = o->MakeClone();
        // The clone's Id is cleared so it does not carry the original's key.
        copy->SetId({});
        if (auto* g = dynamic_cast<TGeomObject*>(copy.get()); g && ForNodes) {
            // Without selected nodes the copy keeps them all.
            if (const TArrayOfInteger* nodes = NodeListOf(fNodeSelection, i))
                g->LeaveNodes(ValidNodes(*g, *nodes));
            NodeListAt(fNodeSelection, i) = g->AllNodes();
        }
        // The selection now points to the clone, and the original stays in the layer unselected;
        // the raw pointer is taken before ownership moves to AddObj.
        fSelection[i] = copy.get();
        AddObj(std::move(copy));
        ++count;
    }
    return count;
}

int TMapLayer::SelectionInsertNodes(const TArrayOfCoordPoint& Geo, bool Append, bool WatchDirection,
                                    bool UnselectNodes) {
    // Nothing to add: no object is changed or flagged.
    const int added = int(Geo.size());
    if (added == 0)
        return 0;
    int count = 0;
    for (size_t i = 0; i < fSelection.size(); ++i) {
        auto* g = dynamic_cast<TGeomObject*>(fSelection[i]);
        if (!g)
            continue;
        // Inserted or appended nodes keep their place when WatchDirection turns them round.
        if (Append) {
            if (UnselectNodes) {
                if (i < fNodeSelection.size())
                    fNodeSelection[i].clear();
            } else if (!g->IsPoint()) {
                TArrayOfInteger& list = NodeListAt(fNodeSelection, i);
                list.clear();
                // The new nodes are numbered after the current last one, so the list is written
                // before AppendNodes changes NP. Example: NP 4 and two points give {5,6}.
                for (int k = 1; k <= added; ++k)
                    list.push_back(g->NP() + k);
            }
            g->AppendNodes(Geo, WatchDirection, true);
        } else {
            const TArrayOfInteger* list = NodeListOf(fNodeSelection, i);
            // Objects without valid selected nodes get nothing inserted and are not counted.
            const TArrayOfInteger nodes = list ? ValidNodes(*g, *list) : TArrayOfInteger();
            if (nodes.empty())
                continue;
            // Inserts after the highest selected node. Example: selected {2,5} with three points
            // inserts after 5 and selects {6,7,8}.
            const int after = nodes.back();
            g->InsertNodes(Geo, after, WatchDirection, true);
            // This entry exists because list was non-null.
            TArrayOfInteger& selected = fNodeSelection[i];
            selected.clear();
            for (int k = 1; k <= added; ++k)
                selected.push_back(after + k);
        }
        // Marks each changed object; count grows by the number of points given per object.
        g->Flags |= kFlagMoved;
        count += added;
    }
    return count;
}

int TMapLayer::SelectionCloseObjects() {
    int count = 0;
    for (TAbstractDrawable* o : fSelection)
        if (o && o->ClosePolygon()) {
            o->Flags |= kFlagMoved;
            ++count;
        }
    return count;
}

void TMapLayer::SelectionUndoNodeAppend() {
    for (size_t i = 0; i < fSelection.size(); ++i) {
        TAbstractDrawable* o = fSelection[i];
        if (!o)
            continue;
        o->DeleteLastNode();
        // A selected node that went leaves the list.
        if (const auto* g = dynamic_cast<const TGeomObject*>(o); g && i < fNodeSelection.size())
            fNodeSelection[i] = ValidNodes(*g, fNodeSelection[i]);
    }
}

int TMapLayer::SelectionDeleteObjects() {
    if (fSelection.empty())
        return 0;
    // Indices are taken before SelectionClear drops the pointers.
    const TArrayOfInteger index = IndicesOf(*this, fSelection);
    SelectionClear();
    int count = 0;
    for (const int32_t i : index)
        if (i >= 0 && Obj()[size_t(i)]) {
            DestroyObj(i);
            ++count;
        }
    // PackObjects runs once, after every DestroyObj call has used its index.
    PackObjects();
    return count;
}

// ---- Drawers of the selection

TArrayOfDrawer TMapLayer::SelectionExposeDrawers() const {
    TArrayOfDrawer result;
    // Drawers shared by several objects appear once per use; the Unique variant removes the
    // repeats.
    for (const TAbstractDrawable* o : fSelection)
        if (o)
            for (TDrawer* d : o->GetDrawers())
                if (d)
                    result.push_back(d);
    return result;
}

TArrayOfDrawer TMapLayer::SelectionExposeDrawersUnique() const {
    TArrayOfDrawer result;
    std::unordered_set<const TDrawer*> seen;
    for (TDrawer* d : SelectionExposeDrawers())
        if (seen.insert(d).second)
            result.push_back(d);
    return result;
}

std::unique_ptr<TDrawer> TMapLayer::SelectionMakeCommonDrawer() const {
    const TDrawerClass cls = GetDefaultDrawerClass();
    // Nothing is made for an empty selection or when no default drawer class exists.
    if (fSelection.empty() || !cls)
        return nullptr;
    std::unique_ptr<TDrawer> common = cls->CreateDefault();
    // Starts from the class default and merges in every drawer of the selection, repeats included.
    MakeCommonDrawer(*common, SelectionExposeDrawers());
    return common;
}

TArrayOfDrawer TMapLayer::SelectionAddManualDrawers() {
    // Each distinct drawer is cloned once, so objects that shared a drawer go on sharing its copy.
    const TArrayOfDrawer old = SelectionExposeDrawersUnique();
    if (old.empty())
        return {};
    std::vector<std::unique_ptr<TDrawer>> copies;
    TArrayOfDrawer fresh;
    for (const TDrawer* d : old) {
        copies.push_back(d->MakeClone());
        fresh.push_back(copies.back().get());
    }
    // fManualDrawers takes ownership of the copies; fresh keeps raw pointers to them for the
    // return value.
    fManualDrawers->Append(std::move(copies));
    for (TAbstractDrawable* o : fSelection) {
        if (!o)
            continue;
        o->ReplaceDrawers(old, fresh);
        // Its drawers are in the manual column now: records and copies must look for them there.
        const TArrayOfDrawer drawers = o->GetDrawers();
        // The manual flag is set only if the object keeps at least one non-null drawer after the
        // replacement.
        if (std::any_of(drawers.begin(), drawers.end(), [](const TDrawer* d) { return d; }))
            o->SetAbsoluteFlags(kFlagManualDrawer, true);
    }
    return fresh;
}

void TMapLayer::SelectionRevokeManualDrawers(uint32_t RevokeMask) {
    // Only layer property bits are revoked, and for each object only those it supports.
    const uint32_t mask = RevokeMask & kLayerPropsMask;
    int returned = 0;
    for (TAbstractDrawable* o : fSelection) {
        if (!o || !o->HasManualDrawer())
            continue;
        o->SetAbsoluteFlags(mask & o->SupportedProps(), false);
        // Objects go back to automatic drawers only when the auto drawers are a single item.
        if (!fAutoDrawers->IsSingle())
            continue;
        // An object that still has layer properties keeps its manual drawers with those properties
        // taken from the auto column; the others return to the first auto drawer and lose the
        // manual flag.
        if (o->FlagsAny(kLayerPropsMask)) {
            o->OverrideDrawersProps(fAutoDrawers->Col0(), mask);
        } else {
            o->SetDrawersOne(fAutoDrawers->GetItem(0, 0));
            o->SetAbsoluteFlags(kFlagManualDrawer, false);
            ++returned;
        }
    }
    // Drawer references are refreshed once, and only when some object returned to the auto drawer.
    if (returned > 0)
        RefreshDrawerReferences();
}

void TMapLayer::SelectionSetFlags(uint32_t Flags, bool Value) {
    for (TAbstractDrawable* o : fSelection)
        if (o)
            o->SetSupportedFlags(Flags, Value);
}

} // namespace corvane
