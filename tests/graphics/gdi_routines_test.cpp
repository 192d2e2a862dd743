/*
 * Exercises free-standing drawing and image helpers: colour conversion and palettes, density read
 * from JPEG and BMP headers, and shape and text drawing. Drawing tests wrap a RecordingBackend in
 * a Dc through TRecording, draw, then check each recorded call's kind, rectangle, points, text and
 * captured pen, brush and clip state; Clear empties the log between steps. Header tests write byte
 * blocks into a QTemporaryDir with WriteFile and pass the path to the reader, which reports the
 * file size and throws EStreamError on bad input.
 */
#include "foundation/io/stream.h"
#include "graphics/gdi_routines.h"
#include "platform/recording_backend.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace corvane;

namespace {

// Keeps a raw pointer to the backend next to the Dc that owns it, so a test can still read and
// clear the call log.
struct TRecording {
    RecordingBackend* Rec;
    Dc DC;
    TRecording()
        : TRecording(
              std::make_unique<RecordingBackend>(TDeviceCaps{800, 600, 211.7, 158.75, 96, 96})) {}
    // Rec is declared before DC, so it is initialised first and r.get() runs before r is handed to
    // the Dc.
    explicit TRecording(std::unique_ptr<RecordingBackend> r) : Rec(r.get()), DC(std::move(r)) {}
    const std::vector<TDcCall>& Calls() const { return Rec->Calls(); }
};

// Writes bytes to name inside dir and returns the full path, which the readers below take in place
// of a stream.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Builds a 38-byte file: a fixed 13-byte prefix, the units byte, the x and y densities as
// big-endian 16-bit values, then 20 zero bytes; 38 is the size the reader reports.
QByteArray Jfif(uint8_t units, uint16_t x, uint16_t y) {
    QByteArray b("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01", 13);
    b.append(char(units));
    // High byte first, so 300 is written as 0x01 then 0x2C.
    b.append(char(x >> 8)).append(char(x & 255)).append(char(y >> 8)).append(char(y & 255));
    b.append(QByteArray(20, '\0'));
    return b;
}

} // namespace

