/*
 * Tests of TMapControl1 covering zoom limits and change counting, the mouse gesture state in
 * MouseInfo, how PrepareHit turns a pixel rectangle into a hit question, scale on resize,
 * bookmarks and panning. Most tests use TShown, which attaches a map of squares, shows the control
 * at 200 x 100 pixels and waits until it is exposed, so that events, sizes and scales are real.
 */
#include "foundation/core/numeric.h"
#include "foundation/geo/map_transform.h"
#include "graphics/viewport.h"
#include "maps/map.h"
#include "mapview/map_control.h"

#include <QTest>

#include "map_view_fixture.h"
#include "support/fake_services.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

using test::TFakeServices;
using testing::SquaresMap;

// Zoom is held within 0.01 to 100: 500 becomes 100, 0.001 becomes 0.01 and 2.5 stays. Setting the
// zoom it already has leaves Generation unchanged, so nothing is redrawn.
TEST(MapControl, ZoomIsClampedAndAnEqualValueChangesNothing) {
    struct TCase {
        double Set;
        double Expected;
    };
    for (const TCase& c : {TCase{500, 100}, TCase{0.001, 0.01}, TCase{2.5, 2.5}}) {
        TMapControl1 m;
        m.SetZoom(c.Set);
        EXPECT_EQ(m.Zoom(), c.Expected) << c.Set;
    }
    TMapControl1 m;
    m.SetZoom(2);
    const uint64_t g = m.Generation();
    m.SetZoom(2);
    EXPECT_EQ(m.Generation(), g);
    EXPECT_EQ(m.ZoomFlashFactor, 2.0);
}

// The fake services let tests count the beeps that the control makes.
struct TShown {
    TFakeServices Services;
    TMapControl1 C{nullptr, &Services};
    TShown() {
        C.AttachMap(SquaresMap(10));
        C.resize(200, 100);
        C.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&C));
    }
};

// A second click at the same point is a double click and resets PrevClick to (-1, -1), so a third
// click starts a new pair. Each press and each release calls its parent callback once.
TEST(MapControl, ClickGesturesAndDoubleClicks) {
    TShown s;
    int downs = 0, ups = 0;
    s.C.ParentMouseDown = [&] { ++downs; };
    s.C.ParentMouseUp = [&] { ++ups; };
    const QPoint at(30, 40);
    QTest::mouseClick(&s.C, Qt::LeftButton, {}, at);
    EXPECT_FALSE(s.C.MouseInfo().DblClicked);
    QTest::mouseClick(&s.C, Qt::LeftButton, {}, at);
    EXPECT_TRUE(s.C.MouseInfo().DblClicked);
    EXPECT_EQ(s.C.MouseInfo().PrevClick.Pos, (TPoint{-1, -1}));
    QTest::mouseClick(&s.C, Qt::LeftButton, {}, at);
    EXPECT_FALSE(s.C.MouseInfo().DblClicked);
    EXPECT_EQ(downs, 3);
    EXPECT_EQ(ups, 3);
    // A click elsewhere or too late is no double click.
    QTest::mouseClick(&s.C, Qt::LeftButton, {}, at + QPoint(1, 0));
    EXPECT_FALSE(s.C.MouseInfo().DblClicked);
    // Moving the previous click back by 100000 makes the next click too late to pair with it.
    s.C.MouseInfo().PrevClick.Timestamp -= 100000;
    QTest::mouseClick(&s.C, Qt::LeftButton, {}, at + QPoint(1, 0));
    EXPECT_FALSE(s.C.MouseInfo().DblClicked);
}

// From a press at (10, 10), a move to (12, 11) only sets MovedMicro. At (13, 11), 3 pixels away in
// x, MovedMacro is set and MoveCount starts, with each later move adding one. Releasing the first
// button clears Pressed and MoveCount.
TEST(MapControl, MovesCountOnlyPastThreePixels) {
    TShown s;
    QTest::mousePress(&s.C, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&s.C, QPoint(12, 11));
    EXPECT_TRUE(s.C.MouseInfo().MovedMicro);
    EXPECT_FALSE(s.C.MouseInfo().MovedMacro);
    EXPECT_EQ(s.C.MouseInfo().MoveCount, 0);
    QTest::mouseMove(&s.C, QPoint(13, 11));
    EXPECT_TRUE(s.C.MouseInfo().MovedMacro);
    EXPECT_EQ(s.C.MouseInfo().MoveCount, 1);
    QTest::mouseMove(&s.C, QPoint(11, 10));
    EXPECT_EQ(s.C.MouseInfo().MoveCount, 2);
    // A second button during the gesture only beeps.
    QTest::mousePress(&s.C, Qt::MiddleButton, {}, QPoint(50, 50));
    EXPECT_EQ(s.Services.Beeps.size(), 1u);
    EXPECT_EQ(s.C.MouseInfo().InitialButton, Qt::LeftButton);
    EXPECT_EQ(s.C.MouseInfo().InitialPos, (TPoint{10, 10}));
    QTest::mouseRelease(&s.C, Qt::MiddleButton, {}, QPoint(50, 50));
    EXPECT_TRUE(s.C.MouseInfo().Pressed);
    QTest::mouseRelease(&s.C, Qt::LeftButton, {}, QPoint(11, 10));
    EXPECT_FALSE(s.C.MouseInfo().Pressed);
    EXPECT_EQ(s.C.MouseInfo().MoveCount, 0);
}

