#pragma once

#include "fuzz_support.h"

#include "maps/map_layer.h"

namespace corvane::fuzz {

// A map without layers whose file lies in the input's folder, so that the names a layer reads
// resolve there.
class TFolderMap : public ILayerMap {
public:
    int NoLayers() const override { return 0; }
    TMapLayer* GetLayer(int) const override { return nullptr; }
    bool IsLayerVisible(int, bool) const override { return false; }
    QString MapFileName() const override { return InputPath(QStringLiteral("map.tlm")); }
};

} // namespace corvane::fuzz
