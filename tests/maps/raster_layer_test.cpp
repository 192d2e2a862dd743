/*
 * Tests TRasterMapLayer. It loads BMP and JPEG files of several depths and densities, which a
 * Python script writes once per run, and checks how failed loads are reported. It checks colour
 * correction through the colour table, drawing into a bitmap viewport and onto a recorded page,
 * and saving and reading the record in current and older versions. The RasterLayer fixture puts
 * the images in a temporary folder shared by every test. It builds layers on a map whose file sits
 * in that folder, and RasterDrawing adds a white bitmap viewport to draw into.
 */
#include "foundation/io/extended_float.h"
#include "graphics/drawable_support.h"
#include "graphics/gdi_routines.h"
#include "graphics/jpeg_reader.h"
#include "kind_fixtures.h"
#include "layer_fixtures.h"
#include "maps/legend_group.h"
#include "maps/raster_layer.h"
#include "platform/surfaces.h"
#include "support/gui_app.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane;
using namespace corvane::testing;

namespace {

// These colour values keep red in the low byte and blue in the high byte.
constexpr TColorRef kRed = 0x0000FF;
constexpr TColorRef kBlue = 0xFF0000;

// Images written by Pillow: a one-bit picture (left half black), an 8-bit one on a palette and a
// 24-bit one (left half red, right half blue; the coarse one with a black top-left pixel), JPEG
// files in colour and grey (one of them progressive), and files without a pixel density. "Coarse"
// pictures have 9.6 pixels an inch, about ten screen pixels each at 96 dpi.
const char* const kFixtureScript = R"(
import sys
from PIL import Image
d = sys.argv[1]
def halves(mode, left, right, size=(8, 4)):
    im = Image.new(mode, size, right)
    for x in range(size[0] // 2):
        for y in range(size[1]):
            im.putpixel((x, y), left)
    return im
mono = halves('1', 0, 1)
mono.save(d + '/mono.bmp', dpi=(72, 72))
mono.save(d + '/coarse-mono.bmp', dpi=(9.6, 9.6))
pal = halves('P', 1, 2)
pal.putpalette([0, 0, 0, 255, 0, 0, 0, 0, 255] + [0, 0, 0] * 253)
pal.save(d + '/pal.bmp', dpi=(72, 72))
corner = pal.copy()
corner.putpixel((0, 0), 0)
corner.save(d + '/coarse-pal.bmp', dpi=(9.6, 9.6))
pal.save(d + '/nodensity.bmp', dpi=(0, 0))
rgb = halves('RGB', (255, 0, 0), (0, 0, 255))
rgb.save(d + '/rgb.bmp', dpi=(72, 72))
big = halves('RGB', (255, 0, 0), (0, 0, 255), (64, 32))
big.save(d + '/photo.jpg', dpi=(72, 72), quality=95)
big.save(d + '/photo.jpeg', dpi=(72, 72), quality=95)
big.save(d + '/progressive.jpg', dpi=(72, 72), quality=95, progressive=True)
big.save(d + '/units0.jpg', quality=95)
halves('L', 40, 220, (64, 32)).save(d + '/grey.jpg', dpi=(300, 300), quality=95)
)";

class RasterLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // This may skip the test; the derived fixture checks IsSkipped before going on.
        CORVANE_REQUIRE_PYTHON("PIL");
        // Both variables are static, so the first test that runs writes the images and every later
        // test and fixture in the process reuses them.
        static QTemporaryDir dir;
        static bool written = false;
        Dir = dir.path();
        if (!written) {
            const TToolResult r =
                RunTool(FindTool(QStringLiteral("python3")),
                        {QStringLiteral("-c"), QString::fromUtf8(kFixtureScript), dir.path()});
            // A failing script stops this SetUp with its error output. written stays false, so the
            // next test runs the script again.
            ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
            written = true;
        }
    }
    QString Path(const QString& name) const { return QDir(Dir).filePath(name); }
    // A layer of a map saved in the fixtures' folder, naming its image relative to it.
    TRasterMapLayer& Layer(const QString& file, bool deviceIndependent = true) {
        Map.File = Path(QStringLiteral("map.tlm"));
        auto l = std::make_unique<TRasterMapLayer>();
        l->SetRasterFileName(file);
        l->SetIsDeviceIndependent(deviceIndependent);
        TRasterMapLayer* layer = Map.Add(std::move(l));
        layer->Generate();
        return *layer;
    }

    struct TNamedMap : TFakeMap {
        QString File;
        QString MapFileName() const override { return File; }
    };
    QString Dir;
    TNamedMap Map;
};

