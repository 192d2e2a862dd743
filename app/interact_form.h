#pragma once

#include "app/browser_form.h"
#include "widgets/generic_grid.h"

#include <memory>

namespace corvane {

class TTravelMatrix;

// The travel matrix as a square table: row r and column r + 1 stand for patch r. The grid holds
// the matrix it shows, so a matrix the engine has replaced stays alive until the grid lets go of
// it. Cells are read without allocating; columns keep fixed widths, never sized to contents, as
// there may be tens of thousands of them.
class TInteractGrid : public TGenericGrid {
    Q_OBJECT

public:
    explicit TInteractGrid(IAppServices& services, QWidget* parent = nullptr);

    void Setup() override;
    void Reset() override;
    QString HeaderText(int c) const override;
    QString CellText(int c, int r) const override;
    bool CellLess(int a, int b, int order) const override;

    // Null without a matrix.
    std::shared_ptr<const TTravelMatrix> TM;

private:
    int MatrixSize() const;
    double Item(int r, int c) const;
};

// The travel-matrix browser "Travel Matrix".
class TInteractForm : public TBrowserForm {
    Q_OBJECT

public:
    explicit TInteractForm(IAppServices& services, QWidget* parent = nullptr);

    // The grid shows aTM (null: none) from now on; set up and reset.
    void AssignTravelMatrix(std::shared_ptr<const TTravelMatrix> aTM);

    QWidget* GridPlaceholder = nullptr;
    TInteractGrid* Grid = nullptr;
};

} // namespace corvane
