#pragma once

#include "platform/rect.h"

namespace corvane {

class TDrawer;
class TViewport;

// The legend sample of a prepared drawer over a logical rectangle, chosen by the drawer's class:
// a symbol or "ABCdef" at the centre, a zigzag line, a filled rectangle, a shape at the centre.
void DrawDrawerSample(TDrawer& D, TViewport& VP, const TRect& Rect);

} // namespace corvane
