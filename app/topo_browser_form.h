#pragma once

#include "app/browser_form.h"
#include "foundation/graph/graph.h"
#include "widgets/generic_grid.h"

#include <memory>

class QLabel;
class QSplitter;

namespace corvane {

class IResultMap;
class TEngineSession;

// The adjacency list of every patch (physical row r = patch r), from a snapshot of the collected
// topology's adjacency taken at Setup.
class TAdjacencyGrid : public TGenericGrid {
    Q_OBJECT

public:
    TAdjacencyGrid(IAppServices& services, const TEngineSession& session,
                   QWidget* parent = nullptr);

    void Setup() override;
    void Reset() override;
    QString HeaderText(int c) const override;
    QString CellText(int c, int r) const override;
    bool CellLess(int a, int b, int order) const override;

    // Empty without a collected topology.
    std::shared_ptr<const TGraphAdjacencyIndexList> Adj;

private:
    const TEngineSession& m_session;
};

// The shared borders of the collected topology (physical row r = connection r), read from the
// session each time; a click selects the border on the map.
class TConnectivityGrid : public TGenericGrid {
    Q_OBJECT

public:
    TConnectivityGrid(IAppServices& services, const TEngineSession& session,
                      QWidget* parent = nullptr);

    void Setup() override;
    void Reset() override;
    QString HeaderText(int c) const override;
    QString CellText(int c, int r) const override;
    bool CellLess(int a, int b, int order) const override;
    void ReactClick() override;

    void SetResultMap(IResultMap* map) { refResultMap = map; }

private:
    int ConnectionCount() const;

    const TEngineSession& m_session;
    IResultMap* refResultMap = nullptr;
};

// The topology browser "Topology": adjacency beside shared borders, two summary labels above
// them that the main window writes.
class TTopoBrowserForm : public TBrowserForm {
    Q_OBJECT

public:
    TTopoBrowserForm(IAppServices& services, const TEngineSession& session,
                     QWidget* parent = nullptr);

    QWidget* TopPanel = nullptr;
    QLabel* SolitaryLabel = nullptr;
    QLabel* OrphansLabel = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* LeftPanel = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* RawPtsGridPlaceholder = nullptr;
    QWidget* RightPanel = nullptr;
    QLabel* Label2 = nullptr;
    QWidget* ConnectivityGridPlaceholder = nullptr;
    TAdjacencyGrid* AdjGrid = nullptr;
    TConnectivityGrid* ConnectivityGrid = nullptr;
};

} // namespace corvane
