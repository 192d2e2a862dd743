/*
 * Checks how drawers render. Area fills are drawn into small pixel bitmaps and their pixels
 * counted. Hatch geometry, pens, font sizes, shape boxes and sample drawing are checked on a
 * recording page, which logs each device-context call together with the state it ran under. Each
 * test builds a drawer and calls Prepare on a viewport, then Select or HatchPath to draw, then
 * UnPrepare. CountColour counts exact colour matches in a rectangle. StrayPixels compares two
 * pages while allowing one pixel of rasteriser difference, so hatch drawn in pieces can be
 * compared with hatch drawn whole.
 */
#include "drawable_support.h"
#include "foundation/core/numeric.h"
#include "graphics/area_drawers.h"
#include "graphics/drawer_square.h"
#include "graphics/font_drawers.h"
#include "graphics/line_drawer.h"
#include "graphics/viewport.h"
#include "platform/recording_backend.h"
#include "platform/surfaces.h"
#include "support/gui_app.h"
#include "support/time_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace corvane;

namespace {

// A raster page in device pixels (mapping mode 1: a logical unit is a pixel, y down).
std::unique_ptr<TBitmapViewport> Raster(int32_t w, int32_t h) {
    // Called on every Raster, so whichever test runs first still has the GUI application before a
    // bitmap viewport is created.
    corvane::testing::EnsureGuiApp();
    // The tests below rely on 96 dpi: at that resolution 53 tenths of a millimetre come to 20
    // pixels (5.3 / 25.4 x 96 is about 20.03).
    return TBitmapViewport::CreatePx(w, h, 96, 24);
}

using corvane::testing::TRecordedPage;

// A viewport that reports the metafile hint.
class TCorelViewport : public TViewport {
public:
    // Only the hint flag differs from a plain viewport, so preparing the same shape on both shows
    // what the hint alone adds.
    explicit TCorelViewport(Dc& dc) : TViewport(dc) { fCorelHint = true; }
};

// Gives black hatch ink, a null border pen of width 0, and sets only the first hatch line's angle
// and separation; every other hatch field keeps the drawer's default. Angles are in hundredths of
// a degree, where 0 draws vertical lines and 9000 horizontal ones. Separations are in tenths of a
// millimetre.
std::unique_ptr<TAreaDrawer> Hatch(int32_t angle, int32_t separation) {
    auto d =
        std::make_unique<TAreaDrawer>(kBlack, false, kPatternHatch, QString(), kBlack, psNull, 0.0);
    // The fill style comes out as a value, so it is read, edited and written back with
    // SetFillStyle; editing fs alone would change nothing on the drawer.
    TAreaFillStyle fs = d->pFillStyle();
    fs.Hatch.Angle1 = angle;
    fs.Hatch.lmSeparation1 = separation;
    d->SetFillStyle(fs);
    return d;
}

// Counts the pixels in the half-open range [Left, Right) x [Top, Bottom) that equal c exactly; an
// empty rectangle gives 0.
int CountColour(const TRasterSurface& s, const TRect& r, TColorRef c) {
    int n = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            n += s.Pixel(x, y) == c;
    return n;
}

// Black pixels of a that have no black pixel of b within one pixel.
int StrayPixels(const TRasterSurface& a, const TRasterSurface& b) {
    // Only black pixels of a are examined; every other colour is ignored on both sides.
    int stray = 0;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x) {
            if (a.Pixel(x, y) != kBlack)
                continue;
            // Searches the 3 x 3 neighbourhood in b. Coordinates are clamped, so a pixel on the
            // edge is compared with the border pixel again instead of reading outside b.
            bool near = false;
            for (int32_t dy = -1; dy <= 1 && !near; ++dy)
                for (int32_t dx = -1; dx <= 1 && !near; ++dx)
                    near = b.Pixel(std::clamp(x + dx, 0, b.Width() - 1),
                                   std::clamp(y + dy, 0, b.Height() - 1)) == kBlack;
            // A black pixel of a with no black pixel of b around it counts as one stray.
            stray += !near;
        }
    return stray;
}

