// The result map form over a generated Voronoi-like coverage of 100,489 patches after a run with
// 100 terminals: RefreshMap, a full redraw of the frame, RefreshMap until the shown view has the
// finished drawing, "#shp" made from the coverage, the transit density colouring and Copy at
// 600 dpi of the ±1000 frame, with the peak resident memory and the machine's load average
// beside each.
#include "cell_coverage.h"
#include "memory_usage.h"

#include "app/map_form.h"
#include "engine/session.h"
#include "maps/map.h"
#include "maps/range_layer.h"
#include "maps/result_map_template.h"
#include "mapview/map_control.h"
#include "platform/clipboard.h"
#include "widgets/services.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

using namespace corvane;

namespace {

constexpr int kSide = 317;
constexpr int kTerminals = 100;

double LoadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

class TMemoryClipboard : public IClipboard {
public:
    int RegisterFormat(const QString& name) override { return int(qHash(name) & 0xFFFF); }
    void SetData(int format, const QByteArray& data) override { m_data[format] = data; }
    bool HasData(int format) const override { return m_data.contains(format); }
    QByteArray Data(int format) const override { return m_data.value(format); }
    void SetText(const QString&) override {}

private:
    QHash<int, QByteArray> m_data;
};

// Nothing waits on a user here.
class TBenchServices : public IAppServices {
public:
    QString OpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    bool ChooseFolder(QWidget*, const TFolderRequest&, TFolderChoice&) override { return false; }
    void ShowMessage(QWidget*, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    int ExecDialog(QDialog&) override { return QDialog::Rejected; }
    bool OpenDocument(const QString&) override { return false; }
    IClipboard& Clipboard() override { return m_clipboard; }
    void Beep(int, int) override {}

private:
    TMemoryClipboard m_clipboard;
};

// The form after a run, made once.
struct TRoad {
    TRoad() {
        const QString tlw = dir.filePath("corvane.tlw");
        MakeResultMapTemplate()->SaveAs(tlw);
        const QString shp = dir.filePath("cells.shp");
        bench::TCellCoverage(kSide, kSide, 2, false).Write(shp);
        form = std::make_unique<TMapForm>(services, nullptr, tlw);
        session = std::make_unique<TEngineSession>(form->ResultLayers());
        form->OpenMap();
        session->LoadCoverage(shp);
        form->CoverageLoaded();
        while (!session->TopologyReady())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        session->FinishTopology();
        std::mt19937 rng(5);
        TArrayOfInteger terminals;
        for (int k = 0; k < kTerminals; ++k)
            terminals.push_back(int(rng() % (kSide * kSide)));
        session->IncludeTerminals(terminals);
        form->ReactTerminalSetChanged(session->TerminalSet());
        session->StartRun();
        while (!session->RunCompleted())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        session->FinishRun();
        form->RunCollected(session->TransitDensity());
    }

    QTemporaryDir dir;
    TBenchServices services;
    std::unique_ptr<TMapForm> form;
    std::unique_ptr<TEngineSession> session;
};

// Freed before the application, whose fonts the form's widgets hold.
std::unique_ptr<TRoad> theRoad;

TRoad& Road() {
    if (!theRoad)
        theRoad = std::make_unique<TRoad>();
    return *theRoad;
}

template <typename Work> void Measure(benchmark::State& state, Work&& work) {
    TRoad& road = Road();
    malloc_trim(0);
    const double before = bench::ResidentMiB();
    bench::ResetPeakResident();
    const double load = LoadAverage();
    for (auto _ : state)
        work(road);
    state.counters["patches"] = road.form->SHPLayer->ObjCount();
    state.counters["peak_extra_MiB"] = bench::PeakResidentMiB() - before;
    state.counters["load_avg"] = load;
}

void BM_RefreshMap(benchmark::State& state) {
    Measure(state, [](TRoad& road) { road.form->RefreshMap(); });
}

// RefreshMap and the whole frame drawn again at 96 dpi (756 x 756 pixels), as a finished
// picture.
void BM_RefreshAndFullRedraw(benchmark::State& state) {
    Measure(state, [](TRoad& road) {
        road.form->RefreshMap();
        road.form->MC->wMap()->RasterExport(road.dir.filePath("redraw.bmp"), {}, 96, 24, 100,
                                            false);
    });
}

// Waits, serving the window's events, until the view shows the finished drawing of the map as
// it stands; the view looks for it every 10 ms.
void WaitDrawn(TMapControl1& view) {
    while (view.FrontGeneration() != view.Generation())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// RefreshMap on the form shown at 1000 x 720 pixels, up to the finished drawing on its view;
// the drawing thread's time counts in the CPU time.
void BM_RefreshAndViewRedraw(benchmark::State& state) {
    TMapForm& form = *Road().form;
    if (!form.isVisible()) {
        form.resize(1000, 720);
        form.show();
        WaitDrawn(*form.MC);
    }
    Measure(state, [](TRoad& road) {
        road.form->RefreshMap();
        WaitDrawn(*road.form->MC);
    });
    state.counters["view_px"] = double(form.MC->width()) * form.MC->height();
}

void BM_CoverageLoaded(benchmark::State& state) {
    Measure(state, [](TRoad& road) { road.form->CoverageLoaded(); });
}

void BM_ColorTransitDensity(benchmark::State& state) {
    Measure(state,
            [](TRoad& road) { road.form->ColorTransitDensity(road.session->TransitDensity()); });
}

void BM_Copy600Dpi(benchmark::State& state) {
    Measure(state, [](TRoad& road) { road.form->CopyToClipboardButtonClick(); });
    IClipboard& clipboard = Road().services.Clipboard();
    state.counters["png_MiB"] =
        double(clipboard.Data(clipboard.RegisterFormat(QStringLiteral("image/png"))).size()) /
        (1 << 20);
}

BENCHMARK(BM_RefreshMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAndFullRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RefreshAndViewRedraw)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_CoverageLoaded)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ColorTransitDensity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy600Dpi)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    theRoad.reset();
    benchmark::Shutdown();
    return 0;
}
