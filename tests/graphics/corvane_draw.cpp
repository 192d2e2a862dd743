// A command-line driver that draws a fixed sample page through a bitmap viewport and saves it in
// the format of the output file's extension, for checking by eye and by other programs. For
// tests; not installed.
#include "drawable_sample_page.h"
#include "drawer_sample_page.h"
#include "foundation/core/errors.h"
#include "graphics/gdi_routines.h"
#include "graphics/tiff.h"
#include "graphics/viewport.h"
#include "tests/support/driver_options.h"
#include "tests/support/offscreen.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <numbers>

using namespace corvane;

namespace {

// Printed after a usage error, below the message.
const char* kUsage = "usage: corvane-draw --out FILE [--dpi N] [--bits 1|4|8|24] [--geotiff]\n"
                     "FILE's extension chooses the format: .png, .jpg, .bmp, .tif.\n";

// With the defaults (96 dpi, 24 bits) the page is 756 x 907 pixels. GeoTIFF is only accepted for a
// .tif output.
struct TOptions {
    QString Out;
    int Dpi = 96;
    int Bits = 24;
    bool GeoTIFF = false;
};

using corvane::testing::EUsage;

TOptions ParseArguments(const QStringList& args) {
    TOptions o;
    auto value = [&](int& i) { return corvane::testing::OptionValue(args, i); };
    // args[0] is the program name, so parsing starts at 1.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == u"--out")
            o.Out = value(i);
        else if (a == u"--dpi")
            o.Dpi = value(i).toInt(&ok);
        else if (a == u"--bits")
            o.Bits = value(i).toInt(&ok);
        else if (a == u"--geotiff")
            o.GeoTIFF = true;
        else
            throw EUsage(QStringLiteral("unknown option ") + a);
        // ok is changed only by toInt, so "--dpi x" fails here, while non-numeric options keep ok
        // true.
        if (!ok)
            throw EUsage(a + QStringLiteral(" needs a number"));
    }
    // Range checks run only after every argument is read. Without --out, "--bits 3" therefore
    // reports the missing --out first; both are usage errors.
    if (o.Out.isEmpty())
        throw EUsage(QStringLiteral("--out is missing"));
    if (o.Dpi < 10 || o.Dpi > 2400)
        throw EUsage(QStringLiteral("--dpi must lie in 10..2400"));
    if (o.Bits != 1 && o.Bits != 4 && o.Bits != 8 && o.Bits != 24)
        throw EUsage(QStringLiteral("--bits must be 1, 4, 8 or 24"));
    return o;
}

// The sample page: 200 x 240 mm, logical origin in its centre, logical y up. Positions below
// are in tenths of a millimetre from the page's top-left corner.
class TSamplePage {
public:
    // Both references point into the viewport, which must outlive the page. The Dc is the
    // viewport's own.
    explicit TSamplePage(TViewport& vp) : m_vp(vp), m_dc(*vp.DC) {}

    // Each part selects the font, pen or brush it needs. AlignedText restores top-left alignment
    // and ClippedFrame restores the clip, so later parts start from that state.
    void Draw() {
        Title();
        PenStyles();
        Fills();
        Polygons();
        PiesAndCrosses();
        AlignedText();
        ClippedFrame();
        DrawDrawerSamplePanel(m_vp, TRect{X(60), Y(1030), X(1400), Y(1390)});
        DrawDrawableSamplePanel(m_vp, TRect{X(60), Y(1440), X(1940), Y(2380)});
    }

private:
    // A page point in tenths of a millimetre to logical units.
    int32_t X(double lm) const { return m_vp.LM2Logical(lm - 1000); }
    // Page y grows downward and logical y upward, so y is mirrored about the page's middle: 1200
    // is half of 2400 tenths, as 1000 is half of 2000 for X. Page point (60, 40) becomes
    // LM2Logical(-940), LM2Logical(1160).
    int32_t Y(double lm) const { return m_vp.LM2Logical(1200 - lm); }
    int32_t L(double lm) const { return m_vp.LM2Logical(lm); }

    // Size is in points, converted by the viewport. Every call selects a freshly created font.
    void Font(double pt, bool bold = false, const QString& face = QStringLiteral("Arial")) {
        m_dc.SelectFont(CreateGDIFont(face, 238, m_vp.Pt2Logical(pt), 0, bold, false, false));
    }