// The first 16 patterns form a density ramp: pattern n colours ramp[n] of the 64 pixels of every 8
// x 8 tile. For example, pattern 6 colours 16 pixels and leaves 48 white.
TEST(AreaDrawerPixels, PatternRampDensityPerTile) {
    const int ramp[16] = {0, 1, 2, 4, 8, 12, 16, 24, 32, 40, 48, 52, 56, 60, 62, 64};
    for (int n = 0; n < 16; ++n) {
        auto vp = Raster(24, 24);
        TAreaDrawer d(RGBColor(200, 0, 0), false, n, QString(), kBlack, psNull, 0.0);
        d.Prepare(*vp);
        d.Select(*vp);
        // The rectangle runs one pixel past the 24 x 24 page, so the fill covers every pixel even
        // though the rectangle's right and bottom edge is excluded.
        vp->DC->Rectangle(0, 0, 25, 25);
        d.UnPrepare(*vp);
        // Every 8 x 8 tile anchored at device (0, 0) holds the same count.
        for (const TRect tile : {TRect{0, 0, 8, 8}, TRect{8, 0, 16, 8}, TRect{8, 8, 16, 16}})
            EXPECT_EQ(CountColour(*vp->Bitmap, tile, RGBColor(200, 0, 0)), ramp[n]) << n;
        // The raster page starts white, so the uncoloured rest of a tile must be exactly 64 -
        // ramp[n].
        EXPECT_EQ(CountColour(*vp->Bitmap, TRect{0, 0, 8, 8}, kWhite), 64 - ramp[n]) << n;
    }
}

// Negative pattern numbers and numbers past the pattern table select the null brush, so the page
// stays fully white. Pattern() still reports the number the drawer was given.
TEST(AreaDrawerPixels, PatternOutsideTheTableDrawsAsNone) {
    for (const int32_t p : {-3, 128, 100000}) {
        auto vp = Raster(16, 16);
        TAreaDrawer d(kBlack, false, p, QString(), kBlack, psNull, 0.0);
        d.Prepare(*vp);
        // The brush is chosen in Prepare, before anything is selected or drawn.
        EXPECT_EQ(d.Brush, NullBrush());
        d.Select(*vp);
        vp->DC->Rectangle(0, 0, 17, 17);
        d.UnPrepare(*vp);
        EXPECT_EQ(CountColour(*vp->Bitmap, TRect{0, 0, 16, 16}, kWhite), 256) << p;
        EXPECT_EQ(d.Pattern(), p);
    }
}

// Hatch of two line families (separations 40 and 70, the second angle 60 degrees further) is drawn
// once over the whole rectangle and once as two halves meeting at x = 100. The two pages must
// match within a pixel. The angles include both sides of the 45 degree threshold (4500 and 4501)
// and the axis cases.
TEST(AreaDrawerPixels, HatchLinesContinueAcrossNeighbours) {
    for (const int32_t angle : {0, 3000, 4500, 4501, 9000, 12000, 15000}) {
        SCOPED_TRACE(angle);
        auto whole = Raster(200, 120);
        auto halves = Raster(200, 120);
        for (TBitmapViewport* vp : {whole.get(), halves.get()}) {
            auto d = Hatch(angle, 40);
            TAreaFillStyle fs = d->pFillStyle();
            fs.Hatch.DoubleLine = true;
            // The modulo keeps the second angle in 0..17999; for example, 15000 + 6000 gives 3000.
            fs.Hatch.Angle2 = (angle + 6000) % 18000;
            fs.Hatch.lmSeparation2 = 70;
            d->SetFillStyle(fs);
            d->Prepare(*vp);
            if (vp == whole.get()) {
                d->HatchPath(*vp, [](Dc& dc) { dc.Rectangle(20, 20, 180, 100); });
            } else {
                d->HatchPath(*vp, [](Dc& dc) { dc.Rectangle(20, 20, 100, 100); });
                d->HatchPath(*vp, [](Dc& dc) { dc.Rectangle(100, 20, 180, 100); });
            }
            d->UnPrepare(*vp);
        }
        // Requiring more than 400 black pixels proves the hatch drew at all, because two empty
        // pages would also pass both stray checks.
        EXPECT_GT(CountColour(*whole->Bitmap, TRect{20, 20, 180, 100}, kBlack), 400);
        // The rasteriser may step a line differently from another start on it, by a pixel; a
        // hatch anchored to the area instead of the grid would be off by several.
        EXPECT_EQ(StrayPixels(*whole->Bitmap, *halves->Bitmap), 0);
        // The check runs in both directions, because a line missing from one page shows up only as
        // strays of the other.
        EXPECT_EQ(StrayPixels(*halves->Bitmap, *whole->Bitmap), 0);
    }
}

