/*
 * Shows the engine's results on a map loaded from a template file. OpenMap attaches the map, finds
 * its six named range layers and swaps the four the engine fills (borders, orphan points, nodes,
 * paths) for layers this form made, so the engine writes straight into the map through
 * ResultLayers. The coverage stays in a layer of the form's own and is copied object by object
 * into the map's #shp layer by CopyCoverage whenever RefreshMap sees the counts differ.
 * CoverageLoaded chooses the projection and the first view. Clicks on the map select a border,
 * path or object and move the linked grid to its row, while the grids' own picks come back through
 * the Select methods; StopDrawing and RefreshMap bracket engine work, and paints are swallowed
 * between them.
 */
#include "app/map_form.h"

#include "engine/session.h"
#include "foundation/core/errors.h"
#include "foundation/core/numeric.h"
#include "foundation/geo/plane_geometry.h"
#include "foundation/geo/projections/projection.h"
#include "foundation/geo/projections/projection_table.h"
#include "foundation/graph/integer_set.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "graphics/geom_object.h"
#include "maps/map.h"
#include "maps/range_layer.h"
#include "maps/result_map_template.h"
#include "mapview/map_control.h"
#include "mapview/map_navigation_frame.h"
#include "platform/clipboard.h"
#include "widgets/generic_grid.h"
#include "widgets/services.h"
#include "widgets/wait_cursor.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Indices into m_engineLayers, m_engineLayerRefs and kBoundNames; the first five are the engine's
// layers, while rlASET, the terminal-set layer, exists only in the map.
enum TResultLayerIndex { rlSHP, rlBORDERS, rlORPHANS, rlNODES, rlPATHS, rlASET, rlCOUNT };

// In the order a missing one is reported.
constexpr const char* kBoundNames[rlCOUNT] = {"#shp",   "#borders", "#orphan points",
                                              "#nodes", "#paths",   "#aset"};
// The layers the engine fills.
constexpr int kEngineLayerCount = rlASET;

CORVANE_DECLARE_EXCEPTION(EResultMapStructure, Exception);

// The message of the project's own Exception, else the standard what() text read as UTF-8.
QString MessageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

// An object of the layer's default class, a plain geometry where the layer has none.
std::unique_ptr<TGeomObject> NewObjectOf(const TMapLayer* layer) {
    // A fresh plain TGeomObject is returned when layer is null, has no default class, or its class
    // makes an object that is not a TGeomObject; only in the matched case is the made object kept.
    if (layer)
        if (const TAbstractDrawableClass cls = layer->GetDefaultObjectClass())
            if (std::unique_ptr<TAbstractDrawable> o = cls(); dynamic_cast<TGeomObject*>(o.get()))
                return std::unique_ptr<TGeomObject>(static_cast<TGeomObject*>(o.release()));
    return std::make_unique<TGeomObject>();
}

// The stereographic keeps a landscape's true shape, but a point about a quarter of the globe
// from its centre lies at or past its horizon and takes the whole patch with it; a coverage that
// reaches so far is shown in an equidistant cylindrical, which converts every point of the globe.
constexpr double kStereographicReachDeg = 75.0;
// The first view leaves this part of the page free on every side.
constexpr double kFirstViewMargin = 0.04;

// The greatest central angle from centre to the outline of box (radians both).
double GreatestAngleToOutline(TDoublePoint centre, const TDoubleBox& box) {
    // Walks the four edges in 64 steps each, t from 0 to 1 inclusive so the corners are tested
    // too; the result is the greatest over these 260 samples, not an exact maximum.
    constexpr int kSteps = 64;
    double most = 0;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        const double x = box.P1.x + (box.P2.x - box.P1.x) * t;
        const double y = box.P1.y + (box.P2.y - box.P1.y) * t;
        for (const TDoublePoint p : {TDoublePoint{x, box.P1.y}, TDoublePoint{x, box.P2.y},
                                     TDoublePoint{box.P1.x, y}, TDoublePoint{box.P2.x, y}})
            most = std::max(most, GreatCircleAngle(centre, p));
    }
    return most;
}

