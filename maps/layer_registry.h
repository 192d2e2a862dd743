#pragma once

#include "foundation/io/stream.h"
#include "maps/map_layer.h"

#include <memory>

namespace corvane {

// A stored layer kind code that names no kind, or a layer of a kind that is never stored.
CORVANE_DECLARE_EXCEPTION(ELayerSignatureError, EStreamError);

// The class reference of the layer family: makes a new, empty layer of its kind.
using TMapLayerClass = std::unique_ptr<TMapLayer> (*)();

// The stored kinds (the map file's kind codes 1..8). Every kind that is stored has its line in
// the table of layer_registry.cpp, so that linking the registry links every stored kind; the
// base, data-source and chart bases have none. ELayerSignatureError for any other code.
TMapLayerClass LayerClassFromSignature(int32_t Sig);
// By exact kind; ELayerSignatureError for a kind that is not stored.
TLayerDiskSignature SignatureFromLayerClass(const TMapLayer& Layer);

} // namespace corvane
