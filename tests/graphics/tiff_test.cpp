/*
 * Tests the TIFF and GeoTIFF writer and reader against bitmaps held in memory. Each writing test
 * hands an IDibSection to AssignDIBSection and saves. It then checks the file by its raw bytes, by
 * reading it back with LoadHeader, or through the libtiff tools. The reading tests build or damage
 * files byte by byte and feed them through a TStreamer over a TBytesStream, expecting ETIFFError
 * rather than a crash. A directory chain that loops back ends where it returns.
 */
#include "foundation/bytes_stream.h"
#include "foundation/io/file_stream.h"
#include "foundation/io/streamer.h"
#include "graphics/tiff.h"
#include "platform/dib.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace corvane;

namespace {

// A bitmap in memory; rows are given top row first.
class TMemoryDib : public IDibSection {
public:
    TMemoryDib(int32_t w, int32_t h, int bits, std::vector<std::vector<uint8_t>> topDownRows,
               std::vector<TRGBQuad> table = {})
        : m_rows(std::move(topDownRows)), m_table(std::move(table)) {
        m_header.biWidth = w;
        m_header.biHeight = h;
        m_header.biBitCount = uint16_t(bits);
        // 3780 pixels per metre is 3780 × 0.0254 = 96.012 dpi, the XResolution the first test
        // expects.
        m_header.biXPelsPerMeter = m_header.biYPelsPerMeter = 3780;
    }
    TBitmapInfoHeader DibHeader() const override { return m_header; }
    std::vector<TRGBQuad> DibColorTable() const override { return m_table; }
    void ReadScanLine(int32_t line, uint8_t* dest) const override {
        const auto& row = m_rows[size_t(m_header.biHeight - 1 - line)];
        // The whole padded DIB row is zeroed first, so a given row shorter than DibRowBytes ends
        // in zero padding; a given row must not be longer than the padded row.
        std::memset(dest, 0, size_t(DibRowBytes(m_header.biWidth, m_header.biBitCount)));
        std::memcpy(dest, row.data(), row.size());
    }

private:
    TBitmapInfoHeader m_header;
    std::vector<std::vector<uint8_t>> m_rows;
    std::vector<TRGBQuad> m_table;
};

// A huge bitmap that must be refused before a row is read.
class THugeDib : public IDibSection {
public:
    // At 8 bits, 70000 × 70000 is 4 900 000 000 bytes of pixels, more than the 4 294 967 296 that
    // four gigabytes hold.
    TBitmapInfoHeader DibHeader() const override {
        TBitmapInfoHeader h;
        h.biWidth = 70000;
        h.biHeight = 70000;
        h.biBitCount = 8;
        return h;
    }
    std::vector<TRGBQuad> DibColorTable() const override { return {}; }
    // Reading any row counts as a test failure, so the size has to be refused from the header
    // alone.
    void ReadScanLine(int32_t, uint8_t*) const override { ADD_FAILURE() << "rows were read"; }
};

// Entry i holds (i, i, 255 - i); the later reads show that the third component becomes the red of
// the written colour map.
std::vector<TRGBQuad> GreyTable() {
    std::vector<TRGBQuad> t;
    for (int i = 0; i < 256; ++i)
        t.push_back(TRGBQuad{uint8_t(i), uint8_t(i), uint8_t(255 - i), 0});
    return t;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Builds a little-endian 32-bit value at a byte offset; each char is cast to uint8_t first so
// bytes above 0x7F do not sign-extend into the upper bits.
uint32_t U32(const QByteArray& b, int at) {
    return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) |
           (uint32_t(uint8_t(b[at + 2])) << 16) | (uint32_t(uint8_t(b[at + 3])) << 24);
}

} // namespace

