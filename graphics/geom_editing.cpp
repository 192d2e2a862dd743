/*
 * Edits the node list of a TGeomObject: inserting, deleting, reversing, reducing, snapping and
 * cutting nodes, and turning an object into a point or a line. Nodes are numbered from 1. Parts
 * come from SubsAsChains and Sub(), and VisibleRuns leaves the false-border chains m_fb out of the
 * drawn runs. Several edits build a new coordinate array for ReplaceNodes, then renumber the false
 * borders to follow the surviving nodes and call NormalizeFalseBorders. ReplaceNodes recomputes
 * the box and part table only when asked, so a caller passing false must run ComputecBox and
 * AllocAndCompSub itself.
 */
#include "foundation/geo/geodesy.h"
#include "foundation/geo/plane_geometry.h"
#include "graphics/geom_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace corvane {

namespace {

// Compares the bits, so only exact copies match; 0.0 and -0.0 count as different.
bool SameNode(const TDoublePoint& a, const TDoublePoint& b) {
    return std::memcmp(&a, &b, sizeof(TDoublePoint)) == 0;
}

double SquaredDistance(const TDoublePoint& a, const TDoublePoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// The planar length of the nodes a..b (1-based, a <= b).
double RunLength(const TDoublePoint* pts, int a, int b) {
    // a == b gives 0; nodes 2..4 sum the segments 2-3 and 3-4.
    double length = 0;
    for (int i = a; i < b; ++i)
        length += std::sqrt(SquaredDistance(pts[i - 1], pts[i]));
    return length;
}

void AppendRange(TArrayOfInteger& nodes, int from, int to) {
    for (int n = from; n <= to; ++n)
        nodes.push_back(n);
}

} // namespace

std::vector<TGeomObject::TPartSpan> TGeomObject::PartSpans() const {
    std::vector<TPartSpan> spans;
    // With no nodes there are no parts. Otherwise span k starts at chain k's first node and takes
    // its count from Sub()[k], so Sub() needs an entry for each chain.
    if (m_header.NP == 0)
        return spans;
    const TArrayOfNodesChain chains = SubsAsChains();
    spans.reserve(chains.size());
    for (size_t k = 0; k < chains.size(); ++k)
        spans.push_back({chains[k].Start, Sub()[k]});
    return spans;
}

void TGeomObject::ReplaceNodes(const TArrayOfCoordPoint& nodes, bool computecBoxAndSub) {
    // An empty list passes no buffer. With computecBoxAndSub false, the box and part table keep
    // their old values.
    SetNodes(static_cast<int>(nodes.size()), nodes.empty() ? nullptr : nodes.data(), false);
    if (computecBoxAndSub) {
        ComputecBox();
        AllocAndCompSub();
    }
}

TArrayOfNodesChain TGeomObject::VisibleRuns() const {
    TArrayOfNodesChain parts;
    for (const TPartSpan& p : PartSpans())
        parts.push_back({p.First, p.First + p.Count - 1});
    // Intersecting with the parts cuts each run at the part boundaries, so no run spans two parts.
    return IntersectChainLists(ComplementChains(m_fb, m_header.NP), parts);
}

void TGeomObject::DemoteToPoint() {
    const int np = m_header.NP;
    m_header.ImType = kImPoint;
    if (np == 0)
        return;
    // A single node stays where it is; a line goes to its mid-line centre, and anything else to
    // the centre of its box. The flags are reset and the false borders dropped.
    const TDoublePoint at = np == 1 ? cPoint()[0] : IsLine() ? cMidLineCenter() : cBoxCenter();
    m_header.Flags = kGeomDoubleNodes;
    m_fb.clear();
    SetNodes(1, &at, false);
    AllocAndCompSub();
}

void TGeomObject::DemoteToLine() {
    if (IsPoint())
        return;
    const TArrayOfNodesChain runs = VisibleRuns();
    const TDoublePoint* pts = cPoint();
    TArrayOfCoordPoint nodes;
    std::vector<int32_t> counts;
    for (size_t r = 0; r < runs.size(); ++r) {
        for (int n = runs[r].Start; n <= runs[r].Finish; ++n)
            nodes.push_back(pts[n - 1]);
        counts.push_back(runs[r].Finish - runs[r].Start + 1);
        // Between two runs, a copy of the first node of the run just ended follows it; this copy
        // is not included in counts.
        if (r + 1 < runs.size())
            nodes.push_back(pts[runs[r].Start - 1]);
    }
    m_fb.clear();
    m_header.Flags = kGeomDoubleNodes;
    // With no visible runs, the object becomes blank with no nodes.
    if (nodes.empty()) {
        m_header.ImType = kImBlank;
        FreeNodes();
        AllocAndCompSub();
        return;
    }
    m_header.ImType = kImLine;
    ReplaceNodes(nodes, false);
    ComputecBox();
    // A run may start and end at one node, so the counts cannot be found again from repeats.
    if (counts.size() >= 2) {
        AllocSub(static_cast<int>(counts.size()));
        std::copy(counts.begin(), counts.end(), m_sub.get());
    } else {
        FreeSub();
        m_noSub = 1;
    }
}

void TGeomObject::StripMultilineConnectors() {
    if (!IsLine() || m_noSub < 2)
        return;
    const TArrayOfNodesChain chains = SubsAsChains();
    TArrayOfInteger connectors;
    for (size_t k = 0; k + 1 < chains.size(); ++k)
        connectors.push_back(chains[k].Finish);
    // Removes the last node of each part except the final one; limit 0 lets every listed node go.
    DeleteNodes(connectors, 0);
}

void TGeomObject::GeometryExport(bool demoteToLine, TArrayOfCoordPoint& points,
                                 TArrayOfInteger& subs) const {
    points.clear();
    subs.clear();
    const TDoublePoint* pts = cPoint();
    // Areas keep whole parts, false borders included, and skip empty parts. Lines, or any object
    // being demoted, export only their visible runs.
    if (!demoteToLine && !IsLine()) {
        for (const TPartSpan& p : PartSpans()) {
            if (p.Count <= 0)
                continue;
            points.insert(points.end(), pts + p.First - 1, pts + p.First - 1 + p.Count);
            subs.push_back(p.Count);
        }
        return;
    }
    for (const TNodesChain& r : VisibleRuns()) {
        points.insert(points.end(), pts + r.Start - 1, pts + r.Finish);
        subs.push_back(r.Finish - r.Start + 1);
    }
}

std::unique_ptr<TGeomObject> TGeomObject::SubAsObject(int s) const {
    auto part = std::make_unique<TGeomObject>();
    const std::vector<TPartSpan> spans = PartSpans();
    if (s < 1 || s > static_cast<int>(spans.size())) {
        // A part number out of range yields an empty object of the same type.
        part->ImplyImType(m_header.ImType);
        return part;
    }
    const TPartSpan& p = spans[size_t(s - 1)];
    part->SetFromCoordPoints(p.Count, cPoint() + p.First - 1, m_header.ImType);
    TArrayOfNodesChain shifted;
    for (const TNodesChain& c : m_fb)
        shifted.push_back({c.Start - p.First + 1, c.Finish - p.First + 1});
    part->SetFalseBorders(shifted);
    return part;
}

TArrayOfCoordPoint TGeomObject::AsArrayOfCoordPoint() const {
    return TArrayOfCoordPoint(cPoint(), cPoint() + m_header.NP);
}

TArrayOfCoordPoint TGeomObject::Nodes2Coords(const TArrayOfInteger& nodes) const {
    TArrayOfCoordPoint coords;
    coords.reserve(nodes.size());
    // Numbers outside 1..NP are skipped, so the result can be shorter than the list.
    for (const int32_t n : nodes)
        if (n >= 1 && n <= m_header.NP)
            coords.push_back(cPoint()[n - 1]);
    return coords;
}

bool TGeomObject::NodesEqual(const TArrayOfInteger& nodes) const {
    if (nodes.empty())
        return true;
    const TArrayOfCoordPoint coords = Nodes2Coords(nodes);
    // Invalid numbers are ignored; when none is valid, the loop does not run and the answer is
    // true.
    for (const TDoublePoint& c : coords)
        if (!SameNode(c, coords.front()))
            return false;
    return true;
}

void TGeomObject::SwapNodes(int a, int b) {
    if (a < 1 || b < 1 || a > m_header.NP || b > m_header.NP)
        return;
    std::swap(cPoint()[a - 1], cPoint()[b - 1]);
}

void TGeomObject::MakeNodeLast(int n) {
    if (n < 1 || n >= m_header.NP)
        return;
    TDoublePoint* pts = cPoint();
    // The rotation moves node n to the end and shifts the later nodes down: NP 5 and n 2 give the
    // order 1, 3, 4, 5, 2. n = NP is already last and is left alone.
    std::rotate(pts + n - 1, pts + n, pts + m_header.NP);
}

TArrayOfInteger TGeomObject::AllNodes() const {
    TArrayOfInteger nodes;
    AppendRange(nodes, 1, m_header.NP);
    return nodes;
}

TArrayOfInteger TGeomObject::AllNodesOfSub(int s) const {
    TArrayOfInteger nodes;
    const std::vector<TPartSpan> spans = PartSpans();
    if (s >= 1 && s <= static_cast<int>(spans.size()))
        AppendRange(nodes, spans[size_t(s - 1)].First,
                    spans[size_t(s - 1)].First + spans[size_t(s - 1)].Count - 1);
    return nodes;
}

TArrayOfInteger TGeomObject::AllSiblingNodesOfSub(const TArrayOfInteger& nodes) const {
    const TArrayOfNodesChain chains = SubsAsChains();
    TArrayOfNodesChain met;
    for (const int32_t n : nodes) {
        for (const TNodesChain& c : chains) {
            // Each node counts for the first chain that holds it. Chains come back in the order
            // first met, each once, and nodes in no chain add nothing.
            if (n < c.Start || n > c.Finish)
                continue;
            if (std::find(met.begin(), met.end(), c) == met.end())
                met.push_back(c);
            break;
        }
    }
    return ChainsToNodes(met);
}

TArrayOfInteger TGeomObject::NodesShortestPath(int startNode, int endNode) const {
    if (startNode > endNode)
        std::swap(startNode, endNode);
    const TArrayOfNodesChain chains = SubsAsChains();
    const auto partOf = [&chains](int n) {
        int found = -1;
        // A node held by two chains counts for the later one, because the loop keeps the last
        // match.
        for (int k = 0; k < static_cast<int>(chains.size()); ++k)
            if (chains[size_t(k)].Start <= n && n <= chains[size_t(k)].Finish)
                found = k;
        return found;
    };
    const int s1 = partOf(startNode), s2 = partOf(endNode);
    if (s1 < 0 || s2 < 0)
        return {};
    const TDoublePoint* pts = cPoint();
    TArrayOfInteger nodes;
    // The shorter way from a to b within a part: directly, or around its ends.
    const auto within = [&](const TNodesChain& part, int a, int b) {
        const double direct = RunLength(pts, a, b);
        const double around = RunLength(pts, b, part.Finish) + RunLength(pts, part.Start, a);
        // Ties take the way around. In part 1..10 from 2 to 9, direct sums the segments 2..9,
        // while around sums 9..10 and 1..2.
        if (around <= direct) {
            AppendRange(nodes, part.Start, a);
            AppendRange(nodes, b, part.Finish);
        } else {
            AppendRange(nodes, a, b);
        }
    };
    if (s1 == s2) {
        within(chains[size_t(s1)], startNode, endNode);
    } else {
        // Across parts, the path leaves the first part at its end, crosses every part in between
        // whole, and enters the last part at its start; each end part may still go around.
        within(chains[size_t(s1)], startNode, chains[size_t(s1)].Finish);
        for (int k = s1 + 1; k < s2; ++k)
            AppendRange(nodes, chains[size_t(k)].Start, chains[size_t(k)].Finish);
        within(chains[size_t(s2)], chains[size_t(s2)].Start, endNode);
    }
    // A ring's first and last nodes are one point: either stands for both.
    std::vector<bool> listed(size_t(m_header.NP) + 1, false);
    for (const int32_t n : nodes)
        listed[size_t(n)] = true;
    for (const TNodesChain& c : chains) {
        if (listed[size_t(c.Start)] || listed[size_t(c.Finish)])
            listed[size_t(c.Start)] = listed[size_t(c.Finish)] = true;
    }
    // The result lists the nodes in ascending number, not in path order.
    TArrayOfInteger result;
    for (int n = 1; n <= m_header.NP; ++n)
        if (listed[size_t(n)])
            result.push_back(n);
    return result;
}

void TGeomObject::NodesSequentialSpan(TArrayOfInteger& nodes) const {
    const TArrayOfNodesChain runs = NodesToChains(nodes);
    // A single run or none leaves the list unchanged; otherwise it becomes the shortest path from
    // the first run's start to the last run's finish.
    if (runs.size() > 1)
        nodes = NodesShortestPath(runs.front().Start, runs.back().Finish);
}

void TGeomObject::InsertNodes(const TArrayOfCoordPoint& g, int afterNode, bool watchDirection,
                              bool computecBoxAndSub) {
    const int n = static_cast<int>(g.size());
    if (n == 0)
        return;
    const int oldNP = m_header.NP;
    // A negative position inserts at the front, and a position past NP appends.
    afterNode = std::clamp(afterNode, 0, oldNP);
    TArrayOfCoordPoint nodes(cPoint(), cPoint() + afterNode);
    nodes.insert(nodes.end(), g.begin(), g.end());
    nodes.insert(nodes.end(), cPoint() + afterNode, cPoint() + oldNP);

    bool reverse = false;
    if (watchDirection && n >= 2 && oldNP >= 1) {
        const TDoublePoint& first = g.front();
        const TDoublePoint& last = g.back();
        const TDoublePoint* old = cPoint();
        if (afterNode == 0) {
            // At the front, the inserted run's last node should meet the old first node, so the
            // run is reversed when its first node is nearer. Example: with the old first node at
            // (0,0), g from (1,0) to (5,0) is reversed to end at (1,0).
            reverse = SquaredDistance(first, old[0]) < SquaredDistance(last, old[0]);
        } else if (afterNode == oldNP) {
            reverse =
                SquaredDistance(last, old[oldNP - 1]) < SquaredDistance(first, old[oldNP - 1]);
        } else {
            const TDoublePoint& p = old[afterNode - 1];
            const TDoublePoint& q = old[afterNode];
            // In the middle, the run is reversed when joining its first node to q and its last to
            // p is the shorter pairing by squared distance.
            reverse = SquaredDistance(first, p) + SquaredDistance(last, q) >
                      SquaredDistance(first, q) + SquaredDistance(last, p);
        }
    }
    ReplaceNodes(nodes, false);
    // The reversal happens after the splice, on the new numbers afterNode+1..afterNode+n;
    // RevertNodesChain recomputes the part table itself.
    if (reverse)
        RevertNodesChain(afterNode + 1, afterNode + n);
    if (computecBoxAndSub) {
        ComputecBox();
        AllocAndCompSub();
    }
    for (TNodesChain& c : m_fb) {
        // Border ends after the insertion point move by n; an end exactly at afterNode stays.
        if (c.Start > afterNode)
            c.Start += n;
        if (c.Finish > afterNode)
            c.Finish += n;
    }
    NormalizeFalseBorders();
}

void TGeomObject::AppendNodes(const TArrayOfCoordPoint& g, bool watchDirection,
                              bool computecBoxAndSub) {
    InsertNodes(g, m_header.NP, watchDirection, computecBoxAndSub);
}

// Deleting nodes moves the ends of false borders with the nodes that stay; an end whose own node
// goes moves to the nearest node that stays on the chain's side.
bool TGeomObject::DeleteNodes(const TArrayOfInteger& nodes, int npLimit) {
    const int np = m_header.NP;
    if (np == 0)
        return nodes.empty();
    std::vector<bool> doomed(size_t(np) + 1, false);
    int deleted = 0;
    bool all = true;
    int previous = 0;
    for (const int32_t n : nodes) {
        // This is checked before each node, so deletion stops once only npLimit nodes would
        // remain, and the call returns false. Example: NP 5, limit 1 and the list 1..5 delete
        // nodes 1..4 and keep node 5.
        if (np - deleted == npLimit) {
            all = false;
            break;
        }
        // The list must ascend: numbers not above the last accepted one (duplicates, 0, negatives)
        // and numbers above NP are skipped.
        if (n <= previous || n > np)
            continue;
        doomed[size_t(n)] = true;
        previous = n;
        ++deleted;
    }
    if (deleted > 0) {
        TArrayOfCoordPoint kept;
        kept.reserve(size_t(np - deleted));
        // newIndex[n]: the number of nodes up to n that stay.
        std::vector<int> newIndex(size_t(np) + 1, 0);
        for (int n = 1; n <= np; ++n) {
            newIndex[size_t(n)] = newIndex[size_t(n - 1)] + (doomed[size_t(n)] ? 0 : 1);
            if (!doomed[size_t(n)])
                kept.push_back(cPoint()[n - 1]);
        }
        for (TNodesChain& c : m_fb) {
            const bool startGoes = c.Start >= 1 && c.Start <= np && doomed[size_t(c.Start)];
            // Example: NP 6 with nodes 2 and 3 deleted gives newIndex 0, 1, 1, 1, 2, 3, 4. A start
            // at 3 moves to 2 (old node 4, the next kept node), and a finish at 3 moves to 1 (old
            // node 1, the previous kept node).
            c.Start = c.Start >= 1 && c.Start <= np
                          ? newIndex[size_t(c.Start)] + (startGoes ? 1 : 0)
                          : c.Start;
            c.Finish = c.Finish >= 1 && c.Finish <= np ? newIndex[size_t(c.Finish)] : c.Finish;
        }
        ReplaceNodes(kept, false);
        NormalizeFalseBorders();
    }
    // The box and parts are recomputed even when nothing was deleted.
    ComputecBox();
    AllocAndCompSub();
    return all;
}

void TGeomObject::DeleteLastNode() {
    // Never removes the only node.
    if (m_header.NP > 1)
        DeleteNodes({m_header.NP}, 0);
}

bool TGeomObject::ClosePolygon() {
    if (m_header.NP == 0)
        return false;
    const TPartSpan last = PartSpans().back();
    // The last part needs three nodes and must not already end on its first node. The copy goes to
    // the very end, which is the end of the last part.
    if (last.Count < 3)
        return false;
    const TDoublePoint first = cPoint()[last.First - 1];
    if (SameNode(first, cPoint()[last.First + last.Count - 2]))
        return false;
    AppendNodes({first}, true, true);
    return true;
}

void TGeomObject::RevertNodesChain(int start, int finish) {
    if (start < 1 || finish > m_header.NP)
        return;
    TDoublePoint* pts = cPoint();
    // For a line run whose ends coincide, only start..finish-1 is reversed and the end is then
    // rewritten, so the run stays closed: A B C D A becomes D C B A D.
    const bool closedRun = IsLine() && start < finish && SameNode(pts[start - 1], pts[finish - 1]);
    const int last = closedRun ? finish - 1 : finish;
    if (start >= last)
        return;
    ReversePoints(pts, start, last);
    if (closedRun)
        pts[finish - 1] = pts[start - 1];
    AllocAndCompSub();
}

int TGeomObject::ReduceNodesChain(int start, int finish, double flatAngle, double cuspAngle,
                                  double refLengthAngular) {
    const int np = m_header.NP;
    if (start < 1 || finish > np || finish - start + 1 < 3)
        return 0;
    TArrayOfCoordPoint run(cPoint() + start - 1, cPoint() + finish);
    int n = static_cast<int>(run.size());
    // ReducePolyline shrinks n in place to the number of nodes kept.
    ReducePolyline(run.data(), n, flatAngle, cuspAngle, refLengthAngular, true);
    const int removed = static_cast<int>(run.size()) - n;
    if (removed == 0)
        return 0;
    TArrayOfCoordPoint nodes(cPoint(), cPoint() + start - 1);
    nodes.insert(nodes.end(), run.begin(), run.begin() + n);
    nodes.insert(nodes.end(), cPoint() + finish, cPoint() + np);
    for (TNodesChain& c : m_fb) {
        // Border ends past the run shift back by the removed count, and ends inside it collapse
        // onto start. For run 3..10 losing 2 nodes, 12 becomes 10, 5 becomes 3, and a finish at 10
        // becomes 8.
        if (c.Start > finish)
            c.Start -= removed;
        else if (c.Start > start)
            c.Start = start;
        if (c.Finish >= finish)
            c.Finish -= removed;
        else if (c.Finish > start)
            c.Finish = start;
    }
    ReplaceNodes(nodes, true);
    NormalizeFalseBorders();
    return removed;
}

void TGeomObject::SnapNodes(const TArrayOfInteger& nodes, const TArrayOfCoordPoint& templ,
                            int& currentTemplateNode) {
    for (const int32_t n : nodes) {
        // The template index advances for every node, skipped ones too, so nodes and template
        // points stay paired by position.
        const int t = currentTemplateNode++;
        if (t < 0 || t >= static_cast<int>(templ.size()) || n < 1 || n > m_header.NP)
            continue;
        // A template point whose x exceeds 2π leaves its node where it is.
        if (templ[size_t(t)].x <= 2 * std::numbers::pi)
            cPoint()[n - 1] = templ[size_t(t)];
    }
    ComputecBox();
    AllocAndCompSub();
}

void TGeomObject::LeaveNodes(const TArrayOfInteger& nodes) {
    if (nodes.empty())
        return;
    // Keeps only the listed nodes, in list order; out-of-range numbers drop out, and the false
    // borders are normalized but not renumbered.
    ReplaceNodes(Nodes2Coords(nodes), true);
    NormalizeFalseBorders();
}

void TGeomObject::DeleteDuplicateNodes() {
    TArrayOfInteger repeats;
    const TDoublePoint* pts = cPoint();
    // Only consecutive exact repeats are removed, the later node of each pair: A A A B becomes A
    // B. Limit 1 keeps at least one node.
    for (int n = 2; n <= m_header.NP; ++n)
        if (SameNode(pts[n - 1], pts[n - 2]))
            repeats.push_back(n);
    if (!repeats.empty())
        DeleteNodes(repeats, 1);
}

std::unique_ptr<TGeomObject> TGeomObject::MakeCut(TDoublePoint atPoint, int afterNode,
                                                  bool computecBoxAndSub) {
    const int np = m_header.NP;
    // The cut needs a node after afterNode, so 1 <= afterNode < NP.
    if (afterNode < 1 || afterNode >= np)
        return nullptr;
    const TDoublePoint* pts = cPoint();
    TArrayOfCoordPoint head, tail;
    // If the point lies on node afterNode or the next node, both halves share that node; otherwise
    // it is added to both. Example: NP 5 and afterNode 2 give head 1, 2, P and tail P, 3, 4, 5.
    if (SameNode(atPoint, pts[afterNode - 1])) {
        head.assign(pts, pts + afterNode);
        tail.assign(pts + afterNode - 1, pts + np);
    } else if (SameNode(atPoint, pts[afterNode])) {
        head.assign(pts, pts + afterNode + 1);
        tail.assign(pts + afterNode, pts + np);
    } else {
        head.assign(pts, pts + afterNode);
        head.push_back(atPoint);
        tail.push_back(atPoint);
        tail.insert(tail.end(), pts + afterNode, pts + np);
    }
    auto cut = std::make_unique<TGeomObject>();
    // The tail becomes a new object with this one's id and type and no false borders; this object
    // keeps the head and loses its false borders.
    cut->SetId(Id());
    cut->m_header.ImType = m_header.ImType;
    cut->m_header.Flags = kGeomDoubleNodes;
    // The new object starts with its parts known, whatever this one defers.
    cut->ReplaceNodes(tail, true);
    m_fb.clear();
    ReplaceNodes(head, computecBoxAndSub);
    return cut;
}

bool TGeomObject::DatumTransform(int fromDatumIndex, int toDatumIndex) {
    const std::vector<TDatum>& datums = DatumList();
    const int count = static_cast<int>(datums.size());
    if (fromDatumIndex < 0 || fromDatumIndex >= count || toDatumIndex < 0 || toDatumIndex >= count)
        return false;
    bool ok = true;
    TDoublePoint* pts = cPoint();
    // Stops at the first failure, leaving the earlier nodes transformed and the rest untouched;
    // the box is recomputed either way.
    for (int i = 0; i < m_header.NP && ok; ++i)
        ok = TransformDatum(datums[size_t(fromDatumIndex)], datums[size_t(toDatumIndex)], pts[i]);
    ComputecBox();
    return ok;
}

} // namespace corvane
