/*
 * Tests the reference layer, which draws another saved map inside the current one: loading that
 * map by a name relative to its own folder, reporting failed or nested references as one error
 * line, sharing the loaded document between header duplicates, drawing with offsets, pan hiding, a
 * break function and an aligned projection, and reading its header record across versions.
 * RefLayer writes the maps into a temporary folder with Save and reads one back with Load, which
 * keeps the loaded TMap in Loaded so that the returned layer reference stays valid until the next
 * Load. RefLayerDrawing records the resulting drawing calls on a TRecordedPage and picks out the
 * lines by pen colour.
 */
#include "foundation/geo/map_transform.h"
#include "graphics/drawer_square.h"
#include "graphics/viewport.h"
#include "kind_fixtures.h"
#include "layer_fixtures.h"
#include "maps/grid_layer.h"
#include "maps/layer_registry.h"
#include "maps/legend_group.h"
#include "maps/map.h"
#include "maps/raster_layer.h"
#include "maps/ref_layer.h"
#include "support/gui_app.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The tests compare both the recorded pen colours and the rendered pixels against these constants,
// so the two grids can be told apart in either kind of output.
constexpr TColorRef kRefRed = 0x0000FF;
constexpr TColorRef kRefBlue = 0xFF0000;

// A small graticule around the default map's centre, in one colour.
std::unique_ptr<TCoordGridMapLayer> Grid(TColorRef colour) {
    auto g = std::make_unique<TCoordGridMapLayer>();
    g->GI = {0.5, 0.5, 5, 5, 19, 20, 51.5, 52.5};
    g->AutoDrawers().GetItem(0, 0)->SetLineColor(colour);
    g->Generate();
    return g;
}

// With an empty name the error lines start with the layer's display name, and with a given name
// they start with that name, as the cases in FailuresEndInOneLineAndTheMapStillLoads expect.
std::unique_ptr<TRefMapLayer> Ref(const QString& file, const QString& name = QString()) {
    auto r = std::make_unique<TRefMapLayer>();
    r->SetRefMapName(file);
    r->SetName(name);
    return r;
}

// Maps written to a folder of their own: sub/b.tlm holds a red grid (offset 10 mm to the
// right), a blue grid hidden while panning and a raster layer of sub/pic.bmp named relative to
// it.
class RefLayer : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApp();
        // The sub folder must exist before pic.bmp and b.tlm are saved into it.
        ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("sub")));
        QImage pic(4, 2, QImage::Format_RGB32);
        pic.fill(Qt::green);
        pic.setDotsPerMeterX(2835);
        pic.setDotsPerMeterY(2835);
        ASSERT_TRUE(pic.save(Path(QStringLiteral("sub/pic.bmp")), "BMP"));
        auto red = Grid(kRefRed);
        red->SetOffset({10, 0});
        auto blue = Grid(kRefBlue);
        TLayerAct act = blue->Act();
        act.PanHide = true;
        blue->SetAct(act);
        auto raster = std::make_unique<TRasterMapLayer>();
        // The raster name is bare, so it only resolves if it is taken relative to the folder of
        // b.tlm.
        raster->SetRasterFileName(QStringLiteral("pic.bmp"));
        Save(QStringLiteral("sub/b.tlm"), std::move(red), std::move(blue), std::move(raster));
    }

    QString Path(const QString& name) const { return QDir(Dir.path()).filePath(name); }
    // The fold expression adds the layers in argument order, so the first argument becomes layer 1
    // of the saved map.
    template <class... T> void Save(const QString& name, std::unique_ptr<T>... layers) {
        TMap m;
        m.OpenDefault();
        (m.AddLayer(std::move(layers)), ...);
        m.SaveAs(Path(name));
    }
    // Loads the map file name; its first layer is the reference layer.
    TRefMapLayer& Load(const QString& name) {
        Loaded = std::make_unique<TMap>();
        Loaded->Load(Path(name), false);
        // Layers are numbered from 1, which is why the tests read layers 1 to 3 of a three-layer
        // map.
        auto* r = dynamic_cast<TRefMapLayer*>(Loaded->GetLayer(1));
        EXPECT_NE(r, nullptr);
        return *r;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TMap> Loaded;
};