TEST(TiffWriterTest, EightBitExampleLayoutJudgedByTiffdump) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.tif");
    TMemoryDib dib(3, 2, 8, {{1, 2, 3}, {4, 5, 6}}, GreyTable());
    TTIFF tiff;
    tiff.AssignDIBSection(dib);
    EXPECT_NEAR(tiff.XResolution, 96.012, 1e-9);
    EXPECT_NEAR(tiff.PixelSizeInMeters(), 0.0254 / 96.012, 1e-12);
    tiff.Save(path);
    const QByteArray b = ReadAll(path);
    // Header, 6 bytes of pixels, the directory at 14 (14 entries), then 8 + 8 + 1536 bytes.
    ASSERT_EQ(b.size(), 14 + 2 + 14 * 12 + 4 + 8 + 8 + 1536);
    EXPECT_EQ(b.left(4), QByteArray("II\x2A\x00", 4));
    // The directory offset is 14: the 8 header bytes plus the 3 × 2 pixel bytes.
    EXPECT_EQ(U32(b, 4), 14u);
    EXPECT_EQ(b.mid(8, 6), QByteArray("\x01\x02\x03\x04\x05\x06", 6));
    // Offset 188 is where the values too long for their entries begin; the first is the
    // resolution, written as the rational 96/1 although the field holds 96.012.
    const uint32_t values = 14 + 2 + 14 * 12 + 4;
    EXPECT_EQ(U32(b, values), 96u);
    EXPECT_EQ(U32(b, values + 4), 1u);

    CORVANE_REQUIRE_TOOL(tiffdump, "tiffdump");
    const QString out = corvane::testing::RunTool(tiffdump, {path}).Out;
    EXPECT_TRUE(out.contains(QStringLiteral("Directory 0: offset 14"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("StripOffsets (273) LONG (4) 1<8>")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("StripByteCounts (279) LONG (4) 1<6>")));
    EXPECT_TRUE(out.contains(QStringLiteral("XResolution (282) RATIONAL (5) 1<96>")));
    EXPECT_TRUE(out.contains(QStringLiteral("Colormap (320) SHORT (3) 768<")));
    // Each printed entry matches this pattern once, so the count equals the 14 entries of the
    // directory.
    EXPECT_EQ(out.count(QRegularExpression(QStringLiteral("\\(\\d+\\) [A-Z]+ \\(\\d+\\)"))), 14);

    // The colour map in 16-bit components: entry 255 is (255, 255, 0) x 257.
    CORVANE_REQUIRE_TOOL(tiffinfo, "tiffinfo");
    const QString info = corvane::testing::RunTool(tiffinfo, {QStringLiteral("-c"), path}).Out;
    EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 3 Image Length: 2")));
    EXPECT_TRUE(info.contains(QStringLiteral("palette color")));
    EXPECT_TRUE(info.contains(QStringLiteral("255:     0 65535 65535"))) << info.toStdString();
    // Entry 254 of GreyTable is (254, 254, 1), so red is 1 × 257 = 257 and green and blue are 254
    // × 257 = 65278.
    EXPECT_TRUE(info.contains(QStringLiteral("254:   257 65278 65278")));
}

TEST(TiffWriterTest, SampleLayoutsOfOtherDepths) {
    QTemporaryDir dir;
    struct TCase {
        int Bits, Width;
        int64_t RowBytes;
        int Samples, Photometric;
    } cases[] = {{1, 10, 2, 1, 1}, {4, 5, 3, 1, 3}, {24, 2, 6, 3, 2}, {32, 2, 6, 3, 2}};
    for (const TCase& c : cases) {
        // DIB rows are padded to DibRowBytes, so a strip byte count of 3 × RowBytes shows that the
        // padding is dropped.
        const int64_t dibRow = DibRowBytes(c.Width, c.Bits);
        std::vector<uint8_t> row(static_cast<size_t>(dibRow));
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(10 + i);
        TMemoryDib dib(c.Width, 3, c.Bits, {row, row, row}, std::vector<TRGBQuad>(16));
        TTIFF tiff;
        tiff.AssignDIBSection(dib);
        const QString path = dir.filePath(QStringLiteral("b%1.tif").arg(c.Bits));
        tiff.Save(path);
        TTIFF back;
        back.LoadHeader(path);
        EXPECT_EQ(back.StripByteCounts, (std::vector<int64_t>{3 * c.RowBytes})) << c.Bits;
        EXPECT_EQ(back.SamplesPerPixel, c.Samples) << c.Bits;
        EXPECT_EQ(back.PhotometricInterpretation, c.Photometric) << c.Bits;
        // The 16-entry table is written only at 4 bits; the 1-bit file carries no colour map.
        EXPECT_EQ(back.ColorMap.size(), c.Bits == 4 ? 16u : 0u);
        const QByteArray b = ReadAll(path);
        if (c.Bits == 24) {
            // Three SHORTs of BitsPerSample open the value block; pixels in red, green, blue.
            EXPECT_EQ(b.mid(8, 3), QByteArray("\x0C\x0B\x0A", 3));
            EXPECT_TRUE(back.Dir0AsText().contains(QStringLiteral("258\tSHORT\t3")));
        }
        // At 32 bits, the row bytes 10..17 are two pixels of four bytes; each loses its fourth
        // byte and is reversed, giving 12 11 10 and 16 15 14.
        if (c.Bits == 32) {
            EXPECT_EQ(b.mid(8, 6), QByteArray("\x0C\x0B\x0A\x10\x0F\x0E", 6));
        }
    }
}

