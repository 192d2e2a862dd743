#pragma once

#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "graphics/drawable_support.h"
#include "graphics/drawer_square.h"
#include "maps/cloned_layer.h"
#include "maps/map_layer.h"
#include "support/qt_print.h"

#include <QByteArray>
#include <QString>

#include <ostream>

#include <memory>
#include <vector>

namespace corvane::testing {

// A streamer over an empty memory stream, at a format version.
inline std::unique_ptr<TStreamer> LayerStreamer(int32_t version) {
    auto s = std::make_unique<TStreamer>(std::make_unique<TMemStream>(0));
    s->Version = version;
    return s;
}

// A streamer positioned at the start of bytes, which are all it holds.
inline std::unique_ptr<TStreamer> StreamerOver(const QByteArray& bytes, int32_t version) {
    auto s = LayerStreamer(version);
    s->WriteBuffer(bytes.constData(), bytes.size());
    // An appending write leaves a memory stream one byte longer than its data.
    s->SetSize(bytes.size());
    s->SetPosition(0);
    return s;
}

// What was written up to the position, where a writer leaves it.
inline QByteArray StreamBytes(TStreamer& s) {
    const int64_t end = s.Position();
    QByteArray bytes(qsizetype(end), '\0');
    s.SetPosition(0);
    s.ReadBuffer(bytes.data(), bytes.size());
    s.SetPosition(end);
    return bytes;
}

// The map a layer belongs to: an owned list, 1-based, with a visibility per layer.
class TFakeMap : public ILayerMap {
public:
    template <class T> T* Add(std::unique_ptr<T> layer) {
        T* l = layer.get();
        l->SetParentMap(this);
        Layers.push_back(std::move(layer));
        Shown.push_back(true);
        return l;
    }
    int NoLayers() const override { return int(Layers.size()); }
    TMapLayer* GetLayer(int n) const override { return Layers[size_t(n - 1)].get(); }
    bool IsLayerVisible(int n, bool) const override { return Shown[size_t(n - 1)]; }

    std::vector<std::unique_ptr<TMapLayer>> Layers;
    std::vector<bool> Shown;
};

// A kind that exposes its automatic drawers column by column of row 0.. like the range layers do:
// rows of the table in order, NoRows per row.
class TExposingLayer : public TMapLayer {
public:
    int Rows = 1;
    int Cols = 1;

    void ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows) override {
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c)
                AD.push_back(AutoDrawers().GetItem(c, r));
        if (NoRows)
            *NoRows = Cols;
    }

protected:
    std::unique_ptr<TMapLayer> NewOfSameClass() const override {
        return std::make_unique<TExposingLayer>();
    }
};

} // namespace corvane::testing
