#pragma once

#include "maps/map_layer.h"

namespace corvane {

// Where the graticule lies and how finely it is drawn; degrees.
struct TCoordGridInfo {
    double XStep = 0.5; // longitude between meridians
    double YStep = 0.5; // latitude between parallels
    double XGran = 5.0; // pieces of each meridian piece
    double YGran = 5.0; // pieces of each parallel piece
    double WLimit = 13.0;
    double ELimit = 26.0;
    double SLimit = 48.0;
    double NLimit = 56.0;

    friend bool operator==(const TCoordGridInfo&, const TCoordGridInfo&) = default;
};

// A graticule: meridian and parallel pieces at fixed steps within geographic limits, lines drawn
// with the automatic drawer (0, 0). Not in the legend.
class TCoordGridMapLayer : public TMapLayer {
public:
    // Generate makes no more objects than this, nor more nodes than kMaxGridNodes.
    static constexpr int64_t kMaxGridObjects = 1'000'000;
    static constexpr int64_t kMaxGridNodes = 16'000'000;

    TCoordGridMapLayer();

    TCoordGridInfo GI;

    // "Siatka" when Name is empty.
    QString GetDisplayName() const override;
    bool GetVisibleInLegend() const override { return false; }
    // The base record and the eight GI values.
    void SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const override;
    void LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) override;
    // Replaces the objects by the pieces GI describes. A GI that describes no finite grid (a step
    // not above 0, a granularity that rounds below 1, a limit or value that is not finite, more
    // objects or nodes than the limits) leaves the layer as it was, with its line in
    // ErrorReport.
    void Generate() override;
    // The drawer (0, 0); one per row.
    void ExposeAutoDrawers(TArrayOfDrawer& AD, int* NoRows) override;
    std::unique_ptr<TLegendGroup> MakeLegendGroup(TViewport& VP, int32_t& lmWidth,
                                                  int32_t& lmHeight) override;

    // The first longitude (from WLimit, XStep) or latitude (from SLimit, YStep) of the grid: the
    // limit itself when it lies within 1e-4 steps above a multiple of the step, else the next
    // multiple above it.
    static double StartValue(double Limit, double Step);

protected:
    std::unique_ptr<TMapLayer> NewOfSameClass() const override;

private:
    // Why GI describes no grid that can be made; empty when it does.
    QString GridRefusal() const;
};

} // namespace corvane
