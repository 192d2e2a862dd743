#include "widgets/generic_grid.h"

#include "foundation/core/quick_sort.h"
#include "foundation/text/locale_service.h"
#include "platform/clipboard.h"
#include "widgets/grid_find_form.h"
#include "widgets/services.h"
#include "widgets/wait_cursor.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

namespace corvane {

namespace {

const QString kTab = QStringLiteral("\t");
const QString kCrLf = QStringLiteral("\r\n");

constexpr int kDefaultRowHeight = 18;
constexpr int kDefaultColWidth = 64;
constexpr int kTextIndent = 2;

// Cells are drawn from the grid's texts: text at two pixels from the left, centred on the height
// of "X", clipped to the cell.
class TGridCellDelegate : public QStyledItemDelegate {
public:
    explicit TGridCellDelegate(TGenericGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (selected)
            painter->fillRect(r, option.palette.brush(group, QPalette::Highlight));
        const QString text = m_grid.CellText(index.column() + 1, m_grid.GetPhRow(index.row() + 1));
        if (text.isEmpty())
            return;
        painter->save();
        painter->setClipRect(r);
        painter->setFont(option.font);
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics& fm = option.fontMetrics;
        const int y = r.top() + (r.height() - fm.height()) / 2;
        painter->drawText(QPoint(r.left() + kTextIndent, y + fm.ascent()), text);
        painter->restore();
    }

private:
    const TGenericGrid& m_grid;
};

} // namespace

// The grid's texts as Qt asks for them: model column m is display column m + 1, model row k is
// display row k + 1; the vertical header shows column 0.
class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(TGenericGrid& grid) : QAbstractTableModel(&grid), m_grid(grid) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : std::max(m_grid.m_rowCount - 1, 0);
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : std::max(m_grid.m_colCount - 1, 0);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return m_grid.CellText(index.column() + 1, m_grid.GetPhRow(index.row() + 1));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return m_grid.DecoratedHeader(section + 1);
        return m_grid.CellText(0, m_grid.GetPhRow(section + 1));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void Refresh() {
        const int rows = rowCount({}), cols = columnCount({});
        if (cols > 0)
            emit headerDataChanged(Qt::Horizontal, 0, cols - 1);
        if (rows > 0)
            emit headerDataChanged(Qt::Vertical, 0, rows - 1);
        if (rows > 0 && cols > 0)
            emit dataChanged(index(0, 0), index(rows - 1, cols - 1), {Qt::DisplayRole});
    }

private:
    TGenericGrid& m_grid;
};

TGenericGrid::TGenericGrid(IAppServices& services, QWidget* parent)
    : QTableView(parent), m_services(services) {
    GridFindForm = new TGridFindForm(this);
    setFrameShape(QFrame::NoFrame);
    m_model = new TGridModel(*this);
    setModel(m_model);
    setItemDelegate(new TGridCellDelegate(*this));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kDefaultRowHeight);
    rows->setMinimumSectionSize(kDefaultRowHeight);
    rows->setMinimumWidth(kDefaultColWidth / 2);
    rows->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QHeaderView* cols = horizontalHeader();
    cols->setDefaultSectionSize(kDefaultColWidth);
    cols->setMinimumSectionSize(8);
    cols->setFixedHeight(kDefaultRowHeight + 2);
    cols->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cols->setSectionsClickable(true);
    cols->setHighlightSections(false);
    // A header click sorts; it does not select the column as a table view would.
    disconnect(cols, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    disconnect(cols, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    connect(cols, &QHeaderView::sectionClicked, this,
            [this](int section) { FixedCellClick(section + 1, 0); });

    // The corner shows the header of column 0 and sorts by it, like any other header cell.
    m_corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (m_corner)
        m_corner->installEventFilter(this);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { OnCurrentChanged(); });

    Menu = new QMenu(this);
    MenuItemCopySelected = AddMenuItem(QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                                       [this] { CopySelected(); });
    MenuItemIncludeHeaders = AddMenuItem(QStringLiteral("Include headers"), {}, nullptr);
    MenuItemClearClipboard =
        AddMenuItem(QStringLiteral("Clear clipboard"), {}, [this] { ClearClipboard(); });
    MenuItemSelectAll =
        AddMenuItem(QStringLiteral("Select all"), QKeySequence(Qt::CTRL | Qt::Key_A),
                    [this] { SelectAllCells(); });
    MenuItemSelectBlock =
        AddMenuItem(QStringLiteral("Select block"), {}, [this] { SelectBlock(); });
    N1 = AddMenuItem(QStringLiteral("-"), {}, nullptr);
    MenuItemFind = AddMenuItem(QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F),
                               [this] { ShowFindForm(); });
    MenuItemCopySelected->setObjectName(QStringLiteral("MenuItemCopySelected"));
    MenuItemIncludeHeaders->setObjectName(QStringLiteral("MenuItemIncludeHeaders"));
    MenuItemClearClipboard->setObjectName(QStringLiteral("MenuItemClearClipboard"));
    MenuItemSelectAll->setObjectName(QStringLiteral("MenuItemSelectAll"));
    MenuItemSelectBlock->setObjectName(QStringLiteral("MenuItemSelectBlock"));
    N1->setObjectName(QStringLiteral("N1"));
    MenuItemFind->setObjectName(QStringLiteral("MenuItemFind"));
    MenuItemIncludeHeaders->setCheckable(true);
    MenuItemIncludeHeaders->setChecked(true);
    fCurrentOrder = -1;
}

