#include "foundation/geo/projections/projections.h"
#include "graphics/drawer_square.h"
#include "graphics/viewport.h"
#include "maps/chart_layers.h"
#include "pictures.h"
#include "source_fixtures.h"
#include "support/gui_app.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace corvane;
using namespace corvane::testing;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr TColorRef kDataFills[] = {0x3050E0, 0x30C060, 0xD07020};

double Rad(double deg) {
    return deg * std::numbers::pi / 180;
}

// Five parcels of 0.1 degree side in a row along the equator, drawn through the raster backend
// in the map's mapping: a 400 x 300 view at 96 dpi, centred on (0, 0) in an equidistant
// cylindrical projection at 1 : 1 000 000, where a degree is about 420 pixels.
class DataLayerDrawing : public ::testing::Test {
protected:
    DataLayerDrawing() {
        EnsureGuiApp();
        VP = TBitmapViewport::CreatePx(kWidth, kHeight, 96, 24);
        VP->SetMapping(mmAnisotropic, kWidth / 2, kHeight / 2);
        VP->SetZoom(1.0);
        Proj.SetupF0L0(0, 0);
        Proj.SetScale(1e6);
        Proj.SetResolution(VP->Resolution());
        View = VP->lgBoundsRect();
        // Key, kind, area, class; the squares' lower left corners at x = -0.4, -0.24 .. 0.24.
        const double areas[] = {5, 15, 25, 12, 30};
        for (int i = 0; i < 5; ++i)
            Parcels.Table.AddRow({I(i + 1), S("oak"), TVariant(areas[i]), I(i % 3 + 1),
                                  SquareBlob(X(i), -0.05, 0.1)});
    }

    static double X(int i) { return -0.4 + 0.16 * i; }
    static TVariant SquareBlob(double x, double y, double s) {
        return BlobOf(kImArea, {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}});
    }
    template <class T> T* Add(std::unique_ptr<T> layer) {
        layer->SetName(QStringLiteral("Działki"));
        layer->DataSourceName = TParcels::Name;
        layer->ImageName = QStringLiteral("GEOM");
        return Map.Add(std::move(layer));
    }
    void Draw(TMapLayer& l) { l.Draw(*VP, Proj, View, {}, false, false); }
    TPoint Pixel(double x, double y) const {
        TPoint logical;
        EXPECT_TRUE(Proj.Geo2Scr({Rad(x), Rad(y)}, logical));
        return VP->DC->LPtoDP(logical);
    }
    TColorRef At(TPoint p) const { return VP->Bitmap->Pixel(p.x, p.y); }
    TColorRef At(double x, double y) const { return At(Pixel(x, y)); }
    // The pixels of colour c in column x, counted from the top; the first and the last row.
    std::pair<int, int> RowsOf(int x, TColorRef c) const {
        int first = -1, last = -1;
        for (int y = 0; y < kHeight; ++y)
            if (VP->Bitmap->Pixel(x, y) == c) {
                if (first < 0)
                    first = y;
                last = y;
            }
        return {first, last};
    }
    void SavePicture(const QString& name) const {
        corvane::testing::SavePicture(*VP->Bitmap, name);
    }
    static void Style(TDrawer* d, TColorRef fill) {
        d->SetFillColor(fill);
        d->SetLineColor(0);
    }

    TParcels Parcels;
    TSourceMap Map;
    std::unique_ptr<TBitmapViewport> VP;
    TCylEqDProjection Proj;
    TRect View;
};

} // namespace

