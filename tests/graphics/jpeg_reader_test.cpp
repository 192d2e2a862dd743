#include "graphics/jpeg_reader.h"
#include "platform/gdi_objects.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

using namespace corvane;

namespace {

// A picture of 32 x 16 pixels, left half red and right half blue (grey 40 and 220 with one
// component), written by libjpeg with its own progression of scans.
QByteArray ProgressiveJpeg(int components) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 32;
    info.image_height = 16;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(32 * components));
    for (int x = 0; x < 32; ++x) {
        JSAMPLE* p = row.data() + x * components;
        if (components == 1)
            p[0] = x < 16 ? 40 : 220;
        else
            p[0] = x < 16 ? 255 : 0, p[1] = 0, p[2] = x < 16 ? 0 : 255;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray b(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return b;
}

// Entropy-coded data never hold FF DA, so every one starts a scan.
int Scans(const QByteArray& jpeg) {
    return int(jpeg.count(QByteArrayLiteral("\xFF\xDA")));
}

// The file with its last scan repeated until it has Count scans.
QByteArray WithScans(const QByteArray& jpeg, int count) {
    const qsizetype last = jpeg.lastIndexOf(QByteArrayLiteral("\xFF\xDA"));
    const qsizetype end = jpeg.lastIndexOf(QByteArrayLiteral("\xFF\xD9"));
    const QByteArray scan = jpeg.mid(last, end - last);
    return jpeg.left(end) + scan.repeated(count - Scans(jpeg)) + jpeg.mid(end);
}

TDibBitmap Decode(const QByteArray& jpeg, bool eightBit) {
    return DecodeJPEG({reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size())},
                      eightBit, 64 << 20);
}

} // namespace

// libjpeg's progression takes 10 scans for a colour picture and 6 for a grey one; a file may
// repeat a scan up to the limit, and one scan more is refused with the format error.
TEST(JpegReader, ProgressiveFilesReadUpToTheScanLimit) {
    const struct {
        int Components;
        int Scans;
    } cases[] = {{3, 10}, {1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Components);
        const QByteArray real = ProgressiveJpeg(c.Components);
        ASSERT_EQ(Scans(real), c.Scans);
        for (const QByteArray& jpeg : {real, WithScans(real, kMaxJPEGScans)}) {
            for (bool eightBit : {false, true}) {
                const TDibBitmap b = Decode(jpeg, eightBit);
                const TDibView v = b.View();
                ASSERT_EQ(v.Width(), 32);
                ASSERT_EQ(v.Height(), 16);
                const TColorRef left = v.PixelColor(4, 8), right = v.PixelColor(28, 8);
                if (c.Components == 1) {
                    EXPECT_NEAR(GetRValue(left), 40, 6);
                    EXPECT_NEAR(GetRValue(right), 220, 6);
                } else {
                    EXPECT_GT(GetRValue(left), 200);
                    EXPECT_LT(GetBValue(left), 60);
                    EXPECT_GT(GetBValue(right), 200);
                    EXPECT_LT(GetRValue(right), 60);
                }
            }
        }
        const QByteArray many = WithScans(real, kMaxJPEGScans + 1);
        for (bool eightBit : {false, true}) {
            try {
                Decode(many, eightBit);
                ADD_FAILURE() << "a file of " << kMaxJPEGScans + 1 << " scans was read";
            } catch (const EJPEGError& e) {
                EXPECT_EQ(e.Message(),
                          QStringLiteral("Błąd formatu JPEG: plik ma więcej niż %1 skanów")
                              .arg(kMaxJPEGScans));
            }
        }
    }
}
