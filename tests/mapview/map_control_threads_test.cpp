#include "engine/job_gate.h"
#include "maps/map.h"
#include "mapview/map_control.h"
#include "platform/threads.h"

#include <QImage>
#include <QTest>

#include "map_view_fixture.h"
#include "support/window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace corvane {
namespace {

using testing::SquaresMap;

// Windows of the size of the program's map page: above about 400 x 250 pixels the platform fills
// and converts on a pool of its own threads, which these tests must run beside.
const QSize kWindowSize(800, 600);
const QSize kResizedSize(640, 480);

// Paints and waits until the front image is the current generation's (a hang check only).
bool WaitDrawn(TMapControl1& c) {
    c.repaint();
    for (int i = 0; i < 6000 && c.FrontGeneration() != c.Generation(); ++i)
        QTest::qWait(10);
    return c.FrontGeneration() == c.Generation();
}

QImage SingleThreaded(TMapControl1& c) {
    return TMapDrawThread::Render(*c.rMap(), c.MakeSnapshot(), nullptr, {}).Image;
}

int NonWhite(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
}

struct TShownControl {
    TMapControl1 C;
    explicit TShownControl(int objects) {
        C.AttachMap(SquaresMap(objects));
        C.resize(kWindowSize);
        C.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&C));
    }
};

// A layer whose drawing fails while Broken is set, as a kind with a fault would.
class TFailingLayer : public TMapLayer {
public:
    void Draw(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
              const TLayerDrawBreakFunc& BreakFunc, bool PanHideForChildren,
              bool ForPrint) override {
        if (Broken)
            throw std::runtime_error("layer fault");
        TMapLayer::Draw(VP, Proj, VisiRect, BreakFunc, PanHideForChildren, ForPrint);
    }
    bool Broken = false;
};

// A layer whose drawing waits at Gate until the test opens it or the drawing is stopped, so
// that a drawing is known to be under way, however fast the machine draws the rest.
class TGatedLayer : public TMapLayer {
public:
    void Draw(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
              const TLayerDrawBreakFunc& BreakFunc, bool PanHideForChildren,
              bool ForPrint) override {
        PassGate(Gate, BreakFunc);
        TMapLayer::Draw(VP, Proj, VisiRect, BreakFunc, PanHideForChildren, ForPrint);
    }
    // Replaced only through wMap, with no drawing under way.
    TJobGatePtr Gate = std::make_shared<TJobGate>();
};

// A shown control whose map ends with a gated layer, its gate closed.
struct TGatedControl : TShownControl {
    TGatedLayer* Layer;
    explicit TGatedControl(int objects) : TShownControl(objects) {
        auto layer = std::make_unique<TGatedLayer>();
        Layer = layer.get();
        C.wMap()->AddLayer(std::move(layer));
    }
};

// The nice level of a running thread of this process, by its kernel id; -100 when unknown.
int NiceOf(int threadId) {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
    return errno == 0 ? nice : -100;
}

TEST(MapControlThreads, DrawingThreadsRunAtTheDrawingPriority) {
    // The levels add to the one the process started at, its first thread's.
    const int start = NiceOf(getpid());
    const auto lowered = [start](int by) { return std::min(start + by, 19); };
    TGatedControl s(300);
    EXPECT_EQ(s.C.DrawingPriority(), TThreadPriority::tpNormal);
    s.C.SetDrawingPriority(TThreadPriority::tpLower);
    s.C.repaint();
    s.Layer->Gate->WaitReached();
    const int held = s.C.DrawingThreadId();
    ASSERT_NE(held, 0);
    EXPECT_EQ(NiceOf(held), lowered(5));

    // The held drawing is lowered at once, and the next drawing starts there.
    s.C.SetDrawingPriority(TThreadPriority::tpLowest);
    EXPECT_EQ(s.C.DrawingPriority(), TThreadPriority::tpLowest);
    EXPECT_EQ(NiceOf(held), lowered(15));
    s.Layer->Gate->Open();
    ASSERT_TRUE(WaitDrawn(s.C));
    EXPECT_EQ(s.C.DrawingThreadId(), 0);

    s.C.wMap();
    s.Layer->Gate = std::make_shared<TJobGate>();
    s.C.repaint();
    s.Layer->Gate->WaitReached();
    ASSERT_NE(s.C.DrawingThreadId(), 0);
    EXPECT_EQ(NiceOf(s.C.DrawingThreadId()), lowered(15));
    s.Layer->Gate->Open();
    ASSERT_TRUE(WaitDrawn(s.C));
}

TEST(MapControlThreads, ALayerThatThrowsEndsTheDrawingIncompleteAndKeepsThePicture) {
    std::unique_ptr<TMap> map = SquaresMap(300);
    auto failing = std::make_unique<TFailingLayer>();
    TFailingLayer* layer = failing.get();
    map->AddLayer(std::move(failing));
    TMapControl1 c;
    QWidget progress;
    c.SetDrawingProgressControl(&progress);
    c.AttachMap(std::move(map));
    c.resize(kWindowSize);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    ASSERT_TRUE(WaitDrawn(c));
    ASSERT_TRUE(c.DrawingComplete);
    const QImage before = c.FrontImage();

    c.wMap();
    layer->Broken = true;
    c.repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.IsDrawing() && c.LastDrawTime == -999; }, 60000));
    EXPECT_FALSE(c.DrawingComplete);
    EXPECT_NE(c.FrontGeneration(), c.Generation());
    EXPECT_EQ(c.FrontImage(), before);
    EXPECT_EQ(progress.palette().color(QPalette::Window), QColor(0xDD, 0x99, 0x99));
    // A paint does not start the failing drawing again and again.
    c.repaint();
    EXPECT_FALSE(c.IsDrawing());

    c.wMap();
    layer->Broken = false;
    ASSERT_TRUE(WaitDrawn(c));
    EXPECT_TRUE(c.DrawingComplete);
    EXPECT_EQ(c.FrontImage(), before);
}

