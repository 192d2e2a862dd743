#pragma once

#include "foundation/core/arrays.h"

#include <QKeySequence>
#include <QTableView>

#include <functional>

class QAction;
class QMenu;

namespace corvane {

class IAppServices;
class TGridFindForm;
class TGridModel;

// A block of display cells, every side inclusive.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// The base of the browser grids: an owner-data grid that stores no texts. A subclass gives the
// counts and answers three questions (a column's header, a cell's text, whether one data row
// sorts before another); the base draws, sorts on a header click, copies, selects and finds.
//
// Rows and columns are counted as shown: display row 0 is the header row and display column 0
// the fixed first column (the row's identifier, frozen at the left); display row d shows the
// subclass's physical row GetPhRow(d).
class TGenericGrid : public QTableView {
    Q_OBJECT

public:
    explicit TGenericGrid(IAppServices& services, QWidget* parent = nullptr);
    ~TGenericGrid() override;

    // The click of the grid: every move of the current cell, by the user or by code. A subclass
    // looks at fBlockClickBack first, then calls this.
    virtual void ReactClick();
    // Once, after the subclass has set the column count.
    virtual void Setup();
    // Whenever the data change, after the subclass has set the row count.
    virtual void Reset();
    virtual QString HeaderText(int c) const = 0;
    virtual QString CellText(int c, int r) const = 0;
    virtual bool CellLess(int a, int b, int order) const;

    int ColCount() const { return m_colCount; }
    void SetColCount(int n);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int n);
    void SetColWidth(int c, int width);

    // The current cell (display coordinates); the first data cell while there is none.
    int Col() const;
    int Row() const;
    // Moves the current cell (the selection becomes that cell) and fires the click.
    void SetCurrentCell(int col, int row);
    void SetRow(int row) { SetCurrentCell(Col(), row); }
    TGridRect Selection() const;
    // The anchor goes to the top left and the current cell to the bottom right; no click.
    void SetSelection(const TGridRect& sel);

    // A popup-menu item that is also a shortcut of the grid; "-" makes a separator.
    QAction* AddMenuItem(const QString& caption, const QKeySequence& shortcut,
                         std::function<void()> event);
    // The texts of column primaryOrder, then of secondaryOrder when those are equal.
    bool TwoStepLess(int a, int b, int primaryOrder, int secondaryOrder) const;
    // Cells joined by TAB, lines by CR LF; with headers, column 0 leads every line.
    QString AsText(const TGridRect& sel, bool includeHeaders) const;
    int GetPhRow(int aRow) const;
    int PhRow() const;
    // Moves the current row to the one showing physical row p; fires the click.
    void SetPhRow(int p);
    // The next selection change comes from the map and must not be echoed back to it.
    void BlockClickBack();
    // Searches the current column from the row after (or before) the current one.
    void Find(bool directionDown);
    // A click on a header cell: sorts by the column, or reverses the order when it is the
    // column already sorted by.
    void FixedCellClick(int aCol, int aRow);

    bool SortingEnabled() const { return fSortingEnabled; }
    void SetSortingEnabled(bool enabled) { fSortingEnabled = enabled; }
    int CurrentOrder() const { return fCurrentOrder; }
    bool Inverted() const { return fInverted; }
    TGridFindForm& FindForm() const { return *GridFindForm; }
    // Redraws every cell and header after the data behind them changed in place.
    void Repaint();

protected:
    IAppServices& Services() const { return m_services; }

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TGridFindForm* GridFindForm = nullptr;
    TArrayOfInteger OrderTable;
    TArrayOfInteger InvOrderTable;
    int fCurrentOrder = -1;
    bool fInverted = false;
    bool fSortingEnabled = true;
    QMenu* Menu = nullptr;
    QAction* MenuItemCopySelected = nullptr;
    QAction* MenuItemSelectAll = nullptr;
    QAction* MenuItemSelectBlock = nullptr;
    QAction* MenuItemClearClipboard = nullptr;
    QAction* N1 = nullptr;
    QAction* MenuItemIncludeHeaders = nullptr;
    QAction* MenuItemFind = nullptr;
    bool fBlockClickBack = false;

private:
    friend class TGridModel;

    void SortBy(int column);
    void InvertOrder();
    void RebuildInverse();
    QString DecoratedHeader(int c) const;
    void CopySelected();
    void ClearClipboard();
    void SelectAllCells();
    void SelectBlock();
    void ShowFindForm();
    void AttachFindForm();
    void DetachFindForm();
    void SetCurrentSilently(int col, int row);
    void ChangeCounts(int cols, int rows);
    void OnCurrentChanged();

    IAppServices& m_services;
    TGridModel* m_model = nullptr;
    QWidget* m_corner = nullptr;
    int m_colCount = 1;
    int m_rowCount = 1;
    int m_silent = 0;
};

} // namespace corvane
