/*
 * Tests the Dc on a RasterBackend that paints into a QImage, pinning the pixel rules it keeps.
 * Rectangles, ellipses and lines leave out their right and bottom edge and last pixel, and
 * polygons fill odd-even. Further checks cover pattern brushes anchored to device pixels, NotXor
 * and mask raster ops, styled pen gaps, path clipping with huge coordinates, nearest-pixel
 * StretchBlt, text metrics, and scan lines read back in 8, 1 and 24 bits. TRaster wraps a white
 * surface and its Dc, and reads pixels back as TColorRef. Mask turns them into a text picture that
 * is easy to compare.
 */
#include "platform/dc.h"
#include "platform/gui/raster_backend.h"
#include "support/gui_app.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace corvane;

namespace {

constexpr TColorRef kRed = RGBColor(255, 0, 0);
constexpr TColorRef kBlue = RGBColor(0, 0, 255);

// A white raster of w x h pixels and its device context in pixel mapping.
struct TRaster {
    RasterBackend* Surface;
    Dc DC;

    TRaster(int w, int h, int bits = 32)
        : TRaster(std::make_unique<RasterBackend>(w, h, bits, 96, 96)) {}
    explicit TRaster(std::unique_ptr<RasterBackend> s) : Surface(s.get()), DC(std::move(s)) {
        Surface->Image().fill(Qt::white);
    }
    TColorRef At(int x, int y) const { return Surface->Pixel(x, y); }
    // The pixels of colour c as a picture of '#' and '.', rows separated by '/'.
    std::string Mask(TColorRef c, int w, int h) const {
        std::string s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                s += At(x, y) == c ? '#' : '.';
            s += '/';
        }
        return s;
    }
};

} // namespace

// Rectangle(1,1,6,5) with the black pen outlines x 1..5 and y 1..4, and the brush fills inside.
// Without a pen, the fill covers only x 1..4 and y 1..3.
TEST(RasterRulesTest, RectangleLeavesOutItsRightAndBottomEdge) {
    TRaster r(8, 7);
    r.DC.SelectBrush(SolidBrush(kRed));
    r.DC.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(r.Mask(kBlack, 8, 7), "......../"
                                    ".#####../"
                                    ".#...#../"
                                    ".#...#../"
                                    ".#####../"
                                    "......../"
                                    "......../");
    EXPECT_EQ(r.At(3, 2), kRed);
    // With the null pen one pixel less in width and height.
    TRaster n(8, 7);
    n.DC.SelectPen(NullPen());
    n.DC.SelectBrush(SolidBrush(kRed));
    n.DC.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(n.Mask(kRed, 8, 7), "......../"
                                  ".####.../"
                                  ".####.../"
                                  ".####.../"
                                  "......../"
                                  "......../"
                                  "......../");
}

// LineTo(6,1) stops at x 5, and the diagonal to (3,5) ends at (2,4). A polyline draws its inner
// vertex once and leaves out only its final one.
TEST(RasterRulesTest, LinesLeaveOutTheirLastPixel) {
    TRaster r(10, 6);
    r.DC.MoveTo(1, 1);
    r.DC.LineTo(6, 1);
    r.DC.MoveTo(1, 3);
    r.DC.LineTo(3, 5);
    const TPoint poly[] = {{8, 0}, {8, 3}, {5, 3}};
    r.DC.Polyline(poly);
    EXPECT_EQ(r.At(6, 1), kWhite);
    EXPECT_EQ(r.At(5, 1), kBlack);
    EXPECT_EQ(r.At(3, 5), kWhite);
    EXPECT_EQ(r.At(2, 4), kBlack);
    EXPECT_EQ(r.At(5, 3), kWhite); // the polyline's last vertex
    EXPECT_EQ(r.At(8, 3), kBlack); // its inner vertex, once
}

// The painted pixels span x 2..11 and y 1..8 of the box (2,1,12,9).
TEST(RasterRulesTest, EllipseStaysInsideItsBoxWithoutTheRightAndBottomEdge) {
    TRaster r(14, 12);
    r.DC.SelectBrush(SolidBrush(kRed));
    r.DC.Ellipse(2, 1, 12, 9);
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 14; ++x)
            if (r.At(x, y) != kWhite) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_EQ(minX, 2);
    EXPECT_EQ(maxX, 11);
    EXPECT_EQ(minY, 1);
    EXPECT_EQ(maxY, 8);
    EXPECT_EQ(r.At(7, 5), kRed);
}

