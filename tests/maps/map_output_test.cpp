#include "foundation/core/numeric.h"
#include "foundation/geo/map_transform.h"
#include "foundation/geo/polynomial_transform.h"
#include "foundation/io/stream.h"
#include "graphics/area_drawers.h"
#include "graphics/tiff.h"
#include "graphics/viewport.h"
#include "maps/map.h"
#include "maps/range_layer.h"
#include "platform/clipboard.h"
#include "platform/gui/printer.h"
#include "platform/surfaces.h"
#include "support/gui_app.h"
#include "support/small_disk.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// TColorRef keeps red in its low byte, so this value is read back from QImage as 0xFF0000.
constexpr TColorRef kOutputRed = 0x0000FF;

// A map of the default projection with a frame of (-1000, -500) to (1000, 500) and one red
// square over its centre.
std::unique_ptr<TMap> FramedMap() {
    // Frame units are tenths of a millimetre, so the 2000 x 1000 frame is 200 x 100 mm: at 254 dpi
    // it spans 2000 x 1000 pixels, at 50 dpi 394 x 197.
    auto m = std::make_unique<TMap>();
    m->OpenDefault();
    m->SetGeoLimits({{-180, -90}, {180, 90}});
    m->SetFrameRect(-1000, -500, 1000, 500);
    auto l = std::make_unique<TRangeMapLayer>();
    l->SetName(QStringLiteral("kwadrat"));
    l->SetImType(litAREA);
    l->AutoDrawerCopyFrom(0, 0, TAreaDrawer(kOutputRed, false, 15, QString(), kOutputRed, 0, 0.0));
    const double x = DegToRad(19.5), y = DegToRad(52), d = DegToRad(0.2);
    l->NewObj({{x - d, y - d}, {x + d, y - d}, {x + d, y + d}, {x - d, y + d}, {x - d, y - d}});
    l->SetDefaultObjectDrawers();
    m->AddLayer(std::move(l));
    return m;
}

// Keeps what is put on it, by format.
class TKeepingClipboard : public IClipboard {
public:
    // Gives each distinct name a stable id, its index in Names; a name seen before gets its old id
    // back rather than a new one.
    int RegisterFormat(const QString& name) override {
        return int(Names.indexOf(name) >= 0 ? Names.indexOf(name) : (Names << name).size() - 1);
    }
    // A later SetData on the same format replaces the earlier bytes, so Kept holds one entry per
    // format.
    void SetData(int format, const QByteArray& data) override { Kept[format] = data; }
    bool HasData(int format) const override { return Kept.contains(format); }
    QByteArray Data(int format) const override { return Kept.value(format); }
    void SetText(const QString&) override {}

    QStringList Names;
    QMap<int, QByteArray> Kept;
};

class MapOutputTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApp(); }
    QString Path(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir Dir;
};

