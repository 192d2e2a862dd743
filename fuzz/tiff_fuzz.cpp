#include "fuzz_support.h"

#include "foundation/core/errors.h"
#include "graphics/tiff.h"
#include "platform/gui/surface_factory.h"

// A TIFF file read as a plain TIFF or, when the first byte is odd, as a GeoTIFF; the listings
// of what was read are made too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    if (size < 1)
        return 0;
    auto s = fuzz::MemoryStreamer(data + 1, size - 1);
    try {
        if (data[0] & 1) {
            TGeoTIFF tiff;
            tiff.ReadFromStreamer(*s);
            tiff.Dir0AsText();
            tiff.GeoDirAsText();
        } else {
            TTIFF tiff;
            tiff.ReadFromStreamer(*s);
            tiff.Dir0AsText();
        }
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

// Files of the system's own writer at 1, 4, 8 and 24 bits, plain and with georeferencing.
std::vector<QByteArray> FuzzSeeds() {
    std::vector<QByteArray> seeds;
    for (int bits : {1, 4, 8, 24}) {
        for (uint8_t geo : {0, 1}) {
            const auto surface = CreateRasterSurface(5, 3, bits, 96);
            TGeoTIFF tiff;
            tiff.AssignDIBSection(*surface);
            if (geo) {
                tiff.PixelScale = {2.5, 2.5, 0};
                tiff.Tiepoints = {0, 0, 0, 500000, 250000, 0};
                tiff.AddGeoKey(1024, 3, TVariant(1));
                tiff.AddGeoKey(3072, 3, TVariant(2180));
                tiff.AddGeoKey(3080, 12, TVariant(19.0));
                tiff.AddGeoKey(3092, 12, TVariant(0.9993));
            }
            auto s = MemoryStreamer();
            tiff.SaveToStreamer(*s);
            seeds.push_back(QByteArray(1, char(geo)) + StreamerBytes(*s));
        }
    }
    return seeds;
}

} // namespace corvane::fuzz
