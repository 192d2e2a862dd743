/*
 * Checks the Dc device context against a RecordingBackend, which logs each drawing call with its
 * device-space geometry and the state in force. The tests cover mapping modes and point
 * conversion, pen widths, object selection and numbered save/restore, clipping by rectangles and
 * paths, text alignment and font mapping, and replay with an offset. TRecordingDc keeps a plain
 * pointer to the backend that Dc owns, so tests can read the log. MapMapping reproduces the map's
 * centred, y-up mapping used by several tests.
 */
#include "platform/dc.h"
#include "platform/font_faces.h"
#include "platform/recording_backend.h"

#include <gtest/gtest.h>

#include <memory>

using namespace corvane;

namespace {

// Describes an 800 x 600 pixel surface at 96 dpi, with physical sizes derived from the pixels: 800
// * 25.4 / 96 is about 211.7 mm.
TDeviceCaps Screen() {
    TDeviceCaps c;
    c.pxWidth = 800;
    c.pxHeight = 600;
    c.dpiX = c.dpiY = 96;
    c.mmWidth = 800 * 25.4 / 96;
    c.mmHeight = 600 * 25.4 / 96;
    return c;
}

// Rec is declared before DC, so r.get() is taken before the unique_ptr is moved into DC. In the
// other order it would read an empty pointer.
struct TRecordingDc {
    RecordingBackend* Rec;
    Dc DC;

    TRecordingDc() : TRecordingDc(std::make_unique<RecordingBackend>(Screen())) {}
    explicit TRecordingDc(std::unique_ptr<RecordingBackend> r) : Rec(r.get()), DC(std::move(r)) {}
    const std::vector<TDcCall>& Calls() const { return Rec->Calls(); }
};

// The map's mapping: origin at the centre, logical y up, s logical units per pixel.
void MapMapping(Dc& dc, double unitsPerPixel) {
    dc.SetMapMode(mmAnisotropic);
    dc.SetViewportOrg(TPoint{400, 300});
    dc.SetWindowExt(100 * unitsPerPixel, 100 * unitsPerPixel);
    dc.SetViewportExt(100, -100);
}

} // namespace

// lmPixel is about 0.4233 and ext is about 35.84, so one metre is lround(8466.7) = 8467 units.
// That maps to 8467 * 100 / 35.84, about 23623 pixels, close to 600 / 0.0254 = 23622. An extent of
// 36 would land about 100 pixels short.
TEST(DcMappingTest, AnisotropicMappingUsesTheUnroundedExtentAndFlipsY) {
    TRecordingDc t;
    // 600 dpi at zoom 1: the window extent 35.84 that an integer extent would make 36.
    const double lmPixel = 254.0 / 600;
    const double ext = lmPixel * 100 * lmPixel * 2;
    t.DC.SetMapMode(mmAnisotropic);
    t.DC.SetViewportOrg(TPoint{1000, 1000});
    t.DC.SetWindowExt(ext, ext);
    t.DC.SetViewportExt(100, -100);
    // 10 000 tenths of a millimetre (1 m) are 10 000 x resolution logical units.
    const int32_t meter = int32_t(std::lround(10000 * lmPixel * 2));
    const TPoint d = t.DC.LPtoDP(TPoint{meter, meter});
    EXPECT_NEAR(d.x - 1000, 600 / 0.0254, 1.0);
    EXPECT_NEAR(1000 - d.y, 600 / 0.0254, 1.0);
    EXPECT_EQ(t.DC.DPtoLP(TPoint{1000, 1000}), (TPoint{0, 0}));
    EXPECT_EQ(t.DC.DPtoLP(d), (TPoint{meter, meter}));
}

// In the default text mode, extents are ignored and only origins apply: (5,5) - (1,2) + (10,20) =
// (14,23), and (0,0) becomes (9,18).
TEST(DcMappingTest, TextModeAppliesOnlyTheOrigins) {
    TRecordingDc t;
    t.DC.SetWindowExt(5, 5);
    t.DC.SetViewportOrg(TPoint{10, 20});
    t.DC.SetWindowOrg(TPoint{1, 2});
    EXPECT_EQ(t.DC.LPtoDP(TPoint{5, 5}), (TPoint{14, 23}));
    const TPoint line[] = {{0, 0}, {4, 0}};
    t.DC.Polyline(line);
    ASSERT_EQ(t.Calls().size(), 1u);
    EXPECT_EQ(t.Calls()[0].Points, (std::vector<TPoint>{{9, 18}, {13, 18}}));
}

