#pragma once

#include "foundation/core/points.h"
#include "platform/gdi_objects.h"
#include "platform/rect.h"

#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace corvane {

class TAbstractDrawable;

// The tools of one drawing pass of a layer: what is drawn besides the objects' bodies.
struct TLayerDrawTools {
    bool SelectionPass = false;
    bool MarksOn = false;
    // The selection is being moved: marks (mode 2) or frames (mode 3) are left out.
    bool MarksSuppressed = false;
    bool FramesSuppressed = false;
    TPen FramePen;
    TPen NodePen;
    TPen BridgePen;
    TBrush SelectedNodeBrush;
};

// Where a displaced layer is looked for: its offset in logical units, and the visible rectangle
// moved back by it, logical and geographic.
struct TLayerViewGeometry {
    TPoint Shift;
    TRect Rect;
    TDoubleBox GeoBox;
};

// The working copies of a drawing pass, one per object class: drawing turns an object's nodes
// into screen integers, so every object is drawn through a copy, and the copy's storage is
// reused from one object to the next.
class TDrawingScratch {
public:
    TDrawingScratch();
    TDrawingScratch(const TDrawingScratch&) = delete;
    TDrawingScratch& operator=(const TDrawingScratch&) = delete;
    ~TDrawingScratch();

    // A copy of o, valid until the next call.
    TAbstractDrawable& CopyOf(const TAbstractDrawable& o);

private:
    std::vector<std::pair<const std::type_info*, std::unique_ptr<TAbstractDrawable>>> m_copies;
};

} // namespace corvane
