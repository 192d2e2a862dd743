/*
 * Creates and copies legend groups; a copy takes the group contents and, for a legend-group
 * target, the same layer pointer.
 */
#include "maps/legend_group.h"

namespace corvane {

TLegendGroup::TLegendGroup(TMapLayer* ALayer) : Layer(ALayer) {}

void TLegendGroup::CopyContents(TAbstractDrawable& dest) const {
    TDrawableGroup::CopyContents(dest);
    if (auto* d = dynamic_cast<TLegendGroup*>(&dest))
        d->Layer = Layer;
}

std::unique_ptr<TAbstractDrawable> TLegendGroup::NewOfSameClass() const {
    return std::make_unique<TLegendGroup>();
}

} // namespace corvane
