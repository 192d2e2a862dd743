/*
 * Exercises a map navigation frame wrapped around a map control: the magnification track bar and
 * edit box in scale and zoom modes, panning by keys, wheel, middle-button drag and track ball, the
 * legend splitter, bookmarks, and a frame with no map. Each test builds a TFramed fixture that
 * owns fake services, which record beeps and run scripted dialogs, plus the frame and the control
 * the frame is set up with. A generated squares map is attached after Setup, and the window is
 * shown and synced before any check. Tests mostly call the frame's handlers directly, then read
 * back the control's pan, scale or zoom and the frame's widgets.
 */
#include "maps/map.h"
#include "mapview/bookmark_dialog.h"
#include "mapview/map_control.h"
#include "mapview/map_navigation_frame.h"
#include "mapview/track_ball.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTest>

#include "map_view_fixture.h"
#include "support/fake_services.h"
#include "support/window_test_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::TFakeServices;
using testing::SquaresMap;

// Setup comes before AttachMap, and SyncControls(true) runs once the window is exposed, so the
// widgets reflect the attached map. The fixed client size keeps the pixel-based step sizes checked
// below repeatable.
struct TFramed {
    TFakeServices Services;
    TMapNavigationFrame Frame{nullptr, &Services};
    TMapControl1* C = new TMapControl1(nullptr, &Services);
    TFramed() {
        Frame.Setup(C, true);
        C->AttachMap(SquaresMap(2000));
        Frame.resize(522, 392);
        Frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Frame));
        Frame.SyncControls(true);
    }
    // Reads both pan coordinates from the control and returns y when Vertical is set, otherwise x.
    double Pan(bool Vertical) const {
        double x = 0, y = 0;
        C->GetPanPos(x, y);
        return Vertical ? y : x;
    }
};

// At scale 60000 the bar stands at position 21 of 0..29. One step up to 22 picks 50000, so higher
// positions mean smaller scale denominators, and the edit box follows the bar.
TEST(MapNavigationFrame, ScaleModeTrackBarOverTheScalePool) {
    TFramed f;
    f.C->SetScale(60000);
    f.Frame.SyncControls(true);
    EXPECT_EQ(f.Frame.MagnifTrackBar->maximum(), 29);
    EXPECT_EQ(f.Frame.MagnifTrackBar->value(), 21);
    EXPECT_EQ(f.Frame.MagnifEdit->text(), u"60000");
    f.Frame.MagnifTrackBar->setValue(22);
    EXPECT_EQ(f.C->rMap()->Scale(), 50000);
    EXPECT_EQ(f.Frame.MagnifEdit->text(), u"50000");
}

// MagnifButtonClick switches to zoom mode, where the bar spans 22 zoom pool entries (0..21).
// Moving from 10 to 13 gives zoom 2.0, which the edit box shows in percent as "200".
TEST(MapNavigationFrame, ZoomModeTrackBarOverTheZoomPool) {
    TFramed f;
    f.Frame.MagnifButtonClick();
    ASSERT_EQ(f.Frame.MagnifMode(), mmZOOM);
    EXPECT_EQ(f.Frame.MagnifTrackBar->maximum(), 21);
    EXPECT_EQ(f.Frame.MagnifTrackBar->value(), 10);
    EXPECT_EQ(f.Frame.MagnifSelStart, 10);
    EXPECT_EQ(f.Frame.MagnifSelEnd, 10);
    f.Frame.MagnifTrackBar->setValue(13);
    EXPECT_EQ(f.C->Zoom(), 2.0);
    EXPECT_EQ(f.Frame.MagnifEdit->text(), u"200");
}