    // Leaves the 7-point font and black text selected for whatever is drawn next.
    void Label(double x, double y, const QString& text) {
        Font(7);
        m_dc.SetTextColor(kBlack);
        TextOutString(m_dc, X(x), Y(y), text);
    }

    void Title() {
        Font(14, true);
        m_dc.SetTextColor(RGBColor(0, 0, 128));
        TextOutString(m_dc, X(60), Y(40), QStringLiteral("Corvane sample page"));
        Font(8);
        m_dc.SetTextColor(kBlack);
        TextOutString(m_dc, X(60), Y(110),
                      QStringLiteral("Pen styles, fills, polygons, pies, crosses and text "
                                     "(zażółć gęślą jaźń)"));
    }

    void PenStyles() {
        static const char* const names[] = {"solid", "dash", "dot", "dash-dot", "dash-dot-dot"};
        // Width 0 stays 0. The others are in millimetres, times 10 to give tenths: 0.5 mm is 5
        // tenths, 1 mm is 10.
        const double widths[] = {0, 0.5, 1.0};
        // Style numbers 0..4 serve both as the pen style and as an index into names, so names
        // follows the pen style numbering. Rows lie 6 mm apart from y 200.
        for (int style = 0; style <= 4; ++style) {
            const double y = 200 + style * 60;
            Label(60, y - 20, QString::fromLatin1(names[style]));
            for (int w = 0; w < 3; ++w) {
                const int32_t width = widths[w] == 0 ? 0 : m_vp.LM2Logical(widths[w] * 10);
                m_dc.SelectPen(TPen{style, width, RGBColor(40 * style, 60 * w, 160)});
                m_dc.MoveTo(X(260 + w * 200), Y(y));
                m_dc.LineTo(X(420 + w * 200), Y(y));
            }
        }
        // With an opaque background the gaps of the dotted line take the yellow background colour.
        // Transparency is restored before the label is drawn.
        m_dc.SelectPen(TPen{psDot, 0, kBlack});
        m_dc.SetBkMode(bmOpaque);
        m_dc.SetBkColor(RGBColor(255, 220, 0));
        m_dc.MoveTo(X(260), Y(510));
        m_dc.LineTo(X(820), Y(510));
        m_dc.SetBkMode(bmTransparent);
        Label(60, 490, QStringLiteral("opaque dots"));
    }

    void Fills() {
        m_dc.SelectPen(BlackPen());
        m_dc.SelectBrush(SolidBrush(RGBColor(220, 40, 40)));
        m_dc.Rectangle(X(1000), Y(180), X(1200), Y(330));
        // Text and background colours are set just before each pattern fill, so each patterned
        // shape gets its own colour pair.
        m_dc.SelectBrush(PatternBrush({0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}));
        m_dc.SetTextColor(RGBColor(0, 100, 0));
        m_dc.SetBkColor(RGBColor(230, 255, 230));
        m_dc.Rectangle(X(1250), Y(180), X(1450), Y(330));
        m_dc.SelectBrush(PatternBrush({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}));
        m_dc.SetTextColor(RGBColor(0, 0, 200));
        m_dc.SetBkColor(kWhite);
        m_dc.Ellipse(X(1500), Y(180), X(1700), Y(330));
        FillRectSolid(m_dc, TRect{X(1750), Y(180), X(1900), Y(330)}, RGBColor(250, 160, 0));
        Label(1000, 340, QStringLiteral("solid, pattern, ellipse, FillRectSolid"));
    }

    void Polygons() {
        m_dc.SelectPen(TPen{psSolid, 0, RGBColor(0, 0, 120)});
        m_dc.SelectBrush(SolidBrush(RGBColor(120, 170, 255)));
        std::vector<TPoint> star;
        for (int i = 0; i < 5; ++i) {
            // Stepping 4π/5 takes every second vertex of a regular pentagon, so the edges cross
            // and odd-even filling leaves the centre open. For i = 0, a = π/2 gives the top point
            // (1100, 430); sin is subtracted because page y grows downward.
            const double a = std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
            star.push_back(TPoint{X(1100 + 90 * std::cos(a)), Y(520 - 90 * std::sin(a))});
        }
        m_dc.Polygon(star);
        const std::vector<TPoint> rings = {{X(1250), Y(430)}, {X(1450), Y(430)}, {X(1450), Y(610)},
                                           {X(1250), Y(610)}, {X(1300), Y(480)}, {X(1400), Y(480)},
                                           {X(1400), Y(560)}, {X(1300), Y(560)}};
        // counts splits the eight points into an outer square (1250..1450, 430..610) and an inner
        // one (1300..1400, 480..560) drawn as a hole.
        const int32_t counts[] = {4, 4};
        m_dc.SelectBrush(SolidBrush(RGBColor(160, 220, 120)));
        m_dc.PolyPolygon(rings, counts);
        Label(1000, 630, QStringLiteral("odd-even star, polygon with a hole"));
    }

