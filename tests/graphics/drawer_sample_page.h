/*
 * Draws the drawers' panel of the sample page as two grids laid out by DrawDrawerSampleGrid in
 * device pixels. The corners of Area, minus the caption band, are converted from logical to device
 * points. The left three fifths hold one area drawer per pattern; the right part holds one example
 * of each other drawer kind. Every drawer is owned by a local vector that lives until the function
 * returns, while the grids receive raw pointers.
 */
#pragma once

// The drawers' part of the corvane-draw sample page: a sample grid of every fill pattern and a
// grid of the other drawer kinds.
#include "graphics/area_drawers.h"
#include "graphics/drawer_square.h"
#include "graphics/font_drawers.h"
#include "graphics/gdi_routines.h"
#include "graphics/line_drawer.h"
#include "graphics/viewport.h"

#include <memory>
#include <vector>

namespace corvane {

// Fills the logical rectangle Area (Top the upper edge) of the page: a caption line, the patterns
// 0..127 in 16 columns on the left, hatches, lattices, lines, symbols, texts and shapes in 5
// columns on the right.
inline void DrawDrawerSamplePanel(TViewport& vp, const TRect& Area) {
    Dc& dc = *vp.DC;
    dc.SelectFont(
        CreateGDIFont(QStringLiteral("Arial"), 238, vp.Pt2Logical(7), 0, false, false, false));
    dc.SetTextColor(kBlack);
    TextOutString(dc, Area.Left, Area.Top,
                  QStringLiteral("Drawers: patterns 0..127 row by row; hatches, lattices, lines, "
                                 "symbols, texts, shapes"));
    // 40 tenths of a millimetre are reserved for the caption. Since Top is the upper edge,
    // subtracting moves downward, so the grids start below the caption line.
    const int32_t caption = vp.LM2Logical(40);
    const TPoint topLeft = dc.LPtoDP(TPoint{Area.Left, Area.Top - caption});
    const TPoint bottomRight = dc.LPtoDP(TPoint{Area.Right, Area.Bottom});
    // The split falls at three fifths of the device width, and each grid keeps 4 pixels clear of
    // it. For example, a panel 500 pixels wide starting at x 0 gives split 300, patterns up to x
    // 296 and the other kinds from x 304.
    const int32_t split = topLeft.x + (bottomRight.x - topLeft.x) * 3 / 5;

    // keep moves each drawer into owned and returns the pointer the drawer lists hold, so no
    // pointer outlives its drawer while the grids are drawn.
    std::vector<std::unique_ptr<TDrawer>> owned;
    const auto keep = [&](std::unique_ptr<TDrawer> d) {
        owned.push_back(std::move(d));
        return owned.back().get();
    };
    TArrayOfDrawer patterns;
    for (int32_t n = 0; n < 128; ++n)
        patterns.push_back(keep(std::make_unique<TAreaDrawer>(
            RGBColor(20, 60, 150), false, n, QString(), RGBColor(60, 60, 60), psSolid, 0.0)));
    // 128 drawers in 16 columns fill 8 rows.
    DrawDrawerSampleGrid(patterns, dc, TRect{topLeft.x, topLeft.y, split - 4, bottomRight.y}, 16);

    TArrayOfDrawer kinds;
    // Every area example shares the same ink and back colours and a 6 point lattice symbol, and
    // uses the same separation for both hatch lines.
    const auto area = [&](int32_t pattern, int32_t angle1, int32_t angle2, bool twice,
                          TAreaFillLattice lattice, int32_t separation) {
        auto d = TAreaDrawer::CreateDefault();
        d->SetColor(RGBColor(0, 110, 60));
        d->SetFillBackColor(RGBColor(245, 245, 200));
        TAreaFillStyle fs = d->pFillStyle();
        fs.Pattern = pattern;
        fs.Hatch.Angle1 = angle1;
        fs.Hatch.Angle2 = angle2;
        fs.Hatch.DoubleLine = twice;
        fs.Hatch.Lattice = lattice;
        fs.Hatch.lmSeparation1 = separation;
        fs.Hatch.lmSeparation2 = separation;
        fs.Hatch.Symbol.PtSize = 6;
        d->SetFillStyle(fs);
        kinds.push_back(keep(std::move(d)));
    };
    // Six area examples: single, crossed and 30/120 degree hatches, then the rectangular,
    // triangular and random lattices.
    area(kPatternHatch, 4500, 0, false, aflRECTANGULAR, 12);
    area(kPatternHatch, 0, 9000, true, aflRECTANGULAR, 12);
    area(kPatternHatch, 3000, 12000, true, aflRECTANGULAR, 18);
    area(kPatternLattice, 0, 0, false, aflRECTANGULAR, 25);
    area(kPatternLattice, 0, 0, false, aflTRIANGULAR, 25);
    area(kPatternLattice, 0, 0, false, aflRANDOM, 25);
    // Only the solid line gets a width, 0.6 mm; the dashed and dash-dot lines use width 0.
    for (const int32_t style : {psSolid, psDash, psDashDot})
        kinds.push_back(keep(std::make_unique<TLineDrawer>(RGBColor(150, 30, 30), false, style,
                                                           style == psSolid ? 0.6 : 0.0)));
    // The contoured line and the contoured area border show the shading from the drawer colour to
    // a light grey.
    auto contoured = std::make_unique<TLineDrawer>(RGBColor(0, 0, 0), false, psSolid, 0.8);
    contoured->SetContoured(true);
    contoured->SetLineShadeColor(RGBColor(230, 230, 230));
    kinds.push_back(keep(std::move(contoured)));
    auto contouredBorder = TAreaDrawer::CreateDefault();
    contouredBorder->SetColor(RGBColor(200, 220, 255));
    contouredBorder->SetLineWidth(0.6);
    contouredBorder->SetLineContoured(true);
    contouredBorder->SetLineShadeColor(RGBColor(220, 220, 220));
    kinds.push_back(keep(std::move(contouredBorder)));
    for (const int32_t symbol : {164, 0x4A, 0xAB, 0x6C}) {
        auto s = TSymbolDrawer::CreateDefault();
        s->SetColor(RGBColor(120, 0, 140));
        s->SetSymbol(symbol);
        s->SetFontSize(14);
        kinds.push_back(keep(std::move(s)));
    }
    auto text = TTextDrawer::CreateDefault();
    text->SetFontStyles(fsBold);
    text->SetFontSize(7);
    kinds.push_back(keep(std::move(text)));
    auto spaced = TTextDrawer::CreateDefault();
    spaced->SetTextCharSpacing(40);
    spaced->SetFontSize(6);
    spaced->SetFontStyles(fsItalic);
    spaced->SetColor(RGBColor(0, 0, 160));
    kinds.push_back(keep(std::move(spaced)));
    for (const TShapeDrawerStyle style : {sdsTRIANGLE, sdsRECT, sdsCIRCLE}) {
        auto s = TShapeDrawer::CreateDefault();
        s->SetColor(RGBColor(240, 140, 0));
        s->SetShapeStyle(style);
        s->SetShapeWidth(3);
        s->SetShapeHeight(2.5);
        kinds.push_back(keep(std::move(s)));
    }
    // The right grid holds 19 drawers in 5 columns.
    DrawDrawerSampleGrid(kinds, dc, TRect{split + 4, topLeft.y, bottomRight.x, bottomRight.y}, 5);
}

} // namespace corvane