// The projection for a coverage within box (radians), with the scale and resolution of the one
// the map has; the map keeps its own when it is already of the kind needed.
void ChooseProjectionFor(TMap& map, const TDoubleBox& box) {
    // The middle is the plain average of the corners in radians. A box 40° wide and 20° high
    // centred on the equator reaches about 22° from its middle, well inside 75°, and gets Stereo;
    // a box from pole to pole reaches 90° and gets CylEqD.
    const TDoublePoint middle{(box.P1.x + box.P2.x) / 2, (box.P1.y + box.P2.y) / 2};
    const QString name = GreatestAngleToOutline(middle, box) <= DegToRad(kStereographicReachDeg)
                             ? QStringLiteral("Stereo")
                             : QStringLiteral("CylEqD");
    const TGeneralTransform& current = map.Projection();
    // A matching short name keeps the current projection with its parameters untouched; a
    // transform that is not a TProjection is always replaced.
    if (const auto* p = dynamic_cast<const TProjection*>(&current); p && p->GetShortName() == name)
        return;
    // The new projection takes the current one's parameters and resolution, so the scale and the
    // resolution the drawing needs carry over.
    std::unique_ptr<TProjection> next = CreateProjection(name);
    current.CopyParams(*next);
    next->SetResolution(current.Resolution());
    map.SetProjection(std::move(next));
}

// to takes from's header: name, looks, ranges and visibility.
void CopyHeader(const TMapLayer& from, TMapLayer& to) {
    // The header makes a round trip through a memory stream at the current map file version, with
    // the same flag on save and load so the load reads what the save wrote.
    TStreamer s(std::make_unique<TMemStream>(0));
    s.Version = kMapFileVersion;
    from.SaveHeaderToStreamer(s, true);
    s.SetPosition(0);
    to.LoadHeaderFromStreamer(s, true);
}

} // namespace

// An empty template name falls back to kResultMapTemplateName beside the executable; fLoadRefusal
// holds the reason the map is not open until OpenMap succeeds.
TMapForm::TMapForm(IAppServices& services, QWidget* parent, const QString& templateFileName)
    : TBrowserForm(QStringLiteral("MapForm"), QStringLiteral("Map"), parent), m_services(services),
      fTemplateFileName(templateFileName.isEmpty()
                            ? QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QString::fromLatin1(kResultMapTemplateName))
                            : templateFileName),
      fLoadRefusal(QStringLiteral("The result map is not open.")) {
    // The form makes the engine's layers at once, so ResultLayers can hand them out before the map
    // opens; m_engineLayerRefs keeps pointing at them after AdoptEngineLayers moves four of them
    // into the map.
    for (int k = 0; k < kEngineLayerCount; ++k) {
        m_engineLayers.push_back(std::make_unique<TRangeMapLayer>());
        m_engineLayerRefs.push_back(m_engineLayers.back().get());
    }

    auto* layout = new QVBoxLayout(&Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(&Body());
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);

    ViewMenu = new QMenu(this);
    ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    ViewCoverage = ViewMenu->addAction(QStringLiteral("Coverage"));
    ViewCoverage->setObjectName(QStringLiteral("ViewCoverage"));
    ViewNodesPathlines = ViewMenu->addAction(QStringLiteral("Nodes + MST skeleton"));
    ViewNodesPathlines->setObjectName(QStringLiteral("ViewNodesPathlines"));
    ViewDiagnostics = ViewMenu->addAction(QStringLiteral("Diagnostics"));
    ViewDiagnostics->setObjectName(QStringLiteral("ViewDiagnostics"));
    for (QAction* item : {ViewCoverage, ViewNodesPathlines, ViewDiagnostics})
        item->setCheckable(true);
    // Coverage and nodes-plus-skeleton start shown and diagnostics hidden.
    ViewCoverage->setChecked(true);
    ViewNodesPathlines->setChecked(true);
    connect(ViewCoverage, &QAction::triggered, this, [this] { ViewCoverageClick(); });
    connect(ViewNodesPathlines, &QAction::triggered, this, [this] { ViewNodesPathlinesClick(); });
    connect(ViewDiagnostics, &QAction::triggered, this, [this] { ViewDiagnosticsClick(); });

    ViewButton = new QToolButton(ToolBar);
    ViewButton->setObjectName(QStringLiteral("ViewButton"));
    ViewButton->setText(QStringLiteral("View..."));
    ViewButton->setMenu(ViewMenu);
    ViewButton->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addWidget(ViewButton);
    CopyToClipboardButton = new QToolButton(ToolBar);
    CopyToClipboardButton->setObjectName(QStringLiteral("CopyToClipboardButton"));
    CopyToClipboardButton->setText(QStringLiteral("Copy"));
    CopyToClipboardButton->setToolTip(QStringLiteral("Copy to clipboard as bitmap"));
    connect(CopyToClipboardButton, &QToolButton::clicked, this,
            [this] { CopyToClipboardButtonClick(); });
    ToolBar->addWidget(CopyToClipboardButton);
    ToolBar->addSeparator();
    Label2 = new QLabel(QStringLiteral("Selected"), ToolBar);
    Label2->setObjectName(QStringLiteral("Label2"));
    ToolBar->addWidget(Label2);
    SelectionLabel = new QLabel(QStringLiteral("SelectionLabel"), ToolBar);
    SelectionLabel->setObjectName(QStringLiteral("SelectionLabel"));
    SelectionLabel->setContentsMargins(6, 0, 0, 0);
    ToolBar->addWidget(SelectionLabel);

    MapPanel = new QWidget(&Body());
    MapPanel->setObjectName(QStringLiteral("MapPanel"));
    MapPanel->setAutoFillBackground(true);
    auto* panelLayout = new QHBoxLayout(MapPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MapPanel, 1);

    FormCreate();
}

