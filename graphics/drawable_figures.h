#pragma once

#include "platform/point.h"
#include "platform/rect.h"

#include <functional>

namespace corvane {

class Dc;
class TAreaDrawer;
class TViewport;

// Helpers the drawable kinds share.

// Left <= Right and Top <= Bottom.
TRect NormalizedRect(const TRect& r);
// Edges included; r in either order.
bool PointInRect(TPoint p, const TRect& r);
// The figures that draw into the context filled in the area drawer's style: with its brush and
// border, or hatched inside them (the caller's clip given back) and then outlined by the border
// unless its pen is null. The drawer is prepared.
void FillFigures(TAreaDrawer& a, TViewport& vp, const std::function<void(Dc&)>& figures);
// The border's raster operation and pen, also when the border is contoured (a figure other than
// a line has no direction to shade by).
void SelectBorderPen(TAreaDrawer& a, TViewport& vp);
// A length in tenths of a millimetre in whole logical units; a value that is not finite gives 0.
int32_t LgLength(const TViewport& vp, double lm);

} // namespace corvane