TGenericGrid::~TGenericGrid() = default;

QAction* TGenericGrid::AddMenuItem(const QString& caption, const QKeySequence& shortcut,
                                   std::function<void()> event) {
    auto* item = new QAction(caption, this);
    if (caption == QStringLiteral("-"))
        item->setSeparator(true);
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WidgetShortcut);
        addAction(item);
    }
    if (event)
        connect(item, &QAction::triggered, this, [event = std::move(event)] { event(); });
    Menu->addAction(item);
    return item;
}

void TGenericGrid::Setup() {
    fCurrentOrder = -1;
    fInverted = false;
    fSortingEnabled = true;
    Reset();
}

void TGenericGrid::Reset() {
    fCurrentOrder = -1;
    SortBy(-1);
    Repaint();
}

void TGenericGrid::ReactClick() {
    fBlockClickBack = false;
    const TGridRect sel = Selection();
    const int rows = sel.Bottom - sel.Top + 1;
    setToolTip(rows > 1 ? QString::number(rows) + QStringLiteral(" rows selected") : QString());
    AttachFindForm();
}

bool TGenericGrid::CellLess(int a, int b, int order) const {
    if (order == 0)
        return a < b;
    return LocaleCompareStr(CellText(order, a), CellText(order, b)) < 0;
}

void TGenericGrid::SetColCount(int n) {
    ChangeCounts(std::max(n, 1), m_rowCount);
}

void TGenericGrid::SetRowCount(int n) {
    ChangeCounts(m_colCount, std::max(n, 1));
}

void TGenericGrid::ChangeCounts(int cols, int rows) {
    if (cols == m_colCount && rows == m_rowCount)
        return;
    const int col = Col(), row = Row();
    m_model->BeginReset();
    m_colCount = cols;
    if (rows != m_rowCount) {
        // The order of the old rows means nothing for the new ones.
        OrderTable.clear();
        InvOrderTable.clear();
        m_rowCount = rows;
    }
    m_model->EndReset();
    SetCurrentSilently(col, row);
}

void TGenericGrid::SetColWidth(int c, int width) {
    if (c == 0)
        verticalHeader()->setFixedWidth(width);
    else if (c > 0 && c < m_colCount)
        horizontalHeader()->resizeSection(c - 1, width);
}

int TGenericGrid::Col() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() + 1 : 1;
}

int TGenericGrid::Row() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

void TGenericGrid::SetCurrentCell(int col, int row) {
    if (row < 1 || row >= m_rowCount || col < 1 || col >= m_colCount)
        return;
    const QModelIndex target = m_model->index(row - 1, col - 1);
    if (target == currentIndex()) {
        selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
        ReactClick();
    } else {
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    }
    scrollTo(target);
}

TGridRect TGenericGrid::Selection() const {
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) {
        if (m_rowCount < 2)
            return {1, 1, std::max(m_colCount - 1, 1), 0};
        return {Col(), Row(), Col(), Row()};
    }
    TGridRect r{INT_MAX, INT_MAX, -1, -1};
    for (const QItemSelectionRange& range : selection) {
        r.Left = std::min(r.Left, range.left() + 1);
        r.Top = std::min(r.Top, range.top() + 1);
        r.Right = std::max(r.Right, range.right() + 1);
        r.Bottom = std::max(r.Bottom, range.bottom() + 1);
    }
    return r;
}