TMapForm::~TMapForm() {
    // The drawing reads the engine's layers, which go with the members before the view.
    MC->wMap();
}

void TMapForm::FormCreate() {
    SelectionLabel->clear();
    MC = new TMapControl1(nullptr, &m_services);
    MC->ParentMouseDown = [this] { ReactMapMouseDown(); };
    // The filter on the control is how eventFilter sees its paints and resizes.
    MC->installEventFilter(this);
    MF = new TMapNavigationFrame(MapPanel, &m_services);
    MapPanel->layout()->addWidget(MF);
    MF->Setup(MC, false);
    MC->FocusOnEnter = true;
    SelectMode = TMapSelectMode::msmBORDERS;
    fCanReactMouse = true;
    // Drawing mode 1 is the one SetDiagnosticMode(false) sets.
    LayerDrawingMode = 1;
}

const TMap* TMapForm::Map() const {
    return MC->rMap();
}

TMap* TMapForm::wMap() {
    return MC->wMap();
}

void TMapForm::StopDrawing() {
    // Nothing is painted, so nothing draws, until RefreshMap: not even a modal message shown
    // while the engine works, or a paint the window had already queued, starts a drawing. The
    // view keeps showing its last picture meanwhile.
    m_drawingStopped = true;
    MC->wMap();
}

bool TMapForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MC && event->type() == QEvent::Paint && m_drawingStopped)
        return true;
    // The page takes its size when the form is laid out, often after the coverage came: the
    // first view follows it until the user moves the view.
    if (watched == MC && event->type() == QEvent::Resize && fFirstView) {
        // The view is compared whole, zoom, scale and centre; any difference means the user moved
        // it, and the first view is given up until the next coverage.
        if (CurrentView() == *fFirstView)
            FitFirstView();
        else
            fFirstView.reset();
    }
    return TBrowserForm::eventFilter(watched, event);
}

// Nodes and paths also come with factories making objects of their layer's default class; after
// the map opens these are the adopted layers carrying the template's headers, before it the bare
// engine layers.
TResultLayers TMapForm::ResultLayers() {
    TRangeMapLayer* nodes = m_engineLayerRefs[rlNODES];
    TRangeMapLayer* paths = m_engineLayerRefs[rlPATHS];
    return {*m_engineLayerRefs[rlSHP],
            *m_engineLayerRefs[rlBORDERS],
            *m_engineLayerRefs[rlORPHANS],
            *nodes,
            *paths,
            [nodes] { return NewObjectOf(nodes); },
            [paths] { return NewObjectOf(paths); }};
}

