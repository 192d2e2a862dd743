// The map reader with its read-ahead loader thread, also run under ThreadSanitizer.
#include "foundation/core/numeric.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "maps/cloned_layer.h"
#include "maps/map.h"
#include "maps/range_layer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace corvane;

namespace {

// Forty layers of a few hundred areas each, every third one a clone of the layer before it.
std::unique_ptr<TMap> ManyLayers() {
    // Layer n has 100 + 10 n small triangles, so layer sizes differ. Layers with n % 3 == 2 are
    // clones of the last real layer; 13 of the 40 are clones.
    auto m = std::make_unique<TMap>();
    m->OpenDefault();
    TMapLayer* master = nullptr;
    for (int n = 0; n < 40; ++n) {
        if (n % 3 == 2) {
            auto clone = std::make_unique<TClonedMapLayer>();
            clone->SetMaster(master);
            m->AddLayer(std::move(clone));
            continue;
        }
        auto l = std::make_unique<TRangeMapLayer>();
        l->SetName(QStringLiteral("warstwa %1").arg(n));
        l->SetImType(litAREA);
        for (int i = 0; i < 100 + 10 * n; ++i) {
            const double x = DegToRad(15 + i * 0.01), y = DegToRad(50 + n * 0.01);
            l->NewObj({{x, y}, {x + 0.0001, y}, {x, y + 0.0001}, {x, y}});
        }
        // AddLayer's result becomes the master of the next clone.
        master = m->AddLayer(std::move(l));
    }
    return m;
}

// Saves into memory, then rewinds and reads back everything written, which ends at the streamer's
// position.
QByteArray Bytes(TMap& m) {
    TStreamer s(std::make_unique<TMemStream>(0));
    m.SaveToStreamer(s);
    QByteArray b(qsizetype(s.Position()), '\0');
    s.SetPosition(0);
    s.ReadBuffer(b.data(), b.size());
    return b;
}

void Load(TMap& m, const QByteArray& bytes, bool ahead) {
    TStreamer s(std::make_unique<TMemStream>(0));
    s.WriteBuffer(bytes.constData(), bytes.size());
    // The size must match the bytes and the position must be back at 0 before loading.
    s.SetSize(bytes.size());
    s.SetPosition(0);
    m.LoadFromStreamer(s, ahead);
}

TEST(MapReadAhead, ReadsTheSameLayersAsTheSequentialReader) {
    auto original = ManyLayers();
    for (const QByteArray& pass : {QByteArray(), QByteArray("x")}) {
        original->Pass = pass;
        const QByteArray bytes = Bytes(*original);
        TMap inSequence, ahead;
        // Each pass sets the same Pass on saver and loaders.
        inSequence.Pass = ahead.Pass = pass;
        Load(inSequence, bytes, false);
        Load(ahead, bytes, true);
        ASSERT_EQ(ahead.NoLayers(), 40);
        EXPECT_GT(ahead.MaxLoadOverhead, 0);
        for (int n = 1; n <= 40; ++n) {
            EXPECT_EQ(ahead.GetLayer(n)->Name(), inSequence.GetLayer(n)->Name());
            // Object counts and boxes are compared with the original map, names with the
            // sequential read.
            EXPECT_EQ(ahead.GetLayer(n)->ObjCount(), original->GetLayer(n)->ObjCount());
            EXPECT_EQ(ahead.GetLayer(n)->GeoBox(false), original->GetLayer(n)->GeoBox(false));
        }
        // Layer 3 (n = 2) must point back at layer 2 (n = 1) after the threaded read.
        EXPECT_EQ(static_cast<TClonedMapLayer*>(ahead.GetLayer(3))->Master(), ahead.GetLayer(2));
    }
}

TEST(MapReadAhead, ALayerThatFailsAheadLeavesTheOthers) {
    auto original = ManyLayers();
    QByteArray bytes = Bytes(*original);
    // The first layer's image type becomes one that does not exist.
    const QByteArray name = QByteArray::fromRawData(
        reinterpret_cast<const char*>(QStringLiteral("warstwa 0").utf16()), 2 * 9);
    const qsizetype at = bytes.indexOf(name);
    ASSERT_GT(at, 0);
    QByteArray broken = bytes;
    // Its image type, after the name, an empty group, seven settings and two flags.
    const qsizetype imType = at + name.size() + 4 + 9 * 4;
    int32_t v = 0;
    std::memcpy(&v, broken.constData() + imType, 4);
    ASSERT_EQ(v, litAREA);
    v = 77;
    std::memcpy(broken.data() + imType, &v, 4);
    // Repeated to vary the timing of the loader thread.
    for (int round = 0; round < 5; ++round) {
        TMap m;
        Load(m, broken, true);
        ASSERT_EQ(m.NoLayers(), 40);
        EXPECT_EQ(m.GetLayer(1)->ObjCount(), 0);
        // Only the broken layer is emptied and reported; the last layer still loads in full.
        EXPECT_EQ(m.ErrorReport.size(), 1);
        EXPECT_EQ(m.GetLayer(40)->ObjCount(), original->GetLayer(40)->ObjCount());
    }
    // A file cut short inside its last block is refused whole.
    for (int round = 0; round < 5; ++round) {
        TMap m;
        QByteArray cut = bytes.left(bytes.size() - 100);
        const int32_t size = int32_t(cut.size());
        // Writes the shortened length at offset 16 of the stream.
        std::memcpy(cut.data() + 16, &size, 4);
        EXPECT_THROW(Load(m, cut, true), EReadError);
        // A refused file must leave the map without layers.
        EXPECT_EQ(m.NoLayers(), 0);
    }
}

} // namespace
