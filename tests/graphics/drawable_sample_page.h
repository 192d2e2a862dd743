/*
 * Draws one panel of the sample page: a grid with one row per drawable kind and one column per
 * drawer, where each cell holds that kind drawn by that drawer. The function first builds the
 * drawers alongside their column names, adding a final "none" column that gets a null drawer. Next
 * it builds the rows as callbacks that create a drawable around a cell centre and draw it. It then
 * draws the grid lines, column headers and row labels. All drawers are prepared before any cell is
 * drawn and unprepared after the last one. Text goes out in whatever font the `font` callback last
 * selected on the shared DC.
 */
#pragma once

// The drawables' part of the corvane-draw sample page: every drawable kind (rows) drawn with
// every kind of drawer (columns), as the layers draw them once their nodes are on the page.
#include "graphics/area_drawers.h"
#include "graphics/drawable.h"
#include "graphics/drawable_group.h"
#include "graphics/drawable_points.h"
#include "graphics/font_drawers.h"
#include "graphics/gdi_routines.h"
#include "graphics/line_drawer.h"
#include "graphics/viewport.h"

#include <functional>
#include <memory>
#include <vector>

namespace corvane {

// Fills the logical rectangle Area (Top the upper edge) of the page: a caption, a header row of
// drawer kinds, and one row per drawable kind.
inline void DrawDrawableSamplePanel(TViewport& vp, const TRect& Area) {
    Dc& dc = *vp.DC;
    // Selects a new font and black text colour on the shared DC. The size is given in points and
    // converted to logical units. Every later text call, including the control-point names, uses
    // whatever font this last selected.
    const auto font = [&](double pt) {
        dc.SelectFont(
            CreateGDIFont(QStringLiteral("Arial"), 238, vp.Pt2Logical(pt), 0, false, false, false));
        dc.SetTextColor(kBlack);
    };
    font(7);
    TextOutString(dc, Area.Left, Area.Top,
                  QStringLiteral("Drawables: rows of kinds, columns of drawers (the last column "
                                 "without a drawer)"));

    // The drawer kinds.
    std::vector<std::unique_ptr<TDrawer>> drawers;
    std::vector<QString> names;
    // Keeps drawers and names in step: index i in names labels column i, drawn with drawers[i].
    const auto add = [&](std::unique_ptr<TDrawer> d, const char* name) {
        drawers.push_back(std::move(d));
        names.push_back(QString::fromLatin1(name));
    };
    // Red, solid, 0.4 wide and not contoured: the plain line drawer for the first column.
    add(std::make_unique<TLineDrawer>(RGBColor(170, 20, 20), false, psSolid, 0.4), "line");
    {
        auto l = std::make_unique<TLineDrawer>(RGBColor(0, 0, 0), false, psSolid, 0.7);
        l->SetContoured(true);
        l->SetLineShadeColor(RGBColor(235, 235, 235));
        add(std::move(l), "contour");
    }
    // Every area column shares the same colours and hatch settings, so neighbouring columns differ
    // only in pattern. The lattice pattern alone widens the first separation to 22.
    const auto area = [&](int32_t pattern, const char* name) {
        auto a = TAreaDrawer::CreateDefault();
        a->SetColor(RGBColor(40, 110, 190));
        a->SetFillBackColor(RGBColor(230, 240, 255));
        a->SetLineColor(RGBColor(0, 40, 100));
        TAreaFillStyle fs = a->pFillStyle();
        fs.Pattern = pattern;
        fs.Hatch.lmSeparation1 = fs.Hatch.lmSeparation2 = 10;
        fs.Hatch.Angle1 = 3000;
        fs.Hatch.Angle2 = 12000;
        fs.Hatch.DoubleLine = true;
        fs.Hatch.Lattice = aflTRIANGULAR;
        fs.Hatch.Symbol.PtSize = 5;
        if (pattern == kPatternLattice)
            fs.Hatch.lmSeparation1 = 22;
        a->SetFillStyle(fs);
        add(std::move(a), name);
    };
    area(kPatternSolid, "solid");
    area(43, "pattern");
    area(kPatternHatch, "hatch");
    area(kPatternLattice, "lattice");
    {
        auto a = TAreaDrawer::CreateDefault();
        a->SetColor(RGBColor(250, 225, 150));
        a->SetLineWidth(0.6);
        a->SetLineContoured(true);
        a->SetLineShadeColor(RGBColor(240, 240, 240));
        add(std::move(a), "contoured border");
    }
    {
        auto s = TShapeDrawer::CreateDefault();
        s->SetColor(RGBColor(240, 140, 0));
        s->SetShapeStyle(sdsTRIANGLE);
        s->SetShapeWidth(4);
        s->SetShapeHeight(3.5);
        add(std::move(s), "shape");
    }
    {
        auto s = TSymbolDrawer::CreateDefault();
        s->SetColor(RGBColor(120, 0, 140));
        s->SetFontSize(10);
        add(std::move(s), "symbol");
    }
    {
        auto t = TTextDrawer::CreateDefault();
        t->SetFontSize(7);
        t->SetColor(RGBColor(0, 90, 0));
        t->SetTextAlign(512);
        add(std::move(t), "text");
    }
    // This extra name, with no drawer behind it, makes the last column. Its cells get a null
    // drawer below.
    names.push_back(QStringLiteral("none"));

    // The drawable kinds, each made around a cell centre c with half sizes (w, h).
    using TMake = std::function<void(TPoint c, int32_t w, int32_t h, TDrawer * d)>;
    // Maps fractions of the half sizes to a point. For example, c = (500, 300), w = 100, h = 60,
    // fx = -0.9 and fy = 0.7 give (410, 342). Fractions within -1..1 keep the point inside the
    // cell.
    const auto at = [](TPoint c, int32_t w, int32_t h, double fx, double fy) {
        return TPoint{c.x + int32_t(w * fx), c.y + int32_t(h * fy)};
    };
    struct TRow {
        const char* Name;
        TMake Draw;
    };
    // Binds the drawer right before drawing, so the same drawable kind can be drawn with each
    // column's drawer.
    const auto draw = [&vp](TDrawable& d, TDrawer* drawer) {
        d.SetDrawer(drawer);
        d.Draw(&vp);
    };
    const std::vector<TRow> rows = {
        {"line, two parts",
         [&](TPoint c, int32_t w, int32_t h, TDrawer* d) {
             const TPoint a1 = at(c, w, h, -0.9, -0.6), b1 = at(c, w, h, 0.2, 0.7);
             // The fourth point repeats a1, which closes the first part before b1 starts the
             // second, as the row name says.
             const std::vector<TPoint> p = {
                 a1, at(c, w, h, -0.4, 0.7), at(c, w, h, -0.05, -0.3), a1,
                 b1, at(c, w, h, 0.9, 0.1),  at(c, w, h, 0.5, -0.7)};
             draw(*TDrawablePoly::CreateFromIntPoints(p, kImLine, true), d);
         }},
        {"area, hole, false border",
         [&](TPoint c, int32_t w, int32_t h, TDrawer* d) {
             // Two rings, each closed by repeating its first point: the outer rectangle and a
             // smaller square inside it.
             const std::vector<TPoint> p = {at(c, w, h, -0.85, -0.75), at(c, w, h, 0.85, -0.75),
                                            at(c, w, h, 0.85, 0.75),   at(c, w, h, -0.85, 0.75),
                                            at(c, w, h, -0.85, -0.75), at(c, w, h, -0.35, -0.35),
                                            at(c, w, h, -0.35, 0.35),  at(c, w, h, 0.35, 0.35),
                                            at(c, w, h, 0.35, -0.35),  at(c, w, h, -0.35, -0.35)};
             auto poly = TDrawablePoly::CreateFromIntPoints(p, kImArea, true);
             poly->AddFalseBorder(2, 3);
             draw(*poly, d);
         }},
        {"area, last ring open",
         [&](TPoint c, int32_t w, int32_t h, TDrawer* d) {
             const TPoint r1 = at(c, w, h, -0.85, -0.7);
             // The first ring returns to r1. The second ring stops at its third point without
             // returning to its start.
             const std::vector<TPoint> p = {r1,
                                            at(c, w, h, -0.05, -0.7),
                                            at(c, w, h, -0.45, 0.7),
                                            r1,
                                            at(c, w, h, 0.1, -0.7),
                                            at(c, w, h, 0.85, -0.2),
                                            at(c, w, h, 0.3, 0.7)};
             draw(*TDrawablePoly::CreateFromIntPoints(p, kImArea, true), d);
         }},
        {"shape",
         [&](TPoint c, int32_t, int32_t, TDrawer* d) {
             draw(*TDrawablePoint::CreateFromIntPoint<TDrawableShape>(c), d);
         }},
        {"control point",
         [&](TPoint c, int32_t w, int32_t, TDrawer* d) {
             // The mark is set left of centre, leaving room on its right for the name drawn there.
             auto cp =
                 TDrawablePoint::CreateFromIntPoint<TDrawableControlPoint>(at(c, w, 0, -0.3, 0));
             cp->SetDrawer(d);
             // The map names its control points in a font of its own.
             font(6);
             cp->DrawNamed(&vp, QStringLiteral("CP"));
         }},
        {"symbol",
         [&](TPoint c, int32_t, int32_t, TDrawer* d) {
             draw(*TDrawablePoint::CreateFromIntPoint<TDrawableSymbol>(c), d);
         }},
        {"text",
         [&](TPoint c, int32_t, int32_t, TDrawer* d) {
             auto t = TDrawablePoint::CreateFromIntPoint<TDrawableText>(c);
             t->Text = QStringLiteral("Łąka\nbrzeg");
             draw(*t, d);
         }},
        {"bars",
         [&](TPoint c, int32_t, int32_t, TDrawer* d) {
             for (const float length : {32.0f, -24.0f}) {
                 auto b = TDrawablePoint::CreateFromIntPoint<TDrawableBar>(c);
                 // The upward bar spans -26..-4 and the downward one 4..26, leaving a gap around
                 // the node so the two never overlap.
                 b->lmOffsetX = length > 0 ? -26 : 4;
                 b->lmLength = length;
                 b->lmWidth = 22;
                 draw(*b, d);
             }
         }},
        {"pie",
         [&](TPoint c, int32_t, int32_t, TDrawer* d) {
             auto p = TDrawablePoint::CreateFromIntPoint<TDrawablePie>(c);
             p->lmRadius = 32;
             // Angles run counterclockwise from straight up. This range leaves a wedge open around
             // the top.
             p->StartAngle = 0.7f;
             p->EndAngle = 5.6f;
             draw(*p, d);
         }},
        {"group: line and text",
         [&](TPoint c, int32_t w, int32_t h, TDrawer* d) {
             TDrawableGroup g;
             const std::vector<TPoint> p = {at(c, w, h, -0.9, -0.7), at(c, w, h, -0.3, 0.7),
                                            at(c, w, h, 0.2, -0.7)};
             g.AddMember(TDrawablePoly::CreateFromIntPoints(p, kImLine, true));
             auto t = TDrawablePoint::CreateFromIntPoint<TDrawableText>(at(c, w, h, 0.55, 0));
             t->Text = QStringLiteral("ABCdef");
             g.AddMember(std::move(t));
             // Both members get the cell's drawer, so the line and the text show how one drawer
             // treats each kind.
             g.SetDrawersOne(d);
             g.Draw(&vp);
         }},
    };

    // The grid: a label column and one column per drawer kind.
    const int32_t top = Area.Top - vp.LM2Logical(40);
    const int32_t labelWidth = vp.LM2Logical(230);
    const int32_t columns = int32_t(names.size());
    const double cellW = double(Area.Right - Area.Left - labelWidth) / columns;
    // The height is split into one more row than there are kinds, which leaves room for the header
    // row.
    const double cellH = double(top - Area.Bottom) / (int32_t(rows.size()) + 1);
    // Row -1 is the header. Because y grows upward, each later row lies lower, for example at top
    // - 1.5 * cellH for row 0.
    const auto cellCentre = [&](int32_t col, int32_t row) {
        return TPoint{Area.Left + labelWidth + int32_t((col + 0.5) * cellW),
                      top - int32_t((row + 1.5) * cellH)};
    };
    dc.SetROP2(r2CopyPen);
    dc.SelectPen(TPen{psSolid, 0, RGBColor(210, 210, 210)});
    // The header plus the rows need rows.size() + 2 horizontal lines to bound them.
    for (int32_t row = 0; row <= int32_t(rows.size()) + 1; ++row) {
        const int32_t y = top - int32_t(row * cellH);
        dc.MoveTo(Area.Left, y);
        dc.LineTo(Area.Right, y);
    }
    for (int32_t col = 0; col <= columns; ++col) {
        const int32_t x = Area.Left + labelWidth + int32_t(col * cellW);
        dc.MoveTo(x, top);
        dc.LineTo(x, Area.Bottom);
    }
    font(6);
    for (int32_t col = 0; col < columns; ++col) {
        const TPoint c = cellCentre(col, -1);
        // The rectangle's second field holds the upper y, since y grows upward here.
        DrawTextCentered(dc,
                         TRect{c.x - int32_t(cellW / 2), c.y + int32_t(cellH / 2),
                               c.x + int32_t(cellW / 2), c.y - int32_t(cellH / 2)},
                         names[size_t(col)]);
    }
    for (size_t row = 0; row < rows.size(); ++row) {
        font(6);
        TextOutString(dc, Area.Left + vp.LM2Logical(10),
                      cellCentre(0, int32_t(row)).y + vp.Pt2Logical(4),
                      QString::fromLatin1(rows[row].Name));
    }

    // Drawing is only valid between Prepare and UnPrepare, so preparation wraps the whole cell
    // loop.
    for (const auto& d : drawers)
        d->Prepare(vp);
    // Shapes use 90% of the half width and 85% of the half height, keeping them off the grid
    // lines.
    const int32_t w = int32_t(cellW / 2 * 0.9), h = int32_t(cellH / 2 * 0.85);
    for (size_t row = 0; row < rows.size(); ++row)
        for (int32_t col = 0; col < columns; ++col) {
            // The column past the last drawer is the "none" column, and its row callbacks get
            // nullptr.
            TDrawer* d = col < int32_t(drawers.size()) ? drawers[size_t(col)].get() : nullptr;
            rows[row].Draw(cellCentre(col, int32_t(row)), w, h, d);
        }
    for (const auto& d : drawers)
        d->UnPrepare(vp);
}

} // namespace corvane