bool TMapForm::OpenMap() {
    // The engine's layers have moved into the map that opened.
    if (Map())
        return false;
    // Cleared first so BindResultLayers can tell which names the template lacks.
    SHPLayer = BordersLayer = OrphanPointsLayer = NodesLayer = PathsLayer = TSetLayer = nullptr;
    SelectionLabel->clear();
    MF->DrawingProgressPanel->repaint();
    MapPanel->hide();
    MC->FocusOnEnter = false;
    {
        TWaitCursor wait;
        try {
            auto map = std::make_unique<TMap>();
            // Loading, binding and adopting share one try: any failure leaves its message in
            // fLoadRefusal and the panel hidden.
            map->Load(fTemplateFileName, true);
            MC->AttachMap(std::move(map));
            MF->SyncControls(true);
            MapPanel->show();
            BindResultLayers();
            // Must follow BindResultLayers, which supplies the template layers whose place and
            // header the engine layers take.
            AdoptEngineLayers();
            fLoadRefusal.clear();
        } catch (const std::exception& e) {
            fLoadRefusal = MessageOf(e);
            MapPanel->hide();
            m_services.ShowMessage(this, QStringLiteral("Map error: ") + fLoadRefusal);
        }
    }
    // Applied whether or not the load succeeded, so visibility follows the Diagnostics check on
    // the new layers; SetLayerVisible skips null layers.
    SetDiagnosticMode(fDiagnosticMode);
    return false;
}

void TMapForm::BindResultLayers() {
    // fields is in rlSHP..rlASET order, parallel to kBoundNames.
    TRangeMapLayer** fields[rlCOUNT] = {&SHPLayer,   &BordersLayer, &OrphanPointsLayer,
                                        &NodesLayer, &PathsLayer,   &TSetLayer};
    const TMap& map = *Map();
    // Map layers are numbered from 1. Only range layers count, and when two carry the same name
    // the later one wins.
    for (int n = 1; n <= map.NoLayers(); ++n) {
        auto* range = dynamic_cast<TRangeMapLayer*>(map.GetLayer(n));
        if (!range)
            continue;
        for (int k = 0; k < rlCOUNT; ++k)
            if (range->Name() == QLatin1String(kBoundNames[k]))
                *fields[k] = range;
    }
    // The first missing name in index order is the one reported: a template lacking both #nodes
    // and #aset reports #nodes.
    for (int k = 0; k < rlCOUNT; ++k)
        if (!*fields[k])
            throw EResultMapStructure(QStringLiteral("wrong structure: %1 layer missing")
                                          .arg(QLatin1String(kBoundNames[k])));
}

void TMapForm::AdoptEngineLayers() {
    // Slot rlSHP is never used: the coverage layer stays the template's own and is filled by
    // CopyCoverage.
    TRangeMapLayer** fields[kEngineLayerCount] = {nullptr, &BordersLayer, &OrphanPointsLayer,
                                                  &NodesLayer, &PathsLayer};
    TMap& map = *wMap();
    for (int k = rlBORDERS; k < kEngineLayerCount; ++k) {
        TRangeMapLayer* bound = *fields[k];
        int place = 0;
        // Finds the 1-based place of the bound template layer; the first match ends the search.
        for (int n = 1; n <= map.NoLayers() && !place; ++n)
            if (map.GetLayer(n) == bound)
                place = n;
        // The engine layer takes the template layer's name, looks, ranges and visibility before
        // replacing it, so the map still shows it as designed; the field then points at the engine
        // layer.
        CopyHeader(*bound, *m_engineLayers[k]);
        *fields[k] = m_engineLayers[k].get();
        map.SetLayer(place, std::move(m_engineLayers[k]));
    }
}

void TMapForm::CopyCoverage() {
    wMap();
    // Reads the form's own coverage layer, which the engine fills and which never moves into the
    // map.
    const TMapObjectContainer& coverage = *m_engineLayers[rlSHP];
    SHPLayer->DestroyAndRemoveAll();
    for (int i = 0; i < coverage.ObjCount(); ++i) {
        // Each copy is a new object of the #shp layer's default class with the source's contents,
        // so the template's object class is kept; drawers are then reset for the whole layer.
        std::unique_ptr<TGeomObject> copy = NewObjectOf(SHPLayer);
        coverage.Obj(i)->CopyContents(*copy);
        SHPLayer->AddObj(std::move(copy));
    }
    SHPLayer->SetDefaultObjectDrawers();
}