TEST_F(RasterLayer, NewLayerHasNoImageAndNoDrawersAndStaysOutOfTheLegend) {
    TRasterMapLayer l;
    EXPECT_EQ(l.Bitmap(), nullptr);
    EXPECT_EQ(l.ImType(), litNOIMAGE);
    EXPECT_EQ(l.MonoBlack, 0u);
    EXPECT_EQ(l.MonoWhite, 0xFFFFFFu);
    EXPECT_EQ(l.pxSize(), (TPoint{0, 0}));
    l.SetRasterFileName(QStringLiteral("tła/Mapa.bmp"));
    // Without a name, the display name is "Raster " followed by the file name.
    EXPECT_EQ(l.DisplayName(), QStringLiteral("Raster tła/Mapa.bmp"));
    l.SetName(QStringLiteral("Podkład"));
    EXPECT_EQ(l.DisplayName(), QStringLiteral("Podkład"));
    l.SetImType(litRASTER);
    EXPECT_EQ(l.ImType(), litRASTER);
    TArrayOfDrawer ad;
    int rows = 7;
    // rows starts at 7 so that the check shows the call sets it to 0.
    l.ExposeAutoDrawers(ad, &rows);
    EXPECT_TRUE(ad.empty());
    EXPECT_EQ(rows, 0);
    int32_t w = 0, h = 0;
    TRecordedPage page;
    EXPECT_EQ(l.MakeLegendGroup(page.VP, w, h), nullptr);

    // The list already holds the file name in another case, so nothing is added; a different name
    // is then appended.
    TArrayOfString dep{QStringLiteral("TŁA/mapa.BMP")};
    l.GetDependentFiles(dep);
    EXPECT_EQ(dep.size(), 1u) << "the same file whatever the case";
    l.SetRasterFileName(QStringLiteral("tła/inna.bmp"));
    l.GetDependentFiles(dep);
    ASSERT_EQ(dep.size(), 2u);
    EXPECT_EQ(dep[1], QStringLiteral("tła/inna.bmp"));
    // The prefix TŁA/ matches tła/ regardless of case. The new folder is given without a trailing
    // separator and still gets one before inna.bmp.
    l.SetDependentPaths({QStringLiteral("TŁA/")}, {QStringLiteral("nowe/tła")});
    EXPECT_EQ(l.RasterFileName(), QStringLiteral("nowe/tła/inna.bmp"));

    // An empty name loads nothing and tells nothing.
    l.SetRasterFileName(QString());
    l.Generate();
    EXPECT_EQ(l.Bitmap(), nullptr);
    EXPECT_TRUE(l.ErrorReport.isEmpty());
}