TEST_F(MapOutputTest, RasterFilesHaveTheFramesSizeAtTheirDpi) {
    CORVANE_REQUIRE_TOOL(identify, "identify");
    auto m = FramedMap();
    struct TCase {
        const char* Name;
        const char* Format;
    };
    // The upper-case extension checks that the format is chosen regardless of case; 254 dpi maps
    // one frame unit to one pixel.
    for (const TCase& c : {TCase{"m.png", "PNG"}, TCase{"m.jpg", "JPEG"}, TCase{"m.BMP", "BMP3"}}) {
        m->RasterExport(Path(c.Name), {}, 254, 24, 90, false);
        const TToolResult r = RunTool(
            identify, {QStringLiteral("-format"), QStringLiteral("%m %w %h"), Path(c.Name)});
        EXPECT_EQ(r.Out.trimmed(), QStringLiteral("%1 2000 1000").arg(QLatin1String(c.Format)))
            << r.Err.toStdString();
    }
    QImage png(Path("m.png"));
    // Pixel (1000, 500) is the image centre, under the square; (5, 5) is a corner outside it.
    EXPECT_EQ(png.pixel(1000, 500) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(png.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    // The background colour fills what no layer covers.
    m->BackColor = 0x00FF00;
    // At 50 dpi the image is 394 x 197, and pixel (2, 2) lies outside the square.
    m->RasterExport(Path("green.png"), {}, 50, 24, 90, false);
    EXPECT_EQ(QImage(Path("green.png")).pixel(2, 2) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(MapOutputTest, AnEmptyNameCopiesTheBitmapToTheClipboard) {
    TKeepingClipboard clipboard;
    SetClipboard(&clipboard);
    // An empty name sends the image to the clipboard; 2000 * 50 / 254 = 393.7 rounds to 394 and
    // 1000 * 50 / 254 = 196.9 to 197.
    FramedMap()->RasterExport(QString(), {}, 50, 24, 100, false);
    SetClipboard(nullptr);
    ASSERT_EQ(clipboard.Kept.size(), 1);
    const QImage image = QImage::fromData(clipboard.Kept.first());
    EXPECT_EQ(image.size(), QSize(394, 197));
    // The clipboard export must create no file in the test directory.
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(MapOutputTest, LayerChoiceDrawsLayersOutsideTheirScaleAndRefusesAnotherLength) {
    auto m = FramedMap();
    // Layers are numbered from 1; layer 1 is the red square.
    TLayerAct a = m->GetLayer(1)->Act();
    a.ScaleVisibleOn = true;
    a.ScaleVisibleHi = 5000;
    m->GetLayer(1)->SetAct(a);
    // With an upper visibility scale of 5000 the layer is out of scale at the map's own scale,
    // which is why the later drawing in all.png proves the empty choice ignores scale.
    ASSERT_FALSE(m->IsLayerVisible(1, true));
    m->RasterExport(Path("all.png"), {}, 50, 24, 90, false);
    // (196, 98) is the centre of a 394 x 197 image.
    EXPECT_EQ(QImage(Path("all.png")).pixel(196, 98) & 0xFFFFFF, 0xFF0000u);
    m->RasterExport(Path("none.png"), {false}, 50, 24, 90, false);
    EXPECT_EQ(QImage(Path("none.png")).pixel(196, 98) & 0xFFFFFF, 0xFFFFFFu);
    // A choice list of two entries for a one-layer map must throw for both exporters and leave no
    // file.
    EXPECT_THROW(m->RasterExport(Path("two.png"), {true, true}, 50, 24, 90, false), Exception);
    EXPECT_THROW(m->VectorExport(Path("two.emf"), {true, true}, 10, true, 0), Exception);
    EXPECT_FALSE(QFileInfo::exists(Path("two.png")));
    EXPECT_FALSE(QFileInfo::exists(Path("two.emf")));
}

TEST_F(MapOutputTest, RefusalsComeBeforeAnyFileIsMade) {
    auto m = FramedMap();
    // An unsupported extension and a missing extension are both refused with EImageError.
    EXPECT_THROW(m->RasterExport(Path("m.gif"), {}, 50, 24, 90, false), EImageError);
    EXPECT_THROW(m->RasterExport(Path("m"), {}, 50, 24, 90, false), EImageError);
    auto poly = std::make_unique<TPolynomialTransform>();
    TArrayOfControlPoint cps;
    // A 3 x 3 grid of control points 100 units apart, each tied to a whole degree; for example i =
    // 5 gives pixel (200, 100) at 20° E, 51° N.
    for (int i = 0; i < 9; ++i)
        cps.push_back({QString(),
                       {100.0 * (i % 3), 100.0 * (i / 3)},
                       {DegToRad(18 + i % 3), DegToRad(52 - i / 3)}});
    poly->SetControlPoints(cps);
    poly->SetOrder(1);
    poly->Setup();
    m->SetProjection(std::move(poly));
    try {
        // The last argument asks for GeoTIFF keys, which a polynomial transform cannot supply, so
        // the export must throw before any file is made.
        m->RasterExport(Path("p.tif"), {}, 50, 24, 90, true);
        ADD_FAILURE() << "exported";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Mapa w transformacji wielomianowej - nie mogę "
                                              "zapisać w formacie GeoTIFF. Nadaj odwzorowanie lub "
                                              "użyj zwykłego formatu TIFF"));
    }
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());
    // Without the keys the same map is a plain TIFF.
    m->RasterExport(Path("p.tif"), {}, 50, 24, 90, false);
    // The plain TIFF must load without GeoTIFF keys.
    TGeoTIFF t;
    t.LoadHeader(Path("p.tif"));
    EXPECT_FALSE(t.IsGeoTIFF);
}

// Pixel centres of the image and where our transform puts them, against GDAL's reading of the
// GeoTIFF keys.
void ExpectGdalPlacesPixelsAsDrawn(TMap& m, const QString& tif, TPoint pxSize) {
    // gdaltransform reads the stdin points as pixel and line of the raster and prints them in the
    // target system, one line each.
    CORVANE_REQUIRE_TOOL(gdaltransform, "gdaltransform");
    // Centre, both corners and an off-centre point; for 2000 x 1000 these are (1000, 500), (0, 0),
    // (2000, 1000) and (500, 750).
    const TPoint pixels[] = {{pxSize.x / 2, pxSize.y / 2},
                             {0, 0},
                             {pxSize.x, pxSize.y},
                             {pxSize.x / 4, 3 * pxSize.y / 4}};
    QByteArray input;
    for (const TPoint& p : pixels)
        input += QByteArray::number(p.x) + ' ' + QByteArray::number(p.y) + '\n';
    const TToolResult r =
        RunTool(gdaltransform, {QStringLiteral("-t_srs"), QStringLiteral("EPSG:4035"), tif},
                QString(), input);
    const QStringList lines = r.Out.split(u'\n', Qt::SkipEmptyParts);
    // One output line per input point, or the tool failed.
    ASSERT_EQ(lines.size(), qsizetype(std::size(pixels))) << r.Err.toStdString();
    // Pixels of 254 dpi are a tenth of a millimetre: logical = pixel offset from the centre
    // times the resolution, y up.
    const double res = m.Projection().Resolution();
    for (size_t i = 0; i < std::size(pixels); ++i) {
        const QStringList v = lines[qsizetype(i)].split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(v.size(), 2);
        TDoublePoint geo;
        // For pixel (500, 750) of 2000 x 1000 this gives (-500 * res, -250 * res): image rows grow
        // down, logical y grows up.
        const TPoint logical{int32_t(std::lround((pixels[i].x - pxSize.x / 2) * res)),
                             int32_t(std::lround((pxSize.y / 2 - pixels[i].y) * res))};
        ASSERT_TRUE(m.Projection().Scr2Geo(geo, logical));
        // Both sides are in degrees, and they must agree within 1e-5.
        EXPECT_NEAR(v[0].toDouble(), RadToDeg(geo.x), 1e-5) << i;
        EXPECT_NEAR(v[1].toDouble(), RadToDeg(geo.y), 1e-5) << i;
    }
}

TEST_F(MapOutputTest, GeoTIFFKeysPlaceTheImageAsDrawn) {
    CORVANE_REQUIRE_TOOL(tiffinfo, "tiffinfo");
    CORVANE_REQUIRE_TOOL(listgeo, "listgeo");
    auto m = FramedMap();
    // At 254 dpi with GeoTIFF keys, so one pixel is one frame unit.
    m->RasterExport(Path("m.tif"), {}, 254, 24, 90, true);
    const QString info = RunTool(tiffinfo, {Path("m.tif")}).Out;
    EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 2000 Image Length: 1000")))
        << info.toStdString();
    // -no_norm prints the raw tags and keys as they are stored.
    const QString geo = RunTool(listgeo, {QStringLiteral("-no_norm"), Path("m.tif")}).Out;
    // The tie point is the image centre at model (0, 0); the pixel is 0.1 mm at 1 : 1 000 000.
    EXPECT_TRUE(geo.contains(QRegularExpression(
        QStringLiteral("ModelTiepointTag \\(2,3\\):\\s+1000\\s+500\\s+0\\s+0\\s+0\\s+0"))))
        << geo.toStdString();
    // Each pixel is 100 model units wide and high.
    EXPECT_TRUE(geo.contains(
        QRegularExpression(QStringLiteral("ModelPixelScaleTag \\(1,3\\):\\s+100\\s+100\\s+0"))));
    QList<int> keys;
    const QStringList names = {
        QStringLiteral("GTModelTypeGeoKey"),        QStringLiteral("GTRasterTypeGeoKey"),
        QStringLiteral("GeographicTypeGeoKey"),     QStringLiteral("ProjectedCSTypeGeoKey"),
        QStringLiteral("ProjectionGeoKey"),         QStringLiteral("ProjCoordTransGeoKey"),
        QStringLiteral("ProjLinearUnitsGeoKey"),    QStringLiteral("ProjNatOriginLongGeoKey"),
        QStringLiteral("ProjNatOriginLatGeoKey"),   QStringLiteral("ProjCenterLongGeoKey"),
        QStringLiteral("ProjCenterLatGeoKey"),      QStringLiteral("ProjCenterEastingGeoKey"),
        QStringLiteral("ProjCenterNorthingGeoKey"), QStringLiteral("ProjScaleAtNatOriginGeoKey"),
        QStringLiteral("ProjScaleAtCenterGeoKey")};
    // A missing key yields -1 and fails here; the positions collected below must also rise in the
    // listed order.
    for (const QString& name : names) {
        const qsizetype at = geo.indexOf(name + QStringLiteral(" ("));
        EXPECT_GE(at, 0) << name.toStdString();
        keys << int(at);
    }
    // The keys must appear in the listed order.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << geo.toStdString();
    EXPECT_TRUE(geo.contains(QStringLiteral("CT_Stereographic")));
    ExpectGdalPlacesPixelsAsDrawn(*m, Path("m.tif"), {2000, 1000});
}

TEST_F(MapOutputTest, GeoTIFFOfAViewAwayFromTheTrueCentre) {
    // In false-centre mode the image centre is the false centre, not the projection's centre.
    auto m = FramedMap();
    // Narrowed limits hold the false centre chosen below.
    m->SetGeoLimits({{14, 48}, {25, 56}});
    m->SetScrollMode(smFALSECENTER);
    m->SetFalseCenterGeo(DegToRad(21), DegToRad(53.5));
    TDoublePoint c;
    // In false-centre mode the reported centre must be the false centre, 21° E.
    ASSERT_TRUE(m->GetWhateverCenterGeo(c));
    EXPECT_NEAR(RadToDeg(c.x), 21, 1e-9);
    m->RasterExport(Path("f.tif"), {}, 254, 24, 90, true);
    ExpectGdalPlacesPixelsAsDrawn(*m, Path("f.tif"), {2000, 1000});
}

TEST_F(MapOutputTest, SheetFrameOutlinesTheFrameOrABigSquare) {
    auto m = FramedMap();
    // A 2400 x 1400 bitmap at 254 dpi with its origin at the centre, so the 2000 x 1000 frame
    // spans x 200 to 2200 and y 200 to 1200.
    auto vp = TBitmapViewport::CreateLm(2400, 1400, 254, 24);
    vp->SetMapping(mmAnisotropic, 1200, 700);
    vp->SetZoom(1.0);
    m->DrawSheetFrame(*vp, true, 0);
    // Only pixels of exactly the frame colour count as outline.
    const auto framed = [&](int x, int y) { return vp->Bitmap->Pixel(x, y) == 0x7F00FF; };
    int onTop = 0, onLeft = 0;
    for (int x = 200; x < 2200; ++x)
        onTop += framed(x, 200);
    for (int y = 200; y < 1200; ++y)
        onLeft += framed(200, y);
    // The top edge must be partly, not fully, covered: more than 400 and fewer than 1800 of its
    // 2000 pixels.
    EXPECT_GT(onTop, 400);
    EXPECT_LT(onTop, 1800);
    EXPECT_GT(onLeft, 200);
    // The outline must not reach the centre, which stays white.
    EXPECT_FALSE(framed(1200, 700));
    EXPECT_EQ(vp->Bitmap->Pixel(1200, 700), kWhite);

    auto big = TBitmapViewport::CreateLm(2400, 2400, 254, 24);
    big->SetMapping(mmAnisotropic, 1200, 1200);
    big->SetZoom(1.0);
    // The second call with false and 10 draws the big square; its left side is sampled at x = 700,
    // 500 units left of the centre.
    m->DrawSheetFrame(*big, false, 10);
    int onSide = 0;
    for (int y = 700; y < 1700; ++y)
        onSide += big->Bitmap->Pixel(700, y) == 0x7F00FF;
    EXPECT_GT(onSide, 200);
    // x = 650 lies outside that side and must stay white.
    EXPECT_EQ(big->Bitmap->Pixel(650, 1200), kWhite);
}

TEST_F(MapOutputTest, VectorExportWritesAMetafileInPlace) {
    auto m = FramedMap();
    m->VectorExport(Path("m.emf"), {}, 10, true, 5);
    QFile f(Path("m.emf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Bytes 40 to 43 of an EMF header hold the " EMF" signature.
    const QByteArray head = f.read(44);
    ASSERT_EQ(head.size(), 44);
    EXPECT_EQ(head.mid(40, 4), QByteArray(" EMF"));
    // Only the metafile is in the directory, so no temporary was left.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("m.emf")});
}

namespace {

// Every export to a file, by the extension of its name.
void ExportTo(TMap& m, const QString& name) {
    // Dispatch on extension, since the metafile and the raster formats go through different
    // exporters.
    if (name.endsWith(u".emf"))
        m.VectorExport(name, {}, 10, true, 0);
    else
        m.RasterExport(name, {}, 50, 24, 90, false);
}

// One vector and three raster formats, used by the full-disk and file-mode tests.
const char* const kExportNames[] = {"m.emf", "m.png", "m.bmp", "m.tif"};

} // namespace

// A full disk fails the export with the file's name and the system's reason, the program goes on,
// the file that was there is kept and no temporary is left.
TEST_F(MapOutputTest, AFullDiskFailsAnExportAndKeepsThePreviousFile) {
    CORVANE_SMALL_DISK(disk);
    auto m = FramedMap();
    for (const char* base : kExportNames) {
        const QString name = disk.FilePath(QString::fromLatin1(base));
        QFile old(name);
        // Each target gets a small file first, so the test can check that a failed export leaves
        // it untouched.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
        old.close();
    }
    // From here on writes fail for lack of space.
    disk.Fill();
    for (const char* base : kExportNames) {
        const QString name = disk.FilePath(QString::fromLatin1(base));
        try {
            ExportTo(*m, name);
            // The test keeps going after this, so the kept file is still checked.
            ADD_FAILURE() << base << " was written on a full disk";
        } catch (const EWriteError& e) {
            // The message must quote the full path and give the system's reason.
            EXPECT_TRUE(e.Message().contains(u'"' + name + u'"')) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(u"No space left on device"))
                << e.Message().toStdString();
        }
        QFile kept(name);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("previous")) << base;
    }
    QStringList expected{QStringLiteral("filler")};
    for (const char* base : kExportNames)
        expected << QString::fromLatin1(base);
    expected.sort();
    // Only the filler and the four old files remain, so no temporary survived the failures.
    EXPECT_EQ(disk.Files(), expected);
}

// Exports get the mode of any new file, from the umask, whatever their temporary had.
TEST_F(MapOutputTest, ExportedFilesTakeTheModeOfANewFile) {
    auto m = FramedMap();
    for (const mode_t mask : {mode_t(022), mode_t(027)}) {
        // umask returns the old mask, which is restored after each round.
        const mode_t previous = ::umask(mask);
        for (const char* base : kExportNames) {
            const QString name = Path(base);
            // The old file is removed so each export creates a new one.
            QFile::remove(name);
            ExportTo(*m, name);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0) << base;
            // With 022 the mode is 0644, with 027 it is 0640.
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask)
                << base << " under umask 0" << std::oct << mask;
        }
        ::umask(previous);
    }
}