// Enter commits the typed scale. 35000 is taken as typed and 500 ends up as 1000 without a beep.
// Text that is not a number beeps and leaves the scale unchanged. After every case the resulting
// scale is a member of the map's scale pool.
TEST(MapNavigationFrame, EditBoxEnterAndEscape) {
    TFramed f;
    struct TCase {
        QString Typed;
        double Scale;
        bool Beeps;
    };
    for (const TCase& c : {TCase{u"35000"_qs, 35000, false}, TCase{u"500"_qs, 1000, false},
                           TCase{u"abc"_qs, 1000, true}}) {
        // The beep count is taken before each case, so only that case's beep is counted.
        const size_t beeps = f.Services.Beeps.size();
        f.Frame.MagnifEdit->setText(c.Typed);
        // QLineEdit::setText clears the modified flag, so it is set again here as typing would set
        // it.
        f.Frame.MagnifEdit->setModified(true);
        EXPECT_TRUE(f.Frame.MagnifEditKey(Qt::Key_Return));
        EXPECT_EQ(f.C->rMap()->Scale(), c.Scale) << c.Typed.toStdString();
        EXPECT_EQ(f.Services.Beeps.size(), beeps + (c.Beeps ? 1 : 0));
        const TArrayOfInteger& pool = f.C->rMap()->ScalePool();
        EXPECT_NE(std::find(pool.begin(), pool.end(), int(c.Scale)), pool.end());
    }
    // In zoom mode, Escape throws away the typed "77", restores the current zoom 1.5 as "150" and
    // clears the modified flag.
    f.Frame.MagnifButtonClick();
    f.C->SetZoom(1.5);
    f.Frame.MagnifEdit->setText(u"77"_qs);
    EXPECT_TRUE(f.Frame.MagnifEditKey(Qt::Key_Escape));
    EXPECT_EQ(f.Frame.MagnifEdit->text(), u"150");
    EXPECT_FALSE(f.Frame.MagnifEdit->isModified());
    // A zoom typed in percent joins the zoom pool in order.
    f.Frame.MagnifEdit->setText(u"175"_qs);
    f.Frame.MagnifEdit->setModified(true);
    // Keypad Enter commits like Return. The pool grows from 22 to 23 entries and stays in
    // ascending order.
    f.Frame.MagnifEditKey(Qt::Key_Enter);
    EXPECT_EQ(f.C->Zoom(), 1.75);
    EXPECT_TRUE(std::is_sorted(f.Frame.ZoomPool().begin(), f.Frame.ZoomPool().end()));
    EXPECT_EQ(f.Frame.ZoomPool().size(), 23u);
}

// Each navigation key pans by one step, 625 map units at this window size, with a tolerance of 2.
// Home, End, PageUp and PageDown pan diagonally, and Control gives a fine step of 39. Up increases
// y, so map y grows upward. A handled key returns 0 and keeps IsNavigating true until ReactKeyUp.
TEST(MapNavigationFrame, KeysPanByTheScrollSteps) {
    TFramed f;
    struct TCase {
        int Key;
        Qt::KeyboardModifiers Shift;
        double dX, dY;
    };
    const TCase cases[] = {
        {Qt::Key_Left, {}, -625, 0},
        {Qt::Key_Right, {}, 625, 0},
        {Qt::Key_Up, {}, 0, 625},
        {Qt::Key_Down, {}, 0, -625},
        {Qt::Key_Home, {}, -625, 625},
        {Qt::Key_End, {}, -625, -625},
        {Qt::Key_PageUp, {}, 625, 625},
        {Qt::Key_PageDown, {}, 625, -625},
        {Qt::Key_Left, Qt::ControlModifier, -39, 0},
    };
    for (const TCase& c : cases) {
        const double x = f.Pan(false), y = f.Pan(true);
        EXPECT_EQ(f.Frame.ReactKeyDown(c.Key, c.Shift), 0);
        EXPECT_NEAR(f.Pan(false) - x, c.dX, 2) << c.Key;
        EXPECT_NEAR(f.Pan(true) - y, c.dY, 2) << c.Key;
        EXPECT_TRUE(f.Frame.IsNavigating());
        f.Frame.ReactKeyUp();
        EXPECT_FALSE(f.Frame.IsNavigating());
    }
    // Afterwards the scroll bars follow the pan: the horizontal bar equals x and the vertical bar
    // equals -y, because the bar grows downward while map y grows upward.
    EXPECT_NEAR(f.Frame.HorzScrollBar->value(), f.Pan(false), 1);
    EXPECT_NEAR(f.Frame.VertScrollBar->value(), -f.Pan(true), 1);
    const int pos = f.Frame.MagnifTrackBar->value();
    // Keypad plus and minus move the magnification bar one step each way. An unhandled key is
    // returned unchanged.
    EXPECT_EQ(f.Frame.ReactKeyDown(Qt::Key_Plus, Qt::KeypadModifier), 0);
    EXPECT_EQ(f.Frame.MagnifTrackBar->value(), pos + 1);
    EXPECT_EQ(f.Frame.ReactKeyDown(Qt::Key_Minus, Qt::KeypadModifier), 0);
    EXPECT_EQ(f.Frame.MagnifTrackBar->value(), pos);
    EXPECT_EQ(f.Frame.ReactKeyDown(Qt::Key_A, {}), int(Qt::Key_A));
}