TEST(RasterRulesTest, PolygonsFillOddEven) {
    TRaster r(20, 20);
    r.DC.SelectPen(NullPen());
    r.DC.SelectBrush(SolidBrush(kBlue));
    // Two nested squares in one polygon set: the inner one is a hole.
    const TPoint rings[] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}, {4, 4}, {12, 4}, {12, 12}, {4, 12}};
    const int32_t counts[] = {4, 4};
    r.DC.PolyPolygon(rings, counts);
    EXPECT_EQ(r.At(1, 1), kBlue);
    EXPECT_EQ(r.At(8, 8), kWhite);
    EXPECT_EQ(r.At(15, 15), kBlue);
    EXPECT_EQ(r.At(16, 8), kWhite); // the right edge is left out
    // A pentagram: its centre is covered twice, so it stays empty.
    TRaster s(40, 40);
    s.DC.SelectBrush(SolidBrush(kBlue));
    s.DC.SelectPen(NullPen());
    const TPoint star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    s.DC.Polygon(star);
    EXPECT_EQ(s.At(20, 20), kWhite);
    EXPECT_EQ(s.At(20, 6), kBlue);
}

TEST(RasterRulesTest, PatternBrushIsAnchoredAtDevicePixelZeroWithTheColoursOfFillTime) {
    TRaster r(40, 24);
    // Each pattern row has one bit set, moving right by one per row, so set bits form the diagonal
    // where x % 8 equals y % 8. The test expects the set bits to take the background colour and
    // the clear bits the text colour, both read when the fill happens.
    const std::array<uint8_t, 8> rows = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    r.DC.SelectPen(NullPen());
    r.DC.SelectBrush(PatternBrush(rows));
    r.DC.SetTextColor(kRed);
    r.DC.SetBkColor(kBlue);
    r.DC.Rectangle(3, 2, 20, 20);
    // A second fill at another place and in other colours continues the same grid.
    r.DC.SetTextColor(kBlack);
    r.DC.SetBkColor(kWhite);
    // The viewport origin (5,1) moves the second rectangle to device x 23..38. Its pattern still
    // lines up with device pixel 0, so both checks use the same x % 8 == y % 8 rule.
    r.DC.SetViewportOrg(TPoint{5, 1});
    r.DC.Rectangle(18, 0, 34, 20);
    for (int y = 2; y < 19; ++y)
        for (int x = 3; x < 19; ++x)
            ASSERT_EQ(r.At(x, y), (x % 8) == (y % 8) ? kBlue : kRed) << x << "," << y;
    for (int y = 1; y < 20; ++y)
        for (int x = 23; x < 38; ++x)
            ASSERT_EQ(r.At(x, y), (x % 8) == (y % 8) ? kWhite : kBlack) << x << "," << y;
}

// NotXor sets the destination to ~(source ^ destination), so drawing the same shapes twice in the
// same order restores a random background exactly. The mask pen ANDs each channel: 0x33 & 0x0F =
// 0x03, 0x55 & 0xF0 = 0x50, 0xFF & 0x3C = 0x3C.
TEST(RasterRulesTest, NotXorDrawnTwiceRestoresAndMaskPenAnds) {
    TRaster r(32, 32);
    std::mt19937 rng(7);
    QImage& image = r.Surface->Image();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, 0xFF000000 | (rng() & 0xFFFFFF));
    const QImage before = image.copy();
    r.DC.SetROP2(r2NotXorPen);
    r.DC.SelectPen(TPen{psDot, 0, 0x6400FF});
    r.DC.SelectBrush(SolidBrush(0x00A0B0));
    const TPoint tri[] = {{2, 3}, {29, 8}, {9, 27}};
    for (int i = 0; i < 2; ++i) {
        r.DC.Rectangle(1, 1, 30, 20);
        r.DC.Polygon(tri);
        r.DC.Ellipse(4, 4, 25, 28);
    }
    EXPECT_EQ(r.Surface->Image(), before);

    TRaster m(4, 4);
    m.DC.SetROP2(r2MaskPen);
    m.DC.SelectPen(NullPen());
    m.DC.SelectBrush(SolidBrush(RGBColor(0x0F, 0xF0, 0x3C)));
    m.Surface->Image().fill(qRgb(0x33, 0x55, 0xFF));
    m.DC.Rectangle(0, 0, 5, 5);
    EXPECT_EQ(m.At(1, 1), RGBColor(0x03, 0x50, 0x3C));
}