// A blank page compresses to almost nothing, in a file and on the clipboard: at 300 dpi the frame
// of 200 x 200 mm is 2362 x 2362 pixels, 16 MB as raw rows.
TEST_F(MapOutputTest, ABlankPageIsAPngOfAFewKilobytes) {
    auto m = std::make_unique<TMap>();
    m->OpenDefault();
    // 2000 units is 200 mm; at 300 dpi 2000 * 300 / 254 = 2362.2, so 2362 pixels each way, 2362 *
    // 2362 * 3 bytes, about 16 MB raw.
    m->SetFrameRect(-1000, -1000, 1000, 1000);
    m->RasterExport(Path("blank.png"), {}, 300, 24, 90, false);
    EXPECT_LT(QFileInfo(Path("blank.png")).size(), 100 * 1024);
    QImage image(Path("blank.png"));
    ASSERT_EQ(image.size(), QSize(2362, 2362));
    EXPECT_EQ(image.pixel(1181, 1181) & 0xFFFFFF, 0xFFFFFFu);

    TKeepingClipboard clipboard;
    SetClipboard(&clipboard);
    // The clipboard copy of the blank page must compress just as well.
    m->RasterExport(QString(), {}, 300, 24, 100, false);
    SetClipboard(nullptr);
    ASSERT_EQ(clipboard.Kept.size(), 1);
    EXPECT_LT(clipboard.Kept.first().size(), 100 * 1024);
    EXPECT_EQ(QImage::fromData(clipboard.Kept.first()).size(), QSize(2362, 2362));
}

