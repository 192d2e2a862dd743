#include "app/main_form.h"
#include "app/map_form.h"
#include "app/paths_form.h"
#include "app/result_map_form.h"
#include "app/shp_browser_form.h"
#include "engine/session.h"
#include "foundation/text/locale_service.h"
#include "maps/range_layer.h"
#include "mapview/map_control.h"
#include "mapview/map_navigation_frame.h"

#include "block_coverage.h"
#include "support/fake_services.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

constexpr int kWaitMs = 60000;
const QSize kMapSize(800, 600);

// Starts a drawing of the map as it stands and leaves it running.
void StartDrawing(TMapControl1& view) {
    view.ClearBitmapStamp();
    view.repaint();
}

// The view has drawn the map as it stands (a hang check only).
bool Drawn(TMapControl1& view) {
    return QTest::qWaitFor(
        [&] { return view.FrontGeneration() == view.Generation() && view.DrawingComplete; },
        kWaitMs);
}

// Every engine call of the main window that fills or frees the layers of the result map, made
// while the map draws them, with the diagnostic layers shown so that every result layer is read.
// The drawing must be stopped first (ThreadSanitizer sees the race otherwise), and the map is
// drawn again afterwards.
//
// Only the map is shown, floating at the size of the program's map page. The main window's timer
// does not run while it is hidden; its first tick and the finishing calls are made here.
TEST(MapFormThreads, TheEngineChangesTheResultLayersOnlyWhileTheMapDrawsNothing) {
    TScopedFormatSettings locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    QTemporaryDir dir;
    TFakeServices services;
    TCorvaneMainForm form(services);
    form.TimerTimer();
    auto& map = dynamic_cast<TMapForm&>(form.MapForm->Form());
    ASSERT_NE(map.Map(), nullptr) << services.Messages.join(u'|').toStdString();
    ASSERT_EQ(form.BrowsersPageControl->currentWidget(), form.MapSheet);
    form.DetachButtonClick();
    map.resize(kMapSize);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    map.ViewDiagnostics->setChecked(true);
    map.ViewDiagnosticsClick();
    TMapControl1& view = *map.MC;
    ASSERT_TRUE(Drawn(view));

    const auto load = [&](const QString& name) {
        services.FileAnswers.push_back(WriteCoverage(dir.path(), name, BlockSpec(24)));
        StartDrawing(view);
        form.SHPLoadButton->click();
        ASSERT_TRUE(Drawn(view));
        ASSERT_EQ(map.NodesLayer->ObjCount(), 24 * 24 + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.Session().TopologyReady(); }, kWaitMs));
        StartDrawing(view);
        form.FinishTopology(false);
        ASSERT_TRUE(Drawn(view));
        ASSERT_GT(map.BordersLayer->ObjCount(), 0);
    };
    load(QStringLiteral("first"));

    TSHPGrid& grid = *form.SHPBrowserForm->Grid;
    grid.SetSelection({1, 1, 1, 200});
    grid.TSetInclude();
    StartDrawing(view);
    form.RunButton->click();
    ASSERT_TRUE(Drawn(view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Session().RunCompleted(); }, kWaitMs));
    StartDrawing(view);
    form.FinishRun(false);
    ASSERT_TRUE(Drawn(view));
    EXPECT_EQ(map.PathsLayer->ObjCount(), 199);
    EXPECT_TRUE(services.Messages.isEmpty()) << services.Messages.join(u'|').toStdString();

    StartDrawing(view);
    form.PathsForm->ClearButton->click();
    ASSERT_TRUE(Drawn(view));
    EXPECT_EQ(map.PathsLayer->ObjCount(), 0);

    load(QStringLiteral("second"));
}

} // namespace
} // namespace corvane::test