TEST_F(RefLayer, NewLayerIsAnEmptyKindOutsideTheLegend) {
    TRefMapLayer r;
    EXPECT_EQ(r.DisplayName(), QStringLiteral("Kalka mapy"));
    EXPECT_EQ(r.ImType(), litREFMAP);
    // The kind is fixed: setting another one leaves the reference kind in place.
    r.SetImType(litAREA);
    EXPECT_EQ(r.ImType(), litREFMAP);
    EXPECT_TRUE(r.Act().PanHide);
    EXPECT_EQ(r.Act().Mode, lemNONE);
    EXPECT_FALSE(r.PreserveProjection);
    EXPECT_TRUE(r.PreserveLayersVisibility);
    EXPECT_EQ(r.Map(), nullptr);
    EXPECT_FALSE(r.StoresContents());
    // Legend visibility cannot be switched on, and no legend group or drawers are exposed; rows is
    // preset to 3 to show that ExposeAutoDrawers resets it to 0.
    r.SetVisibleInLegend(true);
    EXPECT_FALSE(r.VisibleInLegend());
    int32_t w = 0, h = 0;
    TRecordedPage page;
    EXPECT_EQ(r.MakeLegendGroup(page.VP, w, h), nullptr);
    TArrayOfDrawer ad;
    int rows = 3;
    r.ExposeAutoDrawers(ad, &rows);
    EXPECT_TRUE(ad.empty());
    EXPECT_EQ(rows, 0);

    r.SetRefMapName(QStringLiteral("podkłady/Miasto.tlm"));
    TArrayOfString dep{QStringLiteral("PODKŁADY/miasto.TLM")};
    // The name already in the list differs only by letter case, so the list stays at one entry.
    r.GetDependentFiles(dep);
    EXPECT_EQ(dep.size(), 1u);
    // The folder prefix matches regardless of case and is replaced, so "podkłady/Miasto.tlm"
    // becomes "stare/Miasto.tlm" with the separator kept.
    r.SetDependentPaths({QStringLiteral("Podkłady/")}, {QStringLiteral("stare")});
    EXPECT_EQ(r.RefMapName(), QStringLiteral("stare/Miasto.tlm"));
}

TEST_F(RefLayer, LoadsTheReferencedMapWithNamesRelativeToItsOwnFolder) {
    Save(QStringLiteral("a.tlm"), Ref(QStringLiteral("sub/b.tlm")));
    TRefMapLayer& r = Load(QStringLiteral("a.tlm"));
    EXPECT_TRUE(r.ErrorReport.isEmpty()) << r.ErrorReport.join('\n').toStdString();
    ASSERT_NE(r.Map(), nullptr);
    EXPECT_FALSE(r.MapBorrowed());
    // cleanPath on both sides makes the comparison ignore differences in separators and dot
    // segments.
    EXPECT_EQ(QDir::cleanPath(r.Map()->FileName()), QDir::cleanPath(Path("sub/b.tlm")));
    ASSERT_EQ(r.Map()->NoLayers(), 3);
    // The red grid of b.tlm comes back with all 12 of its generated objects.
    EXPECT_EQ(r.Map()->GetLayer(1)->ObjCount(), 12);
    const auto* raster = dynamic_cast<TRasterMapLayer*>(r.Map()->GetLayer(3));
    ASSERT_NE(raster, nullptr);
    EXPECT_TRUE(raster->ErrorReport.isEmpty()) << raster->ErrorReport.join('\n').toStdString();
    EXPECT_NE(raster->Bitmap(), nullptr) << "pic.bmp beside b.tlm, not beside a.tlm";
}