// d is the half size of a 5.0 node mark in device pixels. The 0-wide rectangle is widened by d
// around (50, 42) into a weak question, while a 10 by 10 drag keeps its extent, with top and
// bottom swapped, and is strong.
TEST(MapControl, PrepareHitWidensPointsOnly) {
    TShown s;
    TViewport& vp = s.C.MapViewport();
    const int d = int(std::lround(vp.Logical2DeviceWidth(vp.GetNodeLgHalfSize(5.0))));
    ASSERT_GT(d, 0);
    const THitStru point = s.C.PrepareHit({50, 40, 50, 42});
    EXPECT_FALSE(point.Strong);
    EXPECT_EQ(point.logRect, vp.Px2LogicalRect({50 - d, 42 + d, 50 + d, 42 - d}));
    const THitStru box = s.C.PrepareHit({50, 40, 60, 50});
    EXPECT_TRUE(box.Strong);
    EXPECT_EQ(box.logRect, vp.Px2LogicalRect({50, 50, 60, 40}));
    EXPECT_LT(box.GeoBox.P1.x, box.GeoBox.P2.x);
    EXPECT_EQ(box.AsGeoPolyline[0], box.AsGeoPolyline[4]);
}

// Once shown, doubling the size from 200 x 100 halves the scale, 200000 to 100000; a control first
// shown at 300 x 300 keeps 200000.
TEST(MapControl, ResizeWithScaleOnResizeAfterTheFirst) {
    TShown s;
    s.C.wMap()->SetScaleOnResize(true);
    s.C.wMap()->SetScale(200000);
    s.C.resize(400, 200);
    EXPECT_EQ(s.C.rMap()->Scale(), 100000);
    TMapControl1 fresh;
    fresh.AttachMap(SquaresMap(1));
    fresh.wMap()->SetScaleOnResize(true);
    fresh.wMap()->SetScale(200000);
    fresh.resize(300, 300);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    EXPECT_EQ(fresh.rMap()->Scale(), 200000);
}

// KeepRange maps a 100 x 50 bookmark at 400000 onto the 200 x 100 control at 200000, the same
// ground over twice the pixels.
TEST(MapControl, BookmarksKeepCentreScaleOrRange) {
    TShown s;
    TMapBookmark b;
    b.Scale = 400000;
    b.KeepRange = true;
    b.ControlWidth = 100;
    b.ControlHeight = 50;
    s.C.GotoBookmark(b);
    EXPECT_EQ(s.C.rMap()->Scale(), 200000);
    b = {};
    b.KeepCenter = b.KeepScale = true;
    b.Scale = 250000;
    b.Center = {DegToRad(19.7), DegToRad(52.1)};
    s.C.GotoBookmark(b);
    EXPECT_EQ(s.C.rMap()->Scale(), 250000);
    TDoublePoint c;
    ASSERT_TRUE(s.C.rMap()->GetWhateverCenterGeo(c));
    EXPECT_NEAR(RadToDeg(c.x), 19.7, 1e-6);
    EXPECT_NEAR(RadToDeg(c.y), 52.1, 1e-6);
}

// With limits of -180 to 180 and true-centre scrolling, a centre at -180 comes back after a zero
// pan at +180, the same meridian.
TEST(MapControl, PanByWrapsAtTheDateLine) {
    TShown s;
    TMap* m = s.C.wMap();
    m->SetGeoLimits({{-180, -80}, {180, 80}});
    m->SetScrollMode(smTRUECENTER);
    m->SetTrueCenter(DegToRad(-180), DegToRad(10));
    s.C.PanBy(0, 0);
    double x = 0, y = 0;
    ASSERT_TRUE(s.C.rMap()->Projection().GetTrueCenter(x, y));
    EXPECT_NEAR(RadToDeg(x), 180, 1e-6);
    EXPECT_NEAR(RadToDeg(y), 10, 1e-6);
}

// In the normal view the pan position follows the scroll range to within one unit; in print
// preview it is exactly what was given.
TEST(MapControl, PanToFollowsTheScrollRange) {
    TShown s;
    s.C.PanTo(2500, -2500);
    double x = 0, y = 0;
    s.C.GetPanPos(x, y);
    EXPECT_NEAR(x, 2500, 1);
    EXPECT_NEAR(y, -2500, 1);
    s.C.SetViewMode(vmPRINTPREVIEW);
    s.C.PanTo(30, 40);
    s.C.GetPanPos(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
}

} // namespace
} // namespace corvane
