/*
 * Tests the map form's work with a result-map template and an engine session. TMapFormRoad builds
 * the form over fake services and an engine session whose layers come from the form. Its Load and
 * LoadAndRun pass coverage, topology, terminals and densities between the two in a fixed order.
 * The tests check which template layers get bound, and how a template that lacks a result layer is
 * refused. They also cover density colouring, selection and which layers show, the order in which
 * a click picks its target, and what the view draws and copies. Helpers write templates, build
 * square-cell coverages, fake map hits and turn degrees into view pixels.
 */
#include "app/map_form.h"
#include "browser_fixture.h"
#include "mapview/map_control.h"
#include "support/fake_services.h"
#include "support/window_test_support.h"

#include "engine/coverage_files.h"
#include "engine/session.h"
#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "graphics/drawer_square.h"
#include "graphics/geom_object.h"
#include "graphics/hit_stru.h"
#include "graphics/viewport.h"
#include "maps/grid_layer.h"
#include "maps/map.h"
#include "maps/range_layer.h"
#include "maps/result_map_template.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <numbers>
#include <thread>

namespace corvane::test {
namespace {

// The generated template, changed by edit, written into dir.
QString WriteTemplate(const QTemporaryDir& dir, const std::function<void(TMap&)>& edit = {}) {
    // The edit runs on the freshly generated template before saving, so the form reads the changed
    // map from disk.
    std::unique_ptr<TMap> map = MakeResultMapTemplate();
    if (edit)
        edit(*map);
    // The name is fixed, so a second call with the same directory overwrites the first file.
    const QString file = dir.filePath(QStringLiteral("result.tlw"));
    map->SaveAs(file);
    return file;
}

// Shows the form and waits until its view shows the drawing of the map as it stands.
bool ShownAndDrawn(TMapForm& form) {
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    TMapControl1& view = *form.MC;
    // The view has drawn the map as it stands once its front image's generation has caught up with
    // its current one; qWaitFor polls for up to 20000 ms and gives false on timeout.
    return QTest::qWaitFor([&] { return view.FrontGeneration() == view.Generation(); }, 20000);
}

TRangeMapLayer* NamedLayer(const TMap& map, const char* name) {
    // The dynamic_cast gives null when the named layer is not a TRangeMapLayer, as with the grid
    // layer named "#shp" further down.
    return dynamic_cast<TRangeMapLayer*>(map.GetLayer(map.LayerByName(QString::fromLatin1(name))));
}

// Counts the events of one type that its watched objects are sent, before their own filters.
class TEventCounter : public QObject {
public:
    TEventCounter(QEvent::Type type, int& count) : m_type(type), m_count(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // The comparison converts to 0 or 1, so only matching events add to the count.
        m_count += event->type() == m_type;
        // Returning false passes the event on, so counting never changes what the watched object
        // does.
        return false;
    }

private:
    const QEvent::Type m_type;
    // A reference to the caller's integer; the counter must be destroyed before that integer is.
    int& m_count;
};

// The map form with an engine session over the layers it gives, as the main window holds them.
class TMapFormRoad {
public:
    // Members are built in declaration order: Locale, then Dir, File and Services, then Form,
    // which takes Services, and then Session, which takes the form's result layers. Reordering the
    // declarations would hand an unbuilt object to a constructor.
    explicit TMapFormRoad(const QString& templateFile = QString())
        : Form(Services, nullptr, templateFile), Session(Form.ResultLayers()) {}

    // Loads the coverage as the main window does and collects its topology.
    void Load(const TCoverageSpec& spec) {
        File = WriteCoverage(Dir.path(), "patches", spec);
        // Drawing stops before the engine refills the layers that the view shares with it.
        Form.StopDrawing();
        Session.LoadCoverage(File);
        Form.CoverageLoaded();
        // Polls every 2 ms with no timeout, so a topology that never finishes hangs the test.
        while (!Session.TopologyReady())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // A failed ASSERT here returns only from Load, which is why callers wrap Load in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(Session.FinishTopology());
    }

    void LoadAndRun(const TArrayOfInteger& terminals) {
        ASSERT_NO_FATAL_FAILURE(Load(TBrowserSession::Spec()));
        Session.IncludeTerminals(terminals);
        // The form learns the terminal set before the run starts; the densities reach it only
        // after FinishRun, followed by a redraw.
        Form.ReactTerminalSetChanged(Session.TerminalSet());
        Session.StartRun();
        while (!Session.RunCompleted())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Session.FinishRun();
        Form.RunCollected(Session.TransitDensity());
        Form.RefreshMap();
    }