TEST(TiffWriterTest, PixelDataPastFourGigabytesIsRefusedBeforeTheFileExists) {
    QTemporaryDir dir;
    THugeDib dib;
    TTIFF tiff;
    tiff.AssignDIBSection(dib);
    EXPECT_THROW(tiff.Save(dir.filePath("huge.tif")), ETIFFError);
    // The refusal comes before the file is opened, so the directory stays empty.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(GeoTiffTest, KeysAreSortedAndDoublesKeepTheirOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("g.tif");
    TMemoryDib dib(4, 4, 8, std::vector<std::vector<uint8_t>>(4, {0, 1, 2, 3}), GreyTable());
    TGeoTIFF tiff;
    tiff.AssignDIBSection(dib);
    // Keys are added out of order and one has a null value; the null key is left out, so the
    // header counts three keys.
    tiff.AddGeoKey(3080, 12, TVariant(19.5));
    tiff.AddGeoKey(1024, 3, TVariant(1));
    tiff.AddGeoKey(3088, 12, TVariant(52.25));
    tiff.AddGeoKey(3081, 12, TVariant::Null());
    tiff.Save(path);
    ASSERT_EQ(tiff.GeoHeader.size(), 16u);
    // The header 1, 1, 0, 3 ends in the key count; 1024 keeps its value in place with location 0,
    // while each double key names tag 34736 and its index into GeoDoubleValues, 0 and then 1.
    EXPECT_EQ(tiff.GeoHeader,
              (TArrayOfInteger{1, 1, 0, 3, 1024, 0, 1, 1, 3080, 34736, 1, 0, 3088, 34736, 1, 1}));
    EXPECT_EQ(tiff.GeoDoubleValues, (TArrayOfDouble{19.5, 52.25}));
    EXPECT_TRUE(tiff.GeoDirAsText().startsWith(
        QStringLiteral("1024 (Config)\t0 [1]\t1\r\n3080 (Projected CS Param)")));

    TGeoTIFF back;
    // Reading back puts key 3080 into NatOriginLong and 3088 into CenterLong; 3081 was never
    // written, so NatOriginLat stays null.
    back.LoadHeader(path);
    EXPECT_EQ(back.ModelType, 1);
    EXPECT_EQ(back.Projection.NatOriginLong, TVariant(19.5));
    EXPECT_EQ(back.Projection.CenterLong, TVariant(52.25));
    EXPECT_TRUE(back.Projection.NatOriginLat.IsNull());

    TGeoTIFF plain;
    plain.AssignDIBSection(dib);
    // With only a null key there is nothing to write, so the file gets no GeoKey directory tag
    // 34735.
    plain.AddGeoKey(1024, 3, TVariant::Null());
    plain.Save(dir.filePath("p.tif"));
    TTIFF p;
    p.LoadHeader(dir.filePath("p.tif"));
    EXPECT_FALSE(p.Dir0AsText().contains(QStringLiteral("34735")));
    EXPECT_EQ(TGeoTIFF::KeyClassName(40000), QStringLiteral("Private"));
    EXPECT_EQ(TGeoTIFF::KeyClassName(70000), QStringLiteral("?"));
    EXPECT_EQ(TTIFF::FieldTypeName(11), QStringLiteral("FLOAT"));
    // An unknown field type is named by its number.
    EXPECT_EQ(TTIFF::FieldTypeName(99), QStringLiteral("99"));
    EXPECT_FALSE(TTIFF::FieldCanBeStoredLocally(11));
    EXPECT_TRUE(TTIFF::FieldCanBeStoredLocally(9));
}