TEST(ColourRoutinesTest, CmykBlendAndCube) {
    struct {
        double C, M, Y, K;
        TColorRef Expected;
    } cases[] = {{0, 0, 0, 0, 0xFFFFFF},
                 {100, 100, 100, 0, 0},
                 {0, 0, 0, 100, 0},
                 {50, 0, 0, 0, RGBColor(127, 255, 255)},
                 {60, 0, 0, 50, RGBColor(0, 127, 127)}};
    // Inputs are percentages; the expected values match 255 × (1 − min(100, ink + K) / 100) with
    // the fraction dropped, so 60 + 50 gives red 0 while 0 + 50 leaves 127.5, kept as 127.
    for (const auto& c : cases)
        EXPECT_EQ(CMYKToColor(c.C, c.M, c.Y, c.K), c.Expected) << c.C << " " << c.K;

    uint8_t C = 200, M = 120, Y = 150, K = 9;
    // With true, K becomes the smallest of C, M and Y (120) and is taken from each: 200 → 80, 120
    // → 0, 150 → 30; the old K of 9 is discarded.
    ExtractBlack(C, M, Y, K, true);
    EXPECT_EQ((std::array<int, 4>{C, M, Y, K}), (std::array<int, 4>{80, 0, 30, 120}));
    // C, M and Y are reset because the previous call changed them; with false they stay as given
    // and K is set to 0.
    C = 200, M = 120, Y = 150;
    ExtractBlack(C, M, Y, K, false);
    EXPECT_EQ((std::array<int, 4>{C, M, Y, K}), (std::array<int, 4>{200, 120, 150, 0}));
    // Each output is 255 minus its input, so 10 gives 245.
    RGBToCMY(255, 0, 10, C, M, Y);
    EXPECT_EQ((std::array<int, 3>{C, M, Y}), (std::array<int, 3>{0, 255, 245}));

    const TColorRef a = RGBColor(0, 100, 255), b = RGBColor(255, 0, 0);
    // Weights outside 0..1 are clamped, returning one end colour unchanged.
    EXPECT_EQ(BlendColors(a, b, -1), a);
    EXPECT_EQ(BlendColors(a, b, 2), b);
    EXPECT_EQ(BlendColors(a, b, 0.5), RGBColor(128, 50, 128)); // 127.5 rounds to even
    // A high byte set on an input is not carried into the result, even at weight 0.
    EXPECT_EQ(BlendColors(0xFF000000 | a, b, 0) >> 24, 0u);

    // Six levels per channel in steps of 51 fill entries 0..215 at index r·36 + g·6 + b, with the
    // argument stored as each entry's flag; the other 40 of the 256 entries stay zero, and entry
    // 1·36 + 2·6 + 3 is (51, 102, 153).
    const TLogPalette p = CreateColorCubePalette(4);
    EXPECT_EQ(p.palVersion, 0x300);
    ASSERT_EQ(p.palPalEntry.size(), 256u);
    EXPECT_EQ(p.palPalEntry[215], (TPaletteEntry{255, 255, 255, 4}));
    EXPECT_EQ(p.palPalEntry[216], (TPaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(p.palPalEntry[1 * 36 + 2 * 6 + 3], (TPaletteEntry{51, 102, 153, 4}));
}

TEST(ImageHeaderTest, JpegDensityByUnits) {
    QTemporaryDir dir;
    int32_t x = -1, y = -1;
    int64_t size = 0;
    // Units 1 are per inch and come back per metre, rounded: 300 / 0.0254 = 11811.02 → 11811 and
    // 150 / 0.0254 = 5905.5 → 5906.
    ReadJPEGDensity(WriteFile(dir, "a.jpg", Jfif(1, 300, 150)), x, y, size);
    EXPECT_EQ(x, 11811);
    EXPECT_EQ(y, 5906);
    EXPECT_EQ(size, 38);
    // Units 2 are per centimetre and are scaled by 100; units 0 give zero for both axes.
    ReadJPEGDensity(WriteFile(dir, "b.jpg", Jfif(2, 40, 50)), x, y, size);
    EXPECT_EQ(x, 4000);
    EXPECT_EQ(y, 5000);
    ReadJPEGDensity(WriteFile(dir, "c.jpg", Jfif(0, 1, 1)), x, y, size);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    QByteArray exif = Jfif(1, 72, 72);
    // Overwrites the four identifier bytes at offset 6, so the header no longer matches; size is
    // still set to 38 before the throw.
    exif.replace(6, 4, "Exif");
    try {
        ReadJPEGDensity(WriteFile(dir, "d.jpg", exif), x, y, size);
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Błąd formatu JPEG"));
        EXPECT_EQ(size, 38);
    }
    // A 10-byte file and a missing file both throw.
    EXPECT_THROW(ReadJPEGDensity(WriteFile(dir, "e.jpg", QByteArray(10, 'x')), x, y, size),
                 EStreamError);
    EXPECT_THROW(ReadJPEGDensity(dir.filePath("none.jpg"), x, y, size), EStreamError);
}

TEST(ImageHeaderTest, BmpHeaderIsReadWithoutChecks) {
    QTemporaryDir dir;
    // The 14 leading bytes are arbitrary, as the reader does not check them; the 40-byte info
    // header follows and 5 trailing bytes bring the size to 59.
    QByteArray b(14, 'x');
    TBitmapInfoHeader h;
    h.biWidth = 7;
    h.biHeight = -3;
    h.biBitCount = 24;
    h.biXPelsPerMeter = 2835;
    QByteArray info(40, '\0');
    h.WriteTo(reinterpret_cast<uint8_t*>(info.data()));
    TBitmapInfoHeader read;
    int64_t size = 0;
    ReadBMPHeader(WriteFile(dir, "a.bmp", b + info + QByteArray(5, '\0')), read, size);
    EXPECT_EQ(size, 59);
    EXPECT_EQ(read.biWidth, 7);
    EXPECT_EQ(read.biHeight, -3);
    EXPECT_EQ(read.biXPelsPerMeter, 2835);
    // A file of only the 14 leading bytes has no info header to read and throws.
    EXPECT_THROW(ReadBMPHeader(WriteFile(dir, "b.bmp", b), read, size), EStreamError);
}

TEST(ShapeRoutinesTest, PieIsTheDirectionsFarOutside) {
    TRecording t;
    // Window extent 1,1 against viewport extent 1,−1 flips y, and origin (400, 300) puts logical
    // (10, 20) at device (410, 280).
    t.DC.SetMapMode(mmAnisotropic);
    t.DC.SetWindowExt(1, 1);
    t.DC.SetViewportExt(1, -1);
    t.DC.SetViewportOrg(TPoint{400, 300});
    DrawPie(t.DC, 10, 20, 50.4, 0, std::numbers::pi / 2);
    ASSERT_EQ(t.Calls().size(), 1u);
    // The direction points lie 100 radii from the centre using the unrounded radius: 50.4 × 100 =
    // 5040.
    const TDcCall& c = t.Calls()[0];
    EXPECT_EQ(c.Kind, TDcCallKind::Pie);
    EXPECT_EQ(c.Rect, (TRect{360, 230, 460, 330})); // Round(50.4) = 50 around (10, 20)
    // A1 = 0 points to +y (up on the device), A2 = pi/2 to -x.
    EXPECT_EQ(c.Points[0], (TPoint{410, 280 - 5040}));
    EXPECT_EQ(c.Points[1], (TPoint{410 - 5040, 280}));
    t.Rec->Clear();
    // Equal start and end angles draw nothing.
    DrawPie(t.DC, 10, 20, 50, 1.0, 1.0);
    EXPECT_TRUE(t.Calls().empty());
}

TEST(ShapeRoutinesTest, CrossAndSolidFills) {
    TRecording t;
    // Size 9 gives arms of 9 / 2 = 4 on each side; size 1 gives 0 and no lines at all.
    DrawCross(t.DC, 50, 60, 9);
    ASSERT_EQ(t.Calls().size(), 2u);
    EXPECT_EQ(t.Calls()[0].Points, (std::vector<TPoint>{{46, 60}, {54, 60}}));
    EXPECT_EQ(t.Calls()[1].Points, (std::vector<TPoint>{{50, 56}, {50, 64}}));
    t.Rec->Clear();
    DrawCross(t.DC, 50, 60, 1);
    EXPECT_TRUE(t.Calls().empty());

    const TPen pen{psDash, 0, 0x010203};
    const TBrush brush = SolidBrush(0x0A0B0C);
    t.DC.SelectPen(pen);
    t.DC.SelectBrush(brush);
    // The rectangle is grown by one on the right and bottom and drawn with a null pen and a solid
    // brush of the colour, and the selected pen and brush are restored afterwards.
    FillRectSolid(t.DC, TRect{1, 2, 10, 20}, 0x00FF00);
    ASSERT_EQ(t.Calls().size(), 1u);
    EXPECT_EQ(t.Calls()[0].Rect, (TRect{1, 2, 11, 21}));
    EXPECT_EQ(t.Calls()[0].State.Pen.Style, psNull);
    EXPECT_EQ(t.Calls()[0].State.Brush, SolidBrush(0x00FF00));
    EXPECT_EQ(t.DC.Pen(), pen);
    EXPECT_EQ(t.DC.Brush(), brush);

    t.Rec->Clear();
    // Four rectangles reaching ±65535 cover all but the given one: below, left, right, then above;
    // the side strips span y −150..180, 100 beyond its top and bottom.
    FillOutsideRect(t.DC, TRect{-100, -50, 200, 80}, 0xFF);
    ASSERT_EQ(t.Calls().size(), 4u);
    const TRect expected[] = {{-65535, 80, 65535, 65535},
                              {-65535, -150, -100, 180},
                              {200, -150, 65535, 180},
                              {-65535, -65535, 65535, -50}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t.Calls()[size_t(i)].Rect, expected[i]) << i;
    // dx widens both sides and a negative dy shrinks both: top 2 + 1 = 3, bottom 4 − 1 = 3.
    EXPECT_EQ(InflatedRect(TRect{1, 2, 3, 4}, 5, -1), (TRect{-4, 3, 8, 3}));
}

TEST(TextRoutinesTest, FontRecordAndCentredText) {
    // A size of 35 becomes Height −35, bold gives weight 700, and underline and charset are kept.
    const TFont f = CreateGDIFont(QStringLiteral("Arial"), 238, 35, 900, true, false, true);
    EXPECT_EQ(f.Height, -35);
    EXPECT_EQ(f.Escapement, 900);
    EXPECT_EQ(f.Weight, 700);
    EXPECT_TRUE(f.Underline);
    EXPECT_EQ(f.Charset, 238);
    // A 40-character face name is cut to 31 characters.
    EXPECT_EQ(
        CreateGDIFont(QString(40, QLatin1Char('a')), 0, 1, 0, false, false, false).Face.size(), 31);

    TRecording t;
    t.DC.SelectFont(CreateGDIFont(QStringLiteral("Arial"), 238, 20, 0, false, false, false));
    // Measured by the recording: 10 pixels a character, ascent 20, descent 5.
    DrawTextCentered(t.DC, TRect{0, 0, 100, 45}, QStringLiteral("a&b"));
    ASSERT_EQ(t.Calls().size(), 1u);
    EXPECT_EQ(t.Calls()[0].Text, QStringLiteral("a&b"));
    EXPECT_EQ(t.Calls()[0].Points[0], (TPoint{35, 30}));
    EXPECT_FALSE(t.Calls()[0].State.Clip);
    t.Rec->Clear();
    // An empty string makes no call.
    TextOutString(t.DC, 1, 1, QString());
    EXPECT_TRUE(t.Calls().empty());
}