namespace {

// The level class zlib writes into the header of a PNG's first image data chunk (FLEVEL of
// RFC 1950): 0 for levels 0 and 1, 1 for 2 to 5, 2 for 6 (its default), 3 for 7 to 9; -1 when
// there is no valid header.
int ZlibLevelClass(const QByteArray& png) {
    // Skips the 8-byte PNG signature; each chunk is a 4-byte length, a 4-byte type, the data and a
    // 4-byte CRC, hence 12 + length per step.
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const auto byte = [&](qsizetype i) { return uint32_t(uint8_t(png[i])); };
        const uint32_t length =
            byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (png.mid(at + 4, 4) == "IDAT") {
            // The two zlib header bytes must be inside the chunk and inside the buffer.
            if (length < 2 || at + 10 > png.size())
                return -1;
            const uint32_t cmf = byte(at + 8), flg = byte(at + 9);
            // Compression method 8 is deflate, and CMF * 256 + FLG must be a multiple of 31 for a
            // valid header.
            if ((cmf & 0x0F) != 8 || (cmf * 256 + flg) % 31 != 0)
                return -1;
            // FLEVEL is the top two bits of FLG.
            return int(flg >> 6);
        }
        at += 12 + qsizetype(length);
    }
    return -1;
}

} // namespace

