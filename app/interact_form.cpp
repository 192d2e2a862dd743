/*
 * The travel-matrix browser: a grid whose leading column numbers the patches, followed by one
 * column per patch, with cells read straight from the shared matrix. Setup sizes the columns and
 * Reset sizes the rows from the matrix, always at least one of each plus the leading column.
 * AssignTravelMatrix swaps the matrix and then runs both.
 */
#include "app/interact_form.h"

#include "app/browser_cells.h"
#include "engine/travel_matrix.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace corvane {

TInteractGrid::TInteractGrid(IAppServices& services, QWidget* parent)
    : TGenericGrid(services, parent) {
    setObjectName(QStringLiteral("Grid"));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

int TInteractGrid::MatrixSize() const {
    return TM ? TM->Size() : 0;
}

double TInteractGrid::Item(int r, int c) const {
    // Unchecked: callers pass indices already bounded by MatrixSize.
    return *TM->GetItemReadPtr(r, c);
}

void TInteractGrid::Setup() {
    // With no matrix the grid still gets two columns: size 0 gives max(0, 1) + 1 = 2, and size 5
    // gives 6.
    SetColCount(std::max(MatrixSize(), 1) + 1);
    TGenericGrid::Setup();
}

void TInteractGrid::Reset() {
    SetRowCount(std::max(MatrixSize(), 1) + 1);
    TGenericGrid::Reset();
}

QString TInteractGrid::HeaderText(int c) const {
    // Column c shows patch c - 1, so column 1 is headed "0"; the label column 0 and any column
    // past the matrix have no header.
    return c >= 1 && c <= MatrixSize() ? QString::number(c - 1) : QString();
}

QString TInteractGrid::CellText(int c, int r) const {
    const int n = MatrixSize();
    if (r < 0 || r >= n || c < 0 || c > n)
        return QString();
    if (c == 0)
        return QString::number(r);
    // The diagonal, a patch to itself, shows "-" rather than a weight; e.g. row 2, column 3 is
    // patch 2 to patch 2.
    if (c - 1 == r)
        return QStringLiteral("-");
    return WeightText(Item(r, c - 1));
}

bool TInteractGrid::CellLess(int a, int b, int order) const {
    const int n = MatrixSize();
    // For the label column (order 0), an order past the matrix or rows outside it, rows sort by
    // index and keep their order.
    if (order < 1 || order > n || a < 0 || b < 0 || a >= n || b >= n)
        return a < b;
    // Sorting by column order compares travel weights to patch order - 1, so weights shown as "∞"
    // sort after every weight below kNoConnection.
    return Item(a, order - 1) < Item(b, order - 1);
}

TInteractForm::TInteractForm(IAppServices& services, QWidget* parent)
    : TBrowserForm(QStringLiteral("InteractForm"), QStringLiteral("Travel Matrix"), parent) {
    auto* layout = new QVBoxLayout(&Body());
    layout->setContentsMargins(0, 0, 0, 0);
    GridPlaceholder = NewGridPlaceholder(QStringLiteral("GridPlaceholder"), &Body());
    layout->addWidget(GridPlaceholder);
    Grid = new TInteractGrid(services, GridPlaceholder);
    GridPlaceholder->layout()->addWidget(Grid);
    Grid->Setup();
    resize(640, 480);
}

void TInteractForm::AssignTravelMatrix(std::shared_ptr<const TTravelMatrix> aTM) {
    // The grid's shared pointer keeps the old matrix alive until this assignment releases it.
    Grid->TM = std::move(aTM);
    Grid->Setup();
    Grid->Reset();
}

} // namespace corvane