TEST(AreaDrawerPixels, AxisHatchesAreSpacedByTheirSeparation) {
    // 53 tenths of a millimetre are 20 pixels at 96 dpi.
    auto vp = Raster(100, 100);
    auto vertical = Hatch(0, 53);
    vertical->Prepare(*vp);
    // Angle 0 is vertical: it is not past 45 degrees, it lies on an axis (Zero), and its step cx
    // is the separation in device pixels.
    EXPECT_FALSE(vertical->Cache1.Over45);
    EXPECT_TRUE(vertical->Cache1.Zero);
    EXPECT_EQ(vertical->Cache1.cx, 20);
    vertical->HatchPath(*vp, [](Dc& dc) { dc.Rectangle(10, 10, 90, 90); });
    vertical->UnPrepare(*vp);
    // A one-pixel column is fully black (80 pixels, the rectangle's height) only at multiples of
    // 20. That places the lines at device x 20, 40, 60, 80, counted from the device origin rather
    // than from the rectangle's left edge at 10.
    for (int32_t x = 10; x < 90; ++x)
        EXPECT_EQ(CountColour(*vp->Bitmap, TRect{x, 10, x + 1, 90}, kBlack), x % 20 == 0 ? 80 : 0)
            << x;

    auto flat = Raster(100, 100);
    auto horizontal = Hatch(9000, 53);
    horizontal->Prepare(*flat);
    // Angle 9000 is past 45 degrees and on an axis, so the lines are horizontal and stepped along
    // y at the same 20 pixels.
    EXPECT_TRUE(horizontal->Cache1.Over45);
    EXPECT_TRUE(horizontal->Cache1.Zero);
    horizontal->HatchPath(*flat, [](Dc& dc) { dc.Rectangle(10, 10, 90, 90); });
    for (int32_t y = 10; y < 90; ++y)
        EXPECT_EQ(CountColour(*flat->Bitmap, TRect{10, y, 90, y + 1}, kBlack), y % 20 == 0 ? 80 : 0)
            << y;
}

// The cases pin each flag at its edges. Over45 turns on at 4501 and is off again at 13500. Over90
// is off at 9000 and on from 13499 to 18000. Zero is set only for the axis angles 0, 9000 and
// 18000.
TEST(AreaDrawerHatch, CacheThresholdsAndSpacing) {
    TRecordedPage page;
    struct TCase {
        int32_t Angle;
        bool Over45;
        bool Over90;
        bool Zero;
    };
    const TCase cases[] = {{0, false, false, true},     {3000, false, false, false},
                           {4500, false, false, false}, {4501, true, false, false},
                           {9000, true, false, true},   {13499, true, true, false},
                           {13500, false, true, false}, {18000, false, true, true}};
    for (const TCase& c : cases) {
        const TLineHatchCache h = MakeLineHatchCache(page.VP, c.Angle, 50);
        EXPECT_EQ(h.Over45, c.Over45) << c.Angle;
        EXPECT_EQ(h.Over90, c.Over90) << c.Angle;
        EXPECT_EQ(h.Zero, c.Zero) << c.Angle;
    }
    // 50 tenths of a millimetre at resolution 5.2917.
    EXPECT_EQ(MakeLineHatchCache(page.VP, 0, 50).cx, 265);
    // At 45 degrees both steps come to the axis step times the square root of 2 (264.585 x 1.4142
    // is about 374.2), so the spacing measured across the lines stays 50 tenths.
    const TLineHatchCache diagonal = MakeLineHatchCache(page.VP, 4500, 50);
    EXPECT_EQ(diagonal.cx, 374);
    EXPECT_EQ(diagonal.cy, 374);
    // A separation that rounds to nothing is one device pixel (14 logical units here).
    const double pixel = std::ceil(page.VP.Device2LogicalWidth(1.0));
    EXPECT_EQ(MakeLineHatchCache(page.VP, 0, 0).cx, pixel);
    EXPECT_EQ(MakeLineHatchCache(page.VP, 3000, -7).cy, pixel);
}