// Any of the grids may be null; ReactMapHit skips a null one.
void TMapForm::SetBrowserGrids(TGenericGrid* shpGrid, TGenericGrid* connectivityGrid,
                               TGenericGrid* pathsGrid) {
    refSHPGrid = shpGrid;
    refConnectivityGrid = connectivityGrid;
    refPathsGrid = pathsGrid;
}

void TMapForm::DefaultDrawers() {
    // The engine fills a layer all at once with objects that have no style yet.
    const auto unstyled = [](const TAbstractDrawable* o) {
        const TArrayOfDrawer d = o->GetDrawers();
        return d.empty() || !d[0];
    };
    // Only the first and last objects are checked, as a cheap test for a freshly filled layer; an
    // empty or null layer is skipped.
    for (TRangeMapLayer* layer : {BordersLayer, OrphanPointsLayer, NodesLayer, PathsLayer})
        if (const int n = layer ? layer->ObjCount() : 0;
            n && (unstyled(layer->Obj(0)) || unstyled(layer->Obj(n - 1)))) {
            wMap();
            layer->SetDefaultObjectDrawers();
        }
}

void TMapForm::RefreshMap() {
    m_drawingStopped = false;
    if (!Map())
        return;
    // The object count is the only test of whether the coverage changed since the last copy.
    if (SHPLayer && SHPLayer->ObjCount() != m_engineLayers[rlSHP]->ObjCount())
        CopyCoverage();
    DefaultDrawers();
    MC->ClearBitmapStamp();
}

void TMapForm::CoverageLoaded() {
    TMap* map = wMap();
    fFirstView.reset();
    // fFirstView is dropped first, so a map without #shp or an empty coverage leaves no view for
    // resizes to follow.
    if (!map || !SHPLayer)
        return;
    CopyCoverage();
    if (SHPLayer->ObjCount() > 0) {
        const TDoubleBox box = SHPLayer->GeoBox(false);
        // The scroll bars span the coverage.
        map->SetGeoLimits(
            {{RadToDeg(box.P1.x), RadToDeg(box.P1.y)}, {RadToDeg(box.P2.x), RadToDeg(box.P2.y)}});
        ChooseProjectionFor(*map, box);
        TDoublePoint center;
        SHPLayer->xGeoCenter(center);
        map->SetWhateverCenterGeo(center.x, center.y);
        // The zoom to the layer gives the centre and scale that FitFirstView then adjusts to the
        // page's size.
        map->ZoomFrameToLayer(*SHPLayer);
        fFirstView = CurrentView();
        FitFirstView();
    }
    MF->SyncControls(true);
}

void TMapForm::FitFirstView() {
    const TMap* map = Map();
    const QSize client = MC->GetlmClientSize();
    if (!map || !SHPLayer || client.isEmpty())
        return;
    // Starts from an empty box that ExpandScrBox grows to the layer's screen extent; if it stays
    // inverted the layer gave no extent and the zoom is left alone.
    TIntBox empty;
    EmptyIntBox(empty, true);
    TRect box{empty.P1.x, empty.P1.y, empty.P2.x, empty.P2.y};
    SHPLayer->ExpandScrBox(map->Projection(), box, false);
    if (box.Left > box.Right || box.Top > box.Bottom)
        return;
    // Tenths of a millimetre at zoom 1 on either side of the view's centre, which lies at the
    // middle of the coverage up to the rounds of the zoom to it.
    const double resolution = map->Projection().Resolution();
    // Twice the farther side from the centre, so the coverage fits even when the centre is off its
    // middle: Left -1200 and Right 800 at resolution 2 give w = 2 × 1200 / 2 = 1200.
    const double w =
        2 * std::max(std::abs(double(box.Left)), std::abs(double(box.Right))) / resolution;
    const double h =
        2 * std::max(std::abs(double(box.Top)), std::abs(double(box.Bottom))) / resolution;
    if (!(w > 0) || !(h > 0))
        return;
    // The smaller of the two ratios fits both ways, less 4% on each side: a client of 2000 by 1000
    // with w 4000 and h 1000 gives ratios 0.5 and 1.0, so 0.5 × 0.92 = 0.46.
    MC->SetZoom(std::min(client.width() / w, client.height() / h) * (1 - 2 * kFirstViewMargin));
    // Recording the fitted view lets the next resize recognise it as untouched.
    fFirstView = CurrentView();
    MF->SyncControls(true);
}