    void PiesAndCrosses() {
        const TColorRef colours[] = {RGBColor(230, 80, 80), RGBColor(80, 180, 80),
                                     RGBColor(80, 80, 230), RGBColor(240, 200, 40)};
        // Five bounds for four slices: slice i runs from angles[i] to angles[i + 1], and together
        // the slices close the full turn.
        const double angles[] = {0, 1.2, 2.6, 4.4, 2 * std::numbers::pi};
        m_dc.SelectPen(BlackPen());
        for (int i = 0; i < 4; ++i) {
            m_dc.SelectBrush(SolidBrush(colours[i]));
            DrawPie(m_dc, X(1650), Y(520), L(100), angles[i], angles[i + 1]);
        }
        m_dc.SelectPen(TPen{psSolid, L(4), RGBColor(160, 0, 160)});
        for (int i = 0; i < 3; ++i)
            DrawCross(m_dc, X(1820 + i * 50), Y(520), L(30 + 10 * i));
        Label(1550, 630, QStringLiteral("pies, crosses"));
    }

    void AlignedText() {
        struct TCase {
            uint32_t Align;
            const char* Name;
        };
        const TCase cases[] = {{taLeft | taTop, "top-left"},
                               {taLeft | taBaseline, "baseline"},
                               {taCenter | taBottom, "centre-bottom"},
                               {taRight | taTop, "right-top"}};
        // A red cross marks each anchor point, so the text's place around the cross shows the
        // alignment used. Columns are 45 mm apart.
        for (int i = 0; i < 4; ++i) {
            const int32_t x = X(200 + i * 450), y = Y(800);
            m_dc.SelectPen(TPen{psSolid, 0, RGBColor(200, 0, 0)});
            DrawCross(m_dc, x, y, L(40));
            Font(11);
            m_dc.SetTextAlign(cases[i].Align);
            TextOutString(m_dc, x, y, QString::fromLatin1(cases[i].Name));
        }
        // Top-left alignment is restored before the remaining text and Label calls.
        m_dc.SetTextAlign(taLeft | taTop);
        m_dc.SelectPen(BlackPen());
        // A null brush leaves the box as an outline only.
        m_dc.SelectBrush(NullBrush());
        const TRect box{X(200), Y(900), X(1000), Y(1000)};
        m_dc.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
        Font(12);
        DrawTextCentered(m_dc, box, QStringLiteral("DrawTextCentered & co"));
        Font(16, false, QStringLiteral("Wingdings"));
        m_dc.SetTextColor(RGBColor(0, 120, 0));
        TextOutString(m_dc, X(1100), Y(920),
                      QString(QChar(0xA4)) + QChar(0xAB) + QChar(0x4A) + QChar(0xFC));
    }

    void ClippedFrame() {
        const TRect outer{X(1450), Y(880), X(1900), Y(1300)};
        // Top is the smaller y here, as the routine expects.
        const TRect inner{X(1520), Y(1230), X(1830), Y(950)};
        // SaveDC before clipping lets RestoreDC(-1) drop the clip again, so nothing drawn
        // afterwards is cut by outer.
        m_dc.SaveDC();
        m_dc.SelectClipRect(outer);
        // Everything outside inner is painted, but only within the clip, leaving a grey frame
        // between the two rectangles.
        FillOutsideRect(m_dc, inner, RGBColor(90, 90, 90));
        m_dc.RestoreDC(-1);
        m_dc.SelectPen(TPen{psSolid, 0, RGBColor(0, 0, 0)});
        DrawCross(m_dc, (inner.Left + inner.Right) / 2, (inner.Top + inner.Bottom) / 2, L(60));
        Label(1450, 1320, QStringLiteral("clip, FillOutsideRect"));
    }