// The time limit turns a hatch loop that never advances into a failure instead of a hang.
TEST(AreaDrawerHatch, ZeroSeparationStillEnds) {
    corvane::testing::RunWithin(std::chrono::seconds(60), "hatch of separation 0", [] {
        for (const int32_t pattern : {kPatternHatch, kPatternLattice}) {
            auto vp = Raster(64, 64);
            auto d = Hatch(0, 0);
            // With separation 0 the lattice pattern is checked only for ending, since no pixel
            // count is asserted for it.
            d->SetPattern(pattern);
            d->Prepare(*vp);
            d->HatchPath(*vp, [](Dc& dc) { dc.Rectangle(0, 0, 64, 64); });
            d->UnPrepare(*vp);
            // Vertical lines one pixel apart fill the square.
            if (pattern == kPatternHatch) {
                EXPECT_EQ(CountColour(*vp->Bitmap, TRect{0, 0, 64, 64}, kBlack), 64 * 64);
            }
        }
    });
}

// When the back colour is opaque, the background is painted first with one Rectangle call; a
// transparent drawer on white paints none. HatchPath must clip its lines to the path within the
// caller's clip, then restore the clip box and the selected pen.
TEST(AreaDrawerHatch, BackgroundAndTheCallersClip) {
    for (const bool transparentOnWhite : {false, true}) {
        TRecordedPage page;
        auto d = Hatch(3000, 50);
        d->SetTransparency(transparentOnWhite);
        d->SetFillBackColor(transparentOnWhite ? kWhite : RGBColor(255, 255, 0));
        d->Prepare(page.VP);
        const TRect frame{-1000, -1000, 1000, 1000};
        page.DC.SelectClipRect(frame);
        const TPen before = page.DC.Pen();
        TRect box;
        page.DC.GetClipBox(box);
        // The path runs past the frame's right edge (2000 against 1000), so lines that ignored the
        // caller's clip would leave it.
        EXPECT_TRUE(d->HatchPath(page.VP, [](Dc& dc) { dc.Rectangle(-500, -500, 2000, 800); }));
        d->UnPrepare(page.VP);
        // Rectangle is counted to tell apart the background fill, which happens only in the opaque
        // case.
        EXPECT_EQ(page.Calls(TDcCallKind::Rectangle).size(), transparentOnWhite ? 0u : 1u);
        const auto lines = page.Calls(TDcCallKind::Polyline);
        ASSERT_FALSE(lines.empty());
        // The path was cut by the caller's clip, and the clip came back.
        for (const TDcCall* l : lines)
            EXPECT_EQ(l->State.Clip->Items.size(), 2u);
        TRect after;
        page.DC.GetClipBox(after);
        EXPECT_EQ(after, box);
        EXPECT_EQ(page.DC.Pen(), before);
    }
}

// The random lattice must be deterministic: two runs give the same TextOut points. It uses exactly
// as many cells as the rectangular lattice, but at different points. The triangular lattice places
// more symbols than either.
TEST(AreaDrawerHatch, RandomLatticeIsReproducible) {
    const auto lattice = [](TAreaFillLattice kind) {
        TRecordedPage page;
        auto d = Hatch(0, 40);
        d->SetPattern(kPatternLattice);
        TAreaFillStyle fs = d->pFillStyle();
        fs.Hatch.Lattice = kind;
        d->SetFillStyle(fs);
        d->Prepare(page.VP);
        d->HatchPath(page.VP, [](Dc& dc) { dc.Rectangle(-1500, -1000, 1600, 1250); });
        d->UnPrepare(page.VP);
        std::vector<TPoint> at;
        // Each lattice symbol is one TextOut call, and its first point is where it was placed.
        for (const TDcCall* c : page.Calls(TDcCallKind::TextOut))
            at.push_back(c->Points.at(0));
        return std::pair{at, page.Calls(TDcCallKind::TextOut).size()};
    };
    const auto [random1, n1] = lattice(aflRANDOM);
    const auto [random2, n2] = lattice(aflRANDOM);
    const auto [rectangular, n3] = lattice(aflRECTANGULAR);
    ASSERT_GT(n1, 100u);
    EXPECT_EQ(random1, random2);
    // The same cells as the rectangular lattice, each moved by its jitter.
    EXPECT_EQ(n1, n3);
    // Equal counts with unequal points show that each cell was moved, not dropped or added.
    EXPECT_NE(random1, rectangular);
    EXPECT_GT(lattice(aflTRIANGULAR).second, n3);
}