TMapForm::TFirstView TMapForm::CurrentView() const {
    // With no map the scale stays 0 and the centre default.
    TFirstView v{MC->Zoom(), 0, {}};
    if (const TMap* map = Map()) {
        v.Scale = map->Scale();
        map->GetWhateverCenterGeo(v.Center);
    }
    return v;
}

void TMapForm::RunCollected(const TArrayOfInteger& transitDensity) {
    ColorTransitDensity(transitDensity);
}

// Resetting the drawers removes the density colours set by ColorTransitDensity.
void TMapForm::ResultsCleared() {
    if (wMap() && SHPLayer)
        SHPLayer->SetDefaultObjectDrawers();
}

void TMapForm::FocusView() {
    MC->setFocus();
}

void TMapForm::ShowSelection(const QString& what, int index) {
    SelectionLabel->setText(what + u' ' + QString::number(index));
}

void TMapForm::SelectObject(int objIndex) {
    // The same index selects the coverage object and its node: the code relies on one node per
    // coverage object in the same order.
    if (!wMap() || !SHPLayer || !NodesLayer || objIndex < 0 || objIndex >= SHPLayer->ObjCount())
        return;
    SHPLayer->SelectionSelectByIndex({objIndex});
    NodesLayer->SelectionSelectByIndex({objIndex});
    ShowSelection(QStringLiteral("object"), objIndex);
    RefreshMap();
}

void TMapForm::SelectBorder(int objIndex) {
    if (!wMap() || !BordersLayer || objIndex < 0 || objIndex >= BordersLayer->ObjCount())
        return;
    BordersLayer->SelectionSelectByIndex({objIndex});
    ShowSelection(QStringLiteral("border"), objIndex);
    RefreshMap();
}

void TMapForm::SelectPath(int objIndex) {
    // Unlike the other Select methods, a missing map or paths layer shows a message rather than
    // passing silently.
    if (!wMap() || !PathsLayer) {
        m_services.ShowMessage(this, QStringLiteral("xxxx"));
        return;
    }
    if (objIndex < 0 || objIndex >= PathsLayer->ObjCount())
        return;
    PathsLayer->SelectionSelectByIndex({objIndex});
    ShowSelection(QStringLiteral("path"), objIndex);
    RefreshMap();
}

void TMapForm::ReactTerminalSetChanged(const TIntegerSet& set) {
    TMap* map = wMap();
    if (!map)
        return;
    // The old selection and its label are cleared even when there is no terminal-set layer to
    // rebuild.
    map->SelectionClear();
    SelectionLabel->clear();
    if (!TSetLayer || !SHPLayer)
        return;
    TSetLayer->DestroyAndRemoveAll();
    // Each member names a coverage object whose geometry is copied into a new terminal-set object;
    // indices past the coverage's end and objects that are not geometries are skipped.
    for (const int i : set.TrueList()) {
        auto* source =
            dynamic_cast<TGeomObject*>(i < SHPLayer->ObjCount() ? SHPLayer->Obj(i) : nullptr);
        if (!source)
            continue;
        std::unique_ptr<TGeomObject> copy = NewObjectOf(TSetLayer);
        copy->SetAsVariantGeom(source->AsVariantGeom());
        TSetLayer->AddObj(std::move(copy));
    }
    TSetLayer->SetDefaultObjectDrawers();
}

void TMapForm::ColorTransitDensity(const TArrayOfInteger& density) {
    if (!wMap() || !SHPLayer)
        return;
    // The ranges give the colours and a density is clamped into 0..last as a range index: with
    // five ranges, 9 becomes 4 and -1 becomes 0. With no ranges nothing is coloured.
    const int last = SHPLayer->NoRanges1() - 1;
    if (last < 0)
        return;
    // Only objects that have a density are recoloured; surplus densities or objects are left
    // alone.
    const int n = std::min(SHPLayer->ObjCount(), static_cast<int>(density.size()));
    for (int i = 0; i < n; ++i)
        SHPLayer->ObjAssignAutoDrawer(i, std::clamp(density[size_t(i)], 0, last));
    RefreshMap();
}

