#pragma once

#include "app/browser_form.h"
#include "app/result_map_form.h"
#include "foundation/core/points.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace corvane {

class IAppServices;
class TGenericGrid;
class TMap;
class TMapControl1;
class TMapLayer;
class TMapNavigationFrame;
class TRangeMapLayer;
struct THitStru;

// The result map: the template "corvane.tlw" from the program's folder with its six range layers
// bound by name. The engine fills five of them; the form keeps the terminal-set layer, colours
// the coverage by transit density, shows the diagnostic layers on request, and selects objects on
// the map for the browser grids and in the grids for a click on the map.
//
// The engine is given five layers of the form's own from creation on; when the template opens,
// four take the looks of the template's layer of their name and that layer's place in the map.
// The coverage stays with the form as the engine's plain geometries, which draw nothing: "#shp"
// holds drawable copies of them, made when a coverage was loaded (the topology job only reads
// the geometries meanwhile).
class TMapForm : public TBrowserForm, public IResultMapForm {
public:
    enum class TMapSelectMode { msmNONE, msmOBJECTS, msmBORDERS };

    // templateFileName empty: "corvane.tlw" beside the program.
    explicit TMapForm(IAppServices& services, QWidget* parent = nullptr,
                      const QString& templateFileName = QString());
    ~TMapForm() override;

    // ---- IResultMapForm

    TBrowserForm& Form() override { return *this; }
    // Always false, as the main window never asks; the form shows what failed.
    bool OpenMap() override;
    QString LoadRefusal() const override { return fLoadRefusal; }
    TResultLayers ResultLayers() override;
    void CoverageLoaded() override;
    void RunCollected(const TArrayOfInteger& transitDensity) override;
    void ResultsCleared() override;
    void FocusView() override;
    void SetBrowserGrids(TGenericGrid* shpGrid, TGenericGrid* connectivityGrid,
                         TGenericGrid* pathsGrid) override;
    void SelectObject(int objIndex) override;
    void SelectBorder(int objIndex) override;
    void SelectPath(int objIndex) override;
    void ReactTerminalSetChanged(const TIntegerSet& set) override;
    void RefreshMap() override;
    void StopDrawing() override;
    bool CanReactMouse() const override { return fCanReactMouse; }
    void SetCanReactMouse(bool value) override { fCanReactMouse = value; }

    // Object i of "#shp" takes the range row of its density, the last row above the rows.
    void ColorTransitDensity(const TArrayOfInteger& density);
    bool DiagnosticMode() const { return fDiagnosticMode; }
    void SetDiagnosticMode(bool value);

    // A left-button press on the map view: the object under the mouse.
    void ReactMapMouseDown();
    // The hit order of a click: border (only while the borders show), path, object.
    void ReactMapHit(const THitStru& hit);

    void ViewCoverageClick();
    void ViewNodesPathlinesClick();
    void ViewDiagnosticsClick();
    // The frame at 600 dpi, 24 bits, as a bitmap on the clipboard.
    void CopyToClipboardButtonClick();

    // The shown map; null until the template opened.
    const TMap* Map() const;
    const QString& TemplateFileName() const { return fTemplateFileName; }

    QLabel* SelectionLabel = nullptr;
    QLabel* Label2 = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolButton* ViewButton = nullptr;
    QToolButton* CopyToClipboardButton = nullptr;
    QMenu* ViewMenu = nullptr;
    QAction* ViewCoverage = nullptr;
    QAction* ViewNodesPathlines = nullptr;
    QAction* ViewDiagnostics = nullptr;
    // Hosts the navigation frame, which holds the map view.
    QWidget* MapPanel = nullptr;
    TMapControl1* MC = nullptr;
    TMapNavigationFrame* MF = nullptr;

    TMapSelectMode SelectMode = TMapSelectMode::msmBORDERS;

    TRangeMapLayer* SHPLayer = nullptr;
    TRangeMapLayer* BordersLayer = nullptr;
    TRangeMapLayer* OrphanPointsLayer = nullptr;
    TRangeMapLayer* NodesLayer = nullptr;
    TRangeMapLayer* PathsLayer = nullptr;
    TRangeMapLayer* TSetLayer = nullptr;

protected:
    // Swallows the view's paints while its drawing is stopped.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    // The map to change, its drawing stopped; null without one.
    TMap* wMap();
    void BindResultLayers();
    // The engine's layers take the places of the template's.
    void AdoptEngineLayers();
    void SetLayerVisible(TMapLayer* layer, bool visible);
    void ShowSelection(const QString& what, int index);
    // "#shp" takes copies of the coverage's geometries, in patch order.
    void CopyCoverage();
    // Drawing styles for objects the engine added since.
    void DefaultDrawers();
    // The zoom that shows the whole coverage on the page with a margin on every side.
    void FitFirstView();

    IAppServices& m_services;
    QString fTemplateFileName;
    QString fLoadRefusal;
    bool fDiagnosticMode = false;
    bool fCanReactMouse = true;
    // Set by StopDrawing, cleared by RefreshMap.
    bool m_drawingStopped = false;
    // The view fitted to the coverage, kept until the user moves the view.
    struct TFirstView {
        double Zoom = 1.0;
        double Scale = 0;
        TDoublePoint Center;
        bool operator==(const TFirstView&) const = default;
    };
    // The view as it stands, to tell whether the user moved it.
    TFirstView CurrentView() const;
    std::optional<TFirstView> fFirstView;
    // The engine's layers while the form owns them: the coverage, "#borders", "#orphan points",
    // "#nodes", "#paths"; the last four move into the map when the template opens.
    std::vector<std::unique_ptr<TRangeMapLayer>> m_engineLayers;
    std::vector<TRangeMapLayer*> m_engineLayerRefs;
    TGenericGrid* refSHPGrid = nullptr;
    TGenericGrid* refConnectivityGrid = nullptr;
    TGenericGrid* refPathsGrid = nullptr;
};

} // namespace corvane