// Exported maps and the clipboard's copy are packed at zlib's level 5, which its header tells
// from the default 6.
TEST_F(MapOutputTest, PngFilesAndTheClipboardArePackedAtLevelFive) {
    auto m = FramedMap();
    m->RasterExport(Path("m.png"), {}, 100, 24, 90, false);
    QFile file(Path("m.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Level 5 falls in class 1, while the default level 6 would give 2.
    EXPECT_EQ(ZlibLevelClass(file.readAll()), 1);

    TKeepingClipboard clipboard;
    SetClipboard(&clipboard);
    m->RasterExport(QString(), {}, 100, 24, 100, false);
    SetClipboard(nullptr);
    ASSERT_EQ(clipboard.Kept.size(), 1);
    EXPECT_EQ(ZlibLevelClass(clipboard.Kept.first()), 1);
}

TEST_F(MapOutputTest, PrintingDrawsPrintableLayersClippedToTheFrame) {
    CORVANE_REQUIRE_TOOL(pdfinfo, "pdfinfo");
    CORVANE_REQUIRE_TOOL(pdftoppm, "pdftoppm");
    auto m = FramedMap();
    // After the hatch, a red band over the upper half that reaches beyond the frame.
    {
        auto* red = static_cast<TRangeMapLayer*>(m->GetLayer(1));
        // The square is swapped for a band from the centre's latitude up to 3° north, wider than
        // the frame.
        red->DestroyAndRemoveAll();
        const double x = DegToRad(19.5), y = DegToRad(52), e = DegToRad(3);
        red->NewObj({{x - e, y}, {x + e, y}, {x + e, y + e}, {x - e, y + e}, {x - e, y}});
        red->SetDefaultObjectDrawers();
    }
    // A hatched area reaching far beyond the frame, then the red square.
    auto hatch = std::make_unique<TRangeMapLayer>();
    hatch->SetImType(litAREA);
    // Green and hatched; this hatch is what the greenBelow count finds under the centre.
    TAreaDrawer d(0x00A000, true, -2, QString(), 0x00A000, 0, 0.3);
    hatch->AutoDrawerCopyFrom(0, 0, d);
    const double x = DegToRad(19.5), y = DegToRad(52), e = DegToRad(3);
    hatch->NewObj({{x - e, y - e}, {x + e, y - e}, {x + e, y + e}, {x - e, y + e}, {x - e, y - e}});
    hatch->SetDefaultObjectDrawers();
    // Inserted at position 1, so it is drawn before the red band.
    m->InsertLayer(std::move(hatch), 1);
    auto hidden = std::make_unique<TRangeMapLayer>();
    hidden->SetImType(litAREA);
    hidden->AutoDrawerCopyFrom(0, 0, TAreaDrawer(0, false, 15, QString(), 0, 0, 0.0));
    // A black triangle past the frame; being not printable, it must leave nothing outside.
    hidden->NewObj({{x - e, y - e}, {x + e, y - e}, {x + e, y + e}, {x - e, y - e}});
    hidden->SetDefaultObjectDrawers();
    TLayerAct a = hidden->Act();
    a.Printable = false;
    hidden->SetAct(a);
    m->AddLayer(std::move(hidden));

    const QString pdf = Path("m.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    SetCurrentPrinter(&printer);
    // Passing null gives Print no break check.
    m->Print(nullptr);
    SetCurrentPrinter(nullptr);
    const QString info = RunTool(pdfinfo, {pdf}).Out;
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))))
        << info.toStdString();

    // At 25.4 dpi a pixel is a millimetre; the frame is 200 x 100 mm around the page centre.
    ASSERT_EQ(
        RunTool(pdftoppm, {QStringLiteral("-r"), QStringLiteral("25.4"), QStringLiteral("-png"),
                           QStringLiteral("-singlefile"), pdf, Path("page")})
            .ExitCode,
        0);
    QImage page(Path("page.png"));
    ASSERT_FALSE(page.isNull());
    // The frame is 200 x 100 mm, so it spans ±100 and ±50 pixels around the page centre at 25.4
    // dpi.
    const int cx = page.width() / 2, cy = page.height() / 2;
    int greenBelow = 0, redAbove = 0, colouredOutside = 0;
    for (int yy = 0; yy < page.height(); ++yy)
        for (int xx = 0; xx < page.width(); ++xx) {
            const QColor c = page.pixelColor(xx, yy);
            // inside and outside leave a 2-pixel band round the frame edge uncounted, so edge
            // rendering does not matter.
            const bool inside = std::abs(xx - cx) < 98 && std::abs(yy - cy) < 48;
            const bool outside = std::abs(xx - cx) > 102 || std::abs(yy - cy) > 52;
            if (inside && yy > cy + 2 && c.green() > c.red() + 20)
                ++greenBelow;
            if (inside && yy < cy - 2 && c.red() > 200 && c.green() < 100)
                ++redAbove;
            if (outside && (c.red() < 200 || c.green() < 200 || c.blue() < 200))
                ++colouredOutside;
        }
    EXPECT_GT(greenBelow, 0);
    // The band's visible part is about 196 x 46 pixels, so more than 90 * 40 red pixels are
    // expected.
    EXPECT_GT(redAbove, 90 * 40);
    // No colour at all outside the frame: the hatch, band and hidden layer are all clipped or
    // omitted.
    EXPECT_EQ(colouredOutside, 0);
    QDir().mkpath(QStringLiteral(CORVANE_TEST_OUTPUT));
    // Saved for inspection only; nothing reads it back.
    page.save(QStringLiteral(CORVANE_TEST_OUTPUT "/printed_map.png"));
}

TEST_F(MapOutputTest, ABreakStopsPrintingAndNoPrinterDrawsNothing) {
    auto m = FramedMap();
    // No current printer is set, so this call must draw nothing and not fail.
    m->Print(nullptr);
    const QString pdf = Path("b.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    SetCurrentPrinter(&printer);
    int asked = 0;
    // The break check answers true on its first call, which stops printing at once.
    m->Print([&] { return ++asked > 0; });
    SetCurrentPrinter(nullptr);
    EXPECT_GE(asked, 1);
    // An empty or small PDF passes; only a file over 2000 bytes would show that the map was
    // printed.
    EXPECT_FALSE(QFileInfo(pdf).exists() && QFileInfo(pdf).size() > 2000);
}

} // namespace