    // Declared first, so the US English format settings hold while every other member is built and
    // are undone only after they are gone.
    TScopedFormatSettings Locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    QTemporaryDir Dir;
    QString File;
    TFakeServices Services;
    TMapForm Form;
    TEngineSession Session;
};

TEST(MapForm, GeneratedTemplateBesideTheProgramBindsTheSixLayersAndTheEngineFillsThem) {
    TMapFormRoad road;
    // With no template given, the form takes "corvane.tlw" in the program's directory.
    EXPECT_EQ(road.Form.TemplateFileName(),
              QDir(QCoreApplication::applicationDirPath()).filePath("corvane.tlw"));
    // Until a map has opened, the form refuses coverages and gives a reason.
    EXPECT_FALSE(road.Form.LoadRefusal().isEmpty());
    EXPECT_FALSE(road.Form.OpenMap());
    ASSERT_TRUE(road.Services.Messages.isEmpty()) << road.Services.Messages.join('|').toStdString();
    EXPECT_TRUE(road.Form.LoadRefusal().isEmpty());
    const TMap& map = *road.Form.Map();
    // Each pointer the form binds must be the very layer that the map finds under its name.
    const std::pair<const char*, TRangeMapLayer*> bound[] = {
        {"#shp", road.Form.SHPLayer},
        {"#borders", road.Form.BordersLayer},
        {"#orphan points", road.Form.OrphanPointsLayer},
        {"#nodes", road.Form.NodesLayer},
        {"#paths", road.Form.PathsLayer},
        {"#aset", road.Form.TSetLayer}};
    for (const auto& [name, layer] : bound) {
        ASSERT_NE(layer, nullptr) << name;
        EXPECT_EQ(NamedLayer(map, name), layer) << name;
    }
    // The map opens once: the engine's layers stay where they went.
    road.Form.OpenMap();
    // A second OpenMap keeps the same map object.
    EXPECT_EQ(road.Form.Map(), &map);
    EXPECT_EQ(NamedLayer(map, "#nodes"), &road.Form.ResultLayers().Nodes);
    // The template's looks came along with the engine's layers.
    EXPECT_EQ(road.Form.SHPLayer->NoRanges1(), kTransitDensityClasses);
    EXPECT_EQ(road.Form.NodesLayer->ImType(), litSHAPE);

    // With terminals 0, 2 and 3 over the standard coverage of seven patches, the engine yields two
    // paths.
    road.LoadAndRun({0, 2, 3});
    EXPECT_EQ(road.Form.SHPLayer->ObjCount(), 7);
    EXPECT_EQ(road.Form.NodesLayer->ObjCount(), 7);
    EXPECT_GT(road.Form.BordersLayer->ObjCount(), 0);
    EXPECT_EQ(road.Form.PathsLayer->ObjCount(), 2);
    // "#aset" holds a copy of each member's geometry, in ascending order.
    ASSERT_EQ(road.Form.TSetLayer->ObjCount(), 3);
    const int members[] = {0, 2, 3};
    for (int k = 0; k < 3; ++k) {
        auto& copy = dynamic_cast<TGeomObject&>(*road.Form.TSetLayer->Obj(k));
        auto& patch = dynamic_cast<TGeomObject&>(*road.Form.SHPLayer->Obj(members[k]));
        EXPECT_EQ(copy.AsVariantGeom(), patch.AsVariantGeom()) << k;
    }
}

TEST(MapForm, TemplatesThatLackAResultLayerShowTheMapErrorAndRefuseCoverages) {
    struct TCase {
        const char* what;
        std::function<void(TMap&)> edit;
        QString message;
    };
    // Each case names the layer that the single message reports; with both "#aset" and "#borders"
    // gone, only "#borders" is named.
    const TCase cases[] = {
        {"without #nodes", [](TMap& m) { m.DeleteLayer(m.LayerByName("#nodes")); },
         "Map error: wrong structure: #nodes layer missing"},
        {"#shp of another kind",
         [](TMap& m) {
             // A grid layer is not a range layer, so "#shp" counts as missing even though the name
             // is present.
             auto grid = std::make_unique<TCoordGridMapLayer>();
             grid->SetName("#shp");
             m.SetLayer(m.LayerByName("#shp"), std::move(grid));
         },
         "Map error: wrong structure: #shp layer missing"},
        {"no #borders, no #aset",
         [](TMap& m) {
             m.DeleteLayer(m.LayerByName("#aset"));
             m.DeleteLayer(m.LayerByName("#borders"));
         },
         "Map error: wrong structure: #borders layer missing"},
    };
    for (const TCase& c : cases) {
        QTemporaryDir dir;
        TMapFormRoad road(WriteTemplate(dir, c.edit));
        road.Form.OpenMap();
        EXPECT_EQ(road.Services.Messages, QStringList{c.message}) << c.what;
        // The refusal holds the message without its "Map error: " prefix.
        EXPECT_EQ("Map error: " + road.Form.LoadRefusal(), c.message) << c.what;
        EXPECT_TRUE(road.Form.MapPanel->isHidden()) << c.what;
        // What is bound stays usable; nothing reaches a missing layer.
        road.Form.SetDiagnosticMode(true);
        road.Form.ReactTerminalSetChanged(TIntegerSet());
        road.Form.ColorTransitDensity({1, 2});
        road.Form.SelectObject(0);
        road.Form.SelectBorder(0);
    }

    QTemporaryDir dir;
    // A template path with no file behind it, so no map is built at all.
    TMapFormRoad missing(dir.filePath("none.tlw"));
    missing.Form.OpenMap();
    ASSERT_EQ(missing.Services.Messages.size(), 1);
    EXPECT_TRUE(missing.Services.Messages[0].startsWith("Map error: "));
    EXPECT_FALSE(missing.Form.LoadRefusal().isEmpty());
    EXPECT_EQ(missing.Form.Map(), nullptr);
    // Asking for a path with no map adds one more message.
    missing.Form.SelectPath(0);
    EXPECT_EQ(missing.Services.Messages.last(), "xxxx");
    missing.Form.CopyToClipboardButtonClick();
    // Copying with no map puts nothing on the clipboard.
    EXPECT_TRUE(missing.Services.FakeClipboard.Data_.isEmpty());
}

TEST(MapForm, OfTwoSameNamedLayersTheLaterIsBound) {
    QTemporaryDir dir;
    TRangeMapLayer* first = nullptr;
    TMapFormRoad road(WriteTemplate(dir, [&](TMap& m) {
        // The first "#paths" of the template; its duplicate is appended after all other layers.
        first = NamedLayer(m, "#paths");
        m.AddLayer(first->MakeHeaderDuplicate(&m));
    }));
    road.Form.OpenMap();
    ASSERT_TRUE(road.Services.Messages.isEmpty());
    const TMap& map = *road.Form.Map();
    // The bound layer must be the one at index NoLayers(), the appended duplicate.
    EXPECT_EQ(road.Form.PathsLayer, map.GetLayer(map.NoLayers()));
}

TEST(MapForm, DensityColouringSelectionAndDiagnosticMode) {
    TMapFormRoad road;
    road.Form.OpenMap();
    road.LoadAndRun({0, 3});
    TMapForm& f = road.Form;
    TRangeMapLayer& shp = *f.SHPLayer;
    // Index of the last range row; for example, with 5 rows it is 4.
    const int last = shp.NoRanges1() - 1;

    // Densities above the rows take the last row; the array may be shorter than the objects.
    f.ColorTransitDensity({0, 1, last, last + 1, 1000, -3});
    const int rows[] = {0, 1, last, last, last, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shp.Obj(i)->GetDrawers().at(0), shp.AutoDrawers().GetItem(0, rows[i])) << i;

    // Grid rows select on the map; indices outside a layer change nothing.
    f.SelectObject(4);
    EXPECT_EQ(f.SelectionLabel->text(), "object 4");
    EXPECT_EQ(shp.Obj2Index(shp.Selection0()), 4);
    EXPECT_EQ(f.NodesLayer->Obj2Index(f.NodesLayer->Selection0()), 4);
    // Each index here lies just outside its layer: 7 for seven patches, -1, and the path count.
    f.SelectObject(7);
    f.SelectBorder(-1);
    f.SelectPath(f.PathsLayer->ObjCount());
    EXPECT_EQ(f.SelectionLabel->text(), "object 4");
    EXPECT_EQ(shp.SelectionCount(), 1);
    f.SelectPath(0);
    EXPECT_EQ(f.SelectionLabel->text(), "path 0");
    f.SelectBorder(1);
    EXPECT_EQ(f.SelectionLabel->text(), "border 1");
    // A new terminal set clears both the label and every selection on the map.
    f.ReactTerminalSetChanged(road.Session.TerminalSet());
    EXPECT_TRUE(f.SelectionLabel->text().isEmpty());
    EXPECT_FALSE(f.Map()->SelectionCountIsNonzero());

    // Diagnostic mode hides "#nodes" whatever the menu says and shows the diagnostic layers.
    struct TStep {
        bool nodesItem;
        bool diagnostic;
        bool nodesVisible;
    };
    // "#nodes" shows only while its menu item is checked and diagnostic mode is off; turning
    // diagnostics off again restores what the item says.
    const TStep steps[] = {{true, false, true},
                           {true, true, false},
                           {false, true, false},
                           {false, false, false},
                           {true, false, true}};
    for (const TStep& s : steps) {
        f.ViewNodesPathlines->setChecked(s.nodesItem);
        f.ViewDiagnostics->setChecked(s.diagnostic);
        f.ViewDiagnosticsClick();
        EXPECT_EQ(f.DiagnosticMode(), s.diagnostic);
        EXPECT_EQ(f.NodesLayer->Visible(), s.nodesVisible) << s.nodesItem << s.diagnostic;
        EXPECT_EQ(f.BordersLayer->Visible(), s.diagnostic);
        EXPECT_EQ(f.OrphanPointsLayer->Visible(), s.diagnostic);
        // The global drawing mode follows the diagnostic mode: 2 while it is on, 1 otherwise.
        EXPECT_EQ(int(LayerDrawingMode), s.diagnostic ? 2 : 1);
    }
    // Unchecking the coverage hides the terminal copies in "#aset" as well as the patches.
    f.ViewCoverage->setChecked(false);
    f.ViewCoverageClick();
    EXPECT_FALSE(shp.Visible());
    EXPECT_FALSE(f.TSetLayer->Visible());
    f.ViewCoverage->setChecked(true);
    f.ViewCoverageClick();
    f.ViewNodesPathlines->setChecked(false);
    f.ViewNodesPathlinesClick();
    EXPECT_FALSE(f.PathsLayer->Visible());
    EXPECT_FALSE(f.NodesLayer->Visible());
}

// A click at (lon, lat) degrees as the map view asks it: the node-mark size around the point.
THitStru ClickAt(TMap& map, TBitmapViewport& vp, double lon, double lat) {
    TGeneralTransform& proj = map.Projection();
    // The projection takes the viewport's resolution first, so the screen point matches that
    // viewport.
    proj.SetResolution(vp.Resolution());
    TPoint p;
    // The projection works in radians; for example, 20 degrees becomes about 0.349.
    proj.Geo2Scr({lon * std::numbers::pi / 180, lat * std::numbers::pi / 180}, p);
    // Half the node-mark size in logical units, rounded, so the hit area is as wide as a node mark
    // drawn on this viewport.
    const int32_t h = Round32(vp.GetNodeLgHalfSize(NodeMarkSize));
    THitStru hit;
    hit.VP = &vp;
    hit.logRect = TRect{p.x - h, p.y + h, p.x + h, p.y - h};
    hit.logCoordPoint = {double(p.x), double(p.y)};
    hit.GeoBox = proj.Scr2GeoBox(TIntBox{TPoint{p.x - h, p.y + h}, TPoint{p.x + h, p.y - h}});
    const TDoublePoint p1 = hit.GeoBox.P1, p2 = hit.GeoBox.P2;
    // A closed ring of five points round the geographic box, its first corner repeated at the end.
    hit.AsGeoPolyline = {p1, TDoublePoint{p1.x, p2.y}, p2, TDoublePoint{p2.x, p1.y}, p1};
    return hit;
}

TEST(MapForm, AClickTakesTheBorderOnlyWhileItShowsThenThePathThenTheObject) {
    TMapFormRoad road;
    road.Form.OpenMap();
    road.LoadAndRun({0, 2, 3});
    TMapForm& f = road.Form;
    std::unique_ptr<TBitmapViewport> vp = TBitmapViewport::CreatePx(400, 400, 96, 24);
    vp->SetMapping(mmAnisotropic, 200, 200);
    vp->SetZoom(1.0);
    // The map held by the view, whose projection the fake hits are computed against.
    TMap& map = *f.MC->wMap();

    // (20, 50.5) lies on the border of patches 0 and 1, on the path from 0 to 2 and in a patch.
    f.SetDiagnosticMode(true);
    f.ReactMapHit(ClickAt(map, *vp, 20.0, 50.5));
    ASSERT_TRUE(f.SelectionLabel->text().startsWith("border "))
        << f.SelectionLabel->text().toStdString();
    EXPECT_EQ(f.BordersLayer->SelectionCount(), 1);
    EXPECT_EQ(f.PathsLayer->SelectionCount(), 0);

    // With the borders hidden, the same point goes to the path.
    f.SetDiagnosticMode(false);
    f.ReactMapHit(ClickAt(map, *vp, 20.0, 50.5));
    EXPECT_EQ(f.SelectionLabel->text(), "path 0");
    EXPECT_EQ(f.BordersLayer->SelectionCount(), 0);

    // A point inside patch 0, off both the border and the path.
    f.ReactMapHit(ClickAt(map, *vp, 19.2, 50.85));
    EXPECT_EQ(f.SelectionLabel->text(), "object 0");
    EXPECT_EQ(f.SHPLayer->Obj2Index(f.SHPLayer->Selection0()), 0);
    EXPECT_EQ(f.NodesLayer->Obj2Index(f.NodesLayer->Selection0()), 0);

    // A point outside the coverage clears the whole selection.
    f.ReactMapHit(ClickAt(map, *vp, 30.0, 40.0));
    EXPECT_TRUE(f.SelectionLabel->text().isEmpty());
    EXPECT_FALSE(map.SelectionCountIsNonzero());

    // While mouse reaction is off, hits select nothing; the map had no selection before this.
    f.SetCanReactMouse(false);
    f.ReactMapHit(ClickAt(map, *vp, 19.2, 50.85));
    EXPECT_FALSE(map.SelectionCountIsNonzero());

    // A left click on the shown view takes what lies under the mouse; other buttons do not.
    f.SetCanReactMouse(true);
    // Real mouse events need the form shown and drawn, so that logical points map to pixels of the
    // view.
    f.resize(700, 500);
    ASSERT_TRUE(ShownAndDrawn(f));
    const auto pixelOf = [&](double lon, double lat) {
        TViewport& view = f.MC->MapViewport();
        TPoint l;
        EXPECT_TRUE(map.Projection().Geo2Scr({DegToRad(lon), DegToRad(lat)}, l));
        const TPoint d = view.DC->LPtoDP(l);
        return QPoint(d.x, d.y);
    };
    QTest::mouseClick(f.MC, Qt::LeftButton, {}, pixelOf(19.2, 50.85));
    EXPECT_EQ(f.SelectionLabel->text(), "object 0");
    // A right click on empty ground leaves the selection as it was.
    QTest::mouseClick(f.MC, Qt::RightButton, {}, pixelOf(30.0, 40.0));
    EXPECT_EQ(f.SelectionLabel->text(), "object 0");
    QTest::mouseClick(f.MC, Qt::LeftButton, {}, pixelOf(30.0, 40.0));
    EXPECT_TRUE(f.SelectionLabel->text().isEmpty());
}

// Columns x rows cells of side degrees from (west, south) eastward and northward.
TCoverageSpec CellsSpec(double west, double south, double side, int columns, int rows) {
    // Each cell gets one record, in a single numeric field "CLASS" three characters wide.
    TCoverageSpec spec;
    spec.Fields = {{"CLASS", 'N', 3}};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Cells run row by row from the southwest corner, so cell r * columns + c lies in row
            // r, column c; with 12 columns, cell 13 is in row 1, column 1.
            const double x = west + c * side, y = south + r * side;
            spec.Rings.push_back(
                {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}});
            spec.Records.push_back({"1"});
        }
    return spec;
}

