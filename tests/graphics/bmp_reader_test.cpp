/*
 * Tests the BMP reader TDIB on files built byte by byte in code. MakeBmp turns a TBmpSpec into a
 * file header, an info header, a grey colour table and pixel rows, and Write saves those bytes
 * under a fresh name in a temporary directory. The tests load each file in banded or whole mode,
 * then check band splitting, the exact error text for malformed files, larger headers and pixel
 * gaps, and centred and tiled drawing onto a raster surface through a mapped Dc.
 */
#include "graphics/bmp_reader.h"
#include "platform/dc.h"
#include "platform/gui/surface_factory.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// A BMP file made in code: width x height at bits, rows holding their row number from the
// bottom, a grey colour table for palette depths.
struct TBmpSpec {
    int32_t Width = 3;
    int32_t Height = 2;
    int Bits = 8;
    // Any non-zero value is written as is; 1 is the case the reader reports as compressed.
    uint32_t Compression = 0;
    // Zero means a full table of 2^Bits entries for depths up to 8, and none at 24 bits.
    uint32_t ClrUsed = 0;
    // Values below 40 cut the written header short; larger values pad it with zeros.
    uint32_t InfoSize = 40;
    int32_t Gap = 0; // bytes between the colour table and the pixels
    int64_t Cut = 0; // bytes cut from the end
};

QByteArray MakeBmp(const TBmpSpec& s) {
    // With the defaults (8 bits, ClrUsed 0) this is 256 colours, so offBits is 14 + 40 + 1024 =
    // 1078.
    const int64_t colours = s.ClrUsed ? s.ClrUsed : (s.Bits <= 8 ? (1 << s.Bits) : 0);
    const int64_t rowBytes = DibRowBytes(s.Width, s.Bits);
    const int64_t offBits = 14 + s.InfoSize + 4 * colours + s.Gap;
    QByteArray b(14, '\0');
    b[0] = 'B';
    b[1] = 'M';
    for (int i = 0; i < 4; ++i)
        b[10 + i] = char(uint32_t(offBits) >> (8 * i));
    TBitmapInfoHeader h;
    h.biSize = s.InfoSize;
    h.biWidth = s.Width;
    h.biHeight = s.Height;
    h.biBitCount = uint16_t(s.Bits);
    h.biCompression = s.Compression;
    h.biClrUsed = s.ClrUsed;
    // The buffer is at least 40 bytes so WriteTo has room for a full header, then it is cut or
    // padded to InfoSize.
    QByteArray info(std::max(40, int(s.InfoSize)), '\0');
    h.WriteTo(reinterpret_cast<uint8_t*>(info.data()));
    info.truncate(int(s.InfoSize));
    b += info;
    // At most 256 entries are written even when ClrUsed claims more, so for ClrUsed 100000 the
    // declared pixel offset lies past the end of the file. Entry i is (i, i, i, 0), which is why
    // colour 200 reads back as red 200.
    for (int64_t i = 0; i < colours && i < 256; ++i)
        b += QByteArray(3, char(i)) + '\0';
    b += QByteArray(s.Gap, '\x77');
    // Row r is filled with byte r, and no rows are written once the pixel data would reach 16 MiB.
    // For the 0x7FFFFFFF case this leaves a file that holds only headers.
    for (int32_t r = 0;
         r < std::abs(s.Height) && rowBytes * std::abs(int64_t(s.Height)) < (1 << 24); ++r)
        b += QByteArray(int(rowBytes), char(r));
    if (s.Cut)
        b.chop(s.Cut);
    return b;
}

QString Write(const QTemporaryDir& dir, const QByteArray& bytes) {
    // The counter gives each call a new name (f1.bmp, f2.bmp, ...), so files in one directory do
    // not overwrite each other.
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("f%1.bmp").arg(++n));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

TEST(BmpReaderTest, BandsOf64RowsTheLastHoldingTheFirstRowsOfTheFile) {
    QTemporaryDir dir;
    TBmpSpec s;
    s.Height = 130;
    TDIB dib(true, Write(dir, MakeBmp(s)));
    ASSERT_TRUE(dib.OK) << dib.ErrorText.toStdString();
    // 130 rows split as 64 + 64 + 2. The last band holds the first rows stored in the file. A row
    // of width 3 takes 4 bytes, so byte 4 of band 2 starts file row 1.
    ASSERT_EQ(dib.NoBands, 3);
    EXPECT_EQ(dib.Band[0].NoLines, 64);
    EXPECT_EQ(dib.Band[1].NoLines, 64);
    EXPECT_EQ(dib.Band[2].NoLines, 2);
    EXPECT_EQ(dib.Band[2].Bits[0], 0); // file row 0
    EXPECT_EQ(dib.Band[2].Bits[4], 1); // file row 1
    EXPECT_EQ(dib.Band[1].Bits[0], 2); // file row 2
    EXPECT_EQ(dib.Band[0].Bits.back(), 129);
    EXPECT_EQ(dib.NoColors, 256);
    // 256 palette entries of 4 bytes each give 1024.
    EXPECT_EQ(dib.RGBSize, 1024);
    EXPECT_EQ(dib.OrigColors[200].rgbRed, 200);
}

