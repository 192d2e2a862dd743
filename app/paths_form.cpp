/*
 * Shows the MST paths of the last run in a grid above the session's run log. TPathsGrid builds a
 * TPaths snapshot in Reset and from then on reads only that snapshot, by physical row, for cell
 * texts, sorting and clicks. A click on a path row asks the result map to select that path.
 * TPathsForm refreshes the grid from the session only while no run is active. It writes every log
 * line through the session and then shows the whole log again.
 */
#include "app/paths_form.h"

#include "app/browser_cells.h"
#include "app/result_map.h"
#include "engine/run_log.h"
#include "engine/session.h"
#include "foundation/text/locale_service.h"
#include "widgets/fonts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace corvane {

// What the grid shows: entry k of each list belongs to path k.
struct TPathsGrid::TPaths {
    TPathEnumeration Paths;
    TArrayOfWeight Weights;
    // The path's patches joined by ", ", and how many there are.
    std::vector<QString> PathTexts;
    // The number of patches in each path; the "No Steps" column shows this count less one.
    TArrayOfInteger NodeCounts;
};

TPathsGrid::TPathsGrid(IAppServices& services, QWidget* parent)
    : TGenericGrid(services, parent), m_paths(std::make_shared<const TPaths>()) {
    setObjectName(QStringLiteral("PGrid"));
}

TPathsGrid::~TPathsGrid() = default;

int TPathsGrid::PathCount() const {
    return static_cast<int>(m_paths->Paths.size());
}

void TPathsGrid::Setup() {
    SetColCount(6);
    // The header row plus at least one data row: with no paths the grid keeps one empty row, and 3
    // paths give 4 rows.
    SetRowCount(std::max(PathCount(), 1) + 1);
    TGenericGrid::Setup();
}

void TPathsGrid::Reset(const TPathEnumeration& aPaths, const TArrayOfWeight& aWeights,
                       const TPathsGenerator* generator) {
    // The snapshot is filled completely before it replaces the old one, so the grid never reads a
    // half-built snapshot.
    auto paths = std::make_shared<TPaths>();
    paths->Paths = aPaths;
    paths->Weights = aWeights;
    const size_t n = aPaths.size();
    paths->PathTexts.resize(n);
    // Without a generator, the path texts stay empty and the counts stay 0, so those paths show no
    // patches and 0 steps.
    paths->NodeCounts.resize(n, 0);
    if (generator) {
        for (size_t k = 0; k < n; ++k) {
            // This is the only place the generator is read; its patch list for path k is copied
            // into the snapshot.
            const TNodePath path = generator->NodePathOfEnum(static_cast<int>(k), aPaths);
            paths->PathTexts[k] = JoinedNumbers(path);
            paths->NodeCounts[k] = static_cast<int>(path.size());
        }
    }
    m_paths = std::move(paths);
    SetRowCount(std::max(PathCount(), 1) + 1);
    TGenericGrid::Reset();
}

QString TPathsGrid::HeaderText(int c) const {
    // The unnamed first column holds the row number.
    static const QStringList headers{QString(),
                                     QStringLiteral("Obj1"),
                                     QStringLiteral("Obj2"),
                                     QStringLiteral("Path"),
                                     QStringLiteral("Weight"),
                                     QStringLiteral("No Steps")};
    return headers.value(c);
}

QString TPathsGrid::CellText(int c, int r) const {
    const TPaths& p = *m_paths;
    // When row r has no path, such as the empty row of an empty grid, every cell is blank.
    const TPathEnumRecord* path = ItemAt(p.Paths, r);
    if (!path)
        return QString();
    // k also indexes PathTexts and NodeCounts, which Reset sized to the number of paths.
    const size_t k = static_cast<size_t>(r);
    switch (c) {
    case 0:
        return QString::number(r);
    case 1:
        return QString::number(path->ObjIndex1);
    case 2:
        return QString::number(path->ObjIndex2);
    case 3:
        return p.PathTexts[k];
    case 4: {
        const double* weight = ItemAt(p.Weights, r);
        return weight ? NumberText(*weight) : QString();
    }
    case 5:
        // Steps are the links between consecutive patches, so 4 patches give 3 steps; an empty
        // path shows 0, not -1.
        return QString::number(std::max(p.NodeCounts[k] - 1, 0));
    default:
        return QString();
    }
}

// order is the column being sorted. Rows without a path fall back to the base grid's order.
bool TPathsGrid::CellLess(int a, int b, int order) const {
    const TPaths& p = *m_paths;
    const TPathEnumRecord* x = ItemAt(p.Paths, a);
    const TPathEnumRecord* y = ItemAt(p.Paths, b);
    if (!x || !y)
        return TGenericGrid::CellLess(a, b, order);
    switch (order) {
    case 1:
        // Column 1 sorts by the first object and breaks ties with the second; column 2 uses the
        // reverse order.
        return std::pair(x->ObjIndex1, x->ObjIndex2) < std::pair(y->ObjIndex1, y->ObjIndex2);
    case 2:
        return std::pair(x->ObjIndex2, x->ObjIndex1) < std::pair(y->ObjIndex2, y->ObjIndex1);
    case 3:
        // Path texts compare by locale, not by code point.
        return LocaleCompareStr(p.PathTexts[static_cast<size_t>(a)],
                                p.PathTexts[static_cast<size_t>(b)]) < 0;
    case 4: {
        const double* v = ItemAt(p.Weights, a);
        const double* w = ItemAt(p.Weights, b);
        // If either row has no weight, rows keep their row order.
        return v && w ? *v < *w : a < b;
    }
    case 5:
        // Sorting by node count gives the same order as sorting by the steps shown.
        return p.NodeCounts[static_cast<size_t>(a)] < p.NodeCounts[static_cast<size_t>(b)];
    default:
        return a < b;
    }
}

