#pragma once

#include "graphics/drawable_group.h"

namespace corvane {

class TMapLayer;

// A layer's legend block: sample drawables and texts, owned by the group.
class TLegendGroup : public TDrawableGroup {
public:
    explicit TLegendGroup(TMapLayer* ALayer = nullptr);

    // The layer whose legend it is; not owned.
    TMapLayer* Layer = nullptr;

    void CopyContents(TAbstractDrawable& dest) const override;
    // The members, with the legend drawers of the layer and its legend clones prepared for vp.
    void Draw(TViewport* vp) override;

protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override;
};

} // namespace corvane
