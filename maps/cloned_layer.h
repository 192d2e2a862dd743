#pragma once

#include "maps/map_layer.h"

namespace corvane {

// A layer that draws the objects of another layer of its map, its master, again with drawers of
// its own and its own offset (a shadow, a halo, an outline over a fill) without copying them. Its
// automatic drawer at (c, r) draws the master's objects that use the master's drawer at (c, r).
// The map links it to its master by position when a file is read and stores the position when
// one is written.
class TClonedMapLayer : public TMapLayer {
public:
    TClonedMapLayer();

    TMapLayer* Master() const { return fMaster; }
    // EMapLayerError for the clone itself or another clone, which would ask themselves for their
    // names, legends and drawers without end.
    void SetMaster(TMapLayer* Value);
    // The master's 1-based place in the map while the map is written or read.
    int MasterIndex() const { return fMasterIndex; }
    void SetMasterIndex(int Value) { fMasterIndex = Value; }
    // MasterIndex := the master's place in Map, 0 when it is not there.
    void FixupMaster(const ILayerMap& Map);
    // Master := the layer at MasterIndex. False, with no master and the map's error line in
    // ErrorLine, when there is no layer there or it is this clone or another clone: the map then
    // drops the clone.
    bool LinkMaster(const ILayerMap& Map, QString& ErrorLine);

    // "Kalka (" + the master's display name + ")" when Name is empty.
    QString GetDisplayName() const override;
    // The master's answer.
    bool GetVisibleInLegend() const override;
    // The base record and MasterIndex.
    void SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const override;
    void LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) override;
    // Only the automatic drawers change class; the clone has no objects or manual drawers.
    void SetImType(TLayerImType Value) override;
    void Draw(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
              const TLayerDrawBreakFunc& BreakFunc, bool PanHideForChildren,
              bool ForPrint) override;
    void Generate() override;
    // The master's exposed drawers, each replaced by the clone's drawer at its position; NoRows
    // is the master's.
    void ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows) override;
    // None: the map's legend shows a clone's samples over its master's.
    std::unique_ptr<TLegendGroup> MakeLegendGroup(TViewport& VP, int32_t& lmWidth,
                                                  int32_t& lmHeight) override;

protected:
    std::unique_ptr<TMapLayer> NewOfSameClass() const override;

private:
    // Why a layer cannot be this clone's master; empty when it can.
    QString MasterRefusal(const TMapLayer* Candidate) const;

    TMapLayer* fMaster = nullptr;
    int fMasterIndex = 0;
};

} // namespace corvane
