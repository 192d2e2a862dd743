// The browser grid: sorting 100,000 rows by a numeric and by a text column, and painting a
// travel-matrix-shaped grid of 20,000 patches.
#include "quiet_services.h"
#include "tests/support/offscreen.h"

#include "foundation/text/locale_service.h"
#include "platform/clipboard.h"
#include "widgets/generic_grid.h"
#include "widgets/style.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

using namespace corvane;

namespace {

constexpr int kRows = 100000;
constexpr int kPatches = 20000;

bench::TQuietServices g_services;

// Column 1 a number, column 2 a list of vertex numbers made anew for every cell as the
// shared-borders grid does.
class TSortGrid : public TGenericGrid {
public:
    // The fixed seed 7 gives the same values and vertex lists on every run, so the numeric and
    // text sorts work over identical rows; 1 to 4 vertices per row, each from 1 to 5000.
    TSortGrid() : TGenericGrid(g_services) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> value(0, 1e6);
        std::uniform_int_distribution<int> vertex(1, 5000), count(1, 4);
        for (int r = 0; r < kRows; ++r) {
            Values.push_back(value(random));
            std::vector<int> points(static_cast<size_t>(count(random)));
            for (int& p : points)
                p = vertex(random);
            Points.push_back(std::move(points));
        }
        SetColCount(3);
        Setup();
    }
    // The row count is set before the base Reset runs, kRows + 1 rows in all, while Values and
    // Points hold kRows entries.
    void Reset() override {
        SetRowCount(kRows + 1);
        TGenericGrid::Reset();
    }
    QString HeaderText(int c) const override {
        return c == 1 ? QStringLiteral("Value") : c == 2 ? QStringLiteral("Obj1.Pt") : QString();
    }
    // Column 0 is the row number, column 1 the value in the locale's format, and column 2 the
    // vertex list joined anew on each call, e.g. {12, 7} gives "12, 7".
    QString CellText(int c, int r) const override {
        if (c == 0)
            return QString::number(r);
        if (c == 1)
            return LocaleFloatToStr(Values[static_cast<size_t>(r)]);
        QString text;
        for (int p : Points[static_cast<size_t>(r)]) {
            if (!text.isEmpty())
                text += QStringLiteral(", ");
            text += QString::number(p);
        }
        return text;
    }
    // Order 1 compares the stored doubles directly, so the numeric sort never formats or parses
    // text; every other order goes to the base comparison, which for column 2 means building the
    // lists above.
    bool CellLess(int a, int b, int order) const override {
        if (order == 1)
            return Values[static_cast<size_t>(a)] < Values[static_cast<size_t>(b)];
        return TGenericGrid::CellLess(a, b, order);
    }

    std::vector<double> Values;
    std::vector<std::vector<int>> Points;
};

// A square matrix of patch pairs: "-" on the diagonal, "∞" where no border is shared.
class TMatrixGrid : public TGenericGrid {
public:
    TMatrixGrid() : TGenericGrid(g_services) {
        SetColCount(kPatches + 1);
        Setup();
    }
    void Reset() override {
        SetRowCount(kPatches + 1);
        TGenericGrid::Reset();
    }
    // Column c stands for patch c - 1, so the diagonal cell of row r is column r + 1.
    QString HeaderText(int c) const override { return c == 0 ? QString() : QString::number(c - 1); }
    QString CellText(int c, int r) const override {
        if (c == 0)
            return QString::number(r);
        if (c - 1 == r)
            return QStringLiteral("-");
        // The product wraps in unsigned arithmetic; about one cell in seven then gets a number, (h
        // % 100000) / 7 below 14286, and the rest show "∞".
        const unsigned h = static_cast<unsigned>(r) * 2654435761u ^ static_cast<unsigned>(c);
        if (h % 7 != 0)
            return QStringLiteral("∞");
        return LocaleFloatToStr((h % 100000) / 7.0);
    }
};

// Argument 1 sorts by the number, 2 by the text.
void BM_SortColumn(benchmark::State& state) {
    TSortGrid grid;
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Setup runs inside the timed loop, so its cost is counted with each sort.
        grid.Setup();
        grid.FixedCellClick(column, 0);
    }
    state.SetLabel(column == 1 ? "numeric" : "text");
    state.counters["rows"] = kRows;
}

void BM_PaintTravelMatrix(benchmark::State& state) {
    TMatrixGrid grid;
    grid.resize(1280, 800);
    // The grid is shown and events processed so the scroll bars have their ranges before they are
    // moved to the middle of the 20,001 x 20,001 cells.
    grid.show();
    QApplication::processEvents();
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum() / 2);
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
    QImage frame(grid.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // Each frame a little further, so nothing is served from the last one.
        grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->value() +
                                             (++step % 2 ? 64 : -64));
        // An odd step adds 64 and an even one subtracts it, so the view swings between two
        // positions instead of drifting to the scroll bar's end; render paints into the image, not
        // the screen.
        grid.render(&frame);
    }
    state.counters["columns"] = kPatches;
}

// Wall time is measured, not the CPU time of the calling thread.
BENCHMARK(BM_SortColumn)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintTravelMatrix)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Called before QApplication is built, since Qt picks its platform then.
    corvane::testing::UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    ApplySlateClassico(app);
    // Runs after QApplication has taken its own options from the command line.
    benchmark::Initialize(&argc, argv);
    std::printf("Sorting %d rows; painting %d x %d cells\n", kRows, kPatches, kPatches);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
