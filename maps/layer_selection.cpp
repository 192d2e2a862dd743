/*
 * Implements TMapLayer's selection: fSelection holds the selected objects, and fNodeSelection
 * holds, at the same index, the selected node numbers of that object; it may be shorter than
 * fSelection, and a missing entry means no nodes. The helpers map objects back to container
 * indices and grow or read node lists without going out of range. HitTest moves the question by
 * the layer offset, prepares drawer tables, and then either tests only the current selection or
 * walks the objects to add, toggle or replace entries. The other methods rebuild the selection
 * from indices, flags, keys, masks or duplicate keys, or reorder it by object index.
 */
#include "foundation/core/quick_sort.h"
#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "foundation/variant/variant_routines.h"
#include "graphics/geom_object.h"
#include "graphics/hit_stru.h"
#include "maps/layer_selection_tools.h"
#include "maps/map_layer.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace corvane {

// ---- Helpers shared by the selection files

TArrayOfInteger IndicesOf(const TMapObjectContainer& Container,
                          const TArrayOfAbstractDrawable& Objects) {
    // Maps each wanted pointer to its position in Objects so the result keeps Objects' order; for
    // a pointer given twice, emplace keeps the first position and the later one stays -1.
    std::unordered_map<const TAbstractDrawable*, size_t> wanted;
    wanted.reserve(Objects.size());
    for (size_t k = 0; k < Objects.size(); ++k)
        wanted.emplace(Objects[k], k);
    // -1 marks an object that is not in the container; if the container holds a pointer twice, the
    // last index found wins.
    TArrayOfInteger result(Objects.size(), -1);
    for (int i = 0; i < Container.ObjCount(); ++i) {
        const auto it = wanted.find(Container.Obj()[size_t(i)]);
        if (it != wanted.end())
            result[it->second] = i;
    }
    return result;
}

TArrayOfInteger& NodeListAt(std::vector<TArrayOfInteger>& Lists, size_t i) {
    // Grows the vector on demand so fNodeSelection can stay shorter than fSelection; new entries
    // are empty lists.
    if (Lists.size() <= i)
        Lists.resize(i + 1);
    return Lists[i];
}

const TArrayOfInteger* NodeListOf(const std::vector<TArrayOfInteger>& Lists, size_t i) {
    // nullptr for an index past the stored lists, which callers read as no selected nodes.
    return i < Lists.size() ? &Lists[i] : nullptr;
}

TArrayOfInteger ValidNodes(const TGeomObject& g, const TArrayOfInteger& Nodes) {
    TArrayOfInteger valid;
    valid.reserve(Nodes.size());
    // Node numbers are 1-based, so only 1..NP are kept; sorted and deduplicated. Example:
    // {3,0,3,7} with NP 5 gives {3}.
    for (const int32_t n : Nodes)
        if (n >= 1 && n <= g.NP())
            valid.push_back(n);
    std::sort(valid.begin(), valid.end());
    valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
    return valid;
}

namespace {

// One object against the question: with forNodes the nodes hit, with forLines the segment hit,
// otherwise the plain test. The drawables test their geographic nodes through proj and change
// nothing, so the object is asked itself rather than a copy.
bool HitTestObject(TAbstractDrawable& o, TGeneralTransform& proj, const THitStru& hit,
                   bool forNodes, bool forLines, TArrayOfInteger& nodes) {
    nodes.clear();
    if (forNodes) {
        // Sorted because this list can be stored as a node selection as it stands.
        nodes = o.HitTestNodes(&proj, hit);
        std::sort(nodes.begin(), nodes.end());
        return !nodes.empty();
    }
    if (forLines) {
        const int segment = o.HitTestLines(&proj, hit);
        // Segment numbers start at 1; zero or below means no hit and leaves nodes empty.
        if (segment > 0)
            nodes.push_back(segment);
        return segment > 0;
    }
    return o.HitTest(&proj, hit);
}

// A single node hit toggles; several (a rectangle) only add.
void ToggleNodes(TArrayOfInteger& list, const TArrayOfInteger& hit) {
    // Example: list {2,5} and hit {5} gives {2}; hit {5,6} gives {2,5,6}, because with several
    // nodes an already selected 5 stays.
    const bool single = hit.size() == 1;
    for (const int32_t n : hit) {
        const auto at = std::find(list.begin(), list.end(), n);
        if (at == list.end())
            list.push_back(n);
        else if (single)
            list.erase(at);
    }
    std::sort(list.begin(), list.end());
}

bool AnyNodeIn(const TArrayOfInteger& nodes, const TArrayOfInteger* list) {
    // A missing list means the object has no selected nodes.
    if (!list)
        return false;
    for (const int32_t n : nodes)
        if (std::find(list->begin(), list->end(), n) != list->end())
            return true;
    return false;
}

int CompareKeys(const TArrayOfVariant& a, const TArrayOfVariant& b) {
    // One comparison serves both sorting and equality, so sorted order and binary searches of keys
    // agree.
    return CompareVariantArrays(a, b, true);
}

// The question moved into the layer's undisplaced space: d = -offset in logical units.
void MoveQuestion(THitStru& hit, TDoublePoint offset, const TGeneralTransform& proj) {
    // Example: offset (1.5, 0) with Resolution 2 gives dx = -30, so the rectangle moves 30 logical
    // units left and the point by the unrounded amount.
    const double dx = -offset.x * 10 * proj.Resolution();
    const double dy = -offset.y * 10 * proj.Resolution();
    const int32_t ix = Round32(dx), iy = Round32(dy);
    TRect& r = hit.logRect;
    r = TRect{r.Left + ix, r.Top + iy, r.Right + ix, r.Bottom + iy};
    hit.logCoordPoint.x += dx;
    hit.logCoordPoint.y += dy;
    // GeoBox is recomputed from the moved rectangle, and the polyline is its closed ring of five
    // points with the first corner repeated.
    hit.GeoBox = proj.Scr2GeoBox(TIntBox{TPoint{r.Left, r.Top}, TPoint{r.Right, r.Bottom}});
    const TDoublePoint p1 = hit.GeoBox.P1, p2 = hit.GeoBox.P2;
    hit.AsGeoPolyline = {p1, TDoublePoint{p1.x, p2.y}, p2, TDoublePoint{p2.x, p1.y}, p1};
}

} // namespace

