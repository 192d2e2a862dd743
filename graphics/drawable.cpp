/*
 * Implements TDrawable, which keeps an object's nodes as geographic doubles, and TDrawablePoly,
 * which draws them as polylines and areas with one drawer. Projection converts the nodes and the
 * box to screen integers in the same storage, and drawing, frames and node marks read that integer
 * form. The drawer pointer is saved as a fixup integer, loading clears the pointer, and
 * DefixupDrawers later resolves the integer against a TDrawerSquare. The free helpers FillFigures,
 * SelectBorderPen and LgLength share the area fill and border sequence and length conversion with
 * other drawables.
 */
#include "graphics/drawable.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "foundation/geo/plane_geometry.h"
#include "foundation/io/streamer.h"
#include "graphics/area_drawers.h"
#include "graphics/drawable_figures.h"
#include "graphics/drawer_square.h"
#include "graphics/gdi_routines.h"
#include "graphics/hit_stru.h"
#include "graphics/line_drawer.h"
#include "graphics/viewport.h"
#include "platform/dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace corvane {

namespace {

// Every drawer property bit: what an object's manual style may take from another drawer.
constexpr uint32_t kAllDrawerProps = 0x0F7EF1F8;

// The empty box that EmptyIntBox makes with a normal y axis, as a rectangle.
TRect EmptyRect() {
    TIntBox b;
    EmptyIntBox(b, true);
    return {b.P1.x, b.P1.y, b.P2.x, b.P2.y};
}

// Field for field: P1 is Left and Top, P2 is Right and Bottom.
TIntBox ToIntBox(const TRect& r) {
    return {{r.Left, r.Top}, {r.Right, r.Bottom}};
}

TRect ToRect(const TIntBox& b) {
    return {b.P1.x, b.P1.y, b.P2.x, b.P2.y};
}

// The segment from a to b alone, in the contour pen of its direction; nothing when a = b.
void ContourSegment(Dc& dc, const TLineDrawer& l, TPoint a, TPoint b) {
    if (a == b)
        return;
    // The quadrant and parameter of the segment's direction choose which contour pen draws it.
    int32_t q = 0;
    double t = 0;
    PointQuadrant(double(b.x) - a.x, double(b.y) - a.y, q, t);
    dc.SelectPen(l.GetContourPen(q, t));
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
}

} // namespace

