/*
 * Fuzzes two readers, chosen by the parity of the first byte. One is the geometry blob loader,
 * followed by its measures, topology checks and a save. The other is the drawable group stream
 * loader, followed by a save. The seeds are blobs for points, a line and areas with and without an
 * inner ring, plus a two-level group tree. Each seed starts with its selector byte.
 */
#include "fuzz_support.h"

#include "foundation/core/errors.h"
#include "foundation/io/streamer.h"
#include "graphics/drawable_group.h"
#include "graphics/geom_object.h"

#include <memory>

namespace {

constexpr uint8_t kBlob = 0;
constexpr uint8_t kDrawableStream = 1;

// A geometry blob as loading checks it, then the measures and checks that walk its parts.
void Blob(const QByteArray& blob) {
    using namespace corvane;
    // Blobs that the validity check rejects stop here, the same guard that loading uses.
    if (!IsValidGeometryBlob(blob))
        return;
    TGeomObject g;
    g.LoadGeometryBlob(blob);
    g.LineLength();
    g.Area();
    g.GravityCenter(true);
    g.CheckTopo(nullptr);
    g.GetSubEmbedding();
    g.SubsAsChains();
    QByteArray again;
    // Saving the loaded shape walks its structure once more.
    g.SaveGeometryBlob(again);
}

} // namespace

// The first byte chooses the reader: a geometry blob, or a drawable group's stream record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        // Any even first byte selects the blob reader; any odd one selects the stream reader.
        if (data[0] % 2 == kBlob) {
            Blob(rest);
        } else {
            auto s = fuzz::MemoryStreamer(data + 1, size - 1);
            TDrawableGroup g;
            g.LoadFromStreamer(*s);
            auto again = fuzz::MemoryStreamer();
            g.SaveToStreamer(*again);
        }
    } catch (const Exception&) {
    }
    return 0;
}

namespace corvane::fuzz {

std::vector<QByteArray> FuzzSeeds() {
    auto geometry = [](int imType, std::vector<TDoublePoint> nodes) {
        for (TDoublePoint& p : nodes)
            p = {p.x / 100, p.y / 100};
        return TGeomObject::CreateFromCoordPoints(int(nodes.size()), nodes.data(), imType);
    };
    const std::vector<TDoublePoint> ring = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    std::vector<TDoublePoint> twoRings = ring;
    for (const TDoublePoint& p : ring)
        twoRings.push_back({p.x * 0.5 + 0.25, p.y * 0.5 + 0.25});
    std::vector<std::unique_ptr<TGeomObject>> shapes;
    shapes.push_back(geometry(kImPoint, {{1, 2}}));
    shapes.push_back(geometry(kImPoint, {{1, 2}, {3, 4}}));
    shapes.push_back(geometry(kImLine, {{0, 0}, {1, 1}, {2, 0}}));
    shapes.push_back(geometry(kImArea, ring));
    shapes.push_back(geometry(kImArea, twoRings));
    shapes.back()->AddFalseBorder(2, 3);
    std::vector<QByteArray> seeds;
    for (const auto& g : shapes) {
        QByteArray blob;
        g->SaveGeometryBlob(blob);
        seeds.push_back(char(kBlob) + blob);
    }

    TDrawableGroup group;
    group.Flags = 0x20000000;
    group.SetId({TVariant(int32_t(5)), TVariant(QStringLiteral("łąka")), TVariant(2.5)});
    // The cast holds because the member just added is a TDrawableGroup; giving it an id and a
    // child of its own makes the tree two levels deep.
    auto* inner = static_cast<TDrawableGroup*>(group.AddMember(std::make_unique<TDrawableGroup>()));
    inner->SetId({TVariant(true), TVariant::Null()});
    inner->AddMember(std::make_unique<TDrawableGroup>());
    group.AddMember(std::make_unique<TDrawableGroup>());
    auto s = MemoryStreamer();
    group.SaveToStreamer(*s);
    seeds.push_back(char(kDrawableStream) + StreamerBytes(*s));
    return seeds;
}

} // namespace corvane::fuzz
