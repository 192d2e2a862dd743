/*
 * Draws a map layer's objects, and its selection, through a viewport. Draw and DrawSelection pick
 * a TLayerDrawTools set from the global LayerDrawingMode and the layer's state. They then prepare
 * both drawer tables, hand the objects to DrawObjects and unprepare the tables whatever happened.
 * DrawObjects draws each object through a per-class working copy from TDrawingScratch, relinking
 * its drawers first when the objects are borrowed, and offsets the copy by the layer's shift. Any
 * exception ends the pass with the message written centred in the visible rectangle.
 */
#include "maps/layer_drawing.h"
#include "foundation/core/rounding.h"
#include "foundation/geo/map_transform.h"
#include "graphics/drawer_square.h"
#include "graphics/gdi_routines.h"
#include "graphics/viewport.h"
#include "maps/map_layer.h"

#include <typeinfo>
#include <utility>

namespace corvane {

TDrawingScratch::TDrawingScratch() = default;
TDrawingScratch::~TDrawingScratch() = default;

// Finds the slot by exact dynamic type with a linear search. The first object of a class is
// cloned, and later objects of that class overwrite the clone through CopyContents, so a pass
// allocates once per class rather than once per object.
TAbstractDrawable& TDrawingScratch::CopyOf(const TAbstractDrawable& o) {
    const std::type_info& type = typeid(o);
    for (auto& [t, copy] : m_copies)
        if (*t == type) {
            o.CopyContents(*copy);
            return *copy;
        }
    m_copies.emplace_back(&type, o.MakeClone());
    return *m_copies.back().second;
}

TPoint TMapLayer::LogicalOffset(const TViewport& VP) const {
    // fOffset is scaled by 10 before each coordinate is converted to logical units.
    return TPoint{VP.LM2Logical(fOffset.x * 10), VP.LM2Logical(fOffset.y * 10)};
}

TLayerViewGeometry TMapLayer::ViewGeometry(TViewport& VP, TGeneralTransform& Proj,
                                           const TRect& VisiRect) const {
    TLayerViewGeometry g;
    g.Shift = LogicalOffset(VP);
    // The visible rectangle is moved against the shift so that objects can be tested in their own
    // coordinates: a shift of (30,-10) turns a visible (0,0,100,100) into (-30,10,70,110).
    g.Rect = TRect{VisiRect.Left - g.Shift.x, VisiRect.Top - g.Shift.y, VisiRect.Right - g.Shift.x,
                   VisiRect.Bottom - g.Shift.y};
    g.GeoBox = Proj.Scr2GeoBox(
        TIntBox{TPoint{g.Rect.Left, g.Rect.Top}, TPoint{g.Rect.Right, g.Rect.Bottom}});
    return g;
}

// Replaces each non-null drawer of the copy with the one at the same place in Table, whose column
// and row Fixup holds one-based. Any drawer missing from Table makes the whole relink fail, and
// the caller then skips the object. Null drawers stay null.
bool TMapLayer::RelinkDrawers(TAbstractDrawable& Copy, TDrawerSquare& Table) {
    TArrayOfDrawer drawers = Copy.GetDrawers();
    for (TDrawer*& d : drawers) {
        if (!d)
            continue;
        d = Table.FindItem(int32_t(d->Fixup.c) - 1, int32_t(d->Fixup.r) - 1);
        if (!d)
            return false;
    }
    Copy.SetDrawers(drawers);
    return true;
}

void TMapLayer::DrawErrorMessage(TViewport& VP, const TRect& VisiRect) {
    // The message is read before any drawing; every caller runs this inside a catch handler. A
    // failure while writing it is swallowed, since this is already the error path.
    const QString message = DescribeCurrentException().Msg;
    try {
        VP.DC->SelectPen(BlackPen());
        DrawTextCentered(*VP.DC, VisiRect, message);
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}

void TMapLayer::DrawObjects(const TArrayOfAbstractDrawable& Objects, int Count, TViewport& VP,
                            TGeneralTransform& Proj, const TRect& VisiRect,
                            const TLayerDrawBreakFunc& BreakFunc, const TLayerDrawTools& Tools) {
    if (Count <= 0)
        return;
    try {
        const TLayerViewGeometry g = ViewGeometry(VP, Proj, VisiRect);
        const bool shifted = g.Shift.x != 0 || g.Shift.y != 0;
        const int32_t half = Round32(VP.GetNodeLgHalfSize(NodeMarkSize));
        // Bodies are left out only in a selection pass whose marks and frames are both shown, so
        // there the objects appear as nodes and frames alone.
        const bool bodies = !(Tools.SelectionPass && Tools.MarksOn && !Tools.MarksSuppressed &&
                              !Tools.FramesSuppressed);
        // Bridges are drawn only in selection passes, and only in mode 3 or above.
        const bool arrows = Tools.SelectionPass && LayerDrawingMode.load() >= 3;
        const bool selectedNodes = Tools.SelectionPass && HasNodeSelection();
        const bool borrowed = ObjectsBorrowed();
        Dc& dc = *VP.DC;
        TDrawingScratch scratch;
        for (int i = 0; i < Count; ++i) {
            if (const TAbstractDrawable* o = Objects[size_t(i)]) {
                // The copy is overwritten by the next object of the same class, so it is used only
                // within this iteration.
                TAbstractDrawable& copy = scratch.CopyOf(*o);
                // When the objects are borrowed, their drawers are relinked into this layer's
                // manual or automatic table, chosen for each object by HasManualDrawer.
                const bool linked =
                    !borrowed ||
                    RelinkDrawers(copy, copy.HasManualDrawer()
                                            ? static_cast<TDrawerSquare&>(*fManualDrawers)
                                            : *fAutoDrawers);
                if (linked && copy.IsVisible(&Proj, &g.Rect, &g.GeoBox, &VP) &&
                    copy.TransformForDrawing(&Proj, &VP)) {
                    if (shifted)
                        copy.iOffset(g.Shift);
                    if (bodies)
                        copy.Draw(&VP);
                    if (Tools.MarksOn && !Tools.MarksSuppressed) {
                        dc.SetROP2(r2CopyPen);
                        // The pen and brush are saved so that the marks leave the device context
                        // as they found it for the next object's body.
                        const TPen oldPen = dc.Pen();
                        const TBrush oldBrush = dc.Brush();
                        if (arrows) {
                            dc.SelectPen(Tools.BridgePen);
                            copy.DrawBridges(&VP);
                        }
                        dc.SelectPen(Tools.NodePen);
                        dc.SelectBrush(NullBrush());
                        copy.DrawNodes(&VP, half, arrows);
                        if (Tools.SelectionPass && !Tools.FramesSuppressed) {
                            dc.SelectPen(Tools.FramePen);
                            copy.DrawFrame(&VP);
                        }
                        // Node selection lists are indexed like the objects, and an object past
                        // the end of fNodeSelection has no selected nodes. Selected-node squares
                        // are drawn two units larger than the normal marks.
                        if (selectedNodes && size_t(i) < fNodeSelection.size()) {
                            dc.SelectBrush(Tools.SelectedNodeBrush);
                            copy.DrawSelectedNodes(&VP, half + 2, fNodeSelection[size_t(i)]);
                        }
                        dc.SelectBrush(oldBrush);
                        dc.SelectPen(oldPen);
                    }
                }
            }
            // BreakFunc is polled on every eighth index, first right after object 0, so a long
            // pass can be stopped without a call per object.
            if (i % 8 == 0 && BreakFunc && BreakFunc())
                break;
        }
    } catch (...) {
        DrawErrorMessage(VP, VisiRect);
    }
}

void TMapLayer::PrepareTables(TViewport& VP) {
    fAutoDrawers->Prepare(VP);
    fManualDrawers->Prepare(VP);
}

// Unprepares in the reverse order of PrepareTables, each table in its own try so that a failure in
// one still lets the other run. Being noexcept, it can follow a failed pass.
void TMapLayer::UnprepareTables(TViewport& VP) noexcept {
    try {
        fManualDrawers->Unprepare(VP);
    } catch (...) {
    }
    try {
        fAutoDrawers->Unprepare(VP);
    } catch (...) {
    }
}

void TMapLayer::Draw(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
                     const TLayerDrawBreakFunc& BreakFunc, bool, bool) {
    if (!fAct.Visible || ObjCount() == 0)
        return;
    TLayerDrawTools tools;
    // In the normal pass, node marks are shown only in mode 3, and only for a layer that is in
    // node-edit mode or serves as a snap base.
    if (LayerDrawingMode.load() == 3 && (fAct.Mode == lemEDITNODES || IsSnapBase)) {
        tools.MarksOn = true;
        tools.NodePen = TPen{psSolid, 0, NodeColor};
        tools.SelectedNodeBrush = SolidBrush(SelectionColor);
        tools.BridgePen = TPen{psDot, 0, NodeColor};
    }
    try {
        PrepareTables(VP);
        DrawObjects(Obj(), ObjCount(), VP, Proj, VisiRect, BreakFunc, tools);
    } catch (...) {
        DrawErrorMessage(VP, VisiRect);
    }
    // Kept outside the try so that the tables are released after an error too.
    UnprepareTables(VP);
}

void TMapLayer::DrawSelection(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
                              const TLayerDrawBreakFunc& BreakFunc, bool Moving) {
    if (!fAct.Visible || fSelection.empty())
        return;
    const uint8_t mode = LayerDrawingMode.load();
    TLayerDrawTools tools;
    tools.SelectionPass = true;
    // Modes 1 and 4 recolour the selected objects by overriding their drawers for this pass. Modes
    // 2 and 3 draw marks, frames and bridges, and other modes draw the selection plainly.
    const bool lookOn = mode == 1 || mode == 4;
    // Filled by OverrideDrawers with the replaced settings, which RevokeDrawers puts back.
    TArrayOfOverrideDrawerStru oldAuto, oldManual;
    try {
        if (lookOn) {
            TOverrideDrawerStru look;
            look.Color = SelectionColor;
            look.LineColor = SelectionColor;
            look.FillPattern = kSelectionFillPattern;
            OverrideDrawers(look, oldAuto, oldManual);
        } else if (mode == 2 || mode == 3) {
            tools.MarksOn = true;
            tools.FramePen = TPen{psSolid, 0, SelectionColor};
            tools.BridgePen = TPen{psDot, 0, NodeColor};
            // While the selection moves, mode 2 drops all marks and draws the bodies instead. Mode
            // 3 keeps the node marks but drops the frames, which also brings the bodies back.
            if (mode == 2) {
                tools.NodePen = TPen{psSolid, 0, NodeColor};
                tools.SelectedNodeBrush = NullBrush();
                tools.MarksSuppressed = Moving;
            } else {
                tools.NodePen = TPen{psSolid, 0, SelectionColor};
                tools.SelectedNodeBrush = SolidBrush(SelectionColor);
                tools.FramesSuppressed = Moving;
            }
        }
        PrepareTables(VP);
        DrawObjects(fSelection, SelectionCount(), VP, Proj, VisiRect, BreakFunc, tools);
    } catch (...) {
        DrawErrorMessage(VP, VisiRect);
    }
    UnprepareTables(VP);
    // The override is revoked after the tables are unprepared, and even when drawing failed.
    if (lookOn) {
        try {
            RevokeDrawers(oldAuto, oldManual);
        } catch (...) {
            DrawErrorMessage(VP, VisiRect);
        }
    }
}

} // namespace corvane