// With s = 2, corners (-20,10) and (20,-10) map to (390,295) and (410,305). The ellipse corners
// (0,0) and (40,40) map to (400,300) and (420,280), and the flipped y is normalised to top 280,
// bottom 300.
TEST(DcMappingTest, PrimitivesArriveInDeviceSpaceWithNormalisedRectangles) {
    TRecordingDc t;
    MapMapping(t.DC, 2.0);
    t.DC.Rectangle(-20, 10, 20, -10);
    t.DC.Ellipse(0, 0, 40, 40);
    ASSERT_EQ(t.Calls().size(), 2u);
    EXPECT_EQ(t.Calls()[0].Kind, TDcCallKind::Rectangle);
    EXPECT_EQ(t.Calls()[0].Rect, (TRect{390, 295, 410, 305}));
    EXPECT_EQ(t.Calls()[1].Rect, (TRect{400, 280, 420, 300}));
}

// With s = 0.5 each unit is 2 pixels, so a geometric width of 13 records as 26. A width-0 pen is
// cosmetic, at 1 pixel. MoveTo records nothing, hence two calls.
TEST(DcMappingTest, GeometricPenWidthFollowsTheMappingCosmeticDoesNot) {
    TRecordingDc t;
    MapMapping(t.DC, 0.5);
    t.DC.SelectPen(TPen{psDash, 13, RGBColor(1, 2, 3)});
    t.DC.MoveTo(0, 0);
    t.DC.LineTo(10, 0);
    t.DC.SelectPen(TPen{psDot, 0, 0});
    t.DC.LineTo(20, 0);
    ASSERT_EQ(t.Calls().size(), 2u);
    EXPECT_FALSE(t.Calls()[0].State.Pen.Cosmetic);
    EXPECT_EQ(t.Calls()[0].State.Pen.Width, 26);
    EXPECT_TRUE(t.Calls()[1].State.Pen.Cosmetic);
    EXPECT_EQ(t.Calls()[1].State.Pen.Width, 1);
    EXPECT_EQ(t.Calls()[1].Points, (std::vector<TPoint>{{420, 300}, {440, 300}}));
}

// The defaults are a black pen, a white brush and copy-pen ROP2. SaveDC returns levels 1 and 2.
// RestoreDC(-1) returns to level 2, which still has the anisotropic mapping but not the
// transparent background. RestoreDC(1) returns to the first save, which already had the null pen
// and NotXor. After that, level 1 is gone, so restoring it again fails.
TEST(DcStateTest, SelectReturnsThePreviousObjectAndSaveRestoreIsNumbered) {
    TRecordingDc t;
    EXPECT_EQ(t.DC.Pen(), BlackPen());
    EXPECT_EQ(t.DC.Brush(), WhiteBrush());
    EXPECT_EQ(t.DC.SelectPen(NullPen()), BlackPen());
    EXPECT_EQ(t.DC.SelectBrush(SolidBrush(0xFF)), WhiteBrush());
    EXPECT_EQ(t.DC.SetROP2(r2NotXorPen), r2CopyPen);
    EXPECT_EQ(t.DC.SaveDC(), 1);
    t.DC.SelectPen(WhitePen());
    t.DC.SetTextColor(0x123456);
    MapMapping(t.DC, 3);
    EXPECT_EQ(t.DC.SaveDC(), 2);
    t.DC.SetBkMode(bmTransparent);
    EXPECT_TRUE(t.DC.RestoreDC(-1));
    EXPECT_EQ(t.DC.BkMode(), bmOpaque);
    EXPECT_EQ(t.DC.MapMode(), mmAnisotropic);
    EXPECT_TRUE(t.DC.RestoreDC(1));
    EXPECT_EQ(t.DC.Pen(), NullPen());
    EXPECT_EQ(t.DC.TextColor(), kBlack);
    EXPECT_EQ(t.DC.MapMode(), mmText);
    EXPECT_EQ(t.DC.ROP2(), r2NotXorPen);
    EXPECT_FALSE(t.DC.RestoreDC(1));
}

