/*
 * Tests the viewports that map lm units to device pixels and send drawings to bitmaps, image
 * files, metafiles, the clipboard and printers. Output is judged by its bytes and by outside
 * tools: identify for images, listgeo and gdalinfo for GeoTIFF, and pdfinfo for printed pages. A
 * fake clipboard, installed by TClipboardScope for one test, records what the viewports put there.
 * The metafile and printer tests need a GUI application first, and the printer test sets and
 * clears the current printer around its viewports.
 */
#include "foundation/io/mem_stream.h"
#include "graphics/tiff.h"
#include "graphics/viewport.h"
#include "platform/clipboard.h"
#include "platform/gui/printer.h"
#include "platform/recording_backend.h"
#include "platform/surfaces.h"
#include "support/gui_app.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace corvane;
using corvane::testing::RunTool;

namespace {

class TFakeClipboard : public IClipboard {
public:
    // Format ids are indexes into Names: a known name gets its old id and a new one the next
    // index, so a test can find the id a viewport used by registering the same name.
    int RegisterFormat(const QString& name) override {
        const auto it = std::find(Names.begin(), Names.end(), name);
        if (it != Names.end())
            return int(it - Names.begin());
        Names.push_back(name);
        return int(Names.size()) - 1;
    }
    void SetData(int format, const QByteArray& data) override { Data_[format] = data; }
    bool HasData(int format) const override { return Data_.count(format) > 0; }
    // A format that was never set gives an empty array.
    QByteArray Data(int format) const override {
        const auto it = Data_.find(format);
        return it == Data_.end() ? QByteArray() : it->second;
    }
    // Text is dropped; only data formats are recorded.
    void SetText(const QString&) override {}

