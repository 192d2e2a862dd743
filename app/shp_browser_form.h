#pragma once

#include "app/browser_form.h"
#include "widgets/generic_grid.h"

#include <cstdint>
#include <memory>

class QAction;

namespace corvane {

class IResultMap;
class TEngineSession;
class TMobilityTable;

// "empty", "point", "rect", "line", "polygon", or "?" for another geometry type code.
QString GeometryTypeText(uint8_t code);

// The coverage as a table: one row per patch (physical row r = patch r) with its terminal-set
// membership, the coverage's own columns and eight computed ones. Its popup menu edits the
// terminal set.
//
// Cells are computed when they are drawn, copied or compared. The coverage and the terminal set
// are read from the session as they stand; the results of the last run and the neighbour counts
// are a snapshot the grid takes at Reset (the neighbours only of a collected topology), so the
// grid never reads arrays the engine replaces or empties.
class TSHPGrid : public TGenericGrid {
    Q_OBJECT

public:
    TSHPGrid(IAppServices& services, TEngineSession& session, QWidget* parent = nullptr);
    ~TSHPGrid() override;

    void Setup() override;
    void Reset() override;
    QString HeaderText(int c) const override;
    QString CellText(int c, int r) const override;
    bool CellLess(int a, int b, int order) const override;
    void ReactClick() override;

    // The terminal-set commands act on the patches shown in the selected rows; they do nothing
    // without a coverage or while a run is under way.
    void TSetInclude();
    void TSetExclude();
    void TSetToggle();
    void TSetClearAll();
    // Enables the terminal-set commands unless a run is under way.
    void UpdateCommands();

    void SetResultMap(IResultMap* map) { refResultMap = map; }
    // The main window's "Patch Class Resistance" switch; repaints.
    void SetUsePCR(bool on);
    bool UsePCR() const { return fUsePCR; }

    QAction* MenuItemTSetInclude = nullptr;
    QAction* MenuItemTSetExclude = nullptr;
    QAction* MenuItemTSetToggle = nullptr;
    QAction* MenuItemTSetClearAll = nullptr;

private:
    enum class TColumn;
    enum class TSetChange { Include, Exclude, Toggle };
    struct TResults;

    TColumn ColumnKind(int c, int& attribute) const;
    void ChangeTerminalSet(TSetChange change);
    void TerminalSetChanged();
    bool Member(int r) const;
    // The session's class-resistance table when it was read for the coverage shown.
    const TMobilityTable* ClassTable() const;
    double ClassResistance(int r) const;

    TEngineSession& m_session;
    IResultMap* refResultMap = nullptr;
    bool fUsePCR = false;
    std::shared_ptr<const TResults> m_results;
};

// The coverage browser "Coverage": the grid alone.
class TSHPBrowserForm : public TBrowserForm {
    Q_OBJECT

public:
    TSHPBrowserForm(IAppServices& services, TEngineSession& session, QWidget* parent = nullptr);

    QWidget* GridPlaceholder = nullptr;
    TSHPGrid* Grid = nullptr;
};

} // namespace corvane