TEST_F(RasterLayer, BitmapsKeepTheirOwnDepthAndDensity) {
    const struct {
        const char* File;
        int Bits;
        bool Mono;
        bool DeviceIndependent;
        // In these cases only the 8-bit palette image kept device independent can be corrected.
        bool CanCorrect;
    } cases[] = {
        {"mono.bmp", 1, true, true, false},
        {"pal.bmp", 8, false, true, true},
        {"pal.bmp", 8, false, false, false},
        {"rgb.bmp", 24, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TRasterMapLayer& l = Layer(QString::fromLatin1(c.File), c.DeviceIndependent);
        EXPECT_TRUE(l.ErrorReport.isEmpty()) << l.ErrorReport.join('\n').toStdString();
        ASSERT_NE(l.Bitmap(), nullptr);
        EXPECT_EQ(l.Bitmap()->Header.biBitCount, c.Bits);
        EXPECT_EQ(l.pxSize(), (TPoint{8, 4}));
        EXPECT_EQ(l.IsMono(), c.Mono);
        EXPECT_EQ(l.CanCorrect, c.CanCorrect);
        // 72 dots an inch is 72 / 0.0254 = 2834.6 pixels a metre, stored as 2835.
        EXPECT_EQ(l.XPelsPerMeter, 2835);
        EXPECT_EQ(l.YPelsPerMeter, 2835);
        EXPECT_EQ(l.FileSizeAsRead, QFileInfo(Path(QString::fromLatin1(c.File))).size());
        // 72 dots an inch: a pixel is about 3.527 tenths of a millimetre, times the resolution.
        TLinearTransform proj;
        proj.SetResolution(2.0);
        // 10000 tenths of a millimetre divided by 2835 gives 3.527 per pixel, and the resolution
        // of 2 doubles it.
        EXPECT_NEAR(l.logBitmapPixelSize(proj).x, 2 * 3.527, 1e-3);
        EXPECT_NEAR(l.logBitmapPixelSize(proj).y, 2 * 3.527, 1e-3);
        if (c.Mono) {
            EXPECT_EQ(l.OrigColors[0], (TRGBQuad{0, 0, 0, 0}));
            EXPECT_EQ(l.OrigColors[1], (TRGBQuad{255, 255, 255, 0}));
        }
        if (c.Bits == 8) {
            EXPECT_EQ(l.OrigColors[1], (TRGBQuad{0, 0, 255, 0})) << "red, as blue green red";
        }
        EXPECT_EQ(l.Colors, l.OrigColors) << "no correction";
    }
}

TEST_F(RasterLayer, JpegFilesDecodeToEightBitsWhenKeptDeviceIndependent) {
    TRasterMapLayer& colour = Layer(QStringLiteral("photo.jpg"));
    ASSERT_NE(colour.Bitmap(), nullptr) << colour.ErrorReport.join('\n').toStdString();
    // Kept device independent, a colour JPEG is reduced to at most 256 palette colours, which
    // makes it correctable. Without that it stays at 24 bits and is not correctable.
    EXPECT_EQ(colour.Bitmap()->Header.biBitCount, 8);
    EXPECT_LE(colour.Bitmap()->Colors.size(), 256u);
    EXPECT_TRUE(colour.CanCorrect);
    EXPECT_EQ(colour.XPelsPerMeter, 2835);
    const TDibView v = colour.Bitmap()->View();
    EXPECT_EQ(v.Width(), 64);
    EXPECT_EQ(v.Height(), 32);
    // The samples sit well inside each half, away from the colour edge at x 32, and the limits are
    // loose because JPEG is lossy.
    const TColorRef left = v.PixelColor(8, 16), right = v.PixelColor(56, 16);
    EXPECT_GT(GetRValue(left), 200);
    EXPECT_LT(GetBValue(left), 60);
    EXPECT_GT(GetBValue(right), 200);
    EXPECT_LT(GetRValue(right), 60);

    TRasterMapLayer& wide = Layer(QStringLiteral("photo.jpg"), false);
    ASSERT_NE(wide.Bitmap(), nullptr);
    EXPECT_EQ(wide.Bitmap()->Header.biBitCount, 24);
    EXPECT_FALSE(wide.CanCorrect);
    EXPECT_GT(GetRValue(wide.Bitmap()->View().PixelColor(8, 16)), 200);

    TRasterMapLayer& grey = Layer(QStringLiteral("grey.jpg"));
    ASSERT_NE(grey.Bitmap(), nullptr);
    EXPECT_EQ(grey.Bitmap()->Header.biBitCount, 8);
    // A grey image gets a full 256-entry grey ramp in which entry i is (i, i, i).
    ASSERT_EQ(grey.Bitmap()->Colors.size(), 256u);
    for (int i : {0, 77, 255})
        EXPECT_EQ(grey.OrigColors[size_t(i)], (TRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0}));
    // 300 / 0.0254 = 11811 pixels a metre.
    EXPECT_EQ(grey.XPelsPerMeter, 11811) << "300 dots an inch";
    // The left half was written at level 40, so the decoded value may differ by up to 4 either
    // way.
    EXPECT_NEAR(GetRValue(grey.Bitmap()->View().PixelColor(4, 4)), 40, 4);
}

