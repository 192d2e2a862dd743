/*
 * Builds a drawable that shows what a drawer looks like inside Rect. Shape, symbol and text
 * drawers get one node at the centre; area drawers get a closed rectangle or diamond; line drawers
 * get a zigzag. A null drawer or any other kind yields null. The result has Drawer attached and is
 * already in screen state.
 */
#include "graphics/area_drawers.h"
#include "graphics/drawable.h"
#include "graphics/drawable_points.h"
#include "graphics/font_drawers.h"
#include "graphics/line_drawer.h"

namespace corvane {

std::unique_ptr<TDrawable> CreateSampleDrawable(TDrawer* Drawer, const TRect& Rect, bool Diamond) {
    if (!Drawer)
        return nullptr;
    // Halving toward zero, computed wide so that the sums cannot overflow.
    const auto half = [](int64_t a, int64_t b) { return int32_t((a + b) / 2); };
    const TPoint centre{half(Rect.Left, Rect.Right), half(Rect.Top, Rect.Bottom)};
    std::unique_ptr<TDrawable> d;
    if (dynamic_cast<TShapeDrawer*>(Drawer)) {
        d = TDrawablePoint::CreateFromIntPoint<TDrawableShape>(centre);
    } else if (dynamic_cast<TAreaDrawer*>(Drawer)) {
        // Half extents: Rect (0,0,20,10) gives w 10 and h 5, so the diamond's tips are (10,15),
        // (30,5), (10,-5) and (-10,5), half the rectangle's size outside each edge.
        const int32_t w = half(Rect.Right, -int64_t(Rect.Left)),
                      h = half(Rect.Bottom, -int64_t(Rect.Top));
        // The first corner is repeated at the end to close the ring.
        const TPoint ring[] = {{Rect.Left, Rect.Bottom},
                               {Rect.Right, Rect.Bottom},
                               {Rect.Right, Rect.Top},
                               {Rect.Left, Rect.Top},
                               {Rect.Left, Rect.Bottom}};
        const TPoint diamond[] = {{centre.x, Rect.Bottom + h},
                                  {Rect.Right + w, centre.y},
                                  {centre.x, Rect.Top - h},
                                  {Rect.Left - w, centre.y},
                                  {centre.x, Rect.Bottom + h}};
        d = TDrawablePoly::CreateFromIntPoints(Diamond ? diamond : ring, kImArea, true);
    } else if (dynamic_cast<TLineDrawer*>(Drawer)) {
        // An open line of four points: for Rect (0,0,20,10), the points are (0,10), (10,0),
        // (10,10) and (20,5).
        const TPoint zigzag[] = {{Rect.Left, Rect.Bottom},
                                 {centre.x, Rect.Top},
                                 {centre.x, Rect.Bottom},
                                 {Rect.Right, centre.y}};
        d = TDrawablePoly::CreateFromIntPoints(zigzag, kImLine, true);
    } else if (dynamic_cast<TSymbolDrawer*>(Drawer)) {
        d = TDrawablePoint::CreateFromIntPoint<TDrawableSymbol>(centre);
    } else if (dynamic_cast<TAbstractFontDrawer*>(Drawer)) {
        auto text = TDrawablePoint::CreateFromIntPoint<TDrawableText>(centre);
        text->Text = QStringLiteral("ABCdef");
        d = std::move(text);
    } else {
        return nullptr;
    }
    d->SetDrawer(Drawer);
    return d;
}

} // namespace corvane