// ---- Selection basics

int TMapLayer::NodeSelectionCount() const {
    int count = 0;
    // Sums every stored node list, including lists of objects past the last hit.
    for (const TArrayOfInteger& nodes : fNodeSelection)
        count += int(nodes.size());
    return count;
}

void TMapLayer::SelectionUnselect(int n) {
    // Out-of-range indices are ignored.
    if (n < 0 || n >= SelectionCount())
        return;
    fSelection.erase(fSelection.begin() + n);
    // The node list goes with its object so the later lists stay paired with their objects; a
    // shorter fNodeSelection has nothing to remove.
    if (size_t(n) < fNodeSelection.size())
        fNodeSelection.erase(fNodeSelection.begin() + n);
}

// ---- Hit test

bool TMapLayer::HitTest(TGeneralTransform& Proj, const THitStru& Hit, bool SelectionTestOnly,
                        bool ChangeSelectionNodes, bool ForNodes, bool ForLines) {
    // Works on a copy so the caller's Hit is not moved by the offset.
    THitStru hit = Hit;
    if (fOffset.x != 0 || fOffset.y != 0)
        MoveQuestion(hit, fOffset, Proj);
    TArrayOfInteger nodes;
    // Records the object and, only when the test returned nodes, stores them at the new index,
    // padding any gap with empty lists.
    const auto append = [&](TAbstractDrawable* o) {
        fSelection.push_back(o);
        if (!nodes.empty())
            NodeListAt(fNodeSelection, fSelection.size() - 1) = nodes;
    };

    const auto test = [&]() {
        bool result = false;
        const int n = SelectionCount();
        if (SelectionTestOnly) {
            // A non-additive node change first empties every node list, so selected objects that
            // are not hit end with none.
            if (ChangeSelectionNodes && !hit.Additive)
                fNodeSelection.assign(size_t(n), {});
            for (int i = 0; i < n; ++i) {
                TAbstractDrawable* o = fSelection[size_t(i)];
                // nodes is refilled by every HitTestObject call, so it always belongs to the
                // current object.
                if (!o || !HitTestObject(*o, Proj, hit, ForNodes, ForLines, nodes))
                    continue;
                if (ChangeSelectionNodes) {
                    result = true;
                    TArrayOfInteger& list = NodeListAt(fNodeSelection, size_t(i));
                    if (hit.Additive)
                        ToggleNodes(list, nodes);
                    else
                        list = nodes;
                    continue;
                }
                // In pure test mode a node hit counts only if one of the hit nodes is already
                // selected on that object.
                if (ForNodes && !AnyNodeIn(nodes, NodeListOf(fNodeSelection, size_t(i))))
                    continue;
                result = true;
                // Without Complete the first positive answer ends the scan.
                if (!hit.Complete)
                    break;
            }
            return result;
        }
        // Strong scans the whole layer regardless of Complete, adding each hit object once and
        // removing nothing.
        if (hit.Strong) {
            std::unordered_set<const TAbstractDrawable*> selected(fSelection.begin(),
                                                                  fSelection.end());
            // Walks from the last object to the first, so when the scan stops at the first hit,
            // the highest-index hit object is the one taken.
            for (int i = ObjCount() - 1; i >= 0; --i) {
                TAbstractDrawable* o = Obj()[size_t(i)];
                if (!o || !HitTestObject(*o, Proj, hit, ForNodes, ForLines, nodes))
                    continue;
                result = true;
                if (selected.insert(o).second)
                    append(o);
            }
            return result;
        }
        for (int i = ObjCount() - 1; i >= 0; --i) {
            TAbstractDrawable* o = Obj()[size_t(i)];
            if (!o || !HitTestObject(*o, Proj, hit, ForNodes, ForLines, nodes))
                continue;
            result = true;
            const auto at = std::find(fSelection.begin(), fSelection.end(), o);
            const int j = at == fSelection.end() ? -1 : int(at - fSelection.begin());
            // An additive node hit on an already selected object toggles its nodes instead of the
            // object.
            if (hit.Additive && ForNodes) {
                if (j >= 0)
                    ToggleNodes(NodeListAt(fNodeSelection, size_t(j)), nodes);
                else
                    append(o);
            } else if (hit.Additive) {
                // An additive object hit toggles membership; SelectionUnselect also drops the
                // object's node list.
                if (j >= 0)
                    SelectionUnselect(j);
                else
                    append(o);
            } else if (j < 0) {
                append(o);
            }
            if (!hit.Complete)
                break;
        }
        return result;
    };

    // The point kinds measure their marks through their drawers.
    bool result = false;
    // UnprepareTables runs on both the normal and the exception path, so each PrepareTables call
    // is paired.
    try {
        if (hit.VP)
            PrepareTables(*hit.VP);
        result = test();
    } catch (...) {
        if (hit.VP)
            UnprepareTables(*hit.VP);
        throw;
    }
    if (hit.VP)
        UnprepareTables(*hit.VP);
    return result;
}