TEST_F(RefLayer, FailuresEndInOneLineAndTheMapStillLoads) {
    Save(QStringLiteral("c.tlm"), Grid(kRefRed));
    // nested.tlm itself holds a reference, so referring to it gives a reference two levels deep.
    Save(QStringLiteral("sub/nested.tlm"), Grid(kRefRed), Ref(QStringLiteral("../c.tlm")));
    Save(QStringLiteral("missing.tlm"), Ref(QString("none.tlm")), Grid(kRefBlue));
    Save(QStringLiteral("nested.tlm"), Ref(QStringLiteral("sub/nested.tlm"), QStringLiteral("N")));
    // Maps that refer to themselves or to each other load nothing further. (The writer refuses
    // to save a map under the name it refers to: this one is renamed.)
    Save(QStringLiteral("self0.tlm"), Ref(QStringLiteral("self.tlm")));
    // The rename makes self.tlm refer to itself without the writer ever saving under that name.
    ASSERT_TRUE(QFile::rename(Path(QStringLiteral("self0.tlm")), Path(QStringLiteral("self.tlm"))));
    Save(QStringLiteral("x.tlm"), Ref(QStringLiteral("y.tlm")));
    Save(QStringLiteral("y.tlm"), Ref(QStringLiteral("x.tlm")));
    const struct {
        const char* File;
        const char* Line;
    } cases[] = {
        {"missing.tlm", "Warstwa Kalka mapy: Cannot open file"},
        {"nested.tlm", "Warstwa N: Mapa bazowa nie może mieć kalek map"},
        {"self.tlm", "Warstwa Kalka mapy: Mapa bazowa nie może mieć kalek map"},
        {"x.tlm", "Warstwa Kalka mapy: Mapa bazowa nie może mieć kalek map"},
    };
    // For each case the reference stays empty, exactly one error line is kept on the layer and
    // none on the loading map, and drawing produces no calls at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TRefMapLayer& r = Load(QString::fromLatin1(c.File));
        EXPECT_EQ(r.Map(), nullptr);
        ASSERT_EQ(r.ErrorReport.size(), 1);
        EXPECT_TRUE(r.ErrorReport[0].startsWith(QString::fromUtf8(c.Line)))
            << r.ErrorReport[0].toStdString();
        EXPECT_TRUE(Loaded->ErrorReport.isEmpty());
        TRecordedPage page;
        r.Draw(page.VP, Loaded->Projection(), TRect{-20000, -20000, 20000, 20000}, {}, false,
               false);
        EXPECT_TRUE(page.Calls().empty());
    }
    // A missing file fails only the reference layer: the grid saved after it still loads as layer
    // 2.
    Load(QStringLiteral("missing.tlm"));
    ASSERT_EQ(Loaded->NoLayers(), 2);
    EXPECT_EQ(Loaded->GetLayer(2)->ObjCount(), 12) << "the layers after it load";
}

TEST_F(RefLayer, HeaderDuplicatesShareTheDocument) {
    Save(QStringLiteral("a.tlm"), Ref(QStringLiteral("sub/b.tlm"), QStringLiteral("Podkład")));
    TRefMapLayer& r = Load(QStringLiteral("a.tlm"));
    TMap* doc = r.Map();
    ASSERT_NE(doc, nullptr);
    // The duplicate points at the same TMap and marks it borrowed, while the source keeps
    // MapBorrowed false.
    std::unique_ptr<TMapLayer> dup = r.MakeHeaderDuplicate(nullptr);
    auto& copy = dynamic_cast<TRefMapLayer&>(*dup);
    EXPECT_EQ(copy.Map(), doc);
    EXPECT_TRUE(copy.MapBorrowed());
    EXPECT_EQ(copy.Name(), QStringLiteral("Podkład"));
    EXPECT_EQ(copy.ParentMap(), Loaded.get());
    // A file that does not open leaves the shared document.
    copy.SetRefMapName(QStringLiteral("none.tlm"));
    // Failing to open none.tlm adds one error line but keeps the shared document rather than
    // dropping it.
    copy.Generate();
    EXPECT_EQ(copy.Map(), doc);
    EXPECT_EQ(copy.ErrorReport.size(), 1);
    // Destroying the borrowing copy leaves the source's document and its 3 layers intact.
    dup.reset();
    ASSERT_EQ(r.Map(), doc);
    EXPECT_EQ(doc->NoLayers(), 3);
    // And the copy outlives its source.
    dup = r.MakeHeaderDuplicate(nullptr);
    // The test expects the duplicate's document to still hold 3 layers after the loading map and
    // its layers are destroyed.
    Loaded.reset();
    ASSERT_NE(static_cast<TRefMapLayer&>(*dup).Map(), nullptr);
    EXPECT_EQ(static_cast<TRefMapLayer&>(*dup).Map()->NoLayers(), 3);
}

class RefLayerDrawing : public RefLayer {
protected:
    void SetUp() override {
        RefLayer::SetUp();
        Save(QStringLiteral("a.tlm"), Ref(QStringLiteral("sub/b.tlm")));
        Layer = &Load(QStringLiteral("a.tlm"));
        ASSERT_NE(Layer->Map(), nullptr);
    }
    // The drawn lines of a colour.
    std::vector<const TDcCall*> Lines(TColorRef colour) const {
        std::vector<const TDcCall*> out;
        for (const TDcCall* c : Page.Calls(TDcCallKind::Polyline))
            if (c->State.Pen.Color == colour)
                out.push_back(c);
        return out;
    }
    // The leftmost device x of the lines of a colour.
    int Left(TColorRef colour) const {
        int x = INT32_MAX;
        for (const TDcCall* c : Lines(colour))
            for (const TPoint& p : c->Points)
                x = std::min(x, p.x);
        return x;
    }
    // The recorder is cleared first so each call sees only this drawing, and the projection takes
    // the viewport's resolution before the layer draws.
    void Draw(bool panHide = false, const TLayerDrawBreakFunc& breakFunc = {}) {
        Page.Rec->Clear();
        TGeneralTransform& proj = Loaded->Projection();
        proj.SetResolution(Page.VP.Resolution());
        Layer->Draw(Page.VP, proj, TRect{-30000, -30000, 30000, 30000}, breakFunc, panHide, false);
    }

