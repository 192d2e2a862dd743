#include "graphics/drawer_sample.h"

#include "foundation/core/numeric.h"
#include "graphics/area_drawers.h"
#include "graphics/font_drawers.h"
#include "graphics/line_drawer.h"
#include "graphics/viewport.h"
#include "platform/dc.h"

#include <span>
#include <vector>

namespace corvane {

namespace {

// A line with its drawer selected: one polyline, or, contoured, each segment alone in the pen
// of its direction.
void DrawLine(TLineDrawer& L, TViewport& VP, std::span<const TPoint> points) {
    Dc& dc = *VP.DC;
    L.Select(VP);
    if (!L.Contoured()) {
        dc.Polyline(points);
        return;
    }
    for (size_t i = 1; i < points.size(); ++i) {
        const TPoint a = points[i - 1], b = points[i];
        if (a == b)
            continue;
        int32_t q = 0;
        double t = 0;
        PointQuadrant(double(b.x) - a.x, double(b.y) - a.y, q, t);
        dc.SelectPen(L.GetContourPen(q, t));
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
    }
}

// An area whose figures draw into the context: filled with the pattern brush, or hatched inside
// a clip path; the border drawn separately where the fill cannot draw it.
void DrawArea(TAreaDrawer& A, TViewport& VP, const std::vector<TPoint>& outline,
              const std::function<void(Dc&)>& figures) {
    Dc& dc = *VP.DC;
    TLineDrawer& border = A.Border();
    const bool hasBorder = border.Style() != psNull;
    bool separate = hasBorder && border.Contoured();
    if (A.DrawnPattern() < 0) {
        A.HatchPath(VP, figures);
        separate = hasBorder;
    } else {
        A.Select(VP);
        if (separate)
            A.SwitchToNullPen(VP);
        figures(dc);
    }
    if (separate)
        DrawLine(border, VP, outline);
}

void DrawShape(TShapeDrawer& S, TViewport& VP, TPoint centre) {
    Dc& dc = *VP.DC;
    const TRect b = S.GetLgBox(centre);
    if (S.Style == sdsDOT) {
        dc.SetPixel(centre.x, centre.y, S.pLineColor());
        return;
    }
    const auto shape = [&](Dc& d) {
        switch (S.Style) {
        case sdsTRIANGLE: {
            const TPoint tri[] = {{b.Left, b.Top},
                                  {(b.Left + b.Right) / 2, b.Bottom},
                                  {b.Right, b.Top},
                                  {b.Left, b.Top}};
            d.Polygon(tri);
            break;
        }
        case sdsRECT:
            d.Rectangle(b.Left, b.Top, b.Right, b.Bottom);
            break;
        default:
            d.Ellipse(b.Left, b.Top, b.Right, b.Bottom);
            break;
        }
    };
    if (S.DrawnPattern() >= 0) {
        S.Select(VP);
        shape(dc);
        return;
    }
    S.HatchPath(VP, shape);
    if (S.Border().Style() != psNull) {
        S.Border().Select(VP);
        dc.SelectBrush(NullBrush());
        shape(dc);
    }
}

} // namespace

void DrawDrawerSample(TDrawer& D, TViewport& VP, const TRect& Rect) {
    Dc& dc = *VP.DC;
    const TPoint centre{(Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2};
    if (auto* s = dynamic_cast<TShapeDrawer*>(&D)) {
        DrawShape(*s, VP, centre);
    } else if (auto* a = dynamic_cast<TAreaDrawer*>(&D)) {
        const std::vector<TPoint> ring = {{Rect.Left, Rect.Bottom},
                                          {Rect.Right, Rect.Bottom},
                                          {Rect.Right, Rect.Top},
                                          {Rect.Left, Rect.Top},
                                          {Rect.Left, Rect.Bottom}};
        DrawArea(*a, VP, ring, [&](Dc& d) { d.Polygon(ring); });
    } else if (auto* l = dynamic_cast<TLineDrawer*>(&D)) {
        const TPoint zigzag[] = {{Rect.Left, Rect.Bottom},
                                 {centre.x, Rect.Top},
                                 {centre.x, Rect.Bottom},
                                 {Rect.Right, centre.y}};
        DrawLine(*l, VP, zigzag);
    } else if (auto* sym = dynamic_cast<TSymbolDrawer*>(&D)) {
        sym->Select(VP);
        dc.TextOut(centre.x - sym->HalfSize.x, centre.y + sym->HalfSize.y, sym->SymbolText());
    } else if (dynamic_cast<TAbstractFontDrawer*>(&D)) {
        D.Select(VP);
        const QString text = QStringLiteral("ABCdef");
        const TSize e = dc.GetTextExtent(text);
        dc.TextOut(centre.x - e.cx / 2, centre.y + e.cy / 2, text);
    }
}

} // namespace corvane
