/*
 * Maps the map file's stored layer kind codes to the concrete layer classes through one table
 * whose rows each pair a code, an exact runtime type and a factory that makes an empty layer of
 * that type. Reading looks a code up to get the factory, and writing looks a layer's type up to
 * get its code. Both throw ELayerSignatureError when no row matches.
 */
#include "maps/layer_registry.h"

#include "maps/chart_layers.h"
#include "maps/cloned_layer.h"
#include "maps/grid_layer.h"
#include "maps/range_layer.h"
#include "maps/raster_layer.h"
#include "maps/ref_layer.h"

#include <typeinfo>

namespace corvane {

namespace {

// Instantiated once per table row so each row's Make pointer has the TMapLayerClass signature.
template <class T> std::unique_ptr<TMapLayer> MakeLayer() {
    return std::make_unique<T>();
}

struct TStoredKind {
    TLayerDiskSignature Signature;
    const std::type_info& Type;
    TMapLayerClass Make;
};

const TStoredKind kStoredKinds[] = {
    {ldsCoordGridMapLayer, typeid(TCoordGridMapLayer), MakeLayer<TCoordGridMapLayer>},
    {ldsClonedMapLayer, typeid(TClonedMapLayer), MakeLayer<TClonedMapLayer>},
    {ldsRangeMapLayer, typeid(TRangeMapLayer), MakeLayer<TRangeMapLayer>},
    {ldsRefMapLayer, typeid(TRefMapLayer), MakeLayer<TRefMapLayer>},
    {ldsBarChartMapLayer, typeid(TBarChartMapLayer), MakeLayer<TBarChartMapLayer>},
    {ldsMosaicChartMapLayer, typeid(TMosaicChartMapLayer), MakeLayer<TMosaicChartMapLayer>},
    {ldsPieChartMapLayer, typeid(TPieChartMapLayer), MakeLayer<TPieChartMapLayer>},
    {ldsRasterMapLayer, typeid(TRasterMapLayer), MakeLayer<TRasterMapLayer>},
};

} // namespace

TMapLayerClass LayerClassFromSignature(int32_t Sig) {
    // Linear scan; the first row whose code matches wins.
    for (const TStoredKind& k : kStoredKinds)
        if (k.Signature == Sig)
            return k.Make;
    throw ELayerSignatureError(QStringLiteral("Unknown layer kind %1").arg(Sig));
}

TLayerDiskSignature SignatureFromLayerClass(const TMapLayer& Layer) {
    // Rows are compared by type_info equality, so a layer matches only a row naming exactly its
    // type, and a class derived from a stored kind finds no row.
    const std::type_info& type = typeid(Layer);
    for (const TStoredKind& k : kStoredKinds)
        if (k.Type == type)
            return k.Signature;
    throw ELayerSignatureError(
        QStringLiteral("Layer %1 is of a kind that is not stored").arg(Layer.Name()));
}

} // namespace corvane
