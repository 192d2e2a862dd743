/*
 * Shows the coverage as a sortable table and edits the terminal set from it. ColumnKind maps a
 * column index to its kind: Obj, TSet, one column per coverage attribute, then the eight computed
 * ones. HeaderText, CellText and CellLess all switch on that kind, so the enum order, kComputed
 * and kComputedHeaders must list the computed columns in the same order. Reset copies the
 * session's result arrays and neighbour counts into an immutable TResults that the cell methods
 * read, while the coverage, the terminal set and the class table are read live. The popup commands
 * change the terminal set through the session, then tell the result map and repaint.
 */
#include "app/shp_browser_form.h"

#include "app/browser_cells.h"
#include "app/result_map.h"
#include "engine/coverage.h"
#include "engine/mobility.h"
#include "engine/session.h"
#include "foundation/variant/variant_routines.h"
#include "graphics/geom_object.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

// Codes 0, 1, 16, 64 and 128 have names; any other code shows as "?".
QString GeometryTypeText(uint8_t code) {
    switch (code) {
    case 0:
        return QStringLiteral("empty");
    case 1:
        return QStringLiteral("point");
    case 16:
        return QStringLiteral("rect");
    case 64:
        return QStringLiteral("line");
    case 128:
        return QStringLiteral("polygon");
    default:
        return QStringLiteral("?");
    }
}

// GeomType to PathSteps are in the order of their columns, matching kComputed in ColumnKind and
// kComputedHeaders.
enum class TSHPGrid::TColumn {
    None,
    Obj,
    TSet,
    Attribute,
    GeomType,
    SubCount,
    PointCount,
    TransitDensity,
    ClassResistance,
    ConnectCount,
    PathWeight,
    PathSteps,
};

// The last run's per-patch results and the neighbour counts, as they were at the last Reset;
// empty where there were none.
struct TSHPGrid::TResults {
    TArrayOfInteger TransitDensity;
    TArrayOfEdgeWeight NodeMSTPathWeight;
    TArrayOfInteger NodeMSTPathSteps;
    // One neighbour count per adjacency entry; left empty when the topology was not collected at
    // Reset.
    TArrayOfInteger ConnectCount;
};

namespace {

// The headers of the computed columns, after the coverage's own.
const QStringList kComputedHeaders{
    QStringLiteral("geom.type"),
    QStringLiteral("geom.sub count"),
    QStringLiteral("geom.point count"),
    QStringLiteral("transit density"),
    QStringLiteral("patch class resistance"),
    QStringLiteral("connect count"),
    QStringLiteral("sh.MST path weight"),
    QStringLiteral("sh.MST path steps"),
};

// An entry of a result array as text: "-" while the array is empty.
template <typename T, typename Text>
QString ResultText(const std::vector<T>& values, int r, Text text) {
    // An empty array means no result yet and shows "-"; a row past the end of a non-empty array
    // shows an empty cell instead.
    if (values.empty())
        return QStringLiteral("-");
    const T* v = ItemAt(values, r);
    return v ? text(*v) : QString();
}

// Rows in the order of their entries; by patch index while there are none.
template <typename T> bool EntryLess(const std::vector<T>& values, int a, int b) {
    const T* x = ItemAt(values, a);
    const T* y = ItemAt(values, b);
    // If either row lacks an entry, the pair falls back to index order, so rows past a short array
    // keep their patch order.
    return x && y ? *x < *y : a < b;
}

QString IntText(int n) {
    return QString::number(n);
}

} // namespace

// m_results starts as an empty snapshot, so CellText and CellLess can dereference it before the
// first Reset.
TSHPGrid::TSHPGrid(IAppServices& services, TEngineSession& session, QWidget* parent)
    : TGenericGrid(services, parent), m_session(session),
      m_results(std::make_shared<const TResults>()) {
    setObjectName(QStringLiteral("Grid"));
    AddMenuItem(QStringLiteral("-"), {}, nullptr);
    MenuItemTSetInclude = AddMenuItem(
        QStringLiteral("TSet include"),
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)),
        [this] { TSetInclude(); });
    MenuItemTSetExclude = AddMenuItem(
        QStringLiteral("TSet e&xclude"),
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)),
        [this] { TSetExclude(); });
    MenuItemTSetToggle =
        AddMenuItem(QStringLiteral("TSet toggle"), QKeySequence(Qt::CTRL | Qt::Key_Space),
                    [this] { TSetToggle(); });
    MenuItemTSetClearAll =
        AddMenuItem(QStringLiteral("TSet clear all"), {}, [this] { TSetClearAll(); });
    MenuItemTSetInclude->setObjectName(QStringLiteral("MenuItemTSetInclude"));
    MenuItemTSetExclude->setObjectName(QStringLiteral("MenuItemTSetExclude"));
    MenuItemTSetToggle->setObjectName(QStringLiteral("MenuItemTSetToggle"));
    MenuItemTSetClearAll->setObjectName(QStringLiteral("MenuItemTSetClearAll"));
    // The enabled state of the commands is recomputed each time the menu opens, so it can be stale
    // in between; ChangeTerminalSet and TSetClearAll check for a run again themselves.
    connect(Menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
}