namespace {

// A little-endian TIFF of one directory with one entry whose value lies in the entry (4 bytes)
// or, when longer, right behind the directory.
QByteArray OneEntryTiff(uint16_t tag, uint16_t type, uint32_t count, const QByteArray& value) {
    // The 8-byte header points to the directory at offset 8, and the directory's entry count of
    // one follows in bytes 8 and 9.
    QByteArray b("II\x2A\x00\x08\x00\x00\x00\x01\x00", 10);
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b += char(v >> (8 * i));
    };
    put(tag, 2);
    put(type, 2);
    put(count, 4);
    // Values of up to 4 bytes sit in the entry, zero-padded; longer ones get offset 26 = 8 header
    // + 2 count + 12 entry + 4 next offset, just behind the directory.
    if (value.size() <= 4)
        b += value + QByteArray(4 - value.size(), '\0');
    else
        put(8 + 2 + 12 + 4, 4);
    // A next-directory offset of 0 ends the chain.
    put(0, 4);
    return value.size() <= 4 ? b : b + value;
}

} // namespace

TEST(TiffReaderTest, ValuesOutsideTheIntRangeOrTheFileAreRefused) {
    auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    float huge = 1e30f;
    // Every file is 26 bytes plus any value behind the directory, so a strip offset of 27 lies
    // past its end; two BitsPerSample values of 0x7FFFFFFF sum to 4294967294, above INT32_MAX.
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"width of 2^31", OneEntryTiff(256, 4, 1, le32(0x80000000u))},
        {"length of -1", OneEntryTiff(257, 9, 1, le32(0xFFFFFFFFu))},
        {"bits of 2^31", OneEntryTiff(258, 4, 1, le32(0x80000000u))},
        {"bits whose sum passes the int range",
         OneEntryTiff(258, 4, 2, le32(0x7FFFFFFF) + le32(0x7FFFFFFF))},
        {"strip byte count of 1e30",
         OneEntryTiff(279, 11, 1, QByteArray(reinterpret_cast<const char*>(&huge), 4))},
        {"strip offset past the file", OneEntryTiff(273, 4, 1, le32(27))},
        {"negative colour map", OneEntryTiff(320, 6, 3, QByteArray("\xFF\xFF\xFF", 3))},
        {"GeoKey directory value of 2^31", OneEntryTiff(34735, 4, 1, le32(0x80000000u))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case reads its bytes from memory into a fresh TGeoTIFF.
        auto s = std::make_unique<TStreamer>(std::make_unique<TBytesStream>(c.Bytes));
        TGeoTIFF tiff;
        EXPECT_THROW(tiff.ReadFromStreamer(*s), ETIFFError);
    }
    // The largest values that fit are read.
    auto s = std::make_unique<TStreamer>(
        std::make_unique<TBytesStream>(OneEntryTiff(256, 4, 1, le32(0x7FFFFFFF))));
    // 0x7FFFFFFF is accepted, so the limit for the width lies exactly at 2^31.
    TTIFF tiff;
    tiff.ReadFromStreamer(*s);
    EXPECT_EQ(tiff.pxImageWidth, INT32_MAX);
}

TEST(TiffReaderTest, DamagedFilesGiveErrorsNotCrashes) {
    QTemporaryDir dir;
    TMemoryDib dib(3, 2, 8, {{1, 2, 3}, {4, 5, 6}}, GreyTable());
    TTIFF tiff;
    tiff.AssignDIBSection(dib);
    const QString good = dir.filePath("good.tif");
    tiff.Save(good);
    const QByteArray b = ReadAll(good);
    // Each damaged copy overwrites the same file, which is then loaded with LoadHeader.
    auto damaged = [&](const QByteArray& bytes) {
        const QString path = dir.filePath("bad.tif");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        TGeoTIFF t;
        t.LoadHeader(path);
    };
    QByteArray signature = b;
    // Byte 2 holds the 42 of the signature.
    signature[2] = 43;
    EXPECT_THROW(damaged(signature), ETIFFError);
    QByteArray ifd = b;
    // Byte 7 is the top byte of the directory offset, so the offset now lies beyond 0x7F000000,
    // far past the file.
    ifd[7] = char(0x7F);
    EXPECT_THROW(damaged(ifd), ETIFFError);
    // The colour map entry pointing far past the end.
    QByteArray entry = b;
    // The colour map is the 14th entry; byte 11 of an entry is the top byte of its value offset,
    // after 2 bytes of tag, 2 of type and 4 of count.
    const int colorMap = 14 + 2 + 13 * 12;
    entry[colorMap + 11] = char(0x7F);
    EXPECT_THROW(damaged(entry), ETIFFError);
    // Five bytes cut the file off inside the directory offset.
    EXPECT_THROW(damaged(b.left(5)), ETIFFError);
}