    TRecordedPage Page;
    TRefMapLayer* Layer = nullptr;
};

TEST_F(RefLayerDrawing, ReferencedLayersAreDisplacedByTheOffsetsAndKeepTheirOwn) {
    // With this flag false the referenced layers' own offsets are ignored, so the red grid, offset
    // 10 mm in b.tlm, lines up with the blue one.
    Layer->PreserveLayersVisibility = false;
    Draw();
    ASSERT_FALSE(Lines(kRefRed).empty());
    ASSERT_FALSE(Lines(kRefBlue).empty());
    const int base = Left(kRefBlue);
    EXPECT_EQ(Left(kRefRed), base) << "its own offset is not used";
    // 20 mm at 96 dpi: 75.6 pixels.
    Layer->SetOffset({20, 0});
    Draw();
    // 20 mm at 96 dpi is 20 / 25.4 * 96, about 75.6 pixels.
    EXPECT_NEAR(Left(kRefRed) - base, 75.6, 1);
    EXPECT_NEAR(Left(kRefBlue) - base, 75.6, 1);
    Layer->PreserveLayersVisibility = true;
    Draw();
    // The red grid now adds its own 10 mm: 30 / 25.4 * 96 is about 113.4 pixels, while the blue
    // grid has no offset.
    EXPECT_NEAR(Left(kRefRed) - base, 113.4, 1) << "both offsets";
    EXPECT_NEAR(Left(kRefBlue) - base, 75.6, 1);
    // Drawing leaves the offsets stored in the referenced layers unchanged.
    EXPECT_EQ(Layer->Map()->GetLayer(1)->Offset(), (TDoublePoint{10, 0}));
    EXPECT_EQ(Layer->Map()->GetLayer(2)->Offset(), (TDoublePoint{0, 0}));
}

TEST_F(RefLayerDrawing, PanHiddenLayersAndTheBreakFunction) {
    Draw(true);
    EXPECT_FALSE(Lines(kRefRed).empty());
    EXPECT_TRUE(Lines(kRefBlue).empty()) << "hidden while panning";
    int asked = 0;
    // The first call returns false (asked becomes 1), so the red layer 1 draws; the second returns
    // true and drawing stops before the blue layer 2.
    Draw(false, [&] { return ++asked > 1; });
    EXPECT_FALSE(Lines(kRefRed).empty());
    EXPECT_TRUE(Lines(kRefBlue).empty()) << "the loop stops after the first layer";
    // A layer the referenced map hides is not drawn.
    Layer->Map()->GetLayer(1)->SetVisible(false);
    Draw();
    EXPECT_TRUE(Lines(kRefRed).empty());
    EXPECT_FALSE(Lines(kRefBlue).empty());
}

TEST_F(RefLayerDrawing, OwnTransformIsAlignedToTheView) {
    TGeneralTransform& view = Loaded->Projection();
    view.SetScale(2.5e6);
    view.SetFalseCenterCart(0.001, -0.002);
    // With PreserveProjection set, the referenced map keeps its own transform object, and the
    // checks below expect its scale, resolution and false centre to be copied from the view when
    // drawing.
    Layer->PreserveProjection = true;
    Draw();
    const TGeneralTransform& own = Layer->Map()->Projection();
    EXPECT_NE(&own, &view);
    EXPECT_DOUBLE_EQ(own.Scale(), 2.5e6);
    EXPECT_DOUBLE_EQ(own.Resolution(), view.Resolution());
    double x, y;
    own.GetFalseCenterCart(x, y);
    EXPECT_DOUBLE_EQ(x, 0.001);
    EXPECT_DOUBLE_EQ(y, -0.002);
    EXPECT_FALSE(Lines(kRefRed).empty());
}