    std::vector<QString> Names;
    std::map<int, QByteArray> Data_;
};

// Installs a fake clipboard for one test.
struct TClipboardScope {
    TFakeClipboard Fake;
    TClipboardScope() { SetClipboard(&Fake); }
    // Clears the clipboard again, so tests after this one run without one.
    ~TClipboardScope() { SetClipboard(nullptr); }
};

QString Identify(const QString& path, const QString& format) {
    const QString identify = corvane::testing::FindTool(QStringLiteral("identify"));
    // Output is trimmed so it compares equal to the bare expected text.
    return RunTool(identify, {QStringLiteral("-format"), format, path}).Out.trimmed();
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(ViewportMappingTest, ZoomResolutionAndUnroundedExtents) {
    auto vp = TBitmapViewport::CreatePx(200, 100, 96, 24);
    // 254 / 96 = 2.6458333 lm per pixel, where 10000 lm make a metre.
    EXPECT_NEAR(vp->lmPixelWidth, 2.6458333, 1e-6);
    vp->SetMapping(mmAnisotropic, 100, 50);
    EXPECT_NEAR(vp->Resolution(), 5.2916667, 1e-6);
    EXPECT_NEAR(vp->DC->WindowExtX(), 1400.0868, 1e-4); // 1400 when rounded
    EXPECT_EQ(vp->DC->ViewportExtY(), -100);
    vp->SetZoom(0);
    // A zoom of 0 is raised to the floor of 0.01.
    EXPECT_EQ(vp->Zoom(), 0.01);
    // At 600 dpi the integer extent would be 36 (+0.45 %); the unrounded one keeps 1 m = 1 m.
    auto fine = TBitmapViewport::CreatePx(10, 10, 600, 24);
    fine->SetMapping(mmAnisotropic, 0, 0);
    EXPECT_NEAR(fine->DC->WindowExtX(), 35.84, 0.01);
    const int32_t meter = fine->LM2Logical(10000);
    EXPECT_NEAR(fine->DC->LPtoDP(TPoint{meter, 0}).x, 600 / 0.0254, 1.0);
    EXPECT_EQ(fine->Pt2Logical(10), 30); // 10 pt = 35.28 lm at resolution 0.8467
    // Each lm is 0.8467 logical units here, so 100 lm gives 84.67, rounded to 85.
    EXPECT_EQ(fine->LM2LogicalRect(TRect{-100, 100, 100, -100}), (TRect{-85, 85, 85, -85}));
    // Pixel y grows downward and logical y upward, so the 10-pixel square lands at -4..0 in y.
    EXPECT_EQ(fine->Px2LogicalRect(TRect{0, 0, 10, 10}), (TRect{0, -4, 4, 0}));
    // 600 pixels at 600 dpi are one inch, which is 254 lm.
    EXPECT_EQ(fine->Px2LMWidth(600), 254);
    // Nodes never shrink under about a pixel.
    fine->SetZoom(0.01);
    EXPECT_NEAR(fine->GetNodeLgHalfSize(5), fine->Device2LogicalWidth(0.5) + 1, 1e-9);
    fine->SetZoom(100);
    // At a large zoom the plain scaled size is used.
    EXPECT_NEAR(fine->GetNodeLgHalfSize(5), 5 * fine->Resolution(), 1e-9);
    // Pixel mapping.
    fine->SetMapping(mmText, 0, 0);
    // Under mmText a logical unit is a pixel, so 72 pt, one inch, is 600 units at 600 dpi.
    EXPECT_EQ(fine->Resolution(), 1.0);
    EXPECT_EQ(fine->Px2LMWidth(600), 600);
    EXPECT_EQ(fine->Pt2Logical(72), 600);
}

TEST(BitmapViewportTest, PageSizesFormatsAndWhiteStart) {
    auto a4 = TBitmapViewport::CreateLm(2100, 2970, 300, 24);
    // 2100 × 2970 lm is 210 × 297 mm; at 300 dpi, 8.268 in gives 2480.3, rounded to 2480, and
    // 11.693 in gives 3507.9, rounded to 3508 pixels.
    EXPECT_EQ(a4->pxSize(), (TPoint{2480, 3508}));
    EXPECT_EQ(a4->Bitmap->Pixel(0, 0), kWhite);
    EXPECT_EQ(a4->Bitmap->Pixel(2479, 3507), kWhite);
    // Logical bounds are centred on the origin, half the lm size each way.
    EXPECT_EQ(a4->lgBoundsRect(), (TRect{-1050, -1485, 1050, 1485}));
    auto odd = TBitmapViewport::CreateLm(100, 100, 96, 12);
    // A depth of 12 bits gives an 8-bit bitmap with 256 colours.
    EXPECT_EQ(odd->Bitmap->BitsPerPixel(), 8);
    EXPECT_EQ(odd->Bitmap->DibColorTable().size(), 256u);
    auto px = TBitmapViewport::CreatePx(96, 48, 96, 24);
    EXPECT_EQ(px->lmWidth, 254);
    px->SetPxSize(TPoint{192, 10});
    // Doubling the pixel width at 96 dpi doubles lmWidth from 254 to 508.
    EXPECT_EQ(px->lmWidth, 508);
    EXPECT_EQ(px->pxSize(), (TPoint{192, 10}));
    EXPECT_THROW(TBitmapViewport::CreatePx(0, 10, 96, 24), EImageError);
}

TEST(BitmapViewportTest, FilesAreJudgedByIdentify) {
    CORVANE_REQUIRE_TOOL(identify, "identify");
    QTemporaryDir dir;
    auto vp = TBitmapViewport::CreatePx(40, 30, 150, 24);
    vp->DC->SelectBrush(SolidBrush(RGBColor(200, 30, 30)));
    vp->DC->Rectangle(5, 5, 30, 25);

    // The extension is upper-cased by SaveToFile, compared exactly by SaveToStream.
    vp->SaveToFile(dir.filePath("a.png"), 90, 5);
    EXPECT_EQ(Identify(dir.filePath("a.png"), "%m %w %h"), QStringLiteral("PNG 40 30"));
    EXPECT_EQ(Identify(dir.filePath("a.png"), "%[Copyright]"), TBitmapViewport::CopyrightText());
    EXPECT_EQ(Identify(dir.filePath("a.png"), "%[resolution.x] %U"),
              QStringLiteral("59.06 PixelsPerCentimeter"));
    TMemStream stream(4096);
    EXPECT_THROW(vp->SaveToStream(stream, QStringLiteral(".png"), 90, 5), EImageError);
    // The refused save writes nothing to the stream.
    EXPECT_EQ(stream.Size(), 0);

    for (int quality : {0, 250}) {
        const QString name = dir.filePath(QStringLiteral("q%1.JPG").arg(quality));
        vp->SaveToFile(name, quality, 5);
        EXPECT_EQ(Identify(name, "%m %Q %[jpeg:sampling-factor]").section(QLatin1Char(' '), 0, 1),
                  QStringLiteral("JPEG %1").arg(quality == 0 ? 1 : 100));
        EXPECT_EQ(Identify(name, "%x"), QStringLiteral("150"));
        EXPECT_FALSE(Identify(name, "%[jpeg:progressive]").contains(QStringLiteral("true")));
    }

    vp->SaveToFile(dir.filePath("c.bmp"), 90, 5);
    // Byte 10 is the offset of the pixels; 54 is the 14-byte file header plus the 40-byte info
    // header.
    const QByteArray bmp = FileBytes(dir.filePath("c.bmp"));
    EXPECT_EQ(uint8_t(bmp[10]), 54); // no colour table at 24 bits
    // %z is the depth per channel, 8 for 24-bit colour.
    EXPECT_EQ(Identify(dir.filePath("c.bmp"), "%m %w %h %z"), QStringLiteral("BMP3 40 30 8"));

    // Unknown extensions raise an error and create nothing.
    EXPECT_THROW(vp->SaveToFile(dir.filePath("d.gif"), 90, 5), EImageError);
    EXPECT_THROW(vp->SaveToFile(dir.filePath("noext"), 90, 5), EImageError);
    EXPECT_FALSE(QFile::exists(dir.filePath("d.gif")));
    EXPECT_FALSE(QFile::exists(dir.filePath("noext")));
}

TEST(BitmapViewportTest, BmpAtLowDepthsCarriesItsColourTable) {
    CORVANE_REQUIRE_TOOL(identify, "identify");
    QTemporaryDir dir;
    struct TCase {
        int Bits;
        int Colours;
    } cases[] = {{1, 2}, {4, 16}, {8, 256}};
    for (const TCase& c : cases) {
        auto vp = TBitmapViewport::CreatePx(21, 7, 96, c.Bits);
        vp->DC->SelectBrush(SolidBrush(RGBColor(255, 0, 0)));
        vp->DC->SelectPen(NullPen());
        vp->DC->Rectangle(0, 0, 11, 8);
        const QString name = dir.filePath(QStringLiteral("b%1.bmp").arg(c.Bits));
        vp->SaveToFile(name, 90, 5);
        const QByteArray b = FileBytes(name);
        const uint32_t offBits = uint8_t(b[10]) | (uint8_t(b[11]) << 8);
        // Each palette entry takes 4 bytes, so 1, 4 and 8 bits give offsets of 62, 118 and 1078.
        EXPECT_EQ(offBits, 54u + 4 * uint32_t(c.Colours)) << c.Bits;
        // 21 pixels at 1 bit take 3 bytes, padded to 4 in a BMP row.
        EXPECT_EQ(uint32_t(b.size()), offBits + uint32_t(DibRowBytes(21, c.Bits)) * 7) << c.Bits;
        EXPECT_EQ(Identify(name, "%w %h %z"), QStringLiteral("21 7 %1").arg(c.Bits)) << c.Bits;
        // The red half comes back red (black on one bit).
        const QString pixel = Identify(name, "%[pixel:p{2,3}]");
        EXPECT_EQ(pixel,
                  c.Bits == 1 ? QStringLiteral("srgb(0,0,0)") : QStringLiteral("srgb(255,0,0)"))
            << c.Bits << " " << pixel.toStdString();
    }
}

TEST(BitmapViewportTest, GeoTiffOfTheBitmapReadByListgeoAndGdalinfo) {
    CORVANE_REQUIRE_TOOL(listgeo, "listgeo");
    CORVANE_REQUIRE_TOOL(gdalinfo, "gdalinfo");
    QTemporaryDir dir;
    // At 254 dpi one pixel is one lm, so 2000 × 1000 lm are 2000 × 1000 pixels of 0.1 mm each.
    auto vp = TBitmapViewport::CreateLm(2000, 1000, 254, 8);
    ASSERT_EQ(vp->pxSize(), (TPoint{2000, 1000}));
    std::unique_ptr<TGeoTIFF> tiff = vp->MakeGeoTIFF();
    EXPECT_NEAR(tiff->PixelSizeInMeters(), 0.0001, 1e-9);
    // 0.0001 m × 25000 gives 2.5 m per pixel.
    const double s = tiff->PixelSizeInMeters() * 25000;
    tiff->PixelScale = {s, s, 0};
    // The image centre (1000, 500) is tied to model (0, 0), so the origin is (-1000 × 2.5, 500 ×
    // 2.5) = (-2500, 1250), as gdalinfo reports.
    tiff->Tiepoints = {double(tiff->pxImageWidth / 2), double(tiff->pxImageLength / 2), 0, 0, 0, 0};
    tiff->AddGeoKey(1024, 3, TVariant(1));
    tiff->AddGeoKey(1025, 3, TVariant(1));
    tiff->AddGeoKey(2048, 3, TVariant(4326));
    tiff->AddGeoKey(3072, 3, TVariant(32767));
    tiff->AddGeoKey(3074, 3, TVariant(32767));
    tiff->AddGeoKey(3075, 3, TVariant(1));
    tiff->AddGeoKey(3076, 3, TVariant(9001));
    tiff->AddGeoKey(3080, 12, TVariant(19.0));
    tiff->AddGeoKey(3081, 12, TVariant(52.0));
    tiff->AddGeoKey(3092, 12, TVariant(0.9993));
    const QString path = dir.filePath("g.tif");
    tiff->Save(path);
    const QString geo = RunTool(listgeo, {path}).Out;
    EXPECT_TRUE(geo.contains(QStringLiteral("GTModelTypeGeoKey (Short,1): ModelTypeProjected")))
        << geo.toStdString();
    EXPECT_TRUE(
        geo.contains(QStringLiteral("ProjCoordTransGeoKey (Short,1): CT_TransverseMercator")));
    EXPECT_TRUE(geo.contains(QStringLiteral("ProjNatOriginLongGeoKey (Double,1): 19")));
    EXPECT_TRUE(geo.contains(QStringLiteral("ModelTiepointTag (2,3):")));
    const QString info = RunTool(gdalinfo, {path}).Out;
    EXPECT_TRUE(info.contains(QStringLiteral("Size is 2000, 1000"))) << info.toStdString();
    EXPECT_TRUE(
        info.contains(QStringLiteral("Pixel Size = (2.500000000000000,-2.500000000000000)")));
    EXPECT_TRUE(
        info.contains(QStringLiteral("Origin = (-2500.000000000000000,1250.000000000000000)")));
    EXPECT_TRUE(info.contains(QStringLiteral("Color Table (RGB with 256 entries)")));
}

TEST(BitmapViewportTest, ClipboardGetsThePngAndNoClipboardIsHarmless) {
    auto vp = TBitmapViewport::CreatePx(8, 8, 96, 24);
    // No clipboard is installed yet, and this call must not fail.
    vp->CopyToClipboard();
    TClipboardScope scope;
    vp->CopyToClipboard();
    // Registering the same name returns the id the viewport wrote under.
    const int png = scope.Fake.RegisterFormat(QStringLiteral("image/png"));
    ASSERT_TRUE(scope.Fake.HasData(png));
    EXPECT_TRUE(scope.Fake.Data(png).startsWith("\x89PNG"));
}

TEST(MouseMarkerTest, DrawingTwiceRestoresTheWindow) {
    auto window = TBitmapViewport::CreatePx(60, 40, 96, 32);
    Dc& dc = *window->DC;
    dc.SelectBrush(SolidBrush(RGBColor(10, 200, 90)));
    dc.Rectangle(3, 3, 50, 30);
    // The window's context may carry the map's mapping; the marker works in pixels anyway.
    window->SetMapping(mmAnisotropic, 30, 20);
    auto before = std::vector<TColorRef>();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            before.push_back(window->Bitmap->Pixel(x, y));
    auto snapshot = [&] {
        std::vector<TColorRef> now;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                now.push_back(window->Bitmap->Pixel(x, y));
        return now;
    };
    {
        TMouseMarker marker(dc, TPoint{10, 10});
        EXPECT_EQ(marker.Pen, (TPen{psDot, 0, 0x6400FF}));
        // Extending with true draws at once, so the window changes, including at the start corner.
        marker.Extend(TPoint{40, 25}, true);
        EXPECT_NE(snapshot(), before);
        EXPECT_NE(window->Bitmap->Pixel(10, 10), before[10 * 60 + 10]);
        marker.Extend(TPoint{5, 35}, true);
        EXPECT_EQ(marker.pxRectUnNormalized(), (TRect{10, 10, 5, 35}));
        EXPECT_EQ(marker.pxRectNormalized(), (TRect{5, 10, 10, 35}));
        marker.ReInit(3, -2);
        marker.Move(TPoint{50, 30}, true);
        // The start 8, 33 is the earlier corner 5, 35 moved by the 3, -2 given to ReInit.
        EXPECT_EQ(marker.pxRectUnNormalized(), (TRect{8, 33, 50, 30}));
    }
    // Leaving the scope destroys the marker, which must erase what it drew, pixel for pixel.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dc.MapMode(), mmAnisotropic);
}

TEST(MetafileViewportTest, FileAndClipboardMetafiles) {
    ASSERT_TRUE(corvane::testing::EnsureGuiApp());
    QTemporaryDir dir;
    const QString path = dir.filePath("m.emf");
    {
        TMetafileViewport vp(path, true);
        EXPECT_TRUE(vp.CorelHint());
        vp.SetMapping(mmAnisotropic, 0, 0);
        vp.SetZoom(1);
        vp.DC->SelectBrush(SolidBrush(0x00FF00));
        vp.DC->Rectangle(-100, 100, 100, -100);
        vp.DC->TextOut(0, 0, QStringLiteral("EMF"));
        vp.Finish();
    }
    const QByteArray b = FileBytes(path);
    ASSERT_GT(b.size(), 100);
    // A metafile opens with its header record, whose signature lies at bytes 40..43.
    EXPECT_EQ(uint8_t(b[0]), 1); // EMR_HEADER
    EXPECT_EQ(b.mid(40, 4), QByteArray(" EMF"));
    // Only the metafile is left; no other file remains in the directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("m.emf")});
    // Freed unfinished (drawing failed), it writes nothing and leaves the file as it was.
    {
        TMetafileViewport vp(path, true);
        vp.DC->Ellipse(0, 0, 50, 50);
    }
    // The unfinished viewport left the earlier file untouched.
    EXPECT_EQ(FileBytes(path), b);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("m.emf")});