TEST(BmpReaderTest, BadFilesGiveTheirMessagesNeverACrash) {
    QTemporaryDir dir;
    const QString format = QStringLiteral("Błąd formatu BMP");
    auto spec = [](auto change) {
        TBmpSpec s;
        change(s);
        return s;
    };
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        QString Expected;
    } cases[] = {
        {"not BM", QByteArray("XX") + MakeBmp(TBmpSpec{}).mid(2), format},
        {"compressed", MakeBmp(spec([](TBmpSpec& s) { s.Compression = 1; })),
         QStringLiteral("Plik BMP z kompresją")},
        {"short pixels", MakeBmp(spec([](TBmpSpec& s) { s.Cut = 3; })), format},
        {"huge colour count", MakeBmp(spec([](TBmpSpec& s) { s.ClrUsed = 100000; })), format},
        {"overflowing size", MakeBmp(spec([](TBmpSpec& s) {
             s.Width = 0x7FFFFFFF;
             s.Height = 0x7FFFFFFF;
         })),
         format},
        {"negative height in bands", MakeBmp(spec([](TBmpSpec& s) { s.Height = -70; })), format},
        {"header too small", MakeBmp(spec([](TBmpSpec& s) {
                                 // left(30) keeps 14 + 12 + 4 bytes: the file header, the short
                                 // header and one colour entry, with no pixels.
                                 s.InfoSize = 12;
                                 s.ClrUsed = 1;
                             })).left(30),
         format},
        // Whole, so that the colour table lies where a 40-byte header's compression would.
        {"12-byte header", MakeBmp(spec([](TBmpSpec& s) { s.InfoSize = 12; })), format},
        {"odd bit count", MakeBmp(spec([](TBmpSpec& s) {
             // 3 is not a valid depth. ClrUsed 2 keeps the table to two entries instead of eight.
             s.Bits = 3;
             s.ClrUsed = 2;
         })),
         format},
        {"truncated header", MakeBmp(TBmpSpec{}).left(20), format},
    };
    for (const TCase& c : cases) {
        TDIB dib(true, Write(dir, c.Bytes));
        EXPECT_FALSE(dib.OK) << c.Name;
        EXPECT_EQ(dib.ErrorText, c.Expected) << c.Name;
    }
    // The file is never written, so opening it fails.
    TDIB missing(false, dir.filePath("none.bmp"));
    EXPECT_FALSE(missing.OK);
    EXPECT_TRUE(missing.ErrorText.startsWith(QStringLiteral("EFOpenError ")))
        << missing.ErrorText.toStdString();
}

TEST(BmpReaderTest, LargerHeadersAndPixelOffsetsAreHonoured) {
    QTemporaryDir dir;
    TBmpSpec s;
    s.InfoSize = 124;
    // offBits becomes 14 + 124 + 1024 + 10 = 1172. The reader must skip the extra header bytes and
    // the 10-byte gap to find row 0.
    s.Gap = 10;
    s.Height = 4;
    TDIB dib(false, Write(dir, MakeBmp(s)));
    ASSERT_TRUE(dib.OK) << dib.ErrorText.toStdString();
    // 4 rows of 4 bytes each. Row 3 starts at byte 12.
    EXPECT_EQ(dib.BitsSize, 16);
    EXPECT_EQ(dib.Bitmap[0], 0);
    EXPECT_EQ(dib.Bitmap[12], 3);
    EXPECT_EQ(dib.Colors[5].rgbGreen, 5);
}

TEST(BmpReaderTest, DrawCentredAndTiled) {
    QTemporaryDir dir;
    TBmpSpec s;
    s.Width = 4;
    s.Height = 2;
    s.Bits = 24;
    TDIB dib(false, Write(dir, MakeBmp(s)));
    ASSERT_TRUE(dib.OK) << dib.ErrorText.toStdString();
    // The raw pointer is taken before Dc takes ownership, so pixels can still be read afterwards.
    auto surface = CreateRasterSurface(20, 20, 24, 96);
    TRasterSurface* raw = surface.get();
    Dc dc(std::move(surface));
    dc.SelectPen(NullPen());
    // With a null pen this clears the whole 20 x 20 surface in device units before any mapping is
    // set.
    dc.Rectangle(0, 0, 21, 21);
    // Logical y up, one unit a pixel, origin at (10, 10).
    dc.SetMapMode(mmAnisotropic);
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(1, -1);
    dc.SetViewportOrg(TPoint{10, 10});
    // In device units this rectangle is x 8..12, y 9..11, so the 4 x 2 picture covers columns
    // 8..11 of rows 9 and 10. At 24 bits each pixel is grey r for file row r.
    dib.DrawCentered(dc, TRect{-2, 1, 2, -1});
    // The top picture row (file row 1) lands above the bottom one.
    EXPECT_EQ(raw->Pixel(8, 9), RGBColor(1, 1, 1));
    EXPECT_EQ(raw->Pixel(8, 10), RGBColor(0, 0, 0));
    EXPECT_EQ(raw->Pixel(11, 10), RGBColor(0, 0, 0));
    EXPECT_EQ(raw->Pixel(12, 9), kWhite);
    // Tiling a huge rectangle draws only what is visible and ends.
    dib.DrawTiled(dc, TRect{-100000000, 100000000, 100000000, -100000000});
    EXPECT_EQ(raw->Pixel(0, 0), RGBColor(1, 1, 1));
    EXPECT_EQ(raw->Pixel(0, 1), RGBColor(0, 0, 0));
    // Bitmaps that map to nothing draw nothing.
    dc.SetWindowExt(0.001, 0.001);
    dib.DrawTiled(dc, TRect{-10, 10, 10, -10});
    TDIB banded(true, Write(dir, MakeBmp(s)));
    banded.DrawCentered(dc, TRect{-2, 1, 2, -1});
}