    TViewport& m_vp;
    Dc& m_dc;
};

void AddSampleGeoKeys(TGeoTIFF& tiff) {
    // A transverse Mercator sheet at 1:10 000 whose centre is model point (0, 0).
    const double scale = 10000;
    // The ground size of one pixel. At 254 dpi a pixel is 0.1 mm, so 1 m at 1:10 000.
    const double s = tiff.PixelSizeInMeters() * scale;
    tiff.PixelScale = {s, s, 0};
    // Integer halves of the raster, (1000, 1200) for 2000 x 2400, are tied to model point (0, 0,
    // 0).
    tiff.Tiepoints = {double(tiff.pxImageWidth / 2), double(tiff.pxImageLength / 2), 0, 0, 0, 0};
    // Type 3 keys carry short values and type 12 keys carry doubles, matching listgeo's
    // "(Short,1)" and "(Double,1)".
    tiff.AddGeoKey(1024, 3, TVariant(1));
    tiff.AddGeoKey(1025, 3, TVariant(1));
    tiff.AddGeoKey(2048, 3, TVariant(4326));
    tiff.AddGeoKey(3072, 3, TVariant(32767));
    tiff.AddGeoKey(3074, 3, TVariant(32767));
    tiff.AddGeoKey(3075, 3, TVariant(1));
    tiff.AddGeoKey(3076, 3, TVariant(9001));
    tiff.AddGeoKey(3080, 12, TVariant(19.0));
    tiff.AddGeoKey(3081, 12, TVariant(52.0));
    tiff.AddGeoKey(3090, 12, TVariant(0.0));
    tiff.AddGeoKey(3091, 12, TVariant(0.0));
    tiff.AddGeoKey(3088, 12, TVariant(19.0));
    tiff.AddGeoKey(3089, 12, TVariant(52.0));
    tiff.AddGeoKey(3092, 12, TVariant(0.9993));
    tiff.AddGeoKey(3093, 12, TVariant(0.9993));
}

void Run(const TOptions& o) {
    // A name like "page.tif" gives ".TIF", so extensions are matched without regard to case.
    const QString ext = QStringLiteral(".") + QFileInfo(o.Out).suffix().toUpper();
    const bool tiff = ext == u".TIF" || ext == u".TIFF";
    // Both checks run before anything is drawn, so a rejected format leaves no file behind. A
    // GeoTIFF mismatch exits with code 2, an unknown format with code 1.
    if (!tiff && o.GeoTIFF)
        throw EUsage(QStringLiteral("--geotiff needs a .tif file"));
    if (!tiff && ext != u".PNG" && ext != u".JPG" && ext != u".BMP")
        throw EImageError(QStringLiteral("Unknown image format: \"%1\"").arg(ext));
    // The page is 2000 x 2400 tenths of a millimetre. At 96 dpi that is 200 / 25.4 × 96 ≈ 756 by
    // 240 / 25.4 × 96 ≈ 907 pixels.
    auto vp = TBitmapViewport::CreateLm(2000, 2400, o.Dpi, o.Bits);
    const TPoint size = vp->pxSize();
    // The origin at half the pixel size puts logical (0, 0) at the page centre, as TSamplePage's
    // coordinates assume.
    vp->SetMapping(mmAnisotropic, size.x / 2, size.y / 2);
    vp->SetZoom(1.0);
    TSamplePage(*vp).Draw();
    if (!tiff) {
        vp->SaveToFile(o.Out, 90, 5);
        return;
    }
    // Plain TIFFs go through the same GeoTIFF object but get no geo keys, which the test checks
    // through listgeo.
    std::unique_ptr<TGeoTIFF> geo = vp->MakeGeoTIFF();
    if (o.GeoTIFF)
        AddSampleGeoKeys(*geo);
    geo->Save(o.Out);
}

} // namespace

int main(int argc, char** argv) {
    // Runs before QGuiApplication, since Qt chooses its platform plugin when that object is
    // constructed.
    corvane::testing::UseOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    // Handlers are tried in order. Usage errors print the usage text and return 2; any other
    // std::exception returns 1.
    try {
        Run(ParseArguments(app.arguments()));
    } catch (const EUsage& e) {
        std::fprintf(stderr, "corvane-draw: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvane-draw: %s\n", e.what());
        return 1;
    }
    return 0;
}
