#pragma once

#include "maps/map_layer.h"

#include <memory>

namespace corvane {

class TMap;

// Another map file shown under or over the map: the layer loads it into a document of its own
// and draws that document's layers within its own drawing. It holds no objects or drawers, stores
// no objects record and loads the referenced map when the map reader reaches its objects.
// References never nest: a referenced map that holds reference layers is dropped.
class TRefMapLayer : public TMapLayer {
public:
    TRefMapLayer();
    ~TRefMapLayer() override;

    // As stored, possibly relative to the folder of the map's file.
    const QString& RefMapName() const { return fRefMapName; }
    void SetRefMapName(const QString& v) { fRefMapName = v; }
    // The loaded document; null until loaded. Header duplicates share it.
    TMap* Map() const { return xMap.get(); }
    // The document belongs to the layer this one was duplicated from.
    bool MapBorrowed() const { return xMapBorrowed; }

    // Draw the referenced map in its own transform, aligned to the view.
    bool PreserveProjection = false;
    // Judge the referenced layers' scale ranges at the scale drawn and keep their own offsets
    // (added to this layer's).
    bool PreserveLayersVisibility = true;

    // "Kalka mapy" when Name is empty.
    QString GetDisplayName() const override;
    bool GetVisibleInLegend() const override { return false; }
    // Shares the loaded document.
    std::unique_ptr<TMapLayer> MakeHeaderDuplicate(ILayerMap* ForMap) const override;
    // The base record without drawers, the name and the two flags.
    void SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const override;
    void LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) override;
    // The image type stays litREFMAP.
    void SetImType(TLayerImType Value) override;
    // The document's layers that it shows, bottom to top, through the view's transform or its
    // own; BreakFunc is asked after each.
    void Draw(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
              const TLayerDrawBreakFunc& BreakFunc, bool PanHideForChildren,
              bool ForPrint) override;
    // LoadReferencedMap(RefMapName).
    void Generate() override;
    void ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows) override;
    void GetDependentFiles(TArrayOfString& Dep) const override;
    void SetDependentPaths(const TArrayOfString& OldPaths, const TArrayOfString& NewPaths) override;
    std::unique_ptr<TLegendGroup> MakeLegendGroup(TViewport& VP, int32_t& lmWidth,
                                                  int32_t& lmHeight) override;
    bool StoresContents() const override { return false; }

    // Loads the map file AName, relative to the map's file, with the map's password. Failures
    // end as the line "Warstwa " + DisplayName + ": " + the message in ErrorReport: a file that
    // does not open leaves the layer as it was (without a document of its own), one that fails
    // while read leaves what was read. A map that holds reference layers is dropped with its
    // line; while it is read, its own reference layers load nothing.
    void LoadReferencedMap(const QString& AName);

protected:
    std::unique_ptr<TMapLayer> NewOfSameClass() const override;

private:
    std::shared_ptr<TMap> xMap;
    QString fRefMapName;
    bool xMapBorrowed = false;
};

} // namespace corvane