    TClipboardScope scope;
    {
        // With no path, the finished metafile ends up on the clipboard as image/emf.
        TMetafileViewport vp(QString(), false);
        vp.DC->Ellipse(0, 0, 50, 50);
        vp.Finish();
    }
    const QByteArray clip = scope.Fake.Data(scope.Fake.RegisterFormat(QStringLiteral("image/emf")));
    EXPECT_EQ(clip.mid(40, 4), QByteArray(" EMF"));
}

TEST(PrinterViewportTest, PrintsToPdfThroughARasterAndNothingWithoutPrinter) {
    ASSERT_TRUE(corvane::testing::EnsureGuiApp());
    {
        // No current printer is set yet, so there is no printer, and drawing still raises no
        // error.
        TPrinterViewport none(true);
        EXPECT_FALSE(none.HasPrinter());
        none.DC->Rectangle(0, 0, 10, 10);
    }
    CORVANE_REQUIRE_TOOL(pdfinfo, "pdfinfo");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("p.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    SetCurrentPrinter(&printer);
    {
        TPrinterViewport vp(true);
        ASSERT_TRUE(vp.HasPrinter());
        // The page is drawn at 600 dpi whatever the printer's resolution is.
        EXPECT_EQ(vp.DC->DeviceCaps().dpiX, 600);
        const TDeviceCaps caps = vp.DC->DeviceCaps();
        // The mapping is centred on the middle of the page in device pixels.
        vp.SetMapping(mmAnisotropic, caps.pxWidth / 2, caps.pxHeight / 2);
        vp.SetZoom(1);
        vp.DC->SetROP2(r2NotXorPen);
        vp.DC->SelectBrush(SolidBrush(RGBColor(0, 0, 255)));
        vp.DC->Rectangle(-500, 500, 500, -500);
    }
    {
        TPrinterViewport aborted(true);
        // An aborted job adds no page, so the PDF keeps the one page from the viewport above.
        aborted.Abort();
    }
    // Clearing the current printer leaves later tests without one.
    SetCurrentPrinter(nullptr);
    const QString info = RunTool(pdfinfo, {pdf}).Out;
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
}