void TGenericGrid::SetSelection(const TGridRect& sel) {
    if (sel.Left > sel.Right || sel.Top > sel.Bottom || sel.Left < 1 || sel.Top < 1 ||
        sel.Right >= m_colCount || sel.Bottom >= m_rowCount)
        return;
    ++m_silent;
    const QModelIndex topLeft = m_model->index(sel.Top - 1, sel.Left - 1);
    const QModelIndex bottomRight = m_model->index(sel.Bottom - 1, sel.Right - 1);
    selectionModel()->setCurrentIndex(bottomRight, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(topLeft, bottomRight),
                             QItemSelectionModel::ClearAndSelect);
    --m_silent;
    viewport()->update();
}

void TGenericGrid::SetCurrentSilently(int col, int row) {
    if (m_rowCount < 2 || m_colCount < 2)
        return;
    ++m_silent;
    const QModelIndex target = m_model->index(std::clamp(row, 1, m_rowCount - 1) - 1,
                                              std::clamp(col, 1, m_colCount - 1) - 1);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    --m_silent;
}

void TGenericGrid::OnCurrentChanged() {
    if (m_silent == 0)
        ReactClick();
}

bool TGenericGrid::TwoStepLess(int a, int b, int primaryOrder, int secondaryOrder) const {
    int c = LocaleCompareStr(CellText(primaryOrder, a), CellText(primaryOrder, b));
    if (c == 0)
        c = LocaleCompareStr(CellText(secondaryOrder, a), CellText(secondaryOrder, b));
    return c < 0;
}

QString TGenericGrid::AsText(const TGridRect& sel, bool includeHeaders) const {
    QString text;
    if (includeHeaders) {
        text += HeaderText(0);
        for (int c = sel.Left; c <= sel.Right; ++c)
            text += kTab + HeaderText(c);
    }
    const int top = std::max(sel.Top, 1);
    const int bottom = std::min(sel.Bottom, m_rowCount - 1);
    for (int d = top; d <= bottom; ++d) {
        if (d > top || includeHeaders)
            text += kCrLf;
        const int p = GetPhRow(d);
        if (includeHeaders)
            text += CellText(0, p) + kTab;
        for (int c = sel.Left; c <= sel.Right; ++c) {
            if (c > sel.Left)
                text += kTab;
            text += CellText(c, p);
        }
    }
    return text;
}

int TGenericGrid::GetPhRow(int aRow) const {
    if (OrderTable.empty())
        return aRow - 1;
    return OrderTable[static_cast<size_t>(aRow - 1)];
}

int TGenericGrid::PhRow() const {
    return GetPhRow(Row());
}

void TGenericGrid::SetPhRow(int p) {
    if (p < 0 || p >= m_rowCount - 1)
        return;
    SetRow(InvOrderTable.empty() ? p + 1 : InvOrderTable[static_cast<size_t>(p)] + 1);
}

void TGenericGrid::BlockClickBack() {
    fBlockClickBack = true;
}

void TGenericGrid::Find(bool directionDown) {
    if (m_rowCount <= 2)
        return;
    const int col = Col();
    const int step = directionDown ? 1 : -1;
    for (int row = Row() + step; row >= 1 && row <= m_rowCount - 1; row += step) {
        if (GridFindForm->Matches(CellText(col, GetPhRow(row)))) {
            SetRow(row);
            return;
        }
    }
    GridFindForm->SetStatus(QStringLiteral("no more matches"));
}

void TGenericGrid::FixedCellClick(int aCol, int) {
    if (!fSortingEnabled) {
        m_services.Beep(500, 70);
        return;
    }
    if (aCol == fCurrentOrder) {
        InvertOrder();
        fInverted = !fInverted;
    } else {
        fCurrentOrder = aCol;
        fInverted = false;
        SortBy(aCol);
    }
    Repaint();
}

void TGenericGrid::SortBy(int column) {
    TWaitCursor wait;
    OrderTable.resize(static_cast<size_t>(std::max(m_rowCount - 1, 0)));
    std::iota(OrderTable.begin(), OrderTable.end(), 0);
    if (column > -1 && OrderTable.size() >= 2)
        QuickSort(OrderTable.data(), 0, static_cast<int>(OrderTable.size()) - 1,
                  [this, column](int x, int y) { return CellLess(x, y, column); });
    RebuildInverse();
    if (fInverted)
        InvertOrder();
}

