#include "layer_fuzz_support.h"

#include "foundation/core/errors.h"
#include "foundation/io/streamer.h"
#include "maps/grid_layer.h"
#include "maps/raster_layer.h"
#include "maps/ref_layer.h"

#include <memory>

namespace {

// The stream versions whose layouts differ for these kinds.
constexpr int32_t kVersions[] = {104, 112, 113, 199, 200, 204, 205, 212, 213, 219, 220, 221};

enum TKind : uint8_t { kindGrid, kindRaster, kindRef, kindCount };

std::unique_ptr<corvane::TMapLayer> MakeKind(uint8_t kind) {
    using namespace corvane;
    switch (kind % kindCount) {
    case kindGrid:
        return std::make_unique<TCoordGridMapLayer>();
    case kindRaster:
        return std::make_unique<TRasterMapLayer>();
    default:
        return std::make_unique<TRefMapLayer>();
    }
}

} // namespace

// The header and objects records of a grid, raster or reference layer as the map reader reads
// them: the first byte chooses the kind, the second the stream version; a grid is generated again
// from what it read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    if (size < 2)
        return 0;
    auto s = fuzz::VersionedStreamer(kVersions[data[1] % std::size(kVersions)], data + 2, size - 2);
    fuzz::TFolderMap map;
    std::unique_ptr<TMapLayer> l = MakeKind(data[0]);
    l->SetParentMap(&map);
    try {
        l->LoadHeaderFromStreamer(*s, true);
        l->LoadObjectsFromStreamer(*s);
        if (auto* grid = dynamic_cast<TCoordGridMapLayer*>(l.get()))
            grid->Generate();
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    std::vector<QByteArray> seeds;
    for (uint8_t kind = 0; kind < kindCount; ++kind)
        for (uint8_t version : {uint8_t(10), uint8_t(11)}) {
            std::unique_ptr<TMapLayer> l = MakeKind(kind);
            l->SetName(QStringLiteral("Warstwa ż"));
            if (auto* grid = dynamic_cast<TCoordGridMapLayer*>(l.get())) {
                grid->GI = {1, 1, 4, 4, 14, 24, 49, 55};
                grid->Generate();
            } else if (auto* raster = dynamic_cast<TRasterMapLayer*>(l.get())) {
                raster->SetRasterFileName(QStringLiteral("tło.bmp"));
                raster->Transparent = true;
                raster->SetCorrection({5, -5, 10, 20, 30, 40});
            } else if (auto* ref = dynamic_cast<TRefMapLayer*>(l.get())) {
                ref->SetRefMapName(QStringLiteral("podkład.tlm"));
                ref->PreserveProjection = true;
            }
            auto s = VersionedStreamer(kVersions[version]);
            l->SaveHeaderToStreamer(*s, true);
            if (l->StoresContents())
                l->SaveObjectsToStreamer(*s);
            // An appending write leaves the memory stream a byte longer than the records.
            const int64_t end = s->Position();
            seeds.push_back(QByteArray(1, char(kind)) + char(version) +
                            StreamerBytes(*s).left(qsizetype(end)));
        }
    return seeds;
}

} // namespace corvane::fuzz