// The writer's file with a second directory of one entry behind it, the first directory's next
// offset pointing to it; each chain ends at the directory that it returns to.
TEST(TiffReaderTest, ADirectoryChainThatReturnsEndsThere) {
    TMemoryDib dib(3, 2, 8, {{1, 2, 3}, {4, 5, 6}}, GreyTable());
    TTIFF writer;
    writer.AssignDIBSection(dib);
    auto written = std::make_unique<TBytesStream>();
    // The raw pointer stays valid while out owns the stream, so the written bytes can be read
    // through it after saving.
    TBytesStream* bytes = written.get();
    TStreamer out(std::move(written));
    writer.SaveToStreamer(out);
    const QByteArray b = bytes->Bytes;
    auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    // 184 = 14 + 2 + 14 × 12 is where the first directory's next offset lies; the second directory
    // is appended at the file's end.
    const int next0 = 14 + 2 + 14 * 12;
    const uint32_t dir1 = uint32_t(b.size());
    // Tag 305 (Software), one SHORT of 7.
    const QByteArray second = QByteArrayLiteral("\x01\x00\x31\x01\x03\x00\x01\x00\x00\x00"
                                                "\x07\x00\x00\x00");
    const struct {
        const char* Name;
        uint32_t Next0, Next1;
        size_t Directories;
    } cases[] = {
        {"the first directory to itself", 14, 0, 1},
        {"the second directory to the first", dir1, 14, 2},
        {"the second directory to itself", dir1, dir1, 2},
    };
    // The unchanged file reads as one directory, and its text is what every looped file's
    // directory 0 must match.
    TTIFF plain;
    {
        auto s = std::make_unique<TStreamer>(std::make_unique<TBytesStream>(b));
        plain.ReadFromStreamer(*s);
    }
    ASSERT_EQ(plain.Directory.size(), 1u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray loop = b + second + le32(c.Next1);
        // Only the first directory's next offset is patched; Next1 follows the appended entry.
        loop.replace(next0, 4, le32(c.Next0));
        auto s = std::make_unique<TStreamer>(std::make_unique<TBytesStream>(loop));
        TGeoTIFF t;
        t.ReadFromStreamer(*s);
        ASSERT_EQ(t.Directory.size(), c.Directories);
        EXPECT_EQ(t.Directory[0].size(), 14u);
        if (c.Directories == 2) {
            ASSERT_EQ(t.Directory[1].size(), 1u);
            EXPECT_EQ(t.Directory[1][0].Tag, 305);
            EXPECT_EQ(t.Directory[1][0].ValOff, 7u);
        }
        // Directory 0 gives the image as written.
        EXPECT_EQ(t.pxImageWidth, 3);
        EXPECT_EQ(t.pxImageLength, 2);
        EXPECT_EQ(t.BitsPerPixel, 8);
        EXPECT_EQ(t.StripOffsets, (std::vector<int64_t>{8}));
        EXPECT_EQ(t.StripByteCounts, (std::vector<int64_t>{6}));
        ASSERT_EQ(t.ColorMap.size(), 256u);
        // GreyTable entry 10 is (10, 10, 245), so red is 245 × 257 = 62965 and blue is 10 × 257 =
        // 2570.
        EXPECT_EQ(t.ColorMap[10].R, 245 * 257);
        EXPECT_EQ(t.ColorMap[10].B, 10 * 257);
        EXPECT_EQ(t.Dir0AsText(), plain.Dir0AsText());
    }
}