TEST_F(RasterLayer, FailedLoadLeavesNoImageAndOneLine) {
    // A JFIF header that names 65000 x 65000 pixels.
    QFile photo(Path(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    QByteArray huge = photo.readAll();
    // The frame marker. Height and width follow at offsets 5 to 8, each as two big-endian bytes,
    // so 0xFD, 0xE8 gives 65000 and 0x3E, 0x80 gives 16000.
    const qsizetype sof = huge.indexOf(QByteArrayLiteral("\xFF\xC0"));
    ASSERT_GT(sof, 0);
    for (int i : {5, 6, 7, 8})
        huge[sof + i] = char(i % 2 ? 0xFD : 0xE8);
    // The same header naming 16000 x 16000 pixels, which its few hundred bytes cannot hold, and
    // one that says its data are arithmetic-coded.
    QByteArray hollow = huge;
    for (int i : {5, 6, 7, 8})
        hollow[sof + i] = char(i % 2 ? 0x3E : 0x80);
    QByteArray arithmetic = huge;
    // Offset 1 is the second byte of the marker; 0xC9 turns it into an arithmetic-coded frame.
    arithmetic[sof + 1] = char(0xC9);
    photo.seek(0);
    // The first 300 real bytes are followed by 200 filler bytes.
    const QByteArray broken = photo.read(300) + QByteArray(200, '\x55');
    // A progressive file whose last scan repeats past the limit of scans.
    QFile progressive(Path(QStringLiteral("progressive.jpg")));
    ASSERT_TRUE(progressive.open(QIODevice::ReadOnly));
    const QByteArray p = progressive.readAll();
    // last is the final start-of-scan marker and end is the end-of-image marker. The last scan is
    // repeated kMaxJPEGScans more times just before end.
    const qsizetype last = p.lastIndexOf("\xFF\xDA"), end = p.lastIndexOf("\xFF\xD9");
    const QByteArray scans =
        p.left(end) + p.mid(last, end - last).repeated(kMaxJPEGScans) + p.mid(end);
    // The expected messages show that .jpeg is read as BMP while .JPG is read as JPEG. They also
    // show that a JPEG without density units fails the same way as a BMP without density.
    const struct {
        const char* Name;
        QByteArray Bytes; // written under Name when not empty
        const char* Message;
    } cases[] = {
        {"missing.bmp", {}, "Cannot open file"},
        {"nodensity.bmp", {}, "Raster nie zawiera informacji o rozdzielczości"},
        {"units0.jpg", {}, "Raster nie zawiera informacji o rozdzielczości"},
        {"photo.jpeg", {}, "Błąd formatu BMP"},
        {"notjfif.JPG", QByteArray(400, 'x'), "Błąd formatu JPEG"},
        {"broken.jpg", broken, "Błąd formatu JPEG: "},
        {"huge.jpg", huge,
         "Błąd formatu JPEG: obraz 65000 × 65000 pikseli przekracza dopuszczalny rozmiar"},
        {"hollow.jpg", hollow,
         "Błąd formatu JPEG: dane pliku nie mieszczą obrazu 16000 × 16000 pikseli"},
        {"arithmetic.jpg", arithmetic,
         "Błąd formatu JPEG: kodowanie arytmetyczne nie jest obsługiwane"},
        {"scans.jpg", scans, "Błąd formatu JPEG: plik ma więcej niż 100 skanów"},
        {"short.bmp", QByteArrayLiteral("BM\x10"), "Błąd formatu BMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromLatin1(c.Name);
        // Cases with bytes write their own file; the others use the fixture images or, for
        // missing.bmp, no file at all.
        if (!c.Bytes.isEmpty()) {
            QFile f(Path(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Bytes);
        }
        // Each case starts from a layer that loaded pal.bmp, so the checks show that a failed load
        // drops the earlier image and its density.
        TRasterMapLayer& l = Layer(QStringLiteral("pal.bmp"));
        ASSERT_NE(l.Bitmap(), nullptr);
        l.SetRasterFileName(name);
        l.Generate();
        EXPECT_EQ(l.Bitmap(), nullptr);
        EXPECT_EQ(l.XPelsPerMeter, 0);
        ASSERT_EQ(l.ErrorReport.size(), 1);
        // The report line starts with "Warstwa ", the layer's display name, which is "Raster " and
        // the file name when the layer has no name, and a colon.
        const QString prefix = QStringLiteral("Warstwa Raster ") + name + QStringLiteral(": ");
        EXPECT_TRUE(l.ErrorReport[0].startsWith(prefix + QString::fromUtf8(c.Message)))
            << l.ErrorReport[0].toStdString();
        // Nothing is drawn and nothing fails.
        TRecordedPage page;
        TLinearTransform proj;
        proj.SetResolution(page.VP.Resolution());
        l.Draw(page.VP, proj, TRect{-5000, -5000, 5000, 5000}, {}, false, false);
        EXPECT_TRUE(page.Calls().empty());
    }
    // The next good load clears the report.
    TRasterMapLayer& l = Layer(QStringLiteral("missing.bmp"));
    l.SetRasterFileName(QStringLiteral("rgb.bmp"));
    l.Generate();
    EXPECT_NE(l.Bitmap(), nullptr);
    EXPECT_TRUE(l.ErrorReport.isEmpty());
}

TEST_F(RasterLayer, CorrectionWorksThroughTheColourTable) {
    TRasterMapLayer& l = Layer(QStringLiteral("pal.bmp"));
    ASSERT_TRUE(l.CanCorrect);
    // The image uses only entries 1 and 2, so entries 3 and 4 are free to carry known test inputs.
    l.OrigColors[3] = TRGBQuad{100, 100, 100, 7};
    l.OrigColors[4] = TRGBQuad{255, 0, 0, 0};
    TColorCorrectionParams c;
    l.SetCorrection(c);
    EXPECT_EQ(l.Colors, l.OrigColors);
    // Contrast +100 doubles each ink's distance from 128: grey 100 has ink 155, then 182.
    c.Contrast = 100;
    l.SetCorrection(c);
    // A channel is 255 minus its ink, so ink 182 gives 73; the reserved byte 7 is kept.
    EXPECT_EQ(l.Colors[3], (TRGBQuad{73, 73, 73, 7}));
    EXPECT_EQ(l.Colors[1], (TRGBQuad{0, 0, 255, 0})) << "inks beyond 0 and 255 are clamped";
    // Brightness +100 lowers every ink by 256: white.
    c = TColorCorrectionParams{};
    c.Brightness = 100;
    l.SetCorrection(c);
    for (const TRGBQuad& q : l.Colors)
        ASSERT_EQ(q.rgbRed + q.rgbGreen + q.rgbBlue, 3 * 255);
    // Halving the cyan ink of pure blue (cyan and magenta at 255): 127.5 rounds to 128.
    c = TColorCorrectionParams{};
    c.CInt = -50;
    l.SetCorrection(c);
    // In blue, green, red order, red becomes 255 minus ink 128, which is 127.
    EXPECT_EQ(l.Colors[4], (TRGBQuad{255, 0, 127, 0}));
    // Values that are not numbers change nothing.
    c = TColorCorrectionParams{};
    c.Brightness = std::numeric_limits<float>::quiet_NaN();
    c.Contrast = std::numeric_limits<float>::infinity();
    l.SetCorrection(c);
    EXPECT_EQ(l.Colors, l.OrigColors);

    TRasterMapLayer& mono = Layer(QStringLiteral("mono.bmp"));
    ASSERT_TRUE(mono.IsMono());
    c = TColorCorrectionParams{};
    c.Contrast = -50;
    c.Brightness = 80; // plays no part for one bit
    mono.SetCorrection(c);
    EXPECT_EQ(mono.MonoBlack, 0u);
    EXPECT_EQ(mono.MonoWhite, 0x808080u);
    EXPECT_EQ(mono.Colors[1], (TRGBQuad{0x80, 0x80, 0x80, 0}));
    c.CInt = -100;
    c.MInt = -300;
    mono.SetCorrection(c);
    // With red in the low byte, 0x00FFFF is full red and full green with no blue.
    EXPECT_EQ(mono.MonoBlack, 0x00FFFFu) << "only the yellow ink is left";
}

// Drawn through the raster backend on a white 200 x 160 view at 96 dpi, the map's plane origin
// in the middle.
class RasterDrawing : public RasterLayer {
protected:
    void SetUp() override {
        RasterLayer::SetUp();
        // A skipped base SetUp leaves the fixture unprepared, so the rest of this SetUp must not
        // run.
        if (IsSkipped())
            return;
        EnsureGuiApp();
        VP = TBitmapViewport::CreatePx(200, 160, 96, 24);
        VP->SetMapping(mmAnisotropic, 100, 80);
        VP->SetZoom(1.0);
        Proj.SetScale(1e6);
        Proj.SetResolution(VP->Resolution());
        // View is the whole viewport in logical units, used both as the fill rectangle and as the
        // drawing rectangle.
        View = VP->lgBoundsRect();
        Fill(kWhite);
    }
    void Fill(TColorRef c) { FillRectSolid(*VP->DC, View, c); }
    void Draw(TRasterMapLayer& l) { l.Draw(*VP, Proj, View, {}, false, false); }
    // Reads the bitmap in pixel coordinates, not logical ones.
    TColorRef At(int x, int y) const { return VP->Bitmap->Pixel(x, y); }

    std::unique_ptr<TBitmapViewport> VP;
    TLinearTransform Proj;
    TRect View;
};

TEST_F(RasterDrawing, ImageIsCentredOnThePlaneOrigin) {
    TRasterMapLayer& l = Layer(QStringLiteral("coarse-pal.bmp"));
    ASSERT_NE(l.Bitmap(), nullptr);
    Draw(l);
    SavePicture(*VP->Bitmap, QStringLiteral("raster-palette"));
    // Eight pixels of about ten screen pixels each, around (100, 80).
    EXPECT_EQ(At(62, 62), kBlack) << "the top-left pixel";
    EXPECT_EQ(At(62, 98), kRed);
    EXPECT_EQ(At(75, 70), kRed);
    EXPECT_EQ(At(130, 90), kBlue);
    // The image spans about x 60 to 140 and y 60 to 100, with its colour edge at x 100. These
    // samples sit two pixels from the edge to stay clear of rounding at the boundary.
    EXPECT_EQ(At(99 - 2, 80), kRed);
    EXPECT_EQ(At(100 + 2, 80), kBlue);
    EXPECT_EQ(At(40, 80), kWhite) << "left of the image";
    EXPECT_EQ(At(100, 50), kWhite) << "above the image";
    EXPECT_EQ(At(100, 110), kWhite) << "below the image";

    // Brightness +100 draws white.
    TColorCorrectionParams c;
    c.Brightness = 100;
    l.SetCorrection(c);
    Fill(kBlack);
    Draw(l);
    EXPECT_EQ(At(62, 62), kWhite);
    EXPECT_EQ(At(130, 90), kWhite);

    // The false centre moves the image with the plane.
    l.SetCorrection(TColorCorrectionParams{});
    Fill(kWhite);
    Proj.SetFalseCenterLM(-100, 0); // ten millimetres: 38 screen pixels to the right
    Draw(l);
    // Shifted by 38 pixels, the image spans about x 98 to 178 with its edge near 138, so 70 is
    // outside it, 110 lies in the red half and 160 in the blue half.
    EXPECT_EQ(At(70, 80), kWhite);
    EXPECT_EQ(At(110, 80), kRed);
    EXPECT_EQ(At(160, 80), kBlue);
}

TEST_F(RasterDrawing, TransparentImageKeepsWhatLiesBeneathItsWhite) {
    TRasterMapLayer& l = Layer(QStringLiteral("coarse-mono.bmp"));
    ASSERT_TRUE(l.IsMono());
    // Filling with red first lets covered areas be told apart from kept ones.
    Fill(kRed);
    Draw(l);
    EXPECT_EQ(At(70, 80), kBlack);
    EXPECT_EQ(At(130, 80), kWhite) << "covered";
    l.Transparent = true;
    Fill(kRed);
    Draw(l);
    SavePicture(*VP->Bitmap, QStringLiteral("raster-mono-transparent"));
    EXPECT_EQ(At(70, 80), kBlack) << "black over red stays black";
    EXPECT_EQ(At(130, 80), kRed) << "white over red stays red";
    EXPECT_EQ(At(20, 20), kRed);
}

TEST_F(RasterLayer, DrawsOnlyTheWholePixelsThatMeetTheVisibleRectangle) {
    TRasterMapLayer& l = Layer(QStringLiteral("coarse-pal.bmp"));
    TRecordedPage page;
    TLinearTransform proj;
    proj.SetScale(1e6);
    proj.SetResolution(page.VP.Resolution());
    // p is one image pixel in logical units. L, T and B are the image's left, top and bottom
    // edges: eight pixels wide and four high around the origin, with y growing upwards, since T
    // lies above B.
    const TDoublePoint p = l.logBitmapPixelSize(proj);
    const double L = -4 * p.x, T = 2 * p.y, B = -2 * p.y;
    const auto draw = [&](double left, double top, double right, double bottom) {
        page.Rec->Clear();
        l.Draw(page.VP, proj,
               TRect{int32_t(std::lround(left)), int32_t(std::lround(top)),
                     int32_t(std::lround(right)), int32_t(std::lround(bottom))},
               {}, false, false);
        // Only StretchDib calls are returned, one for each draw that shows anything.
        return page.Calls(TDcCallKind::StretchDib);
    };
    // Partial pixels at the edges count: columns 2..6 and rows 0..2 of the picture.
    auto calls = draw(L + 2.5 * p.x, B + 1.5 * p.y, L + 6.2 * p.x, T - 0.5 * p.y);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->Src, (TRect{2, 0, 7, 3}));
    EXPECT_EQ(calls[0]->Rop, kSrcCopy);
    // The whole picture when the view holds it.
    calls = draw(L - 100, B - 100, L + 8 * p.x + 100, T + 100);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->Src, (TRect{0, 0, 8, 4}));
    // Nothing beyond it on any side.
    for (const TRect& r :
         {TRect{-9000, -9000, int32_t(L) - 1, 9000},
          TRect{int32_t(L + 8 * p.x) + 1, -9000, 9000, 9000},
          TRect{-9000, int32_t(T) + 1, 9000, 9000}, TRect{-9000, -9000, 9000, int32_t(B) - 1}})
        EXPECT_TRUE(draw(r.Left, r.Top, r.Right, r.Bottom).empty());
    // Nor when hidden.
    l.SetVisible(false);
    EXPECT_TRUE(draw(-9000, -9000, 9000, 9000).empty());
}

// ---- Records

TEST_F(RasterLayer, RecordsKeepTheSettingsAndReadingLoadsTheImage) {
    TRasterMapLayer& l = Layer(QStringLiteral("pal.bmp"));
    l.SetImType(litRASTER);
    l.Transparent = true;
    l.SetCorrection({10.5f, -20, 30, 40.25f, -50, 60});
    for (int v : {220, 221}) {
        SCOPED_TRACE(v);
        auto s = LayerStreamer(v);
        l.SaveHeaderToStreamer(*s, true);
        // Objects are written and read as well, even though the layer holds none.
        l.SaveObjectsToStreamer(*s);
        s->SetPosition(0);
        // The reading layer belongs to Map, whose file gives the relative image name a folder to
        // resolve against.
        TRasterMapLayer* back = Map.Add(std::make_unique<TRasterMapLayer>());
        back->LoadHeaderFromStreamer(*s, true);
        back->LoadObjectsFromStreamer(*s);
        EXPECT_EQ(back->RasterFileName(), QStringLiteral("pal.bmp"));
        EXPECT_TRUE(back->Transparent);
        EXPECT_TRUE(back->IsDeviceIndependent());
        EXPECT_EQ(back->Correction(), l.Correction());
        EXPECT_EQ(back->ImType(), litRASTER);
        ASSERT_NE(back->Bitmap(), nullptr) << "reading the header loads the image";
        EXPECT_EQ(back->Colors, l.Colors);
        EXPECT_EQ(back->ObjCount(), 0);
    }

    // Version 112 holds only the file name after the base record; 113 to 220 add the settings
    // with 10-byte extended values.
    for (int v : {112, 150}) {
        SCOPED_TRACE(v);
        // The base record comes from OldBaseRecord, and writing resumes at its end.
        auto s = StreamerOver(OldBaseRecord(v, QStringLiteral("Podkład"), litRASTER), v);
        s->SetPosition(s->Size());
        s->WriteANSIString(QStringLiteral(".\\rgb.bmp"));
        if (v >= 113) {
            s->WriteInteger(0x100); // only the low byte counts
            // The 0x100 above reads back as Transparent off, and this 1 as device independent, as
            // the checks below expect.
            s->WriteInteger(1);
            for (double x : {1.5, 2.0, 3.0, 4.0, 5.0, 6.0}) {
                // Six correction values, each a 10-byte extended float, from Brightness first to
                // KInt last, as the checks read them.
                uint8_t b[kExtendedSize];
                DoubleToExtended(x, b);
                s->WriteBuffer(b, kExtendedSize);
            }
        }
        const int64_t end = s->Position();
        s->SetPosition(0);
        TRasterMapLayer* back = Map.Add(std::make_unique<TRasterMapLayer>());
        back->LoadHeaderFromStreamer(*s, false);
        EXPECT_EQ(s->Position(), end);
        EXPECT_EQ(back->Name(), QStringLiteral("Podkład"));
        EXPECT_EQ(back->RasterFileName(), QStringLiteral("./rgb.bmp"))
            << "read with either separator";
        EXPECT_FALSE(back->Transparent);
        EXPECT_EQ(back->IsDeviceIndependent(), v >= 113);
        EXPECT_EQ(back->Correction().Brightness, v >= 113 ? 1.5f : 0.0f);
        EXPECT_EQ(back->Correction().KInt, v >= 113 ? 6.0f : 0.0f);
        EXPECT_NE(back->Bitmap(), nullptr);
    }

    ExpectCutHeaderRefused(l);
}

} // namespace