void TPathsGrid::ReactClick() {
    // The row is also checked against PathCount, because the empty row of a grid without paths
    // still counts in RowCount.
    if (!fBlockClickBack && refResultMap && RowCount() > 1) {
        const int p = PhRow();
        if (p >= 0 && p < PathCount())
            refResultMap->SelectPath(p);
    }
    // The base grid's click handling runs in every case, after any path was selected.
    TGenericGrid::ReactClick();
}

TPathsForm::TPathsForm(IAppServices& services, TEngineSession& session, QWidget* parent)
    : TBrowserForm(QStringLiteral("PathsForm"), QStringLiteral("MST Paths"), parent),
      m_session(session) {
    const QFont gridFont = UiFont(QStringLiteral("Lucida Console"), 12);
    auto* layout = new QVBoxLayout(&Body());
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Vertical, &Body());
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(4);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1);

    TopPanel = new QWidget(Splitter1);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    auto* top = new QVBoxLayout(TopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    Label1 = new QLabel(QStringLiteral("Minimum Spanning Tree Paths"), TopPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(UiFont(QStringLiteral("Segoe UI Semilight"), 17));
    top->addWidget(Label1);
    AllPathsGridPlaceholder =
        NewGridPlaceholder(QStringLiteral("AllPathsGridPlaceholder"), TopPanel);
    top->addWidget(AllPathsGridPlaceholder, 1);
    PGrid = new TPathsGrid(services, AllPathsGridPlaceholder);
    AllPathsGridPlaceholder->layout()->addWidget(PGrid);
    PGrid->Setup();

    BottomPanel = new QWidget(Splitter1);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottom = new QGridLayout(BottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    StatsMemo = new QPlainTextEdit(BottomPanel);
    StatsMemo->setObjectName(QStringLiteral("StatsMemo"));
    StatsMemo->setReadOnly(true);
    StatsMemo->setFrameShape(QFrame::NoFrame);
    StatsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    StatsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StatsMemo->setFont(gridFont);
    StatsMemo->setMinimumHeight(40);
    ClearButton = new QPushButton(QStringLiteral("Clear Results"), BottomPanel);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    ClearButton->setFixedSize(84, 20);
    ClearButton->setAutoDefault(false);
    // Over the memo's top right corner, beside its scroll bar.
    auto* corner = new QHBoxLayout;
    // The right margin is the scroll bar's width plus 2, so the button sits left of the memo's
    // scroll bar, which is always on.
    corner->setContentsMargins(0, 2, StatsMemo->verticalScrollBar()->sizeHint().width() + 2, 0);
    corner->addWidget(ClearButton);
    bottom->addWidget(StatsMemo, 0, 0);
    // The button shares the memo's cell, aligned top-right, so it lies over the memo; raise keeps
    // it drawn above the memo.
    bottom->addLayout(corner, 0, 0, Qt::AlignTop | Qt::AlignRight);
    ClearButton->raise();
    // The form only passes the click on; the clearing is done by whoever receives the signal.
    connect(ClearButton, &QPushButton::clicked, this, [this] { emit ClearResultsClicked(); });

    Splitter1->addWidget(TopPanel);
    Splitter1->addWidget(BottomPanel);
    // The bottom panel takes any height gained when the form is resized.
    Splitter1->setStretchFactor(1, 1);
    resize(720, 600);
    // The 600-pixel height minus the top panel's 309 and the 4-pixel handle.
    Splitter1->setSizes({309, 600 - 309 - 4});
    RefreshLog();
}

void TPathsForm::Reset() {
    // A run's job writes the trees of the generator the paths come from.
    if (!m_session.RunActive())
        PGrid->Reset(m_session.MSTPaths(), m_session.MSTPathWeights(), m_session.PathsGenerator());
    // The grid is repainted and the log is refreshed even during a run.
    PGrid->Repaint();
    RefreshLog();
}

void TPathsForm::AddLog(const QString& s, bool newLineBefore) {
    // The session holds the log; the memo only shows a copy of it.
    m_session.RunLog(s, newLineBefore);
    RefreshLog();
}

void TPathsForm::AddStatistics() {
    const TPathsGenerator* generator = m_session.PathsGenerator();
    // Without a generator, or while a run is under way, nothing is added.
    if (!generator || m_session.RunActive())
        return;
    const TPathEnumeration& paths = m_session.MSTPaths();
    const TPathStatistics stats = PathStatistics(*generator, paths, m_session.MSTPathWeights());
    // The block is built from the statistics, the number of paths and the number of terminals in
    // the terminal set.
    for (const QString& line : StatisticsLines(stats, static_cast<int>(paths.size()),
                                               m_session.TerminalSet().TrueCount()))
        m_session.RunLog(line);
    RefreshLog();
}

void TPathsForm::RefreshLog() {
    // The whole log replaces the memo's text, and the view moves to the end so the newest line
    // shows.
    StatsMemo->setPlainText(m_session.Log().join(u'\n'));
    StatsMemo->verticalScrollBar()->setValue(StatsMemo->verticalScrollBar()->maximum());
}

} // namespace corvane