// In opaque mode the dot gaps take the red background, so each of the 30 pixels is black or red.
// In transparent mode the gaps keep the white surface, and pixel 30, the end point, stays white.
TEST(RasterRulesTest, StyledPenGapsTakeTheBackgroundOnlyWhenOpaque) {
    TRaster r(40, 4);
    r.DC.SelectPen(TPen{psDot, 0, kBlack});
    r.DC.SetBkColor(kRed);
    r.DC.SetBkMode(bmOpaque);
    r.DC.MoveTo(0, 1);
    r.DC.LineTo(30, 1);
    r.DC.SetBkMode(bmTransparent);
    r.DC.MoveTo(0, 2);
    r.DC.LineTo(30, 2);
    int black = 0, red = 0, white = 0;
    for (int x = 0; x < 30; ++x) {
        black += r.At(x, 1) == kBlack;
        red += r.At(x, 1) == kRed;
        white += r.At(x, 2) == kWhite;
    }
    EXPECT_EQ(black + red, 30);
    EXPECT_GT(black, 10);
    EXPECT_GT(red, 10);
    EXPECT_GT(white, 10);
    EXPECT_EQ(r.At(30, 1), kWhite);
}

// The clip path's rectangle covers pixels 5..14. A fill and a line with coordinates near the
// 32-bit limit are clipped to it, without overflowing outside it.
TEST(RasterRulesTest, ClipPathLimitsFillsAndHugeCoordinatesAreSafe) {
    TRaster r(30, 30);
    r.DC.BeginPath();
    r.DC.Rectangle(5, 5, 15, 15);
    r.DC.EndPath();
    r.DC.SelectClipPath(rgnCopy);
    r.DC.SelectPen(NullPen());
    r.DC.SelectBrush(SolidBrush(kRed));
    // The background fill of a hatch: far beyond any surface.
    r.DC.Rectangle(-1073741823, -1073741823, 1073741823, 1073741823);
    r.DC.SelectPen(BlackPen());
    r.DC.MoveTo(-2000000000, 10);
    r.DC.LineTo(2000000000, 10);
    EXPECT_EQ(r.At(5, 5), kRed);
    EXPECT_EQ(r.At(14, 14), kRed);
    EXPECT_EQ(r.At(15, 15), kWhite);
    EXPECT_EQ(r.At(4, 10), kWhite);
    EXPECT_EQ(r.At(8, 10), kBlack);
    EXPECT_EQ(r.At(20, 10), kWhite);
}

TEST(RasterRulesTest, StretchBltTakesTheNearestPixelAndAnds) {
    TBitmapInfoHeader h;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biBitCount = 8;
    // The colour entries are blue, green, red, reserved, so index 0 is red and index 1 is blue.
    // Each 2-byte row is padded to 4 bytes, and the rows are stored bottom-up.
    const TRGBQuad colours[] = {{0, 0, 255, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}};
    // Bottom-up rows of 4 bytes: bottom row 2, 3; top row 0, 1.
    const uint8_t bits[] = {2, 3, 0, 0, 0, 1, 0, 0};
    const TDibView dib{h, colours, bits};
    TRaster r(8, 8);
    // Each source pixel becomes a 2 x 2 block by nearest pixel: red top left, blue top right,
    // green bottom left, white bottom right. (4,4) lies outside and stays white.
    r.DC.StretchBlt(0, 0, 4, 4, dib, 0, 0, 2, 2, kSrcCopy);
    EXPECT_EQ(r.At(0, 0), kRed);
    EXPECT_EQ(r.At(3, 1), kBlue);
    EXPECT_EQ(r.At(1, 3), RGBColor(0, 255, 0));
    EXPECT_EQ(r.At(2, 2), kWhite);
    EXPECT_EQ(r.At(4, 4), kWhite);
    // Mirrored when the destination height is negative.
    r.DC.StretchBlt(4, 8, 4, -4, dib, 0, 0, 2, 2, kSrcAnd);
    EXPECT_EQ(r.At(4, 4), RGBColor(0, 255, 0));
    EXPECT_EQ(r.At(4, 7), kRed);
}

TEST(RasterTextTest, TextBoxesFollowTheFontMetrics) {
    // A GUI application must exist before fonts and QFontMetrics can be used. Arial maps to
    // Liberation Sans, so its metrics give the expected extent.
    ASSERT_TRUE(corvane::testing::EnsureGuiApp());
    TRaster r(300, 80);
    TFont font;
    font.Face = QStringLiteral("Arial");
    font.Height = -20;
    r.DC.SelectFont(font);
    const QString text = QStringLiteral("Habitat");
    QFont q(QStringLiteral("Liberation Sans"));
    q.setPixelSize(20);
    const QFontMetrics fm(q);
    const TSize extent = r.DC.GetTextExtent(text);
    EXPECT_NEAR(extent.cx, fm.horizontalAdvance(text), 1);
    EXPECT_EQ(extent.cy, fm.ascent() + fm.descent());
    r.DC.SetTextColor(kRed);
    r.DC.TextOut(10, 10, text);
    // Every red pixel lies in the text's box below and right of the reference point.
    int reds = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 300; ++x)
            if (r.At(x, y) == kRed) {
                ++reds;
                EXPECT_GE(x, 10);
                EXPECT_LT(x, 10 + extent.cx + 1);
                EXPECT_GE(y, 10);
                EXPECT_LT(y, 10 + extent.cy);
            }
    EXPECT_GT(reds, 50);
}

