#pragma once

#include "foundation/core/rounding.h"
#include "foundation/geo/projections/projections.h"
#include "graphics/drawable.h"
#include "graphics/hit_stru.h"
#include "graphics/viewport.h"
#include "layer_fixtures.h"
#include "platform/surfaces.h"
#include "support/gui_app.h"

#include <algorithm>
#include <memory>
#include <numbers>
#include <vector>

namespace corvane::testing {

inline double Rad(double deg) {
    return deg * std::numbers::pi / 180;
}

// A clockwise square ring of side s degrees with its lower-left corner at (x, y) degrees: nodes
// 1 (x, y), 2 (x, y + s), 3 (x + s, y + s), 4 (x + s, y), 5 = 1.
inline TArrayOfCoordPoint SquareRing(double x, double y, double s) {
    return {{Rad(x), Rad(y)},
            {Rad(x), Rad(y + s)},
            {Rad(x + s), Rad(y + s)},
            {Rad(x + s), Rad(y)},
            {Rad(x), Rad(y)}};
}

// Nodes in degrees to radians.
inline TArrayOfCoordPoint Degrees(const std::vector<TDoublePoint>& pts) {
    TArrayOfCoordPoint out;
    for (const TDoublePoint& p : pts)
        out.push_back({Rad(p.x), Rad(p.y)});
    return out;
}

// A 240-pixel square view at 96 dpi centred on (0, 0) in an equidistant cylindrical projection at
// 1 : 1 000 000 (a degree is about 420 pixels), and questions asked as the map view asks them.
class TSelectionView {
public:
    static constexpr int kSide = 240;

    TSelectionView() {
        EnsureGuiApp();
        VP = TBitmapViewport::CreatePx(kSide, kSide, 96, 24);
        VP->SetMapping(mmAnisotropic, kSide / 2, kSide / 2);
        VP->SetZoom(1.0);
        Proj.SetupF0L0(0, 0);
        Proj.SetScale(1e6);
        Proj.SetResolution(VP->Resolution());
    }

    TPoint Logical(double xDeg, double yDeg) const {
        TPoint p;
        Proj.Geo2Scr({Rad(xDeg), Rad(yDeg)}, p);
        return p;
    }

    // A click: the node-mark half size around p, unless h is given.
    THitStru Click(TPoint p, int32_t h = -1) const {
        if (h < 0)
            h = Round32(VP->GetNodeLgHalfSize(NodeMarkSize));
        return Question(TRect{p.x - h, p.y + h, p.x + h, p.y - h}, false);
    }
    THitStru ClickDeg(double xDeg, double yDeg) const { return Click(Logical(xDeg, yDeg)); }
    // A dragged rectangle between two corners.
    THitStru Drag(TPoint a, TPoint b) const {
        return Question(
            TRect{std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)},
            true);
    }
    THitStru DragDeg(double x1, double y1, double x2, double y2) const {
        return Drag(Logical(x1, y1), Logical(x2, y2));
    }

    std::unique_ptr<TBitmapViewport> VP;
    TCylEqDProjection Proj;

private:
    THitStru Question(const TRect& r, bool strong) const {
        THitStru hit;
        hit.VP = VP.get();
        hit.logRect = r;
        hit.logCoordPoint = {(r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0};
        hit.GeoBox = Proj.Scr2GeoBox(TIntBox{TPoint{r.Left, r.Top}, TPoint{r.Right, r.Bottom}});
        const TDoublePoint p1 = hit.GeoBox.P1, p2 = hit.GeoBox.P2;
        hit.AsGeoPolyline = {p1, TDoublePoint{p1.x, p2.y}, p2, TDoublePoint{p2.x, p1.y}, p1};
        hit.Strong = strong;
        return hit;
    }
};

// The 0-based indices of the layer's selected objects, in selection order.
inline std::vector<int> SelectedIndices(const TMapLayer& l) {
    std::vector<int> out;
    for (const TAbstractDrawable* o : l.Selection())
        out.push_back(l.Obj2Index(o));
    return out;
}

// The node lists of the selection, padded with empty lists to the selection's length.
inline std::vector<TArrayOfInteger> NodeLists(const TMapLayer& l) {
    std::vector<TArrayOfInteger> out = l.NodeSelection();
    out.resize(std::max(out.size(), l.Selection().size()));
    return out;
}

inline TGeomObject& Geom(const TMapLayer& l, int i) {
    return dynamic_cast<TGeomObject&>(*l.Obj(i));
}

inline std::vector<TDoublePoint> NodesOf(const TGeomObject& g) {
    return {g.cPoint(), g.cPoint() + g.NP()};
}

} // namespace corvane::testing