TSHPGrid::~TSHPGrid() = default;

void TSHPGrid::Setup() {
    const TShapefile* shp = m_session.Shapefile();
    // The count is two fixed columns, one per attribute and eight computed ones. A coverage with 3
    // attributes gets 3 + 10 = 13 columns. Without a coverage there are 3, all of kind None and so
    // blank.
    SetColCount(shp ? shp->ColCount + 10 : 3);
    // Column 1 holds only the "*" of terminal-set membership.
    SetColWidth(1, 32);
    TGenericGrid::Setup();
}

void TSHPGrid::Reset() {
    // The snapshot is filled completely before it replaces m_results, so the cell methods never
    // see a half-built one.
    auto results = std::make_shared<TResults>();
    results->TransitDensity = m_session.TransitDensity();
    results->NodeMSTPathWeight = m_session.NodeMSTPathWeight();
    results->NodeMSTPathSteps = m_session.NodeMSTPathSteps();
    // The adjacency only of a finished topology: its job writes it while it runs.
    if (m_session.TopologyCollected()) {
        const TGraphAdjacencyIndexList& adj = m_session.Topology()->Adj;
        results->ConnectCount.reserve(adj.size());
        for (const TArrayOfInteger& neighbours : adj)
            results->ConnectCount.push_back(static_cast<int>(neighbours.size()));
    }
    m_results = std::move(results);
    const TShapefile* shp = m_session.Shapefile();
    // One header row plus one row per patch, so each display row d >= 1 holds a patch. Without a
    // coverage there are two rows, and the second is blank.
    SetRowCount(shp ? shp->RowCount + 1 : 2);
    TGenericGrid::Reset();
}

// attribute is written only for the Attribute kind; otherwise it is left as the caller set it.
TSHPGrid::TColumn TSHPGrid::ColumnKind(int c, int& attribute) const {
    const TShapefile* shp = m_session.Shapefile();
    if (!shp || c < 0)
        return TColumn::None;
    if (c == 0)
        return TColumn::Obj;
    if (c == 1)
        return TColumn::TSet;
    // Columns 2 .. n+1 are attributes 0 .. n-1. With n = 3, column 4 is attribute 2 and column 5
    // is k = 0 (GeomType). Column 12 is k = 7 (PathSteps), and column 13 or beyond yields None.
    const int n = shp->ColCount;
    if (c < n + 2) {
        attribute = c - 2;
        return TColumn::Attribute;
    }
    static constexpr TColumn kComputed[] = {
        TColumn::GeomType,       TColumn::SubCount,        TColumn::PointCount,
        TColumn::TransitDensity, TColumn::ClassResistance, TColumn::ConnectCount,
        TColumn::PathWeight,     TColumn::PathSteps,
    };
    const int k = c - n - 2;
    return k < static_cast<int>(std::size(kComputed)) ? kComputed[k] : TColumn::None;
}

QString TSHPGrid::HeaderText(int c) const {
    int attribute = 0;
    switch (ColumnKind(c, attribute)) {
    case TColumn::None:
        return QString();
    case TColumn::Obj:
        return QStringLiteral("Obj");
    case TColumn::TSet:
        return QStringLiteral("TSet");
    case TColumn::Attribute:
        return m_session.Shapefile()->ColDefs[static_cast<size_t>(attribute)].Name;
    default:
        // This uses the same offset k as ColumnKind; QStringList::value gives an empty string past
        // the end.
        return kComputedHeaders.value(c - m_session.Shapefile()->ColCount - 2);
    }
}

bool TSHPGrid::Member(int r) const {
    const TIntegerSet& set = m_session.TerminalSet();
    // Patches outside the set's range count as non-members.
    return r >= 0 && r < set.Size() && set.GetItem(r);
}