void TGenericGrid::InvertOrder() {
    if (OrderTable.empty())
        return;
    std::reverse(OrderTable.begin(), OrderTable.end());
    RebuildInverse();
}

void TGenericGrid::RebuildInverse() {
    InvOrderTable.resize(OrderTable.size());
    for (size_t k = 0; k < OrderTable.size(); ++k)
        InvOrderTable[static_cast<size_t>(OrderTable[k])] = static_cast<int>(k);
}

QString TGenericGrid::DecoratedHeader(int c) const {
    const QString text = HeaderText(c);
    if (!fSortingEnabled || c != fCurrentOrder)
        return text;
    return (fInverted ? QStringLiteral("▼ ") : QStringLiteral("▲ ")) + text;
}

void TGenericGrid::Repaint() {
    m_model->Refresh();
    if (m_corner)
        m_corner->update();
    viewport()->update();
}

void TGenericGrid::CopySelected() {
    TWaitCursor wait;
    m_services.Clipboard().SetText(AsText(Selection(), MenuItemIncludeHeaders->isChecked()));
}

void TGenericGrid::ClearClipboard() {
    m_services.Clipboard().SetText(QString());
}

void TGenericGrid::SelectAllCells() {
    SetSelection({1, 1, m_colCount - 1, m_rowCount - 1});
    ReactClick();
}

void TGenericGrid::SelectBlock() {
    if (m_rowCount < 2 || m_colCount < 2)
        return;
    const int col = Col();
    const int row = Row();
    const QString t = CellText(col, GetPhRow(row));
    int top = row;
    while (top >= 1 && CellText(col, GetPhRow(top)) == t)
        --top;
    ++top;
    int bottom = row;
    while (bottom <= m_rowCount - 1 && CellText(col, GetPhRow(bottom)) == t)
        ++bottom;
    --bottom;
    SetRow(top);
    SetSelection({col, top, col, bottom});
    ReactClick();
}

void TGenericGrid::ShowFindForm() {
    GridFindForm->show();
    GridFindForm->raise();
    GridFindForm->activateWindow();
    GridFindForm->Edit->setFocus();
}

void TGenericGrid::AttachFindForm() {
    GridFindForm->Attach([this](bool down) { Find(down); }, HeaderText(Col()));
}

void TGenericGrid::DetachFindForm() {
    GridFindForm->Detach();
}

void TGenericGrid::keyPressEvent(QKeyEvent* event) {
    // Qt's own copy and select-all would bypass the grid's texts.
    if (event->matches(QKeySequence::Copy)) {
        CopySelected();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAllCells();
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        ShowFindForm();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TGenericGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex before = currentIndex();
    QTableView::mousePressEvent(event);
    // A click on the current cell moves nothing but is a click all the same.
    if (event->button() == Qt::LeftButton && before.isValid() && currentIndex() == before &&
        indexAt(event->position().toPoint()) == before)
        ReactClick();
}

void TGenericGrid::focusInEvent(QFocusEvent* event) {
    // The view makes its first cell current on entry; that is no click.
    ++m_silent;
    QTableView::focusInEvent(event);
    --m_silent;
    AttachFindForm();
}

void TGenericGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // Only a move to another control of the grid's own window takes the find form away; the
    // find form itself is another window, and so are menus.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    const QWidget* now = QApplication::focusWidget();
    if (now && now->window() != window())
        return;
    DetachFindForm();
}

void TGenericGrid::contextMenuEvent(QContextMenuEvent* event) {
    Menu->popup(event->globalPos());
}

bool TGenericGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_corner)
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(m_corner);
        QStyleOptionHeader option;
        option.initFrom(m_corner);
        option.rect = m_corner->rect();
        option.text = DecoratedHeader(0);
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.state |= QStyle::State_Raised | QStyle::State_Horizontal;
        m_corner->style()->drawControl(QStyle::CE_Header, &option, &painter, m_corner);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            m_corner->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            FixedCellClick(0, 0);
        return true;
    default:
        return QTableView::eventFilter(watched, event);
    }
}

} // namespace corvane