// A zero-length line, a line with the null pen and a polygon with null pen and brush record
// nothing. The null-pen LineTo still moves the current position.
TEST(DcStateTest, NullPenAndZeroLengthLinesDrawNothing) {
    TRecordingDc t;
    t.DC.MoveTo(5, 5);
    t.DC.LineTo(5, 5);
    t.DC.SelectPen(NullPen());
    t.DC.LineTo(9, 9);
    t.DC.SelectBrush(NullBrush());
    const TPoint tri[] = {{0, 0}, {5, 0}, {0, 5}};
    t.DC.Polygon(tri);
    EXPECT_TRUE(t.Calls().empty());
    EXPECT_EQ(t.DC.CurrentPosition(), (TPoint{9, 9}));
}

// With no clip, the surface corners (0,0) and (800,600) at s = 2 give (-800,600) and (800,-600) in
// logical units.
TEST(DcClipTest, ClipBoxOfSurfaceRectanglesAndPaths) {
    TRecordingDc t;
    MapMapping(t.DC, 2.0);
    TRect box;
    // No clip: the whole surface, converted corner by corner (logical y up).
    EXPECT_EQ(t.DC.GetClipBox(box), rkSimple);
    EXPECT_EQ(box, (TRect{-800, 600, 800, -600}));

    t.DC.SelectClipRect(TRect{-100, 100, 100, -100});
    EXPECT_EQ(t.DC.GetClipBox(box), rkSimple);
    EXPECT_EQ(box, (TRect{-100, 100, 100, -100}));

    // A triangle path cuts the rectangle further.
    t.DC.BeginPath();
    // Drawing between BeginPath and EndPath only builds the path. ANDing the triangle's box
    // (0,0)-(400,40) with the clip rectangle leaves (0,40)-(100,0).
    const TPoint tri[] = {{0, 0}, {400, 0}, {0, 40}};
    t.DC.Polygon(tri);
    t.DC.EndPath();
    EXPECT_TRUE(t.Calls().empty());
    EXPECT_TRUE(t.DC.SelectClipPath(rgnAnd));
    EXPECT_EQ(t.DC.GetClipBox(box), rkComplex);
    EXPECT_EQ(box, (TRect{0, 40, 100, 0}));

    // Drawing now carries the region.
    t.DC.Rectangle(-500, 500, 500, -500);
    ASSERT_EQ(t.Calls().size(), 1u);
    ASSERT_TRUE(t.Calls()[0].State.Clip);
    EXPECT_EQ(t.Calls()[0].State.Clip->Items.size(), 2u);

    // This strip lies outside the clip region, so the clip box is empty (rkNull). Once the clip is
    // removed, a SelectClipPath without a new BeginPath/EndPath fails.
    t.DC.IntersectClipRect(TRect{200, 10, 300, -10});
    EXPECT_EQ(t.DC.GetClipBox(box), rkNull);
    t.DC.RemoveClip();
    EXPECT_EQ(t.DC.GetClipBox(box), rkSimple);
    EXPECT_FALSE(t.DC.SelectClipPath(rgnCopy));
}

// The clip is part of the saved state, so restoring the level brings the removed rectangle back.
TEST(DcClipTest, RestoreBringsBackTheClipOfTheSavedState) {
    TRecordingDc t;
    t.DC.SelectClipRect(TRect{10, 10, 20, 20});
    const int32_t level = t.DC.SaveDC();
    t.DC.RemoveClip();
    EXPECT_FALSE(t.DC.HasClip());
    t.DC.RestoreDC(level);
    TRect box;
    t.DC.GetClipBox(box);
    EXPECT_EQ(box, (TRect{10, 10, 20, 20}));
}

