/*
 * Draws a drawer's sample by making a sample drawable for the rectangle and drawing it.
 */
#include "graphics/drawer_sample.h"

#include "graphics/drawable.h"

namespace corvane {

void DrawDrawerSample(TDrawer& D, TViewport& VP, const TRect& Rect) {
    if (const std::unique_ptr<TDrawable> sample = CreateSampleDrawable(&D, Rect, false))
        sample->Draw(&VP);
}

} // namespace corvane