TEST(LineDrawer, PensByWidthAndStyle) {
    TRecordedPage page;
    struct TCase {
        int32_t Style;
        double Width;
        TPen Expected;
    };
    const TCase cases[] = {{psSolid, 0.0, TPen{psSolid, 0, 0x00FF00}},
                           {psDash, 0.0, TPen{psDash, 0, 0x00FF00}},
                           {psSolid, 0.5, TPen{psSolid, 26, 0x00FF00}},
                           {psDot, 1.0, TPen{psDot, 53, 0x00FF00}},
                           {psNull, 0.5, NullPen()},
                           {psNull, 0.0, TPen{psNull, 0, 0x00FF00}}};
    for (const TCase& c : cases) {
        TLineDrawer d(0x00FF00, false, c.Style, c.Width);
        d.Prepare(page.VP);
        EXPECT_EQ(d.Pen, c.Expected) << c.Style << " " << c.Width;
        d.Select(page.VP);
        EXPECT_EQ(page.DC.Pen(), c.Expected);
        EXPECT_EQ(page.DC.ROP2(), r2CopyPen);
        d.UnPrepare(page.VP);
    }
    // A drawer built with true as its second argument selects the mask raster operation. Setting
    // Inverted makes Select switch to not-xor instead.
    TLineDrawer d(0, true, psSolid, 0);
    d.Prepare(page.VP);
    d.Select(page.VP);
    EXPECT_EQ(page.DC.ROP2(), r2MaskPen);
    d.Inverted = true;
    d.Select(page.VP);
    EXPECT_EQ(page.DC.ROP2(), r2NotXorPen);
}

// Prepare builds kContourSize contour entries, eight per quadrant, ordered by rising tangent.
// GetContourPen shades from the drawer colour (black, red 0) at the start direction up to the
// shade colour (white, 255) at the opposite direction.
TEST(LineDrawer, ContourShadesFromTheStartDirectionToTheOpposite) {
    TRecordedPage page;
    TLineDrawer d(kBlack, false, psSolid, 0.0);
    d.SetContoured(true);
    d.SetLineShadeColor(kWhite);
    d.Prepare(page.VP);
    // Quadrant 0 with its smallest tangent first, eight per quadrant in rising tangent.
    for (int32_t i = 0; i < kContourSize; ++i) {
        EXPECT_EQ(d.Contour[i].Q, i / 8);
        if (i % 8) {
            EXPECT_GT(d.Contour[i].T, d.Contour[i - 1].T);
        }
    }
    // Directions clockwise from +y; the start is 45 degrees plus half a step.
    const double start = std::numbers::pi / 4 + std::numbers::pi / 32;
    // Turns an angle into its quadrant and tangent with PointQuadrant, then returns the red
    // channel of the contour pen chosen for that direction.
    const auto shadeAt = [&](double a) {
        int32_t q = 0;
        double t = 0;
        const double dx = std::sin(a), dy = std::cos(a);
        PointQuadrant(dx, dy, q, t);
        return GetRValue(d.GetContourPen(q, t).Color);
    };
    int previous = -1;
    for (int k = 0; k <= 16; ++k) {
        // Each sample sits 0.01 radian before a pi/16 boundary, so the 17 samples fall in
        // successive steps and each must be lighter than the one before.
        const int shade = shadeAt(start + k * std::numbers::pi / 16 - 0.01);
        EXPECT_GT(shade, previous) << k;
        previous = shade;
    }
    // The sample just before the start gives the drawer colour, and the one just before the
    // opposite direction gives the full shade colour.
    EXPECT_EQ(shadeAt(start - 0.01), 0);
    EXPECT_EQ(shadeAt(start + std::numbers::pi - 0.01), 255);
    // Steps 17..31 mirror steps 15..1, so the shade depends only on how far the direction has
    // turned from the start, whichever way it turned.
    for (int k = 17; k < 32; ++k)
        EXPECT_EQ(shadeAt(start + k * std::numbers::pi / 16 - 0.01),
                  shadeAt(start + (32 - k) * std::numbers::pi / 16 - 0.01))
            << k;
    // A contoured drawer leaves the selected pen to the segments.
    page.DC.SelectPen(TPen{psDot, 3, 0x123456});
    // Select must leave the pen selected before it, including its dot style and width 3.
    d.Select(page.VP);
    EXPECT_EQ(page.DC.Pen(), (TPen{psDot, 3, 0x123456}));
}