TEST(DcTextTest, AlignmentPlacesTheReferencePoint) {
    // The recording measures a character as half the pixel size wide, ascent = pixel size,
    // descent = a quarter of it.
    TRecordingDc t;
    // Height -20 gives pixel size 20: characters 10 wide, ascent 20, descent 5. So "abcd" is 40 x
    // 25, and a top-aligned string at y 200 has its baseline at 220. Bottom alignment puts it at
    // 200 - 5 = 195, centring moves x by 20, and right alignment moves it by 40.
    TFont font;
    font.Face = QStringLiteral("Arial");
    font.Height = -20;
    t.DC.SelectFont(font);
    struct TCase {
        uint32_t Align;
        TPoint Origin;
    } cases[] = {{taLeft | taTop, {100, 220}},
                 {taLeft | taBaseline, {100, 200}},
                 {taLeft | taBottom, {100, 195}},
                 {taCenter | taTop, {80, 220}},
                 {taRight | taBaseline, {60, 200}}};
    for (const TCase& c : cases) {
        t.Rec->Clear();
        t.DC.SetTextAlign(c.Align);
        t.DC.TextOut(100, 200, QStringLiteral("abcd"));
        ASSERT_EQ(t.Calls().size(), 1u);
        EXPECT_EQ(t.Calls()[0].Points[0], c.Origin) << c.Align;
    }
    t.DC.SetTextAlign(taLeft | taTop);
    EXPECT_EQ(t.DC.GetTextExtent(QStringLiteral("abcd")), (TSize{40, 25}));
    // Character extra adds 3 after each of the 4 characters: 40 + 12 = 52.
    t.DC.SetTextCharacterExtra(3);
    EXPECT_EQ(t.DC.GetTextExtent(QStringLiteral("abcd")), (TSize{52, 25}));
}

// With s = 4, a 50-unit height is 12.5 pixels, rounded half to even to 12. Known Windows faces map
// to installed families, and Symbol-style faces turn their codes into Unicode pictures, while
// ordinary faces keep the text.
TEST(DcTextTest, FontsMapToInstalledFacesAndScaleByTheMapping) {
    TRecordingDc t;
    MapMapping(t.DC, 4.0);
    TFont font;
    font.Face = QStringLiteral("Arial");
    font.Height = -50;
    t.DC.SelectFont(font);
    TDeviceFont d = t.DC.DeviceFont();
    EXPECT_EQ(d.Family, QStringLiteral("Liberation Sans"));
    EXPECT_EQ(d.PixelSize, 12); // Round(50 / 4) = Round(12.5), half to even
    EXPECT_EQ(InstalledFamilyFor(QStringLiteral("Courier New")), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(InstalledFamilyFor(QStringLiteral("Lucida Console")),
              QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(InstalledFamilyFor(QStringLiteral("Tahoma")), QStringLiteral("DejaVu Sans"));
    // Symbol faces draw the pictures their codes stand for.
    EXPECT_EQ(SymbolTextToUnicode(QStringLiteral("Wingdings"), QString(QChar(164))),
              QString(QChar(0x25C9)));
    EXPECT_EQ(SymbolTextToUnicode(QStringLiteral("Wingdings"), QString(QChar(0xF0FC))),
              QString(QChar(0x2713)));
    EXPECT_EQ(SymbolTextToUnicode(QStringLiteral("Symbol"), QStringLiteral("abp")),
              QStringLiteral("αβπ"));
    EXPECT_EQ(SymbolTextToUnicode(QStringLiteral("Arial"), QStringLiteral("abp")),
              QStringLiteral("abp"));
}

// Replaying at offset (-5,100) shifts each recorded rectangle, its clip rectangle and each pixel
// point by that offset: (3,4) becomes (-2,104).
TEST(DcRecordingTest, ReplayShiftsEveryCallAndItsClip) {
    TRecordingDc t;
    t.DC.SelectClipRect(TRect{0, 0, 50, 50});
    t.DC.Rectangle(10, 10, 20, 20);
    t.DC.SetPixel(3, 4, 0xFF);
    RecordingBackend target(Screen());
    t.Rec->Replay(target, TPoint{-5, 100});
    ASSERT_EQ(target.Calls().size(), 2u);
    EXPECT_EQ(target.Calls()[0].Rect, (TRect{5, 110, 15, 120}));
    EXPECT_EQ(target.Calls()[0].State.Clip->Items[0].Rect, (TRect{-5, 100, 45, 150}));
    EXPECT_EQ(target.Calls()[1].Points[0], (TPoint{-2, 104}));
}