QRgb RgbOf(TColorRef c) {
    // Red is read from the low byte, green from the next and blue from the third; qRgb adds a full
    // alpha.
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The pixel of the view at (lon, lat) degrees.
QPoint PixelAt(TMapForm& f, double lon, double lat) {
    TViewport& view = f.MC->MapViewport();
    TPoint l;
    EXPECT_TRUE(f.Map()->Projection().Geo2Scr({DegToRad(lon), DegToRad(lat)}, l)) << lon << lat;
    // LPtoDP turns the projected logical point into a device pixel of the view.
    const TPoint d = view.DC->LPtoDP(l);
    return QPoint(d.x, d.y);
}

TEST(MapForm, EveryPatchOfACoverageOfTheWholeGlobeIsDrawnInItsColour) {
    // Cells of 30 degrees from pole to pole all round, one column across the 180th meridian.
    constexpr int kColumns = 12, kRows = 6;
    constexpr double kWest = -165, kSouth = -90, kSide = 30;
    TMapFormRoad road;
    TMapForm& f = road.Form;
    f.OpenMap();
    ASSERT_NO_FATAL_FAILURE(road.Load(CellsSpec(kWest, kSouth, kSide, kColumns, kRows)));
    ASSERT_EQ(f.SHPLayer->ObjCount(), kColumns * kRows);
    // Neighbours differ in colour; the node marks are hidden, so each inner point shows its fill.
    TArrayOfInteger density;
    for (int i = 0; i < kColumns * kRows; ++i)
        density.push_back((i + i / kColumns) % kTransitDensityClasses);
    f.ColorTransitDensity(density);
    f.ViewNodesPathlines->setChecked(false);
    f.ViewNodesPathlinesClick();
    f.resize(640, 420);
    ASSERT_TRUE(ShownAndDrawn(f));
    // The whole map must have been drawn, not just part of it, before single pixels are checked.
    ASSERT_TRUE(f.MC->DrawingComplete);
    const QImage image = f.MC->FrontImage();
    for (int i = 0; i < kColumns * kRows; ++i) {
        // The centre of each cell; cell 13 is centred at (-120, -45), and column 11 at longitude
        // 180 itself.
        const double lon = kWest + (i % kColumns + 0.5) * kSide;
        const double lat = kSouth + (i / kColumns + 0.5) * kSide;
        const QPoint at = PixelAt(f, lon, lat);
        ASSERT_TRUE(image.rect().contains(at)) << i;
        const TDrawer* drawer = f.SHPLayer->Obj(i)->GetDrawers().at(0);
        // The alpha byte is masked off on both sides, so only the colour is compared.
        EXPECT_EQ(image.pixel(at) & 0xFFFFFF, RgbOf(drawer->pFillColor()) & 0xFFFFFF)
            << "patch " << i << " at " << lon << ", " << lat;
    }
    test::SaveScreenshot(*f.MC, QStringLiteral("map_form_world"));

    // A coverage of a few kilometres that comes next keeps its true shape: a square cell is
    // drawn square.
    ASSERT_NO_FATAL_FAILURE(road.Load(CellsSpec(19.5, 52.0, 0.02, 1, 1)));
    f.RefreshMap();
    ASSERT_TRUE(ShownAndDrawn(f));
    const QPoint sw = PixelAt(f, 19.5, 52.0), ne = PixelAt(f, 19.52, 52.02);
    const double wide = ne.x() - sw.x(), high = sw.y() - ne.y();
    // A degree of longitude at that latitude spans cos(52.01°), about 0.616, of a degree of
    // latitude, so the drawn width-to-height ratio must be within 0.02 of that.
    EXPECT_NEAR(wide / high, std::cos(DegToRad(52.01)), 0.02);
}

// The smallest rectangle of the image's pixels that are not white.
QRect DrawnPart(const QImage& image) {
    // The rectangle starts null and grows by each non-white pixel; an all-white image gives an
    // empty one.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(MapForm, TheFirstViewShowsTheWholeCoverageWithAMarginOnEverySide) {
    struct TCase {
        const char* what;
        int columns, rows;
    };
    // Cells of 0.05 degrees at the equator, where a degree is as long east as north.
    const TCase cases[] = {{"four times taller", 2, 8}, {"four times wider", 8, 2}};
    for (const TCase& c : cases) {
        TMapFormRoad road;
        TMapForm& f = road.Form;
        f.OpenMap();
        // The coverage comes before the page has its size.
        ASSERT_NO_FATAL_FAILURE(road.Load(CellsSpec(10.0, 0.0, 0.05, c.columns, c.rows)));
        f.RefreshMap();
        f.resize(600, 420);
        ASSERT_TRUE(ShownAndDrawn(f)) << c.what;
        const QImage image = f.MC->FrontImage();
        const QRect page = image.rect();
        const QRect drawn = DrawnPart(image);
        ASSERT_FALSE(drawn.isEmpty()) << c.what;
        // The page shrunk by one pixel on each side, so the drawing may touch no edge.
        EXPECT_TRUE(page.adjusted(1, 1, -1, -1).contains(drawn))
            << c.what << ": drawn " << drawn.left() << ".." << drawn.right() << " x " << drawn.top()
            << ".." << drawn.bottom() << " on " << page.width() << " x " << page.height();
        // The coverage's long side is measured against the same side of the page: a coverage 0.1
        // by 0.4 degrees must fill between 85 and 98 percent of the page height.
        const double spanned = c.rows > c.columns ? double(drawn.height()) / page.height()
                                                  : double(drawn.width()) / page.width();
        EXPECT_GT(spanned, 0.85) << c.what;
        EXPECT_LT(spanned, 0.98) << c.what;
        test::SaveScreenshot(*f.MC, c.rows > c.columns ? QStringLiteral("map_form_tall")
                                                       : QStringLiteral("map_form_wide"));
    }
}

TEST(MapForm, StoppedDrawingStaysStoppedUntilTheNextRefresh) {
    TMapFormRoad road;
    road.Form.resize(600, 420);
    road.Form.OpenMap();
    road.LoadAndRun({0, 3});
    ASSERT_TRUE(ShownAndDrawn(road.Form));
    TMapControl1& view = *road.Form.MC;
    // Stopping moves the view's generation past the one in its front image, so the drawing counts
    // as stale.
    road.Form.StopDrawing();
    EXPECT_NE(view.FrontGeneration(), view.Generation());
    // Paints asked meanwhile (a message box shown while the engine works) start nothing.
    int paints = 0;
    TEventCounter counter(QEvent::Paint, paints);
    view.installEventFilter(&counter);
    // repaint paints at once and update asks for a later paint; waiting for two paint events makes
    // sure both have been handled.
    view.repaint();
    view.update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints >= 2; }, 30000));
    // Neither paint started a drawing, and the front image stays stale.
    EXPECT_FALSE(view.IsDrawing());
    EXPECT_NE(view.FrontGeneration(), view.Generation());
    // Only a refresh starts drawing again and lets the front image catch up.
    road.Form.RefreshMap();
    ASSERT_TRUE(ShownAndDrawn(road.Form));
    EXPECT_TRUE(view.DrawingComplete);
}