// Spacings are in tenths of a point, and a point is taken as 3.527777778 tenths of a millimetre
// before scaling by the viewport resolution. Character spacing 50 is 5 points; the default line
// spacing of -20 gives -2 points, negative as stored.
TEST(FontDrawers, SizesFollowTheViewport) {
    TRecordedPage page;
    const double r = page.VP.Resolution();
    auto text = TTextDrawer::CreateDefault();
    text->SetTextCharSpacing(50);
    text->Prepare(page.VP);
    // std::lround rounds to nearest, so the check expects the same rounding the drawer uses.
    EXPECT_EQ(text->logCharSpacing, int32_t(std::lround(5 * 3.527777778 * r)));
    EXPECT_EQ(text->logLineSpacing, -int32_t(std::lround(2 * 3.527777778 * r)));
    EXPECT_EQ(text->Font.Height, -page.VP.Pt2Logical(10));
    text->Select(page.VP);
    EXPECT_EQ(page.DC.TextCharacterExtra(), text->logCharSpacing);
    EXPECT_EQ(page.DC.BkMode(), bmTransparent);
    text->UnPrepare(page.VP);
    // UnPrepare resets the character extra to 0 and selects the system font, not the font that was
    // selected before.
    EXPECT_EQ(page.DC.TextCharacterExtra(), 0);
    EXPECT_EQ(page.DC.Font(), SystemFont());

    auto symbol = TSymbolDrawer::CreateDefault();
    // The symbol font takes the bold weight but drops the strike-out style.
    symbol->SetFontStyles(fsBold | fsStrikeOut);
    symbol->Prepare(page.VP);
    EXPECT_GT(symbol->HalfSize.x, 0);
    EXPECT_GT(symbol->HalfSize.y, 0);
    EXPECT_EQ(symbol->Font.Weight, kFwBold);
    EXPECT_FALSE(symbol->Font.StrikeOut);
    symbol->UnPrepare(page.VP);
}

// Prepared on the plain recording viewport, a 1 mm shape is 53 logical units wide (10 tenths x
// 5.2917). The same shape on the hinted viewport grows by one device pixel, which is 14 units
// here.
TEST(ShapeDrawer, MetafileHintAddsOnePixel) {
    TRecordedPage page;
    TCorelViewport corel(page.DC);
    corel.SetMapping(mmAnisotropic, 400, 300);
    corel.SetZoom(1.0);
    auto shape = TShapeDrawer::CreateDefault();
    shape->Prepare(page.VP);
    // The box around (100, 100) runs from 100 - 26 to 100 + 27, which is 74..127.
    EXPECT_EQ(shape->lgWidth, 53);
    EXPECT_EQ(shape->GetLgBox(TPoint{100, 100}), (TRect{74, 74, 127, 127}));
    shape->UnPrepare(page.VP);
    // The hinted viewport is built on the same DC with an anisotropic 400 x 300 mapping at zoom 1.
    shape->Prepare(corel);
    EXPECT_EQ(shape->lgWidth, 53 + 14);
    EXPECT_EQ(shape->lgHeight, 53 + 14);
    shape->UnPrepare(corel);
}

// DrawSampleOnCanvas refuses a drawer that is already prepared and records no call. An unprepared
// drawer draws, is left not in use, and leaves the raster operation, viewport origin and clip as
// they were.
TEST(DrawerSamples, OnCanvasOnlyWhenNotPrepared) {
    TRecordedPage page;
    auto area = TAreaDrawer::CreateDefault();
    area->Prepare(page.VP);
    // The refusal returns false and leaves the page's call log empty.
    EXPECT_FALSE(area->DrawSampleOnCanvas(page.DC, TRect{10, 10, 60, 40}, true));
    EXPECT_TRUE(page.Rec->Calls().empty());
    area->UnPrepare(page.VP);

    page.DC.SetROP2(r2XorPen);
    const TPoint origin = page.DC.ViewportOrg();
    // The XOR raster op set beforehand must survive drawing the sample.
    EXPECT_TRUE(area->DrawSampleOnCanvas(page.DC, TRect{10, 10, 60, 40}, true));
    EXPECT_FALSE(page.Rec->Calls().empty());
    EXPECT_FALSE(area->InUse());
    EXPECT_EQ(page.DC.ROP2(), r2XorPen);
    EXPECT_EQ(page.DC.ViewportOrg(), origin);
    EXPECT_FALSE(page.DC.HasClip());
}

} // namespace
