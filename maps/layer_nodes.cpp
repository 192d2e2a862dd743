/*
 * Selects and edits nodes of the selected geometry objects, and snaps them. fSelection holds the
 * selected objects, and fNodeSelection holds, at the same index, the one-based node numbers chosen
 * in each. Most operations go through ForEachNodeList, which pairs the two up to the shorter
 * length and skips objects that are not TGeomObject. Most node edits pass the lists through
 * ValidNodes and mark each changed object with kFlagMoved. GetSnapTemplate gathers nodes of this
 * layer's objects near given points, and NodeSelectionSnap moves the selected nodes onto such a
 * template.
 */
#include "foundation/geo/map_transform.h"
#include "foundation/geo/plane_geometry.h"
#include "graphics/geom_object.h"
#include "maps/layer_selection_tools.h"
#include "maps/map_layer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

// Longitude of a template entry that found no node.
constexpr double kUnsnapped = 3 * std::numbers::pi;

// Yields null for a null entry or for one that is not a geometry object.
TGeomObject* GeomOf(TAbstractDrawable* o) {
    return dynamic_cast<TGeomObject*>(o);
}

// f(g, list) for each selected geometry object that has a node list.
template <typename F>
void ForEachNodeList(const TArrayOfAbstractDrawable& selection, std::vector<TArrayOfInteger>& lists,
                     F f) {
    for (size_t i = 0; i < std::min(selection.size(), lists.size()); ++i)
        if (TGeomObject* g = GeomOf(selection[i]))
            f(*g, lists[i]);
}

} // namespace

// ---- Node selection

void TMapLayer::NodeSelectionNext(bool Next) {
    // Collapses each object's node list to one node. A single selected node steps to its
    // neighbour, wrapping at the ends, while several collapse to their highest (Next) or lowest.
    // With 5 nodes, {5} goes to 1 on Next, {2,4} goes to 4, and an empty list starts at node 1
    // either way.
    for (size_t i = 0; i < fSelection.size(); ++i) {
        const TGeomObject* g = GeomOf(fSelection[i]);
        if (!g || g->NP() < 1)
            continue;
        const int np = g->NP();
        TArrayOfInteger& list = NodeListAt(fNodeSelection, i);
        int node = 1;
        if (!list.empty()) {
            const auto [lo, hi] = std::minmax_element(list.begin(), list.end());
            const int step = list.size() == 1 ? 1 : 0;
            if (Next) {
                node = *hi + step;
                if (node > np)
                    node = 1;
            } else {
                node = *lo - step;
                if (node < 1)
                    node = np;
            }
        }
        list = {node};
    }
}

// This only grows fNodeSelection; entries of objects that are not geometry keep their earlier
// lists.
void TMapLayer::NodeSelectionAll() {
    if (fNodeSelection.size() < fSelection.size())
        fNodeSelection.resize(fSelection.size());
    for (size_t i = 0; i < fSelection.size(); ++i)
        if (const TGeomObject* g = GeomOf(fSelection[i]))
            fNodeSelection[i] = g->AllNodes();
}

void TMapLayer::NodeSelectionAllOfSubpoly() {
    ForEachNodeList(fSelection, fNodeSelection, [](TGeomObject& g, TArrayOfInteger& list) {
        // Objects with an empty list stay without selected nodes; the others get what
        // AllSiblingNodesOfSub returns for their valid nodes.
        if (!list.empty())
            list = ValidNodes(g, g.AllSiblingNodesOfSub(ValidNodes(g, list)));
    });
}

void TMapLayer::NodeSelectionNone() {
    fNodeSelection.clear();
}

void TMapLayer::NodeSelectionSequentialSpan() {
    // NodesSequentialSpan changes the list in place, and its result is validated again before it
    // is stored.
    ForEachNodeList(fSelection, fNodeSelection, [](TGeomObject& g, TArrayOfInteger& list) {
        if (list.empty())
            return;
        TArrayOfInteger nodes = ValidNodes(g, list);
        if (!nodes.empty())
            g.NodesSequentialSpan(nodes);
        list = ValidNodes(g, nodes);
    });
}

// ---- Node editing

void TMapLayer::NodeSelectionDelete(int& SingleNodeCount) {
    SingleNodeCount = 0;
    if (!HasNodeSelection())
        return;
    for (size_t i = 0; i < std::min(fSelection.size(), fNodeSelection.size()); ++i) {
        TGeomObject* g = GeomOf(fSelection[i]);
        if (!g || fNodeSelection[i].empty())
            continue;
        g->DeleteNodes(ValidNodes(*g, fNodeSelection[i]), 1);
        g->Flags |= kFlagMoved;
        // An object left with one node keeps that node selected and is counted; the others lose
        // their node selection.
        if (g->NP() == 1) {
            fNodeSelection[i] = {1};
            ++SingleNodeCount;
        } else {
            fNodeSelection[i].clear();
        }
    }
    // If no object came down to one node, the node selection is dropped entirely. Otherwise
    // objects still holding more than one node leave the selection. The walk runs from the last
    // index so that, if unselecting removes an entry, the indices still to visit stay put.
    if (SingleNodeCount == 0) {
        fNodeSelection.clear();
        return;
    }
    for (int i = SelectionCount() - 1; i >= 0; --i)
        if (const TGeomObject* g = GeomOf(fSelection[size_t(i)]); g && g->NP() > 1)
            SelectionUnselect(i);
}

