#include "map_fuzz_support.h"

#include "foundation/core/errors.h"
#include "foundation/core/numeric.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "maps/cloned_layer.h"
#include "maps/map.h"
#include "maps/range_layer.h"
#include "maps/result_map_template.h"
#include "tests/maps/old_map_file.h"

#include <memory>

namespace {

constexpr char kPassword[] = "fuzz";

// The first byte's bits: the read-ahead loader, the password.
QByteArray Input(bool ahead, bool scrambled, const QByteArray& file) {
    return QByteArray(1, char((ahead ? 1 : 0) | (scrambled ? 2 : 0))) + file;
}

} // namespace

// A map file after one byte of options: bit 0 reads with the read-ahead loader, bit 1 with the
// password. A map that loads is written back and read again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    if (size < 1)
        return 0;
    const bool ahead = data[0] & 1;
    const QByteArray password = data[0] & 2 ? QByteArray(kPassword) : QByteArray();
    const QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    fuzz::LoadAndReload(file, password, ahead);
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    std::vector<QByteArray> seeds;
    std::unique_ptr<TMap> t = MakeResultMapTemplate();
    seeds.push_back(Input(false, false, SavedMap(*t)));

    // Objects, a clone, bookmarks.
    auto* shp = static_cast<TRangeMapLayer*>(t->GetLayer(1));
    for (int i = 0; i < 3; ++i) {
        const double x = DegToRad(18 + i), y = DegToRad(51);
        shp->NewObj({{x, y}, {x + 0.01, y}, {x + 0.01, y + 0.01}, {x, y}});
        shp->ObjAssignAutoDrawer(i, i);
    }
    auto* paths = t->GetLayer(4);
    paths->NewObj({{0.3, 0.9}, {0.31, 0.91}, {0.33, 0.9}});
    auto clone = std::make_unique<TClonedMapLayer>();
    clone->SetName(QStringLiteral("cień"));
    clone->SetMaster(shp);
    t->AddLayer(std::move(clone));
    t->AddBookmark({QStringLiteral("Łódź"), 50000, {0.34, 0.9}, true, false, true, false, 10, 20});
    seeds.push_back(Input(true, false, SavedMap(*t)));
    t->Pass = kPassword;
    seeds.push_back(Input(true, true, SavedMap(*t)));
    seeds.push_back(Input(false, true, SavedMap(*t)));

    // Files of versions the writer no longer writes.
    for (int32_t version : {109, 199, 213, 218}) {
        testing::TOldMapFields f;
        f.Version = version;
        f.Layers = {{ldsRangeMapLayer, QStringLiteral("a"), litLINE},
                    {ldsClonedMapLayer, QStringLiteral("b"), litLINE, 1}};
        seeds.push_back(Input(version > 213, false, testing::OldMapFile(f)));
    }
    return seeds;
}

} // namespace corvane::fuzz
