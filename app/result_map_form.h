#pragma once

#include "app/result_map.h"
#include "foundation/core/arrays.h"

#include <QString>

#include <memory>

class QWidget;

namespace corvane {

class IAppServices;
class TBrowserForm;
class TGenericGrid;
struct TResultLayers;

// The result map as the main window drives it: a browser docked into the "Map" page that holds
// the layers the engine fills.
class IResultMapForm : public IResultMap {
public:
    // The window docked into the "Map" page.
    virtual TBrowserForm& Form() = 0;
    // Opens the map, once, on the main window's first tick; false when it could not (the form
    // has shown why).
    virtual bool OpenMap() = 0;
    // Why no coverage can be loaded now; empty while the result layers are there.
    virtual QString LoadRefusal() const = 0;
    // The layers the engine fills; they live as long as the form.
    virtual TResultLayers ResultLayers() = 0;
    // A coverage was loaded into "#shp": default styles, the view fitted to it.
    virtual void CoverageLoaded() = 0;
    // A run was collected: "#paths" holds its paths; "#shp" coloured by transit density.
    virtual void RunCollected(const TArrayOfInteger& transitDensity) = 0;
    // The results were cleared: "#shp" back to its default styles.
    virtual void ResultsCleared() = 0;
    // The map's drawing stops and draws nothing until the next RefreshMap: called before the
    // engine refills or frees the layers the drawing reads.
    virtual void StopDrawing() = 0;
    // Whether a click on the map selects what lies under it; off while a coverage loads.
    virtual bool CanReactMouse() const = 0;
    virtual void SetCanReactMouse(bool value) = 0;
    // The map view takes the focus.
    virtual void FocusView() = 0;
    // The grids a click on the map moves to the object hit.
    virtual void SetBrowserGrids(TGenericGrid* shpGrid, TGenericGrid* connectivityGrid,
                                 TGenericGrid* pathsGrid) = 0;
};

// The program's result map.
std::unique_ptr<IResultMapForm> CreateResultMapForm(IAppServices& services,
                                                    QWidget* parent = nullptr);

} // namespace corvane