void TMapLayer::NodeSelectionMakeEndpoint() {
    // Only the first valid node becomes the object's last node. Every geometry object's list is
    // cleared, whether or not it changed.
    ForEachNodeList(fSelection, fNodeSelection, [](TGeomObject& g, TArrayOfInteger& list) {
        const TArrayOfInteger nodes = ValidNodes(g, list);
        if (!nodes.empty()) {
            g.MakeNodeLast(nodes.front());
            g.Flags |= kFlagMoved;
        }
        list.clear();
    });
}

void TMapLayer::NodeSelectionRevert(int& SegmentCount) {
    SegmentCount = 0;
    // SegmentCount counts only chains of two or more nodes, though single-node chains are still
    // passed to RevertNodesChain.
    ForEachNodeList(fSelection, fNodeSelection, [&](TGeomObject& g, TArrayOfInteger& list) {
        const TArrayOfNodesChain chains = NodesToChains(ValidNodes(g, list));
        for (const TNodesChain& c : chains) {
            g.RevertNodesChain(c.Start, c.Finish);
            if (c.Finish > c.Start)
                ++SegmentCount;
        }
        if (!chains.empty())
            g.Flags |= kFlagMoved;
    });
}

void TMapLayer::NodeSelectionReduce(int& SegmentCount, double FlatAngle, double CuspAngle,
                                    double RefLengthAngluar) {
    SegmentCount = 0;
    // Chains are reduced in order, and nodes removed from earlier chains shift the later ones
    // down. With chains 3..8 and 12..15, removing 2 nodes from the first makes it 3..6, and the
    // second becomes 10..13 before it is reduced. The list is rebuilt from the adjusted chains
    // only when something was removed.
    ForEachNodeList(fSelection, fNodeSelection, [&](TGeomObject& g, TArrayOfInteger& list) {
        TArrayOfNodesChain chains = NodesToChains(ValidNodes(g, list));
        int lost = 0;
        for (TNodesChain& c : chains) {
            c.Start -= lost;
            c.Finish -= lost;
            const int k =
                g.ReduceNodesChain(c.Start, c.Finish, FlatAngle, CuspAngle, RefLengthAngluar);
            if (k > 0) {
                ++SegmentCount;
                c.Finish -= k;
                lost += k;
            }
        }
        if (lost > 0) {
            list = ChainsToNodes(chains);
            g.Flags |= kFlagMoved;
        }
    });
}

bool TMapLayer::NodeSelectionTranslateRotate(double lmX, double lmY, double Angle, bool Whole,
                                             const TDoublePoint* ElasticCenter,
                                             TGeneralTransform& Proj) {
    if (fSelection.empty())
        return false;
    // The offsets are converted by Proj into Cartesian units, and the trigonometry is skipped for
    // a zero angle.
    const double dCx = Proj.LM2Cart(lmX), dCy = Proj.LM2Cart(lmY);
    const double angleSin = Angle == 0 ? 0.0 : std::sin(Angle);
    const double angleCos = Angle == 0 ? 0.0 : std::cos(Angle);
    // When Whole is set, or no nodes are selected, every object moves whole.
    const bool byNodes = !Whole && HasNodeSelection();
    for (size_t i = 0; i < fSelection.size(); ++i) {
        TAbstractDrawable* o = fSelection[i];
        if (!o)
            continue;
        // An empty list moves the whole object.
        TArrayOfInteger nodes;
        if (byNodes && i < fNodeSelection.size()) {
            // The stored list is sorted in place before it is copied for the move.
            std::sort(fNodeSelection[i].begin(), fNodeSelection[i].end());
            nodes = fNodeSelection[i];
        }
        // Stops at the first object that fails; the objects before it have already moved.
        if (!o->TranslateRotate(dCx, dCy, angleSin, angleCos, ElasticCenter, nodes, &Proj))
            return false;
    }
    return true;
}

int TMapLayer::NodeSeltionToggleFalseBorder() {
    int runs = 0;
    ForEachNodeList(fSelection, fNodeSelection, [&](TGeomObject& g, TArrayOfInteger& list) {
        const TArrayOfInteger nodes = ValidNodes(g, list);
        if (nodes.empty())
            return;
        // Sums the runs each object reports.
        runs += g.ToggleFalseBorder(nodes);
        g.Flags |= kFlagMoved;
    });
    return runs;
}