// Letters sit on whole-pixel advances: a word drawn at once is its letters drawn one by one at
// their measured widths, pixel for pixel, and as wide as its extent says. Fractional advances
// under unhinted outlines would open or close gaps inside words ("ARE A").
TEST(RasterTextTest, WordsAreTheirLettersSideBySide) {
    ASSERT_TRUE(corvane::testing::EnsureGuiApp());
    // Runs every combination of normal and bold weight, pixel heights 8 to 16, and two words, one
    // of them with a non-ASCII letter.
    for (const int32_t weight : {kFwNormal, kFwBold})
        for (int32_t height = 8; height <= 16; ++height)
            for (const QString& word : {QStringLiteral("AREA"), QStringLiteral("Działki")}) {
                SCOPED_TRACE(::testing::Message()
                             << word.toStdString() << " at " << height << " px, weight " << weight);
                TFont font;
                font.Face = QStringLiteral("Arial");
                font.Height = -height;
                font.Weight = weight;
                TRaster whole(160, 40), letters(160, 40);
                whole.DC.SelectFont(font);
                letters.DC.SelectFont(font);
                whole.DC.SetTextColor(kRed);
                letters.DC.SetTextColor(kRed);
                whole.DC.TextOut(10, 10, word);
                int32_t x = 10;
                for (const QChar c : word) {
                    letters.DC.TextOut(x, 10, QString(c));
                    // Each letter starts where the previous letter's measured extent ends. The
                    // total must equal the whole word's extent, and the pixels must match.
                    x += letters.DC.GetTextExtent(QString(c)).cx;
                }
                EXPECT_EQ(whole.DC.GetTextExtent(word).cx, x - 10);
                EXPECT_EQ(whole.Mask(kRed, 160, 40), letters.Mask(kRed, 160, 40));
            }
}

TEST(RasterSurfaceTest, RowsAreReadInTheStoredFormat) {
    RasterBackend s8(3, 2, 8, 96, 96);
    s8.Image().fill(qRgb(255, 0, 0));
    s8.Image().setPixel(1, 0, qRgb(0, 0, 255));
    uint8_t row[8];
    // Row 1 of a two-row surface is the top row, because scan lines are numbered bottom-up. The
    // test expects red and blue at the palette indices 5 * 36 and 5, with white at 215 and black
    // at 216.
    s8.ReadScanLine(1, row); // the top row
    EXPECT_EQ(row[0], 5 * 36);
    EXPECT_EQ(row[1], 5);
    ASSERT_EQ(s8.DibColorTable().size(), 256u);
    EXPECT_EQ(s8.DibColorTable()[215], (TRGBQuad{255, 255, 255, 0}));
    EXPECT_EQ(s8.DibColorTable()[216], (TRGBQuad{0, 0, 0, 0}));

    RasterBackend s1(10, 1, 1, 96, 96);
    s1.Image().fill(qRgb(255, 255, 255));
    s1.Image().setPixel(0, 0, qRgb(0, 0, 0));
    s1.Image().setPixel(9, 0, qRgb(10, 10, 10));
    // Bits are packed from the most significant bit. Black pixel 0 gives 0x7F, and near-black
    // pixel 9 also reads as 0, leaving only white pixel 8 set in the second byte: 0x80.
    s1.ReadScanLine(0, row);
    EXPECT_EQ(row[0], 0x7F);
    EXPECT_EQ(row[1], 0x80);
    EXPECT_EQ(s1.DibHeader().biBitCount, 1);

    RasterBackend s24(2, 1, 24, 96, 96);
    s24.Image().fill(qRgb(1, 2, 3));
    // 24-bit rows store blue first, so (1,2,3) reads 3, 2, 1. 96 dpi is 96 / 0.0254, about 3779.5,
    // which the header gives as 3780 pixels per metre.
    s24.ReadScanLine(0, row);
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(row[2], 1);
    EXPECT_EQ(s24.DibHeader().biXPelsPerMeter, 3780);
}
