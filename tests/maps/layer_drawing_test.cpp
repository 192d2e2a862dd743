/*
 * Draws area layers into a raster viewport and checks pixels for row fills, offset shifts,
 * break-function cutoffs, hidden or empty layers, selection mode 1 and a clone drawing its
 * master's areas. The LayerDrawing fixture sits on the selection tests' view and projection. It
 * makes the layer an area layer and gives each of three drawer rows a distinct fill with no
 * outline, so a pixel's colour tells which row painted it. Pixel maps degrees through the
 * projection and the device context, so checks are written in degrees.
 */
#include "graphics/area_drawers.h"
#include "graphics/drawer_square.h"
#include "maps/cloned_layer.h"
#include "selection_fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

constexpr TColorRef kFills[] = {0x0000C0, 0x00C000, 0xC00000};

// Areas drawn through the raster backend in the map's mapping, on the selection tests' view.
class LayerDrawing : public ::testing::Test, public TSelectionView {
protected:
    LayerDrawing() {
        View = VP->lgBoundsRect();
        Layer.SetImType(litAREA);
        for (int r = 0; r < 3; ++r) {
            TDrawer* d = Layer.AutoDrawers().GetItem(0, r);
            d->SetFillColor(kFills[r]);
            // A null outline keeps edge pixels in the fill colour only.
            d->SetLineStyle(psNull);
        }
    }