const TMobilityTable* TSHPGrid::ClassTable() const {
    // A table read for an earlier coverage does not describe this one's patches.
    const TMobilityTable* table = m_session.MobilityTable();
    const TShapefile* shp = m_session.Shapefile();
    // The table is current only when it refers to this very coverage object and caches one class
    // index per patch.
    const bool current = table && shp && &table->refShapefile == shp &&
                         table->NodeClassIndexCache.size() == static_cast<size_t>(shp->RowCount);
    return current ? table : nullptr;
}

double TSHPGrid::ClassResistance(int r) const {
    // Precondition: ClassTable() is non-null. Both callers check it first.
    return ClassTable()->NodeResistance(r);
}

QString TSHPGrid::CellText(int c, int r) const {
    const TShapefile* shp = m_session.Shapefile();
    // No coverage, or a row outside 0 .. RowCount-1, gives an empty cell.
    if (!shp || r < 0 || r >= shp->RowCount)
        return QString();
    const TResults& results = *m_results;
    int attribute = 0;
    switch (ColumnKind(c, attribute)) {
    case TColumn::None:
        return QString();
    case TColumn::Obj:
        return QString::number(r);
    case TColumn::TSet:
        return Member(r) ? QStringLiteral("*") : QString();
    case TColumn::Attribute: {
        const TArrayOfVariant* column = ItemAt(shp->Data, attribute);
        const TVariant* value = column ? ItemAt(*column, r) : nullptr;
        // A missing attribute column or row gives an empty cell rather than a read past the data.
        return value ? VariantToText(*value, QString()) : QString();
    }
    case TColumn::GeomType:
        return GeometryTypeText(shp->GetGeom(r).ImType());
    case TColumn::SubCount:
        return QString::number(shp->GetGeom(r).NoSub());
    case TColumn::PointCount:
        return QString::number(shp->GetGeom(r).NP());
    case TColumn::TransitDensity:
        return ResultText(results.TransitDensity, r, IntText);
    case TColumn::ClassResistance:
        // Shows "-" when there is no current class table, and an empty cell while the PCR switch
        // is off.
        if (!ClassTable())
            return QStringLiteral("-");
        return fUsePCR ? NumberText(ClassResistance(r)) : QString();
    case TColumn::ConnectCount: {
        const int* count = ItemAt(results.ConnectCount, r);
        // This column shows an empty cell, not "-", both for a patch past the snapshot and when no
        // topology had been collected at Reset.
        return count ? QString::number(*count) : QString();
    }
    case TColumn::PathWeight:
        return ResultText(results.NodeMSTPathWeight, r, WeightText);
    case TColumn::PathSteps:
        return ResultText(results.NodeMSTPathSteps, r, IntText);
    }
    return QString();
}

bool TSHPGrid::CellLess(int a, int b, int order) const {
    const TShapefile* shp = m_session.Shapefile();
    // Out-of-range rows or no coverage take kind None, which ends in plain index order.
    const bool inRange = shp && a >= 0 && b >= 0 && a < shp->RowCount && b < shp->RowCount;
    const TResults& results = *m_results;
    int attribute = 0;
    const TColumn kind = inRange ? ColumnKind(order, attribute) : TColumn::None;
    switch (kind) {
    case TColumn::TSet:
        // Members sort before non-members. Two members, or two non-members, are neither less than
        // the other, so the sort decides their order.
        return Member(a) && !Member(b);
    case TColumn::Attribute: {
        const TArrayOfVariant* column = ItemAt(shp->Data, attribute);
        const TVariant* x = column ? ItemAt(*column, a) : nullptr;
        const TVariant* y = column ? ItemAt(*column, b) : nullptr;
        // Only a -1 from CompareVariants counts as less; rows without a value keep index order.
        return x && y ? CompareVariants(*x, *y, true) == -1 : a < b;
    }
    case TColumn::GeomType:
        return shp->GetGeom(a).ImType() < shp->GetGeom(b).ImType();
    case TColumn::SubCount:
        return shp->GetGeom(a).NoSub() < shp->GetGeom(b).NoSub();
    case TColumn::PointCount:
        return shp->GetGeom(a).NP() < shp->GetGeom(b).NP();
    case TColumn::TransitDensity:
        return EntryLess(results.TransitDensity, a, b);
    case TColumn::ClassResistance:
        // A NaN on either side is never less.
        if (ClassTable() && fUsePCR)
            return ClassResistance(a) < ClassResistance(b);
        // Without a current table, or with the switch off, rows sort by index, matching the "-" or
        // blank cells.
        return a < b;
    case TColumn::ConnectCount:
        return EntryLess(results.ConnectCount, a, b);
    case TColumn::PathWeight:
        return EntryLess(results.NodeMSTPathWeight, a, b);
    case TColumn::PathSteps:
        return EntryLess(results.NodeMSTPathSteps, a, b);
    case TColumn::None:
    case TColumn::Obj:
        break;
    }
    // Obj and None sort by patch index, which is the physical row.
    return a < b;
}