TEST(MapControlThreads, FinalImageEqualsSingleThreadedRenderOfItsSnapshot) {
    TShownControl s(3000);
    ASSERT_TRUE(WaitDrawn(s.C));
    EXPECT_TRUE(s.C.DrawingComplete);
    const QImage front = s.C.FrontImage();
    EXPECT_EQ(front.size(), kWindowSize);
    EXPECT_GT(NonWhite(front), 5000);
    EXPECT_EQ(front, SingleThreaded(s.C));
    // A cleared stamp draws the same view again.
    s.C.ClearBitmapStamp();
    EXPECT_NE(s.C.FrontGeneration(), s.C.Generation());
    ASSERT_TRUE(WaitDrawn(s.C));
    EXPECT_EQ(s.C.FrontImage(), front);
    test::SaveScreenshot(s.C, QStringLiteral("map_control"));
}

TEST(MapControlThreads, ChangeDuringLongDrawingStopsItAndNeverShowsIt) {
    TGatedControl s(3000);
    s.C.repaint();
    ASSERT_TRUE(s.C.IsDrawing());
    const uint64_t before = s.C.Generation();
    s.C.wMap();
    EXPECT_FALSE(s.C.IsDrawing());
    EXPECT_GT(s.C.Generation(), before);
    QTest::qWait(20);
    EXPECT_NE(s.C.FrontGeneration(), before);
    // cMap waits for the drawing of the new generation to end.
    s.Layer->Gate->Open();
    EXPECT_EQ(s.C.cMap(), s.C.rMap());
}

TEST(MapControlThreads, ZoomDuringDrawingEndsInARedrawAtTheNewZoom) {
    TGatedControl s(3000);
    s.C.ZoomFlash = true;
    s.C.repaint();
    ASSERT_TRUE(s.C.IsDrawing());
    s.C.SetZoom(2.0);
    s.Layer->Gate->Open();
    ASSERT_TRUE(WaitDrawn(s.C));
    EXPECT_EQ(s.C.MakeSnapshot().Zoom, 2.0);
    EXPECT_EQ(s.C.FrontImage(), SingleThreaded(s.C));
    EXPECT_EQ(s.C.ZoomFlashFactor, 1.0);
    EXPECT_FALSE(s.C.ZoomFlashState().Active);
}

TEST(MapControlThreads, ResizeAndCloseDuringDrawing) {
    TGatedControl s(3000);
    s.C.repaint();
    ASSERT_TRUE(s.C.IsDrawing());
    s.C.resize(kResizedSize);
    s.Layer->Gate->Open();
    ASSERT_TRUE(WaitDrawn(s.C));
    EXPECT_EQ(s.C.FrontImage().size(), kResizedSize);
    s.C.wMap();
    s.Layer->Gate = std::make_shared<TJobGate>();
    s.C.repaint();
    ASSERT_TRUE(s.C.IsDrawing());
    s.C.Close();
    EXPECT_FALSE(s.C.IsDrawing());
    EXPECT_EQ(s.C.rMap(), nullptr);
    QTest::qWait(20);
    EXPECT_TRUE(s.C.FrontImage().isNull());
}

TEST(MapControlThreads, DrawLockHeldByALegendPaintDoesNotDeadlock) {
    TShownControl s(20000);
    std::mutex lock;
    s.C.SetDrawLock(&lock);
    lock.lock();
    s.C.repaint();
    QTest::qWait(50);
    // The drawing waits for the lock; the GUI thread goes on and a second paint only blits.
    EXPECT_TRUE(s.C.IsDrawing());
    s.C.repaint();
    lock.unlock();
    ASSERT_TRUE(WaitDrawn(s.C));
    EXPECT_EQ(s.C.FrontImage(), SingleThreaded(s.C));
    // Held while the control stops a drawing waiting for it, the lock would hang; held briefly
    // with try_lock as the legend does, nothing waits.
    s.C.wMap();
    s.C.repaint();
    for (int i = 0; i < 20; ++i) {
        if (lock.try_lock()) {
            QTest::qWait(1);
            lock.unlock();
        }
        QTest::qWait(2);
    }
    ASSERT_TRUE(WaitDrawn(s.C));
}

TEST(MapControlThreads, StressOfZoomPanAndChangesEndsCleanly) {
    TShownControl s(200000);
    const double zooms[] = {0.5, 1.0, 2.0, 4.0};
    for (int i = 0; i < 10000; ++i) {
        switch (i % 4) {
        case 0:
            s.C.SetZoom(zooms[(i / 4) % 4]);
            break;
        case 1:
            s.C.PanBy((i % 7) - 3, (i % 5) - 2);
            break;
        case 2:
            s.C.wMap();
            break;
        default:
            s.C.PanByMilimeters((i % 3) - 1, (i % 3) - 1);
        }
        if (i % 40 == 0)
            s.C.repaint();
        if (i % 64 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitDrawn(s.C));
    EXPECT_EQ(s.C.FrontImage(), SingleThreaded(s.C));
}

} // namespace
} // namespace corvane