// A -120 wheel notch over the map steps the bar down by one. Four deltas of +30 add up to one
// notch and step it back, so partial deltas accumulate. Over the bottom panel the event is
// accepted, but the magnification does not change.
TEST(MapNavigationFrame, WheelNotchesAddUpAndOutsideTheMapOnlyHandled) {
    TFramed f;
    const int pos = f.Frame.MagnifTrackBar->value();
    auto wheel = [&](QPoint at, int delta) {
        // Only the angle delta is set, vertically. The pixel delta stays empty, as it would for a
        // plain wheel.
        QWheelEvent e(at, f.Frame.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.Frame, &e);
        return e.isAccepted();
    };
    const QPoint inside = f.C->mapTo(&f.Frame, f.C->rect().center());
    EXPECT_TRUE(wheel(inside, -120));
    EXPECT_EQ(f.Frame.MagnifTrackBar->value(), pos - 1);
    for (int i = 0; i < 4; ++i)
        wheel(inside, 30);
    EXPECT_EQ(f.Frame.MagnifTrackBar->value(), pos);
    const QPoint outside = f.Frame.BottomPanel->geometry().center();
    EXPECT_TRUE(wheel(outside, 240));
    EXPECT_EQ(f.Frame.MagnifTrackBar->value(), pos);
}

// Panning happens only on MTrackTimerTimer ticks. A 1-pixel offset from the press point does not
// pan, while a 20-pixel offset pans right in x only. A further tick with no mouse movement pans
// the same distance again, so the speed depends on the offset, not on movement. HideNoPan is true
// while dragging, and releasing the button ends navigation.
TEST(MapNavigationFrame, MiddleButtonDragPansOnTheTimer) {
    TFramed f;
    f.Frame.MagnifButtonClick();
    QTest::mousePress(f.C, Qt::MiddleButton, {}, QPoint(100, 100));
    const double x0 = f.Pan(false), y0 = f.Pan(true);
    QTest::mouseMove(f.C, QPoint(101, 100));
    f.Frame.MTrackTimerTimer();
    EXPECT_EQ(f.Pan(false), x0);
    QTest::mouseMove(f.C, QPoint(120, 100));
    f.Frame.MTrackTimerTimer();
    const double x1 = f.Pan(false);
    EXPECT_GT(x1, x0);
    EXPECT_NEAR(f.Pan(true), y0, 1e-6);
    f.Frame.MTrackTimerTimer();
    EXPECT_NEAR(f.Pan(false) - x1, x1 - x0, 1);
    EXPECT_TRUE(f.C->HideNoPan());
    QTest::mouseRelease(f.C, Qt::MiddleButton, {}, QPoint(120, 100));
    EXPECT_FALSE(f.C->HideNoPan());
    EXPECT_FALSE(f.Frame.IsNavigating());
}

// On the frame's track ball, a left click zooms in one step and a right click zooms out one step.
// A standalone ball then reports each move as the change from the previous position: (5,5) to
// (8,5) gives (3,0), and the next move gives (0,4). Release calls OnEndMove once and clears
// Tracking.
TEST(MapNavigationFrame, TrackBallClicksZoomAndDragsMove) {
    TFramed f;
    const int pos = f.Frame.MagnifTrackBar->value();
    QTest::mouseClick(f.Frame.TrackBall, Qt::LeftButton, {}, QPoint(11, 11));
    EXPECT_EQ(f.Frame.MagnifTrackBar->value(), pos + 1);
    QTest::mouseClick(f.Frame.TrackBall, Qt::RightButton, {}, QPoint(11, 11));
    EXPECT_EQ(f.Frame.MagnifTrackBar->value(), pos);
    std::vector<std::pair<double, double>> moves;
    TTrackBall ball;
    ball.resize(22, 22);
    ball.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball));
    int ends = 0;
    ball.OnMove = [&](double dx, double dy) { moves.emplace_back(dx, dy); };
    ball.OnEndMove = [&] { ++ends; };
    QTest::mousePress(&ball, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(&ball, QPoint(8, 5));
    QTest::mouseMove(&ball, QPoint(8, 9));
    QTest::mouseRelease(&ball, Qt::LeftButton, {}, QPoint(8, 9));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], std::make_pair(3.0, 0.0));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(ball.Tracking);
}

