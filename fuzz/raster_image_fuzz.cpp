#include "layer_fuzz_support.h"

#include "foundation/core/errors.h"
#include "foundation/geo/projections/projections.h"
#include "graphics/jpeg_reader.h"
#include "graphics/viewport.h"
#include "maps/raster_layer.h"
#include "platform/dc.h"
#include "platform/recording_backend.h"

#include <QBuffer>
#include <QImage>

#include <memory>

namespace {

// Decoding stops well below the layer's own limit, so that runs stay quick.
constexpr int64_t kFuzzMaxBytes = 16 << 20;

enum TInput : uint8_t { inJpeg8, inJpeg24, inLayerBmp, inLayerJpg, inCount };

// A layer reads the file as its image and draws it onto a recorded page, whose copy reads every
// row the header promises.
void ThroughLayer(const QString& name, const QByteArray& bytes, bool deviceIndependent) {
    using namespace corvane;
    fuzz::InputFile(name, bytes);
    fuzz::TFolderMap map;
    TRasterMapLayer l;
    l.SetParentMap(&map);
    l.SetRasterFileName(name);
    l.SetIsDeviceIndependent(deviceIndependent);
    l.SetCorrection({10, 20, -30, 0, 0, 5});
    l.Generate();
    Dc dc(std::make_unique<RecordingBackend>(TDeviceCaps{200, 150, 52.9, 39.7, 96, 96}));
    TViewport vp(dc);
    vp.SetMapping(mmAnisotropic, 100, 75);
    vp.SetZoom(1.0);
    TCylEqDProjection proj;
    proj.SetScale(1e6);
    proj.SetResolution(vp.Resolution());
    l.Draw(vp, proj, TRect{-2000, -2000, 2000, 2000}, {}, false, false);
}

} // namespace

// An image file: the first byte chooses the JPEG decoder at 8 or 24 bits, or the raster layer
// with a BMP or JPEG file; the second byte picks the layer's colour-table mode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    if (size < 2)
        return 0;
    const std::span<const uint8_t> image(data + 2, size - 2);
    const QByteArray bytes(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
    try {
        switch (data[0] % inCount) {
        case inJpeg8:
        case inJpeg24: {
            const TDibBitmap b = DecodeJPEG(image, data[0] % inCount == inJpeg8, kFuzzMaxBytes);
            const TDibView v = b.View();
            if (v.Width() > 0 && v.Height() > 0)
                v.PixelColor(v.Width() - 1, v.Height() - 1);
            break;
        }
        case inLayerBmp:
            ThroughLayer(QStringLiteral("f.bmp"), bytes, data[1] & 1);
            break;
        default:
            ThroughLayer(QStringLiteral("f.JPG"), bytes, data[1] & 1);
        }
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

// Pictures written by Qt's image writers, which the system exports with: JPEG files in colour and
// grey with and without a density, BMP files of 1, 8, 24 and 32 bits.
std::vector<QByteArray> FuzzSeeds() {
    auto encode = [](const QImage& im, const char* format) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        im.save(&buffer, format, 90);
        return out;
    };
    QImage colour(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            colour.setPixel(x, y, qRgb(x * 10, y * 15, (x + y) * 6));
    QImage dense = colour;
    dense.setDotsPerMeterX(2835);
    dense.setDotsPerMeterY(3780);
    const QImage grey = dense.convertToFormat(QImage::Format_Grayscale8);
    std::vector<QByteArray> seeds;
    for (const QImage& im : {colour, dense, grey}) {
        const QByteArray jpeg = encode(im, "JPG");
        for (uint8_t input : {inJpeg8, inJpeg24, inLayerJpg})
            seeds.push_back(QByteArray(1, char(input)) + char(1) + jpeg);
    }
    for (const QImage& im : {dense.convertToFormat(QImage::Format_Mono),
                             dense.convertToFormat(QImage::Format_Indexed8), dense,
                             dense.convertToFormat(QImage::Format_ARGB32)})
        for (char mode : {0, 1})
            seeds.push_back(QByteArray(1, char(inLayerBmp)) + mode + encode(im, "BMP"));
    return seeds;
}

} // namespace corvane::fuzz