void TSHPGrid::ReactClick() {
    const TShapefile* shp = m_session.Shapefile();
    // RowCount() > 1 means there is more than the header row. While fBlockClickBack is set, the
    // click does not reach the map.
    if (shp && !fBlockClickBack && refResultMap && RowCount() > 1) {
        const int p = PhRow();
        // The physical row is used as the patch index only after it is checked against the
        // coverage.
        if (p >= 0 && p < shp->RowCount)
            refResultMap->SelectObject(p);
    }
    TGenericGrid::ReactClick();
}

void TSHPGrid::SetUsePCR(bool on) {
    fUsePCR = on;
    // Repaints so the class-resistance column switches between values and blanks.
    Repaint();
}

void TSHPGrid::UpdateCommands() {
    // The run reads the terminal set.
    const bool enabled = !m_session.RunActive();
    for (QAction* item :
         {MenuItemTSetInclude, MenuItemTSetExclude, MenuItemTSetToggle, MenuItemTSetClearAll})
        item->setEnabled(enabled);
}

void TSHPGrid::TSetInclude() {
    ChangeTerminalSet(TSetChange::Include);
}

void TSHPGrid::TSetExclude() {
    ChangeTerminalSet(TSetChange::Exclude);
}

void TSHPGrid::TSetToggle() {
    ChangeTerminalSet(TSetChange::Toggle);
}

void TSHPGrid::ChangeTerminalSet(TSetChange change) {
    if (!m_session.Shapefile() || m_session.RunActive())
        return;
    const TIntegerSet& set = m_session.TerminalSet();
    const TGridRect sel = Selection();
    TArrayOfInteger in, out;
    // Walks the selection's display rows, clamped to skip header row 0 and any rows past the last.
    // GetPhRow maps each row to its patch, whatever the current sort order.
    for (int d = std::max(sel.Top, 1); d <= std::min(sel.Bottom, RowCount() - 1); ++d) {
        const int p = GetPhRow(d);
        // Patches outside the terminal set's range are skipped.
        if (p < 0 || p >= set.Size())
            continue;
        // Include puts every patch in and Exclude every patch out; Toggle moves each patch to the
        // side opposite its membership. For example, Toggle over patch 5 (a member) and patches 2
        // and 7 gives out = {5} and in = {2, 7}.
        const bool member =
            change == TSetChange::Include || (change == TSetChange::Toggle && !set.GetItem(p));
        (member ? in : out).push_back(p);
    }
    // Both lists go to the session even when empty, and TerminalSetChanged runs once for the whole
    // selection.
    m_session.ExcludeTerminals(out);
    m_session.IncludeTerminals(in);
    TerminalSetChanged();
}

void TSHPGrid::TSetClearAll() {
    if (!m_session.Shapefile() || m_session.RunActive())
        return;
    // Clears the whole set, whatever rows are selected.
    m_session.ClearTerminals();
    TerminalSetChanged();
}

void TSHPGrid::TerminalSetChanged() {
    if (refResultMap) {
        // The map receives the new set before it redraws; the grid repaints last to update its
        // TSet column.
        refResultMap->ReactTerminalSetChanged(m_session.TerminalSet());
        refResultMap->RefreshMap();
    }
    Repaint();
}

TSHPBrowserForm::TSHPBrowserForm(IAppServices& services, TEngineSession& session, QWidget* parent)
    : TBrowserForm(QStringLiteral("SHPBrowserForm"), QStringLiteral("Coverage"), parent) {
    // The body gets a margin-free layout holding the placeholder, and the grid goes into the
    // placeholder's own layout.
    auto* layout = new QVBoxLayout(&Body());
    layout->setContentsMargins(0, 0, 0, 0);
    GridPlaceholder = NewGridPlaceholder(QStringLiteral("GridPlaceholder"), &Body());
    layout->addWidget(GridPlaceholder);
    Grid = new TSHPGrid(services, session, GridPlaceholder);
    GridPlaceholder->layout()->addWidget(Grid);
    // Setup runs once the grid is in place and sets the column count from the session's coverage.
    // Only Reset sets the row count.
    Grid->Setup();
    resize(800, 480);
}

} // namespace corvane