TEST(MapForm, CopyPutsTheFrameAt600DpiOnTheClipboardAndTheFormIsKeptAsAPicture) {
    TMapFormRoad road;
    road.Form.resize(900, 640);
    road.Form.OpenMap();
    ASSERT_TRUE(ShownAndDrawn(road.Form));
    road.LoadAndRun({0, 3, 5});
    // A selection is made first so that the copied frame holds a selected patch.
    road.Form.SelectObject(2);

    road.Form.CopyToClipboardButtonClick();
    TFakeClipboard& clip = road.Services.FakeClipboard;
    const int png = clip.Formats.indexOf("image/png");
    ASSERT_GE(png, 0);
    QImage image;
    ASSERT_TRUE(image.loadFromData(clip.Data(png), "PNG"));
    // The frame is 200 mm square.
    const int side = qRound(200.0 / 25.4 * 600);
    EXPECT_EQ(image.size(), QSize(side, side));
    // Either 24-bit depth or one of the two RGB formats is accepted.
    EXPECT_EQ(image.depth() == 24 || image.format() == QImage::Format_RGB32 ||
                  image.format() == QImage::Format_RGB888,
              true);

    const QString out = QStringLiteral(CORVANE_TEST_OUTPUT);
    QDir().mkpath(out);
    // A sixth of the size, 787 pixels square, is enough for the saved picture.
    EXPECT_TRUE(image.scaled(side / 6, side / 6, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    .save(out + "/map_form_copy.png"));
    // After the copy, the view must draw again in full before the form is grabbed as a picture.
    ASSERT_TRUE(ShownAndDrawn(road.Form));
    EXPECT_TRUE(road.Form.MC->DrawingComplete);
    EXPECT_TRUE(road.Form.grab().save(out + "/map_form.png"));
}

} // namespace
} // namespace corvane::test