    // A square of side s degrees with its lower-left corner at (x, y) degrees, in drawer row.
    void AddSquare(double x, double y, double s, int row) {
        ASSERT_NE(Layer.NewObj(SquareRing(x, y, s)), nullptr);
        Layer.ObjAssignAutoDrawer(Layer.ObjCount() - 1, row);
    }
    // The device pixel of a geographic point in degrees.
    TPoint Pixel(double x, double y) const {
        TPoint logical;
        EXPECT_TRUE(Proj.Geo2Scr({Rad(x), Rad(y)}, logical));
        return VP->DC->LPtoDP(logical);
    }
    TColorRef At(TPoint p) const { return VP->Bitmap->Pixel(p.x, p.y); }
    TColorRef At(double x, double y) const { return At(Pixel(x, y)); }
    void Draw(const TLayerDrawBreakFunc& breakFunc = {}) {
        Layer.Draw(*VP, Proj, View, breakFunc, false, false);
    }
    int WhitePixels() const {
        int n = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                n += VP->Bitmap->Pixel(x, y) == kWhite;
        return n;
    }
    // The first column from the left of row y that holds colour c; -1 when none.
    int FirstColumn(int y, TColorRef c) const {
        for (int x = 0; x < kSide; ++x)
            if (VP->Bitmap->Pixel(x, y) == c)
                return x;
        return -1;
    }
    // The raster as a PNG in the test output, for looking at.
    void SavePicture(const QString& name) const {
        const QString folder = QStringLiteral(CORVANE_TEST_OUTPUT);
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(name + QStringLiteral(".png")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(VP->Bitmap->EncodePNG(6, QString()));
    }
    // Repaints the view with the context's current pen and brush between draws, so the next checks
    // see only the new picture.
    void Clear() { VP->DC->Rectangle(View.Left, View.Top, View.Right, View.Bottom); }

    TRect View;
    TMapLayer Layer;
};

TEST_F(LayerDrawing, ThreeAreasFilledWithTheirRowsDrawers) {
    AddSquare(-0.2, -0.2, 0.1, 0);
    AddSquare(0.0, 0.0, 0.1, 1);
    AddSquare(0.1, -0.2, 0.1, 2);
    Draw();
    EXPECT_EQ(At(-0.15, -0.15), kFills[0]);
    EXPECT_EQ(At(0.05, 0.05), kFills[1]);
    EXPECT_EQ(At(0.15, -0.15), kFills[2]);
    EXPECT_EQ(At(-0.15, 0.15), kWhite);
    // The stored nodes are still geographic: drawing worked on copies.
    const auto& first = static_cast<const TDrawablePoly&>(*Layer.Obj(0));
    EXPECT_DOUBLE_EQ(first.cPoint()[0].x, Rad(-0.2));
    SavePicture(QStringLiteral("three-areas"));
}

TEST_F(LayerDrawing, OffsetMovesTheLayerByItsPixelsAndBringsInWhatItMoves) {
    AddSquare(0.0, 0.0, 0.1, 1);
    // Just beyond the left edge of the view, by less than the offset.
    const double left = -(kSide / 2.0) / (Pixel(1, 0).x - Pixel(0, 0).x);
    AddSquare(left - 0.012, -0.1, 0.01, 0);
    const int row = Pixel(0.05, 0.05).y;
    Draw();
    const int before = FirstColumn(row, kFills[1]);
    ASSERT_GT(before, 0);
    EXPECT_EQ(FirstColumn(Pixel(0, -0.095).y, kFills[0]), -1) << "outside the view";

    Clear();
    // The shift is measured through LM2Logical(20) and the device mapping, so its rounding matches
    // the drawing. The test expects that to be 2 mm, about 7.6 pixels at 96 dpi.
    Layer.SetOffset({2, 0});
    Draw();
    const int32_t lg = VP->LM2Logical(20);
    const int shift = VP->DC->LPtoDP({lg, 0}).x - VP->DC->LPtoDP({0, 0}).x;
    EXPECT_NEAR(shift, 2 / 25.4 * 96, 0.5) << "2 mm at 96 dpi";
    EXPECT_EQ(FirstColumn(row, kFills[1]), before + shift);
    const int inView = FirstColumn(Pixel(0, -0.095).y, kFills[0]);
    EXPECT_GE(inView, 0) << "moved into the view";
    // The square that was outside moves in by at most the offset.
    EXPECT_LT(inView, shift);
}

TEST_F(LayerDrawing, BreakFunctionStopsAfterTheFirstBatch) {
    // Twenty squares 0.02 wide, 0.025 apart, west to east.
    for (int i = 0; i < 20; ++i)
        AddSquare(-0.25 + 0.025 * i, 0, 0.02, 0);
    int asked = 0;
    // Stopping at the first call paints only the first square, so the function is first asked
    // after one object.
    Draw([&] { return ++asked == 1; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(At(-0.24, 0.01), kFills[0]);
    EXPECT_EQ(At(-0.215, 0.01), kWhite);
    asked = 0;
    // Without clearing, stopping at the second call paints squares up to index 8 but not 9, so the
    // second ask comes eight objects after the first.
    Draw([&] { return ++asked == 2; });
    EXPECT_EQ(At(-0.25 + 0.025 * 8 + 0.01, 0.01), kFills[0]);
    EXPECT_EQ(At(-0.25 + 0.025 * 9 + 0.01, 0.01), kWhite);
}

TEST_F(LayerDrawing, HiddenOrEmptyLayerLeavesTheRasterAndTheContextAlone) {
    const TPen pen = VP->DC->Pen();
    const TBrush brush = VP->DC->Brush();
    const int white = WhitePixels();
    // First an empty layer, then a hidden one with a square; neither may touch pixels, pen or
    // brush.
    Draw();
    AddSquare(0, 0, 0.1, 0);
    Layer.SetVisible(false);
    Draw();
    EXPECT_EQ(WhitePixels(), white);
    EXPECT_EQ(VP->DC->Pen(), pen);
    EXPECT_EQ(VP->DC->Brush(), brush);
}

TEST_F(LayerDrawing, ModeOneDrawsASelectedHatchInTheSelectionColour) {
    AddSquare(0, 0, 0.1, 0);
    AddSquare(-0.2, 0, 0.1, 0);
    TAreaFillStyle hatch = Layer.AutoDrawers().FindItem(0, 0)->pFillStyle();
    hatch.Pattern = kPatternHatch;
    hatch.Hatch.lmSeparation1 = 30;
    Layer.AutoDrawers().FindItem(0, 0)->SetFillStyle(hatch);
    Draw();
    Layer.SelectionAdd(Layer.Obj(0));
    // LayerDrawingMode is global, so it is reset right after the selection is drawn to keep later
    // draws in the normal look.
    LayerDrawingMode = 1;
    Layer.DrawSelection(*VP, Proj, View, {}, false);
    LayerDrawingMode = 0;
    int selected = 0, other = 0;
    const TPoint a = Pixel(0.0, 0.1), b = Pixel(0.1, 0.0);
    // A 2-pixel inset skips edge pixels. The unselected square lies exactly two widths (0.2
    // degree) to the left in the same rows.
    for (int y = a.y + 2; y < b.y - 2; ++y)
        for (int x = a.x + 2; x < b.x - 2; ++x) {
            selected += At({x, y}) == Layer.SelectionColor;
            other += At({x - (b.x - a.x) * 2, y}) == Layer.SelectionColor;
        }
    EXPECT_EQ(selected, (b.y - a.y - 4) * (b.x - a.x - 4))
        << "a solid look: pattern 43 in one colour";
    EXPECT_EQ(other, 0);
    EXPECT_EQ(Layer.AutoDrawers().FindItem(0, 0)->pFillStyle(), hatch) << "its own look again";
}

TEST_F(LayerDrawing, CloneDrawsTheMastersAreasInItsOwnColoursDisplaced) {
    AddSquare(0.0, 0.0, 0.1, 2);
    TClonedMapLayer clone;
    clone.SetImType(litAREA);
    clone.SetMaster(&Layer);
    clone.SetOffset({0.5, -0.5});
    for (int r = 0; r < 3; ++r) {
        clone.AutoDrawers().GetItem(0, r)->SetFillColor(0x404040);
        clone.AutoDrawers().FindItem(0, r)->SetLineStyle(psNull);
    }
    // The clone is drawn first and the master after it, so the master covers the shadow where they
    // overlap.
    clone.Draw(*VP, Proj, View, {}, false, false);
    Draw();
    const int32_t lg = VP->LM2Logical(5);
    // The clone's offset of 0.5, −0.5 is measured as 5 layout units right and 5 down through the
    // same conversion.
    const TPoint d = VP->DC->LPtoDP({lg, -lg});
    const TPoint o = VP->DC->LPtoDP({0, 0});
    const TPoint corner = Pixel(0.1, 0.0); // lower right of the master's square
    // One pixel inside the moved lower-right corner lies only in the clone's copy.
    EXPECT_EQ(At({corner.x + (d.x - o.x) - 1, corner.y + (d.y - o.y) - 1}), 0x404040u);
    EXPECT_EQ(At({corner.x - 2, corner.y - 2}), kFills[2]) << "the master over its shadow";
    SavePicture(QStringLiteral("clone-shadow"));
}

} // namespace