// ---- Selecting

void TMapLayer::SelectionSelectByIndex(const TArrayOfInteger& A) {
    SelectionClear();
    // taken skips repeated indices; out-of-range indices and null slots are ignored.
    std::vector<bool> taken(size_t(ObjCount()), false);
    for (const int32_t i : A) {
        if (i < 0 || i >= ObjCount() || taken[size_t(i)] || !Obj()[size_t(i)])
            continue;
        taken[size_t(i)] = true;
        fSelection.push_back(Obj()[size_t(i)]);
    }
}

void TMapLayer::SelectionSelectByProps(uint32_t Props) {
    SelectionClear();
    for (int i = 0; i < ObjCount(); ++i)
        if (TAbstractDrawable* o = Obj()[size_t(i)]; o && o->FlagsAny(Props))
            fSelection.push_back(o);
}

int TMapLayer::SelectionSelectByKeys(const TArrayOfArrayOfVariant& Keys) {
    SelectionClear();
    fSelection.reserve(size_t(ObjCount()));
    // An empty key list selects the objects whose Id is empty.
    if (Keys.empty()) {
        for (int i = 0; i < ObjCount(); ++i)
            if (TAbstractDrawable* o = Obj()[size_t(i)]; o && o->Id().empty())
                fSelection.push_back(o);
        fSelection.shrink_to_fit();
        return SelectionCount();
    }
    // The distinct keys in order, each with how many objects it may still select.
    std::vector<const TArrayOfVariant*> sorted;
    sorted.reserve(Keys.size());
    for (const TArrayOfVariant& k : Keys)
        sorted.push_back(&k);
    MergeSortWithin(sorted, [](const TArrayOfVariant* a, const TArrayOfVariant* b) {
        return CompareKeys(*a, *b) < 0;
    });
    std::vector<const TArrayOfVariant*> distinct;
    std::vector<int> left;
    // Example: keys {A,B,A} give distinct {A,B} with left {2,1}: at most two objects keyed A and
    // one keyed B get selected.
    for (const TArrayOfVariant* k : sorted) {
        if (!distinct.empty() && CompareKeys(*distinct.back(), *k) == 0) {
            ++left.back();
        } else {
            distinct.push_back(k);
            left.push_back(1);
        }
    }
    for (int i = 0; i < ObjCount(); ++i) {
        TAbstractDrawable* o = Obj()[size_t(i)];
        if (!o)
            continue;
        // Binary search with the same comparator as the sort, then an equality check to confirm
        // the key.
        const auto at = std::lower_bound(distinct.begin(), distinct.end(), &o->Id(),
                                         [](const TArrayOfVariant* a, const TArrayOfVariant* b) {
                                             return CompareKeys(*a, *b) < 0;
                                         });
        if (at == distinct.end() || CompareKeys(**at, o->Id()) != 0)
            continue;
        int& remaining = left[size_t(at - distinct.begin())];
        // Once a key's count is used up, later objects with that key are skipped, so repeating a
        // key in Keys selects more of its objects.
        if (remaining > 0) {
            --remaining;
            fSelection.push_back(o);
        }
    }
    fSelection.shrink_to_fit();
    return SelectionCount();
}