TEST_F(RefLayerDrawing, PictureOfTheReferencedMapUnderTheMap) {
    auto vp = TBitmapViewport::CreatePx(240, 240, 96, 24);
    vp->SetMapping(mmAnisotropic, 120, 120);
    vp->SetZoom(1.0);
    TGeneralTransform& proj = Loaded->Projection();
    proj.SetScale(1.5e6);
    proj.SetResolution(vp->Resolution());
    // Clearing the red offset lays both grids on the same lines, so the later blue lines cover
    // every red pixel.
    Layer->Map()->GetLayer(1)->SetOffset({0, 0});
    Layer->Draw(*vp, proj, vp->lgBoundsRect(), {}, false, false);
    SavePicture(*vp->Bitmap, QStringLiteral("reference-layer"));
    // Both grids over each other around the map's centre, the blue one drawn last; the raster
    // of the referenced map in the middle.
    int blue = 0, red = 0, green = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x) {
            const TColorRef c = vp->Bitmap->Pixel(x, y);
            blue += c == kRefBlue;
            red += c == kRefRed;
            green += c == 0x00FF00;
        }
    // The bounds of 200 blue pixels and at least one green pixel only check that the grid and the
    // raster appeared, not their exact shapes.
    EXPECT_GT(blue, 200);
    EXPECT_EQ(red, 0) << "under the blue lines";
    EXPECT_GT(green, 0);
}

TEST(RefLayerRecord, NameAndFlagsByVersionWithoutDrawers) {
    TRefMapLayer r;
    r.SetName(QStringLiteral("Kalka"));
    r.SetRefMapName(QStringLiteral("mapy/Żuławy.tlm"));
    r.PreserveProjection = true;
    r.PreserveLayersVisibility = false;
    for (int v : {220, 221}) {
        auto with = LayerStreamer(v), without = LayerStreamer(v);
        // At versions 220 and 221 the drawers flag makes no difference to the bytes, and loading
        // consumes exactly the bytes written.
        r.SaveHeaderToStreamer(*with, true);
        r.SaveHeaderToStreamer(*without, false);
        EXPECT_EQ(StreamBytes(*with), StreamBytes(*without)) << "no drawers record";
        with->SetPosition(0);
        TRefMapLayer back;
        back.LoadHeaderFromStreamer(*with, true);
        EXPECT_EQ(with->Position(), StreamBytes(*without).size());
        EXPECT_EQ(back.Name(), r.Name());
        EXPECT_EQ(back.RefMapName(), r.RefMapName());
        EXPECT_TRUE(back.PreserveProjection);
        EXPECT_FALSE(back.PreserveLayersVisibility);
        EXPECT_EQ(back.Map(), nullptr) << "reading the header loads nothing";
    }
    // 204 holds only the name, 205 adds PreserveProjection, 213 PreserveLayersVisibility.
    for (int v : {204, 205, 213}) {
        SCOPED_TRACE(v);
        // OldBaseRecord supplies the common layer part of an old record; the reference fields are
        // appended after it at the end of the stream.
        auto s = StreamerOver(OldBaseRecord(v, QStringLiteral("Stara"), litREFMAP), v);
        s->SetPosition(s->Size());
        s->WriteANSIString(QStringLiteral("stare\\stara.tlm"));
        // Only versions from 205 carry this integer, and the test expects PreserveProjection to be
        // read as true from it.
        if (v >= 205)
            s->WriteInteger(0x201);
        // Versions from 213 carry this zero, read as PreserveLayersVisibility false; older
        // versions keep the default true.
        if (v >= 213)
            s->WriteInteger(0);
        const int64_t end = s->Position();
        s->SetPosition(0);
        TRefMapLayer back;
        back.LoadHeaderFromStreamer(*s, true);
        EXPECT_EQ(s->Position(), end);
        // The backslash of the stored name is read back as a forward slash.
        EXPECT_EQ(back.RefMapName(), QStringLiteral("stare/stara.tlm"));
        EXPECT_EQ(back.PreserveProjection, v >= 205);
        EXPECT_EQ(back.PreserveLayersVisibility, v < 213);
    }
}

TEST(RefLayerRecord, RegistryKnowsTheGridReferenceAndRasterKinds) {
    const struct {
        TLayerDiskSignature Sig;
        std::unique_ptr<TMapLayer> Layer;
    } kinds[] = {{ldsCoordGridMapLayer, std::make_unique<TCoordGridMapLayer>()},
                 {ldsRefMapLayer, std::make_unique<TRefMapLayer>()},
                 {ldsRasterMapLayer, std::make_unique<TRasterMapLayer>()}};
    // Each kind must map to its signature and back: the factory for that signature has to build an
    // object of exactly the same dynamic type.
    for (const auto& k : kinds) {
        EXPECT_EQ(SignatureFromLayerClass(*k.Layer), k.Sig);
        const std::unique_ptr<TMapLayer> made = LayerClassFromSignature(k.Sig)();
        EXPECT_EQ(typeid(*made), typeid(*k.Layer)) << k.Sig;
    }
}

} // namespace