TEST_F(DataLayerDrawing, RangeLayerFillsEachParcelWithItsRangesStyle) {
    auto* l = Add(ParcelLayer());
    l->Range1ExprStr = QStringLiteral("AREA");
    const char* bounds[][2] = {{"", "10"}, {"10", "20"}, {"20", ""}};
    for (int r = 0; r < 3; ++r) {
        l->SetRange1(r + 1, Range(bounds[r][0], bounds[r][1]));
        Style(l->AutoDrawers().GetItem(0, r), kDataFills[r]);
    }
    l->Generate();
    ASSERT_EQ(l->ObjCount(), 5);
    Draw(*l);
    SavePicture(QStringLiteral("range-layer"));
    // Areas 5, 15, 25, 12, 30.
    const int expected[] = {0, 1, 2, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(At(X(i) + 0.05, 0), kDataFills[expected[i]]) << "parcel " << i + 1;
    EXPECT_EQ(At(0, 0.1), kWhite);
}

TEST_F(DataLayerDrawing, BarsStandOnTheParcelsCentres) {
    auto* l = Add(std::make_unique<TBarChartMapLayer>());
    l->AddSector(QStringLiteral("AREA"), false, nullptr);
    l->AddSector(QStringLiteral("CLASS * 5"), false, nullptr);
    l->AddSector(QStringLiteral("CLASS * 3"), true, nullptr);
    // Without outlines, so that each bar's pixels measure it.
    for (int r = 0; r < 3; ++r) {
        Style(l->AutoDrawers().GetItem(0, r), kDataFills[r]);
        l->AutoDrawers().GetItem(0, r)->SetLineStyle(psNull);
    }
    l->SizeUnitsPerCM = 20;
    l->WidthUnitsPerCM = 2.5; // bars 4 mm wide
    l->mmLeeSize = 0.5;
    l->Generate();
    ASSERT_EQ(l->ObjCount(), 5);
    Draw(*l);
    SavePicture(QStringLiteral("bar-charts"));

    // 1 cm of bar is about 38 pixels at 96 dpi; the bars stand on the centre's row and rise.
    const TPoint centre = Pixel(X(4) + 0.05, 0);
    const double pxPerLm = 96 / 254.0;
    // Parcel 5: area 30 (1.5 cm) left of the centre, class 2: 10 then 6 stacked to the right;
    // 85 tenths of a millimetre in all.
    const int leftBar = centre.x - int(20 * pxPerLm);
    const auto [top, bottom] = RowsOf(leftBar, kDataFills[0]);
    // The foot on the centre's row: a rectangle leaves out its last row, without a pen one more.
    EXPECT_NEAR(bottom, centre.y - 2, 1);
    EXPECT_NEAR(bottom - top + 1, 150 * pxPerLm, 1.5);
    const int rightBar = centre.x + int(20 * pxPerLm);
    const auto [lowTop, lowBottom] = RowsOf(rightBar, kDataFills[1]);
    const auto [highTop, highBottom] = RowsOf(rightBar, kDataFills[2]);
    EXPECT_NEAR(lowBottom - lowTop + 1, 50 * pxPerLm, 1.5);
    EXPECT_NEAR(highBottom - highTop + 1, 30 * pxPerLm, 1.5);
    EXPECT_LE(highBottom, lowTop) << "the stacked bar continues the column upwards";
}

TEST_F(DataLayerDrawing, PiesShareTheirDiscBetweenTheSectors) {
    auto* l = Add(std::make_unique<TPieChartMapLayer>());
    l->AddSector(QStringLiteral("AREA * 10"), false, nullptr);
    l->AddSector(QStringLiteral("360 - AREA * 10"), false, nullptr);
    for (int r = 0; r < 2; ++r)
        Style(l->AutoDrawers().GetItem(0, r), kDataFills[r]);
    l->SizeUnitsPerCM = 360;
    l->WidthExprStr = QStringLiteral("CLASS");
    l->WidthUnitsPerCM = 4;
    l->Generate();
    ASSERT_EQ(l->ObjCount(), 5);
    Draw(*l);
    SavePicture(QStringLiteral("pie-charts"));

    // Parcel 3: 250 degrees clockwise from the top in the first style, radius 0.75 cm; the rest
    // of the disc in the second.
    const TPoint c = Pixel(X(2) + 0.05, 0);
    const int r = int(75 * 96 / 254.0);
    EXPECT_EQ(At(TPoint{c.x + r / 2, c.y - r / 2}), kDataFills[0]) << "upper right";
    EXPECT_EQ(At(TPoint{c.x + r / 2, c.y + r / 2}), kDataFills[0]) << "lower right";
    EXPECT_EQ(At(TPoint{c.x - r / 2, c.y - r / 2}), kDataFills[1]) << "upper left";
    EXPECT_EQ(At(TPoint{c.x, c.y - r - 3}), kWhite) << "beyond the radius";
}