int TMapLayer::SelectionSelectAll() {
    SelectionClear();
    fSelection.reserve(size_t(ObjCount()));
    for (int i = 0; i < ObjCount(); ++i)
        if (TAbstractDrawable* o = Obj()[size_t(i)])
            fSelection.push_back(o);
    // Returns ObjCount, which also counts null slots that were not selected.
    return ObjCount();
}

void TMapLayer::SelectionSelectInvert() {
    // Snapshot taken before SelectionClear empties fSelection.
    const std::unordered_set<const TAbstractDrawable*> was(fSelection.begin(), fSelection.end());
    SelectionClear();
    for (int i = 0; i < ObjCount(); ++i)
        if (TAbstractDrawable* o = Obj()[size_t(i)]; o && !was.contains(o))
            fSelection.push_back(o);
}

void TMapLayer::SelectionSelectByMask(const TArrayOfGeomObject& Mask, bool Inclusive) {
    SelectionClear();
    for (int i = 0; i < ObjCount(); ++i) {
        // Objects that are not TGeomObject, and null slots, are never selected by a mask.
        auto* g = dynamic_cast<TGeomObject*>(Obj()[size_t(i)]);
        if (!g)
            continue;
        for (const TGeomObject* m : Mask)
            if (m && g->Intersects(*m, Inclusive)) {
                fSelection.push_back(g);
                break;
            }
    }
}

int TMapLayer::SelectionSelectDuplicates(bool IncludeBlanks) {
    SelectionClear();
    // Object indices in key order; objects of equal keys keep their order.
    TArrayOfInteger order;
    order.reserve(size_t(ObjCount()));
    for (int i = 0; i < ObjCount(); ++i)
        if (Obj()[size_t(i)])
            order.push_back(i);
    // Reads only the non-null objects, since order holds only their indices.
    const auto key = [this](int32_t i) -> const TArrayOfVariant& { return Obj()[size_t(i)]->Id(); };
    MergeSortWithin(order, [&](int32_t a, int32_t b) { return CompareKeys(key(a), key(b)) < 0; });
    std::vector<bool> marked(order.size(), false);
    int runs = 0;
    // Each object equal to its predecessor is marked along with that predecessor. Example: sorted
    // keys A,A,B,C,C,C mark both A objects and all three C objects, and runs becomes 2.
    for (size_t k = 1; k < order.size(); ++k) {
        const TArrayOfVariant& id = key(order[k]);
        // Blank keys never form a run unless IncludeBlanks is set.
        if (id.empty() && !IncludeBlanks)
            continue;
        if (CompareKeys(id, key(order[k - 1])) != 0)
            continue;
        if (!marked[k - 1]) {
            ++runs;
            marked[k - 1] = true;
        }
        marked[k] = true;
    }
    for (size_t k = 0; k < order.size(); ++k)
        if (marked[k])
            fSelection.push_back(Obj()[size_t(order[k])]);
    // The result counts groups of duplicates, not selected objects.
    return runs;
}

void TMapLayer::SortSelectionByIndex() {
    const int n = SelectionCount();
    if (n < 2)
        return;
    // index holds -1 for selected objects no longer in the layer.
    const TArrayOfInteger index = IndicesOf(*this, fSelection);
    // Objects that are no longer in the layer go last, in their order.
    std::vector<std::pair<int64_t, int>> order(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        order[size_t(k)] = {index[size_t(k)] >= 0 ? index[size_t(k)] : int64_t(ObjCount()) + k, k};
    QuickSort(order.data(), 0, n - 1,
              [](const auto& a, const auto& b) { return a.first < b.first; });
    TArrayOfAbstractDrawable objects(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        objects[size_t(k)] = fSelection[size_t(order[size_t(k)].second)];
    fSelection = std::move(objects);
    // Without node lists there is nothing to reorder.
    if (fNodeSelection.empty())
        return;
    // Padded to n so every entry the permutation reads exists.
    fNodeSelection.resize(size_t(n));
    std::vector<TArrayOfInteger> lists(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        lists[size_t(k)] = std::move(fNodeSelection[size_t(order[size_t(k)].second)]);
    fNodeSelection = std::move(lists);
}

} // namespace corvane