void TMapLayer::NodeSelectionByCheckTopo(QString& ErrorMessage) {
    ErrorMessage.clear();
    if (fSelection.empty())
        return;
    // The node lists are reset to one empty list per selected object. An object with a positive
    // CheckTopo code gets the nodes it signalled.
    fNodeSelection.assign(fSelection.size(), {});
    int previous = 0, last = 0;
    bool differing = false;
    for (size_t i = 0; i < fSelection.size(); ++i) {
        const TGeomObject* g = GeomOf(fSelection[i]);
        if (!g)
            continue;
        TArrayOfInteger signal;
        const int code = g->CheckTopo(&signal);
        if (code > 0) {
            fNodeSelection[i] = ValidNodes(*g, signal);
            // differing is set only when a positive code follows a different positive code from
            // the geometry object just before it; a clean object in between breaks the comparison.
            // The message then describes the last positive code, or is a fixed text when the codes
            // differed.
            if (previous > 0 && previous != code)
                differing = true;
            last = code;
        }
        previous = code;
    }
    if (last > 0)
        ErrorMessage = differing ? QStringLiteral("Błędy topologii (różne)")
                                 : TGeomObject::CheckTopoMessage(last);
}

// ---- Snapping

bool TMapLayer::GetSnapTemplate(const TArrayOfCoordPoint& Points, const TArrayOfCoordBox& Boxes,
                                bool Exhaustive, TSnapTemplate& Template) const {
    // Points and Boxes go in pairs; mismatched lengths return false and leave Template untouched.
    if (Points.size() != Boxes.size())
        return false;
    // Non-exhaustive mode keeps one entry per point and fills new entries with the unsnapped
    // sentinel. A later object with a node in box k overwrites entry k, so the last matching
    // object wins. Exhaustive mode collects one entry per matching object and box, reusing
    // existing slots, and then trims the template to the count found.
    if (!Exhaustive && Template.size() < Points.size())
        Template.resize(Points.size(), TSnapTemplateEntry{{kUnsnapped, 0}, nullptr, 0});
    bool result = false;
    size_t found = 0;
    for (int i = 0; i < ObjCount(); ++i) {
        TGeomObject* g = GeomOf(Obj()[size_t(i)]);
        if (!g || g->NP() < 1)
            continue;
        const TDoublePoint* pts = g->cPoint();
        // An object of one node keeps it in its box's first corner.
        const TDoubleBox box = g->NP() >= 2 ? g->cBox() : TDoubleBox{pts[0], pts[0]};
        for (size_t k = 0; k < Boxes.size(); ++k) {
            if (!BoxesOverlap(box, Boxes[k]))
                continue;
            // Only the first node of an object that lies inside a box counts. A node lying exactly
            // on that box's point is passed over, so a point never snaps to itself.
            for (int n = 1; n <= g->NP(); ++n) {
                const TDoublePoint p = pts[n - 1];
                if (!PointInBox(p, Boxes[k]) || (p.x == Points[k].x && p.y == Points[k].y))
                    continue;
                result = true;
                const TSnapTemplateEntry entry{p, g, n};
                if (!Exhaustive)
                    Template[k] = entry;
                else if (found < Template.size())
                    Template[found] = entry;
                else
                    Template.push_back(entry);
                ++found;
                break;
            }
        }
    }
    if (Exhaustive)
        Template.resize(found);
    return result;
}

TArrayOfCoordPoint TMapLayer::NodeSelectionAsPoints() const {
    TArrayOfCoordPoint points;
    // Node numbers out of range are skipped; points come out object by object, in list order.
    for (size_t i = 0; i < std::min(fSelection.size(), fNodeSelection.size()); ++i) {
        const TGeomObject* g = GeomOf(fSelection[i]);
        if (!g)
            continue;
        for (const int32_t n : fNodeSelection[i])
            if (n >= 1 && n <= g->NP())
                points.push_back(g->cPoint()[n - 1]);
    }
    return points;
}

void TMapLayer::NodeSelectionSnap(const TSnapTemplate& Template, int& CurrentTemplateNode) {
    if (!HasNodeSelection())
        return;
    TArrayOfCoordPoint points;
    points.reserve(Template.size());
    for (const TSnapTemplateEntry& e : Template)
        points.push_back(e.Point);
    ForEachNodeList(fSelection, fNodeSelection, [&](TGeomObject& g, TArrayOfInteger& list) {
        const TArrayOfInteger nodes = ValidNodes(g, list);
        if (nodes.empty())
            return;
        // CurrentTemplateNode is passed by reference to each object in turn, so every object in
        // the call shares it.
        g.SnapNodes(nodes, points, CurrentTemplateNode);
        g.Flags |= kFlagMoved;
    });
}

} // namespace corvane
