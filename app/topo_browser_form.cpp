/*
 * Shows the collected topology in two grids side by side, under a white strip of two summary
 * labels. TAdjacencyGrid lists each patch's neighbours from a copy of the adjacency taken at
 * Setup, so it shows a newly collected topology only after Setup runs again. TConnectivityGrid
 * reads the session's connection list on every call and bounds each access by ConnectionCount,
 * which is zero until a topology is collected. A click on a connection row selects that border on
 * the result map.
 */
#include "app/topo_browser_form.h"

#include "app/browser_cells.h"
#include "app/result_map.h"
#include "engine/session.h"
#include "engine/topology.h"
#include "widgets/fonts.h"

#include <QLabel>
#include <QPalette>
#include <QSplitter>
#include <QVBoxLayout>

namespace corvane {

namespace {

// A shared empty list that Adj points to whenever no topology is collected, so Adj is never null
// and its size is then 0.
const std::shared_ptr<const TGraphAdjacencyIndexList> kNoAdjacency =
    std::make_shared<const TGraphAdjacencyIndexList>();

// A captioned panel holding a grid's placeholder.
QWidget* GridPanel(const QString& name, QLabel*& label, const QString& caption,
                   QWidget*& placeholder, const QString& placeholderName, QWidget* parent) {
    // Returns the panel and hands back its caption label and grid placeholder through the
    // reference parameters; the placeholder takes all spare height (stretch 1).
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    label = new QLabel(caption, panel);
    label->setFont(UiFont(QStringLiteral("Segoe UI Semilight"), 17));
    layout->addWidget(label);
    placeholder = NewGridPlaceholder(placeholderName, panel);
    layout->addWidget(placeholder, 1);
    return panel;
}

} // namespace

TAdjacencyGrid::TAdjacencyGrid(IAppServices& services, const TEngineSession& session,
                               QWidget* parent)
    : TGenericGrid(services, parent), Adj(kNoAdjacency), m_session(session) {
    setObjectName(QStringLiteral("AdjGrid"));
}

void TAdjacencyGrid::Setup() {
    // Four columns but only three headers, so the fourth column has an empty header and empty
    // cells.
    SetColCount(4);
    // Copies the adjacency only of a collected topology, so later changes made by the engine do
    // not reach this grid; otherwise Adj uses the shared empty list.
    Adj = m_session.TopologyCollected()
              ? std::make_shared<const TGraphAdjacencyIndexList>(m_session.Topology()->Adj)
              : kNoAdjacency;
    TGenericGrid::Setup();
}

void TAdjacencyGrid::Reset() {
    // One header row plus one row per patch, with at least one data row: 0 patches give 2 rows and
    // 120 patches give 121.
    SetRowCount(static_cast<int>(std::max<size_t>(Adj->size(), 1)) + 1);
    TGenericGrid::Reset();
}

QString TAdjacencyGrid::HeaderText(int c) const {
    static const QStringList headers{QStringLiteral("Obj"), QStringLiteral("Connects"),
                                     QStringLiteral("Count")};
    return headers.value(c);
}

QString TAdjacencyGrid::CellText(int c, int r) const {
    // Rows past the snapshot are blank, including the spare row shown for an empty list.
    const TArrayOfInteger* neighbours = ItemAt(*Adj, r);
    if (!neighbours)
        return QString();
    switch (c) {
    case 0:
        return QString::number(r);
    case 1:
        return JoinedNumbers(*neighbours);
    case 2:
        return QString::number(neighbours->size());
    default:
        return QString();
    }
}

bool TAdjacencyGrid::CellLess(int a, int b, int order) const {
    // "Connects" sorts by patch, not by its text.
    if (order == 2) {
        const TArrayOfInteger* x = ItemAt(*Adj, a);
        const TArrayOfInteger* y = ItemAt(*Adj, b);
        if (x && y)
            return x->size() < y->size();
    }
    return a < b;
}

TConnectivityGrid::TConnectivityGrid(IAppServices& services, const TEngineSession& session,
                                     QWidget* parent)
    : TGenericGrid(services, parent), m_session(session) {
    setObjectName(QStringLiteral("ConnectivityGrid"));
}

int TConnectivityGrid::ConnectionCount() const {
    // Zero without a collected topology. CellText, CellLess and ReactClick index Cnt only below
    // this count, so Topology() is dereferenced only when collected.
    return m_session.TopologyCollected() ? static_cast<int>(m_session.Topology()->Cnt.size()) : 0;
}

void TConnectivityGrid::Setup() {
    SetColCount(5);
    TGenericGrid::Setup();
}

void TConnectivityGrid::Reset() {
    // At least one data row, so a topology with no connections gives 2 rows.
    SetRowCount(std::max(ConnectionCount(), 1) + 1);
    TGenericGrid::Reset();
}

QString TConnectivityGrid::HeaderText(int c) const {
    // Column 0 has no header and shows the connection index.
    static const QStringList headers{QString(), QStringLiteral("Obj1"), QStringLiteral("Obj2"),
                                     QStringLiteral("Border.Point Count"),
                                     QStringLiteral("Obj1.Pt")};
    return headers.value(c);
}

QString TConnectivityGrid::CellText(int c, int r) const {
    if (r < 0 || r >= ConnectionCount())
        return QString();
    const TShapefileTopology::TConnection& cnt = m_session.Topology()->Cnt[static_cast<size_t>(r)];
    switch (c) {
    case 0:
        return QString::number(r);
    case 1:
        return QString::number(cnt.ObjIndex1);
    case 2:
        return QString::number(cnt.ObjIndex2);
    case 3:
        return QString::number(cnt.Border.size());
    case 4:
        return JoinedNumbers(cnt.Border);
    default:
        return QString();
    }
}

bool TConnectivityGrid::CellLess(int a, int b, int order) const {
    const int n = ConnectionCount();
    // Rows outside the current connection list keep index order.
    if (a < 0 || b < 0 || a >= n || b >= n)
        return a < b;
    const auto& cnt = m_session.Topology()->Cnt;
    const TShapefileTopology::TConnection& x = cnt[static_cast<size_t>(a)];
    const TShapefileTopology::TConnection& y = cnt[static_cast<size_t>(b)];
    switch (order) {
    case 1:
        return x.ObjIndex1 < y.ObjIndex1;
    case 2:
        return x.ObjIndex2 < y.ObjIndex2;
    case 3:
        return x.Border.size() < y.Border.size();
    case 4:
        // For the border point list the base grid's own comparison decides.
        return TGenericGrid::CellLess(a, b, order);
    default:
        return a < b;
    }
}

void TConnectivityGrid::ReactClick() {
    if (!fBlockClickBack && refResultMap && RowCount() > 1) {
        const int p = PhRow();
        // The physical row is the connection index, checked against the current list before the
        // map selects that border.
        if (p >= 0 && p < ConnectionCount())
            refResultMap->SelectBorder(p);
    }
    TGenericGrid::ReactClick();
}

TTopoBrowserForm::TTopoBrowserForm(IAppServices& services, const TEngineSession& session,
                                   QWidget* parent)
    : TBrowserForm(QStringLiteral("TopoBrowserForm"), QStringLiteral("Topology"), parent) {
    auto* layout = new QVBoxLayout(&Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QWidget(&Body());
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    // A fixed-height strip: SolitaryLabel sits on one line, with OrphansLabel wrapping within 584
    // pixels below it.
    TopPanel->setFixedHeight(53);
    TopPanel->setFont(UiFont(QStringLiteral("Segoe UI"), 12));
    // A white strip, also under the dark style.
    QPalette white = TopPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    TopPanel->setPalette(white);
    TopPanel->setAutoFillBackground(true);
    auto* top = new QVBoxLayout(TopPanel);
    top->setContentsMargins(6, 3, 6, 3);
    top->setSpacing(0);
    SolitaryLabel = new QLabel(TopPanel);
    SolitaryLabel->setObjectName(QStringLiteral("SolitaryLabel"));
    SolitaryLabel->setTextFormat(Qt::PlainText);
    OrphansLabel = new QLabel(TopPanel);
    OrphansLabel->setObjectName(QStringLiteral("OrphansLabel"));
    OrphansLabel->setTextFormat(Qt::PlainText);
    OrphansLabel->setWordWrap(true);
    OrphansLabel->setFixedWidth(584);
    OrphansLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The labels get the white palette too, so their text stays black on the strip.
    SolitaryLabel->setPalette(white);
    OrphansLabel->setPalette(white);
    top->addWidget(SolitaryLabel);
    top->addWidget(OrphansLabel, 1);
    layout->addWidget(TopPanel);

    Splitter1 = new QSplitter(Qt::Horizontal, &Body());
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(4);
    Splitter1->setOpaqueResize(true);
    // Dragging the handle cannot collapse either panel to nothing.
    Splitter1->setChildrenCollapsible(false);
    LeftPanel =
        GridPanel(QStringLiteral("LeftPanel"), Label1, QStringLiteral("Adjacency"),
                  RawPtsGridPlaceholder, QStringLiteral("RawPtsGridPlaceholder"), Splitter1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RightPanel = GridPanel(QStringLiteral("RightPanel"), Label2, QStringLiteral("Shared Borders"),
                           ConnectivityGridPlaceholder,
                           QStringLiteral("ConnectivityGridPlaceholder"), Splitter1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Splitter1->addWidget(LeftPanel);
    Splitter1->addWidget(RightPanel);
    // Extra width goes to the Shared Borders panel while the Adjacency panel keeps its size.
    Splitter1->setStretchFactor(1, 1);
    layout->addWidget(Splitter1, 1);

    AdjGrid = new TAdjacencyGrid(services, session, RawPtsGridPlaceholder);
    RawPtsGridPlaceholder->layout()->addWidget(AdjGrid);
    // Each grid is set up only after it sits in its placeholder; for AdjGrid, Setup also takes the
    // adjacency snapshot.
    AdjGrid->Setup();
    ConnectivityGrid = new TConnectivityGrid(services, session, ConnectivityGridPlaceholder);
    ConnectivityGridPlaceholder->layout()->addWidget(ConnectivityGrid);
    ConnectivityGrid->Setup();

    resize(860, 520);
    // The left panel gets 276 pixels, and the right gets what remains of the 860-pixel width after
    // the 4-pixel handle: 860 - 276 - 4 = 580.
    Splitter1->setSizes({276, 860 - 276 - 4});
}

} // namespace corvane