TRect NormalizedRect(const TRect& r) {
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

// The edges count as inside, and the corners may come in either order.
bool PointInRect(TPoint p, const TRect& r) {
    const TRect n = NormalizedRect(r);
    return n.Left <= p.x && p.x <= n.Right && n.Top <= p.y && p.y <= n.Bottom;
}

// A contoured border also switches the area to its normal pen after the border is selected.
void SelectBorderPen(TAreaDrawer& a, TViewport& vp) {
    a.Border().Select(vp);
    if (a.Border().Contoured())
        a.SwitchToNormalPen(vp);
}

void FillFigures(TAreaDrawer& a, TViewport& vp, const std::function<void(Dc&)>& figures) {
    // Patterns 0 to 127 fill and outline in one pass with the area's brush and pen.
    if (a.DrawnPattern() >= 0) {
        a.Select(vp);
        if (a.Border().Contoured())
            a.SwitchToNormalPen(vp);
        figures(*vp.DC);
        return;
    }
    // Hatch and lattice fill through a clip path that draws no border. The figures are therefore
    // drawn a second time with a null brush, but only when the border has a style.
    a.HatchPath(vp, figures);
    if (a.Border().Style() == psNull)
        return;
    SelectBorderPen(a, vp);
    vp.DC->SelectBrush(NullBrush());
    figures(*vp.DC);
}

// Tenths of a millimetre to logical units, rounded and clamped to plus or minus kMaxGDICoord. NaN
// or infinity gives 0.
int32_t LgLength(const TViewport& vp, double lm) {
    const double v = LmToLogical(vp, lm);
    return std::isfinite(v) ? ClampRound(v, -kMaxGDICoord, kMaxGDICoord) : 0;
}

// TDrawable

TDrawable::TDrawable() = default;
TDrawable::~TDrawable() = default;

TRect TDrawable::iBox() const {
    // With two or more nodes the header box is read as an integer rectangle, so it is meaningful
    // only after projection or SetFromIntPoints has stored integers there.
    if (NP() >= 2) {
        TRect r;
        std::memcpy(&r, static_cast<const void*>(&Header().Box), sizeof r);
        return r;
    }
    // A single node gives a zero-sized rectangle at that point.
    if (NP() == 1) {
        const TPoint p = iPoint()[0];
        return {p.x, p.y, p.x, p.y};
    }
    return EmptyRect();
}

// The geometry and parts are first built from doubles. The integer points are then copied raw over
// the start of the node storage.
void TDrawable::SetFromIntPoints(std::span<const TPoint> p, int aImType, bool yAxisNormal) {
    const int n = int(p.size());
    std::vector<TDoublePoint> asCoords(p.size());
    for (size_t i = 0; i < p.size(); ++i)
        asCoords[i] = {double(p[i].x), double(p[i].y)};
    // Equal integers give equal doubles, so the parts come out as the points make them.
    SetFromCoordPoints(n, asCoords.data(), aImType);
    if (n == 0)
        return;
    std::memcpy(static_cast<void*>(cPoint()), p.data(), p.size_bytes());
    // A single node keeps whatever box SetFromCoordPoints made.
    if (n < 2)
        return;
    // The box follows the caller's y orientation before being stored over cBox.
    TIntBox b;
    EmptyIntBox(b, yAxisNormal);
    for (const TPoint& q : p)
        ExtendIntBox(b, q, yAxisNormal);
    const TRect r = ToRect(b);
    std::memcpy(static_cast<void*>(&cBox()), &r, sizeof r);
}

bool TDrawable::TransformNodes(TGeneralTransform* proj, bool singleAsBlock) {
    if (!proj)
        return false;
    const int np = NP();
    if (np == 0)
        return true;
    TDoublePoint* pts = cPoint();
    // A single node can use the block or the point conversion. Its box is left untouched.
    if (np == 1) {
        const TDoublePoint g = pts[0];
        TPoint p;
        if (!(singleAsBlock ? proj->Geo2ScrBlock(&g, &p, 1) : proj->Geo2Scr(g, p)))
            return false;
        std::memcpy(static_cast<void*>(pts), &p, sizeof p);
        return true;
    }
    // Each node is read before its integer point is written over an earlier node's place.
    const bool nodes = proj->Geo2ScrBlock(pts, reinterpret_cast<TPoint*>(pts), np);
    TIntBox b;
    // The box is replaced even when a conversion fails. The result is true only when both the
    // nodes and the box converted.
    const bool box = proj->Geo2ScrBox(cBox(), b);
    const TRect r = ToRect(b);
    std::memcpy(static_cast<void*>(&cBox()), &r, sizeof r);
    return nodes && box;
}

// Drawers that are not area drawers count as no fill.
int32_t TDrawable::FillPattern() const {
    const auto* a = dynamic_cast<const TAreaDrawer*>(m_drawer);
    return a ? a->DrawnPattern() : 0;
}

// The square's side is 2h.
void TDrawable::DrawNodeSquare(Dc& dc, TPoint p, int h) {
    dc.Rectangle(p.x - h, p.y - h, p.x + h, p.y + h);
}

uint32_t TDrawable::SupportedProps() const {
    return m_drawer ? m_drawer->SupportedProps() : 0;
}

// The copy shares the same drawer object; it does not get one of its own.
void TDrawable::CopyContents(TAbstractDrawable& dest) const {
    TGeomObject::CopyContents(dest);
    if (auto* d = dynamic_cast<TDrawable*>(&dest)) {
        d->m_drawer = m_drawer;
        d->m_fixup = m_fixup;
    }
}

void TDrawable::SaveToStreamer(TStreamer& s) const {
    TAbstractDrawable::SaveToStreamer(s);
    // An attached drawer's fixup is written in preference to the stored integer.
    s.WriteInteger(m_drawer ? m_drawer->Fixup.AsInteger() : m_fixup);
    QByteArray blob;
    // Writing the blob only brings the header's false-border bit in line with the object.
    const_cast<TDrawable*>(this)->SaveGeometryBlob(blob);
    s.WriteANSIBytes(blob);
}

void TDrawable::LoadFromStreamer(TStreamer& s) {
    const uint32_t oldFlags = Flags;
    const TArrayOfVariant oldId = Id();
    TAbstractDrawable::LoadFromStreamer(s);
    int32_t fixup = 0;
    QByteArray blob;
    // A failure here restores the flags and id that the base load overwrote, then rethrows. An
    // empty blob is accepted and loaded as it is.
    try {
        fixup = s.ReadInteger();
        blob = s.ReadANSIBytes();
        if (!blob.isEmpty() && !IsValidGeometryBlob(blob))
            throw EReadError(QStringLiteral("Invalid geometry blob"));
    } catch (...) {
        Flags = oldFlags;
        SetId(oldId);
        throw;
    }
    LoadGeometryBlob(blob);
    m_fixup = fixup;
    // The drawer stays null until FixupDrawers or DefixupDrawers runs.
    m_drawer = nullptr;
}

TArrayOfDrawer TDrawable::GetDrawers() const {
    return {m_drawer};
}

// Only the first drawer counts; an empty array keeps the current one.
void TDrawable::SetDrawers(const TArrayOfDrawer& value) {
    if (!value.empty())
        m_drawer = value.front();
}

void TDrawable::SetDrawersOne(TDrawer* value) {
    m_drawer = value;
}

// Only bits inside kAllDrawerProps pass. They are copied from the source's first drawer into this
// object's drawer.
void TDrawable::OverrideDrawersProps(const TArrayOfDrawer& source, uint32_t mask) {
    if (!source.empty() && source.front() && m_drawer)
        source.front()->CopyProps(mask & kAllDrawerProps, *m_drawer);
}

// The current drawer's position in oldD picks the drawer at the same position in newD. If it is
// not found, or newD is shorter, the drawer is kept.
void TDrawable::ReplaceDrawers(const TArrayOfDrawer& oldD, const TArrayOfDrawer& newD) {
    const auto it = std::find(oldD.begin(), oldD.end(), m_drawer);
    const size_t i = size_t(it - oldD.begin());
    if (it != oldD.end() && i < newD.size())
        m_drawer = newD[i];
}

// The drawer is replaced by the pointer its own Fixup holds.
void TDrawable::FixupDrawers() {
    if (m_drawer)
        m_drawer = m_drawer->Fixup.AsPointer;
}

void TDrawable::DefixupDrawers(TDrawerSquare& ds) {
    const TDrawerFixup f = TDrawerFixup::FromInteger(m_fixup);
    // Column and row are stored 1-based, and either below 1 means no drawer. c 2 and r 3 look up
    // item (1, 2).
    m_drawer = f.c >= 1 && f.r >= 1 ? ds.FindItem(f.c - 1, f.r - 1) : nullptr;
}

void TDrawable::ExpandScrBox(TGeneralTransform* proj, TRect& box) {
    if (!proj)
        return;
    TIntBox b = ToIntBox(box);
    const TDoublePoint* pts = cPoint();
    for (int i = 0; i < NP(); ++i) {
        TPoint p;
        // Nodes that fail to project are skipped instead of failing the whole expansion.
        if (proj->Geo2Scr(pts[i], p))
            ExtendIntBox(b, p, true);
    }
    box = ToRect(b);
}

bool TDrawable::TranslateRotate(double dCx, double dCy, double angleSin, double angleCos,
                                const TDoublePoint* elasticCenter, const TArrayOfInteger& nodes,
                                TGeneralTransform* proj) {
    if (!proj)
        return false;
    const int np = NP();
    TArrayOfNodesChain runs;
    // An empty list moves every node. Listed numbers are 1-based; those out of range are dropped,
    // duplicates removed, and the rest grouped into runs of consecutive nodes.
    if (nodes.empty()) {
        if (np > 0)
            runs.push_back({1, np});
    } else {
        TArrayOfInteger listed;
        for (const int32_t n : nodes)
            if (n >= 1 && n <= np)
                listed.push_back(n);
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        runs = NodesToChains(listed);
    }
    const bool translate = dCx != 0 || dCy != 0;
    const bool rotate = angleSin != 0;
    const bool elastic = !nodes.empty() && elasticCenter;
    TDoublePoint* pts = cPoint();
    std::vector<TDoublePoint> plane;
    // Each run is projected to the plane, moved, rotated about its own centre and projected back.
    // A failure returns false with earlier runs already written and without setting the moved
    // flag.
    for (const TNodesChain& run : runs) {
        const int n = run.Finish - run.Start + 1;
        TDoublePoint* geo = pts + (run.Start - 1);
        plane.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            if (proj->Geo2Cart(geo[i], plane[i]) == 0)
                return false;
        // Even with nothing to do, each node's plane conversion has to succeed.
        if (!translate && !rotate)
            continue;
        std::vector<double> weight(size_t(n), 1.0);
        // Elastic weights fall from 1 at the elastic centre to 0 at the run's farthest node along
        // half a cosine. A node at half that distance gets (cos(pi/2) + 1) / 2 = 0.5. Nodes that
        // all coincide, or a zero radius, keep weight 1.
        if (elastic) {
            double r = 0;
            for (int i = 0; i < n; ++i) {
                weight[i] =
                    std::hypot(plane[i].x - elasticCenter->x, plane[i].y - elasticCenter->y);
                r = std::max(r, weight[i]);
            }
            const bool coincide =
                std::all_of(plane.begin(), plane.end(), [&](const TDoublePoint& p) {
                    return p.x == plane[0].x && p.y == plane[0].y;
                });
            for (double& w : weight)
                w = coincide || r <= 0 ? 1.0 : (std::cos(w * std::numbers::pi / r) + 1) / 2;
        }
        if (translate)
            for (int i = 0; i < n; ++i) {
                plane[i].x += dCx * weight[i];
                plane[i].y += dCy * weight[i];
            }
        if (rotate) {
            // Point objects rotate about the mean of the run's nodes, others about the polyline
            // centre.
            const TDoublePoint c =
                ImType() == kImPoint ? MeanPoint(n, plane.data()) : PolylineCenter(n, plane.data());
            for (TDoublePoint& p : plane)
                p = RotatePoint(p, angleSin, angleCos, c);
        }
        std::vector<TDoublePoint> back(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            if (!proj->Cart2Geo(back[i], plane[i]))
                return false;
        std::copy(back.begin(), back.end(), geo);
    }
    // The box is recomputed once, after all runs have moved.
    Flags |= kFlagMoved;
    ComputecBox();
    return true;
}

// Node numbers are 1-based; out-of-range numbers are ignored.
void TDrawable::DrawSelectedNodes(TViewport* vp, int lgHalfSize, const TArrayOfInteger& nodes) {
    const TPoint* pts = iPoint();
    for (const int32_t n : nodes)
        if (n >= 1 && n <= NP())
            DrawNodeSquare(*vp->DC, pts[n - 1], lgHalfSize);
}

// Returns the 1-based numbers of nodes whose screen point lies in the hit rectangle, after a quick
// test of the geographic boxes.
TArrayOfInteger TDrawable::HitTestNodes(TGeneralTransform* proj, const THitStru& hit) {
    TArrayOfInteger hits;
    if (!proj || NP() < 1 || !BoxesOverlap(cBox(), hit.GeoBox))
        return hits;
    const TDoublePoint* pts = cPoint();
    for (int i = 0; i < NP(); ++i) {
        TPoint p;
        if (proj->Geo2Scr(pts[i], p) && PointInRect(p, hit.logRect))
            hits.push_back(i + 1);
    }
    return hits;
}

// TDrawablePoly

TDrawablePoly::TDrawablePoly() = default;
TDrawablePoly::~TDrawablePoly() = default;

std::unique_ptr<TAbstractDrawable> TDrawablePoly::NewOfSameClass() const {
    return std::make_unique<TDrawablePoly>();
}

std::unique_ptr<TDrawablePoly> TDrawablePoly::CreateFromIntPoints(std::span<const TPoint> p,
                                                                  int aImType, bool yAxisNormal) {
    auto d = std::make_unique<TDrawablePoly>();
    d->SetFromIntPoints(p, aImType, yAxisNormal);
    return d;
}

// Calls f for each maximal stretch of at least two points joined by drawn segments. A new part, or
// a segment that is invisible as a part bridge or a false border, breaks the stretch.
template <typename F> void TDrawablePoly::ForEachVisibleRun(F f) const {
    const int np = NP();
    if (np < 2)
        return;
    const TPoint* pts = iPoint();
    if (NoSub() <= 1 && !HasFalseBorders()) {
        f(std::span<const TPoint>(pts, size_t(np)));
        return;
    }
    TSubTraversalStruct parts;
    SubTraversalInit(parts);
    TFalseBorderTraversalStruct borders;
    FBTraversalInit(borders);
    int start = 0;
    bool joined = false; // the segment into node i is drawn
    for (int i = 0; i < np; ++i) {
        SubTraversalNextNode(parts);
        FBTraversalNextNode(borders);
        // A segment's visibility is read at its start node. If segment 2 to 3 of nodes 0 to 4 is
        // hidden, the runs are 0 to 2 and 3 to 4.
        if (parts.IsStarting || !joined) {
            if (i - start >= 2)
                f(std::span<const TPoint>(pts + start, size_t(i - start)));
            start = i;
        }
        joined = !parts.IsInvisible && !borders.IsInvisible;
    }
    if (np - start >= 2)
        f(std::span<const TPoint>(pts + start, size_t(np - start)));
}

void TDrawablePoly::DrawOutline(TViewport& vp, TLineDrawer& l) const {
    Dc& dc = *vp.DC;
    // A plain pen draws whole runs. A contoured pen draws segment by segment so that each picks
    // the pen for its direction.
    if (!l.Contoured()) {
        ForEachVisibleRun([&](std::span<const TPoint> run) { dc.Polyline(run); });
        return;
    }
    ForEachVisibleRun([&](std::span<const TPoint> run) {
        for (size_t i = 1; i < run.size(); ++i)
            ContourSegment(dc, l, run[i - 1], run[i]);
    });
}

void TDrawablePoly::FillParts(Dc& dc, bool wholeRings) const {
    const int np = NP();
    const TPoint* pts = iPoint();
    // A single part is filled as a polygon only when rings are forced or the figure is closed.
    if (NoSub() <= 1) {
        if (wholeRings || IsClosedInt())
            dc.Polygon(std::span<const TPoint>(pts, size_t(np)));
        else
            dc.Polyline(std::span<const TPoint>(pts, size_t(np)));
        return;
    }
    std::span<const int32_t> counts(Sub(), size_t(NoSub()));
    std::span<const TPoint> points(pts, size_t(np));
    std::vector<TPoint> gathered;
    if (IsLine()) {
        // The parts of a line are apart: a connector follows each one.
        int first = 0;
        // With counts 3 and 2, nodes 0 to 2 are gathered, connector 3 is skipped, and nodes 4 and
        // 5 are gathered.
        for (const int32_t c : counts) {
            gathered.insert(gathered.end(), pts + first, pts + first + c);
            first += c + 1;
        }
        points = gathered;
    }
    if (wholeRings || IsClosedInt()) {
        dc.PolyPolygon(points, counts);
        return;
    }
    // An open figure draws its last part as a polyline and the others as polygons.
    const int32_t last = counts.back();
    dc.PolyPolygon(points.first(points.size() - size_t(last)), counts.first(counts.size() - 1));
    dc.Polyline(points.last(size_t(last)));
}

void TDrawablePoly::Draw(TViewport* vp) {
    TDrawer* d = Drawer();
    if (!d || !vp || NP() < 1)
        return;
    if (auto* a = dynamic_cast<TAreaDrawer*>(d)) {
        TLineDrawer& border = a->Border();
        const bool hasBorder = border.Style() != psNull;
        // A hatched area always draws its border separately, when the border has a style.
        bool separate = hasBorder;
        if (a->DrawnPattern() >= 0) {
            separate = hasBorder && (HasFalseBorders() || border.Contoured());
            a->Select(*vp);
            // A null pen keeps the fill from drawing a border that is drawn separately, or one
            // that is contoured.
            if (separate || border.Contoured())
                a->SwitchToNullPen(*vp);
            FillParts(*vp->DC, false);
        } else {
            a->HatchPath(*vp, [this](Dc& dc) { FillParts(dc, true); });
        }
        if (separate) {
            border.Select(*vp);
            DrawOutline(*vp, border);
        }
    } else if (auto* l = dynamic_cast<TLineDrawer*>(d)) {
        l->Select(*vp);
        DrawOutline(*vp, *l);
    }
}

TRect TDrawablePoly::EnclosingAllBox(TViewport*) {
    return iBox();
}

void TDrawablePoly::DrawFrame(TViewport* vp) {
    const TRect r = iBox();
    vp->DC->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

void TDrawablePoly::DrawNodes(TViewport* vp, int lgHalfSize, bool drawArrows) {
    Dc& dc = *vp->DC;
    const int np = NP();
    const TPoint* pts = iPoint();
    for (int i = 0; i < np; ++i)
        DrawNodeSquare(dc, pts[i], lgHalfSize);
    // A larger square marks the first node.
    if (np > 1)
        DrawNodeSquare(dc, pts[0], lgHalfSize + 10);
    if (!drawArrows)
        return;
    // 10 tenths of a millimetre: arrows sit 1 mm off the segment, are 3 mm long and have a 1.5 mm
    // barb at 30 degrees.
    const double mm = LmToLogical(*vp, 10);
    const bool rings = !IsLine() && !IsPoint();
    const auto line = [&dc](TPoint a, TPoint b) {
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
    };
    TSubTraversalStruct parts;
    SubTraversalInit(parts);
    for (int n = 1; n <= np; ++n) {
        SubTraversalNextNode(parts);
        if (n == np)
            break;
        const TPoint a = pts[n - 1], b = pts[n];
        // A ring's bridge segment is shown as a 3 mm stub from its start.
        if (rings && parts.IsBridge)
            line(a, MovePointTowards(a, b, 3 * mm));
        // Only the first segment of each part gets a direction arrow.
        if (parts.IsStarting) {
            TPoint q1, q2, barb1, barb2;
            OffsetSegment(a, b, mm, q1, q2);
            const TPoint tip = MovePointTowards(q1, q2, 3 * mm);
            line(q1, tip);
            ArrowHeadPoints(q1, tip, std::numbers::pi / 6, 1.5 * mm, barb1, barb2);
            line(tip, barb2);
        }
    }
}

void TDrawablePoly::DrawBridges(TViewport* vp) {
    Dc& dc = *vp->DC;
    const TPoint* pts = iPoint();
    const auto line = [&](int from, int to) {
        dc.MoveTo(pts[from - 1].x, pts[from - 1].y);
        dc.LineTo(pts[to - 1].x, pts[to - 1].y);
    };
    // A line's connector node sits between parts and is drawn past. With counts 3 and 2, node 5
    // joins node 3, skipping connector 4.
    if (IsLine()) {
        int first = 1;
        for (int k = 0; k + 1 < NoSub(); ++k) {
            first += Sub()[k] + 1;
            if (first >= 3 && first <= NP())
                line(first, first - 2);
        }
        return;
    }
    TSubTraversalStruct parts;
    SubTraversalInit(parts);
    for (int n = 1; n < NP(); ++n) {
        SubTraversalNextNode(parts);
        if (parts.IsBridge)
            line(n, n + 1);
    }
}

void TDrawablePoly::DrawEndPoints(TViewport* vp) {
    if (NP() < 1)
        return;
    const TPoint first = iPoint()[0], last = iPoint()[NP() - 1];
    DrawCross(*vp->DC, first.x, first.y, 200);
    DrawCross(*vp->DC, last.x, last.y, 200);
}

// Only the geographic boxes are compared.
bool TDrawablePoly::IsVisible(TGeneralTransform*, const TRect*, const TDoubleBox* geoBox,
                              TViewport*) {
    return !geoBox || BoxesOverlap(cBox(), *geoBox);
}

bool TDrawablePoly::HitTest(TGeneralTransform* proj, const THitStru& hit) {
    if (NP() < 1 || !BoxesOverlap(cBox(), hit.GeoBox))
        return false;
    // A single node in the box is a hit.
    if (NP() == 1)
        return true;
    // A strong hit needs every node on screen inside the hit rectangle.
    if (hit.Strong) {
        if (!proj)
            return false;
        const TDoublePoint* pts = cPoint();
        for (int i = 0; i < NP(); ++i) {
            TPoint p;
            if (!proj->Geo2Scr(pts[i], p) || !PointInRect(p, hit.logRect))
                return false;
        }
        return true;
    }
    // A filled area is hit when the hit box corners fall inside it; otherwise the outline must
    // cross the hit polyline.
    if (IsArea() && FillPattern() != 0)
        return HasAnyPointInside(2, &hit.GeoBox.P1, true);
    return CrossesPolyline(hit.AsGeoPolyline.data(), int(hit.AsGeoPolyline.size())) != 0;
}

// Returns the crossing count; strong hits and objects with fewer than two nodes give 0.
int TDrawablePoly::HitTestLines(TGeneralTransform*, const THitStru& hit) {
    if (NP() < 2 || hit.Strong || !BoxesOverlap(cBox(), hit.GeoBox))
        return 0;
    return CrossesPolyline(hit.AsGeoPolyline.data(), int(hit.AsGeoPolyline.size()));
}

// A single node uses the point conversion, not the block one.
bool TDrawablePoly::TransformForDrawing(TGeneralTransform* proj, TViewport*) {
    return TransformNodes(proj, false);
}

} // namespace corvane