void TMapForm::SetLayerVisible(TMapLayer* layer, bool visible) {
    if (layer)
        layer->SetVisible(visible);
}

void TMapForm::SetDiagnosticMode(bool value) {
    wMap();
    fDiagnosticMode = value;
    // Diagnostics shows borders and orphan points and hides the nodes; leaving it shows the nodes
    // again only when the view menu asks for them. Paths are not touched.
    LayerDrawingMode = value ? 2 : 1;
    SetLayerVisible(NodesLayer, !value && ViewNodesPathlines->isChecked());
    SetLayerVisible(BordersLayer, value);
    SetLayerVisible(OrphanPointsLayer, value);
}

void TMapForm::ViewCoverageClick() {
    wMap();
    // The terminal-set layer follows the coverage check too.
    SetLayerVisible(SHPLayer, ViewCoverage->isChecked());
    SetLayerVisible(TSetLayer, ViewCoverage->isChecked());
    RefreshMap();
}

void TMapForm::ViewNodesPathlinesClick() {
    wMap();
    SetLayerVisible(NodesLayer, ViewNodesPathlines->isChecked());
    SetLayerVisible(PathsLayer, ViewNodesPathlines->isChecked());
    RefreshMap();
}

void TMapForm::ViewDiagnosticsClick() {
    SetDiagnosticMode(ViewDiagnostics->isChecked());
    RefreshMap();
}

void TMapForm::CopyToClipboardButtonClick() {
    TMap* map = wMap();
    if (!map)
        return;
    // The export writes through the global clipboard; the services' clipboard is swapped in and
    // the previous one put back afterwards, also after a caught std::exception.
    IClipboard* previous = Clipboard();
    SetClipboard(&m_services.Clipboard());
    try {
        TWaitCursor wait;
        map->RasterExport(QString(), {}, 600, 24, 100, false);
    } catch (const std::exception& e) {
        m_services.ShowMessage(this, MessageOf(e));
    }
    SetClipboard(previous);
}

void TMapForm::ReactMapMouseDown() {
    if (!fCanReactMouse || !Map())
        return;
    const TPoint at = MC->MouseInfo().CurrentPos;
    // A zero-size rectangle at the mouse's current position is the hit area.
    ReactMapHit(MC->PrepareHit(TRect{at.x, at.y, at.x, at.y}));
}

void TMapForm::ReactMapHit(const THitStru& hit) {
    // A click that is not answered leaves the drawing of the map alone.
    if (!fCanReactMouse)
        return;
    TMap* map = wMap();
    if (!map)
        return;
    // The selection is cleared before the hit tests, so a click on nothing leaves nothing
    // selected.
    map->SelectionClear();
    // The index of the layer's first selected object when the click hit it; -1 otherwise.
    const auto hitIndex = [&](TRangeMapLayer* layer) {
        if (!layer || !layer->HitTest(map->Projection(), hit, false, false, false, false))
            return -1;
        return layer->Obj2Index(layer->Selection0());
    };
    // A grid given by SetBrowserGrids follows the hit, with BlockClickBack called before SetPhRow;
    // a null grid is skipped.
    const auto moveGrid = [](TGenericGrid* grid, int row) {
        if (grid) {
            grid->BlockClickBack();
            grid->SetPhRow(row);
        }
    };
    int n = -1;
    // Borders win over paths and paths over coverage objects when a click hits several; borders
    // count only while visible, the others whether shown or not. A coverage hit also selects the
    // node with the same index.
    if (BordersLayer && BordersLayer->Visible() && (n = hitIndex(BordersLayer)) >= 0) {
        ShowSelection(QStringLiteral("border"), n);
        moveGrid(refConnectivityGrid, n);
    } else if ((n = hitIndex(PathsLayer)) >= 0) {
        ShowSelection(QStringLiteral("path"), n);
        moveGrid(refPathsGrid, n);
    } else if ((n = hitIndex(SHPLayer)) >= 0) {
        ShowSelection(QStringLiteral("object"), n);
        if (NodesLayer)
            NodesLayer->SelectionSelectByIndex({n});
        moveGrid(refSHPGrid, n);
    } else {
        SelectionLabel->clear();
    }
    RefreshMap();
}

} // namespace corvane