// Giving the legend only 32 pixels in the splitter and then calling LegendSplitterMoved hides the
// legend panel.
TEST(MapNavigationFrame, LegendPaneHidesBelowItsMinimum) {
    TFramed f;
    f.Frame.SetLegendVisible(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.Frame.LegendPanel->isVisible());
    f.Frame.LegendPaintBox->repaint();
    f.Frame.LegendSplitter->setSizes({32, 450});
    f.Frame.LegendSplitterMoved();
    EXPECT_FALSE(f.Frame.LegendPanel->isVisible());
}

// The scripted dialog names the bookmark and accepts it. The bookmark keeps the current scale
// 250000, both keep flags and the control's width. The rebuilt menu has five actions, with the
// bookmark at index 2, and triggering it restores 250000 from 40000.
TEST(MapNavigationFrame, BookmarkAddedHereAndChosenFromTheMenu) {
    TFramed f;
    f.C->SetScale(250000);
    f.Services.DialogScripts.push_back([](QDialog& d) {
        auto& b = static_cast<TMapBookmarkDialog&>(d);
        b.NameEdit->setText(u"Tu"_qs);
        b.accept();
        return b.result();
    });
    f.Frame.AddBookmarkHere(true);
    ASSERT_EQ(f.C->rMap()->Bookmarks().size(), 1u);
    const TMapBookmark b = f.C->rMap()->Bookmarks()[0];
    EXPECT_EQ(b.Name, u"Tu");
    EXPECT_EQ(b.Scale, 250000);
    EXPECT_TRUE(b.KeepCenter && b.KeepScale);
    EXPECT_EQ(b.ControlWidth, f.C->width());
    f.C->SetScale(40000);
    f.Frame.BuildBookmarksMenu();
    const QList<QAction*> items = f.Frame.BookmarksMenu->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), u"Znaczniki...");
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(items[4]->text(), u"Nowy...");
    items[2]->trigger();
    EXPECT_EQ(f.C->rMap()->Scale(), 250000);
    f.C->repaint();
    // Polls every 10 ms, at most 3000 times (30 s), until the control's FrontGeneration equals its
    // Generation, before focusing it and saving the screenshot.
    for (int i = 0; i < 3000 && f.C->FrontGeneration() != f.C->Generation(); ++i)
        QTest::qWait(10);
    f.C->setFocus();
    test::SaveScreenshot(f.Frame, u"map_navigation_frame"_qs);
}

// The control here gets no services and no map, and Setup is passed false. A key comes back
// unhandled, the remaining handlers return without effect, no dialog opens and the control still
// has no map.
TEST(MapNavigationFrame, EveryHandlerDoesNothingWithoutAMap) {
    TFakeServices services;
    TMapNavigationFrame frame(nullptr, &services);
    TMapControl1* c = new TMapControl1;
    frame.Setup(c, false);
    EXPECT_EQ(frame.ReactKeyDown(Qt::Key_Left, {}), int(Qt::Key_Left));
    frame.MagnifTrackBar->setValue(5);
    frame.TrackBallMove(3, 3);
    frame.TrackBallZoomIn();
    frame.MTrackTimerTimer();
    frame.AddBookmarkHere(true);
    frame.CenterToSelection(true);
    frame.FocusToPrintPage(90);
    EXPECT_FALSE(frame.IsNavigating());
    EXPECT_TRUE(services.Dialogs.isEmpty());
    EXPECT_EQ(c->rMap(), nullptr);
}

} // namespace
} // namespace corvane
