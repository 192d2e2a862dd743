#pragma once

#include "graphics/geom_object.h"
#include "platform/point.h"
#include "platform/rect.h"

#include <algorithm>
#include <memory>
#include <span>

namespace corvane {

class Dc;
class TLineDrawer;

// A geometry object drawn with one drawer, which it borrows from its layer's drawer tables.
//
// How a layer draws one (on a copy: drawing turns the nodes into logical integers in place):
//   if (copy->IsVisible(proj, &lgVisible, &geoVisible, vp) && copy->TransformForDrawing(proj, vp))
//       copy->Draw(vp);                       // the drawer prepared for vp beforehand
// After TransformForDrawing the object is in screen state: iPoint() and iBox() give the nodes
// and the box in logical units, and only drawing, frames, marks and iOffset apply. Hit tests
// work on the geographic nodes through proj and ask nothing of the object's state; the point
// kinds measure their marks with the drawer prepared for Hit.VP.
//
// While an object is being loaded its drawer is unknown: the record holds the drawer's 1-based
// column and row in the layer's table (DrawerFixup) until DefixupDrawers finds it. Without a
// drawer an object draws nothing, supports no property (mask 0) and counts as unfilled.
class TDrawable : public TGeomObject {
public:
    TDrawable();
    ~TDrawable() override;

    TDrawer* Drawer() const { return m_drawer; }
    void SetDrawer(TDrawer* d) { m_drawer = d; }
    // The stored position of the drawer: column in the low word, row in the high word, both
    // from 1; 0 when none was read.
    int32_t DrawerFixup() const { return m_fixup; }

    // In screen state: node n is iPoint()[n - 1].
    TPoint* iPoint() { return reinterpret_cast<TPoint*>(cPoint()); }
    const TPoint* iPoint() const { return reinterpret_cast<const TPoint*>(cPoint()); }
    std::span<const TPoint> iPoints() const { return {iPoint(), size_t(std::max(NP(), 0))}; }
    // In screen state: the box of the nodes, Top holding the smaller y; an object with one node
    // gives that node, one without nodes the empty box.
    TRect iBox() const;

    uint32_t SupportedProps() const override;
    // Also shares the drawer with a drawable Dest.
    void CopyContents(TAbstractDrawable& dest) const override;
    // The drawable record, the drawer's fixup as an Int32, the geometry blob.
    void SaveToStreamer(TStreamer& s) const override;
    // A blob that holds no geometry raises EReadError and leaves the object unchanged.
    void LoadFromStreamer(TStreamer& s) override;
    // One element: the drawer, which may be null.
    TArrayOfDrawer GetDrawers() const override;
    void SetDrawers(const TArrayOfDrawer& value) override;
    void SetDrawersOne(TDrawer* value) override;
    // Copies the properties of mask from source[0] into the drawer itself.
    void OverrideDrawersProps(const TArrayOfDrawer& source, uint32_t mask) override;
    void ReplaceDrawers(const TArrayOfDrawer& oldD, const TArrayOfDrawer& newD) override;
    // The drawer becomes the drawer its fixup points to (its copy, when a layer is copied).
    void FixupDrawers() override;
    // The drawer at the stored column and row of ds, which does not grow: a position outside the
    // table leaves the drawer null, for the layer to report and replace.
    void DefixupDrawers(TDrawerSquare& ds) override;
    void ExpandScrBox(TGeneralTransform* proj, TRect& box) override;
    // Moves all nodes, or the runs of the listed ones, in the map plane of proj: translation by
    // (dCx, dCy) plane units, fading to nothing at the run's farthest node from elasticCenter
    // (plane coordinates) when one is given, then rotation about the run's centre. False when a
    // node does not convert; the runs written before stay written.
    bool TranslateRotate(double dCx, double dCy, double angleSin, double angleCos,
                         const TDoublePoint* elasticCenter, const TArrayOfInteger& nodes,
                         TGeneralTransform* proj) override;

    // Drawing marks and node hits common to every kind.
    void DrawSelectedNodes(TViewport* vp, int lgHalfSize, const TArrayOfInteger& nodes) override;
    TArrayOfInteger HitTestNodes(TGeneralTransform* proj, const THitStru& hit) override;

protected:
    // The object keeps the given logical points as its screen-state nodes; parts follow from
    // them as from geographic nodes.
    void SetFromIntPoints(std::span<const TPoint> p, int aImType, bool yAxisNormal);
    // Nodes and box to logical units in place; one node through the transform's point operation,
    // or its array operation when singleAsBlock.
    bool TransformNodes(TGeneralTransform* proj, bool singleAsBlock);
    // The drawn fill pattern of an area drawer; 0 for any other drawer or none.
    int32_t FillPattern() const;
    // A square of half size h around p with the selected pen and brush.
    static void DrawNodeSquare(Dc& dc, TPoint p, int h);

private:
    TDrawer* m_drawer = nullptr;
    int32_t m_fixup = 0;
};

// Lines, areas and rectangles, of one or several parts, with false borders.
class TDrawablePoly : public TDrawable {
public:
    TDrawablePoly();
    ~TDrawablePoly() override;

    // Already in screen state: the logical points as nodes, with their box (yAxisNormal: Top
    // holds the smaller y). For samples and legends.
    static std::unique_ptr<TDrawablePoly> CreateFromIntPoints(std::span<const TPoint> p,
                                                              int aImType, bool yAxisNormal);

    // An area drawer fills (a pattern brush, or a hatch or lattice inside a clip path that gives
    // the caller's clip back afterwards) and outlines; a line drawer draws the visible runs.
    void Draw(TViewport* vp) override;
    TRect EnclosingAllBox(TViewport* vp) override;
    void DrawFrame(TViewport* vp) override;
    void DrawNodes(TViewport* vp, int lgHalfSize, bool drawArrows) override;
    void DrawBridges(TViewport* vp) override;
    void DrawEndPoints(TViewport* vp);
    // The geographic boxes overlap or touch.
    bool IsVisible(TGeneralTransform* proj, const TRect* lmBox, const TDoubleBox* geoBox,
                   TViewport* vp) override;
    // Weak: a filled area holding a corner of the pick box, any other object crossed by its
    // outline. Strong: every node inside the pick rectangle.
    bool HitTest(TGeneralTransform* proj, const THitStru& hit) override;
    // The number of the first visible segment that the pick box's outline crosses; 0 for none
    // and for strong questions.
    int HitTestLines(TGeneralTransform* proj, const THitStru& hit) override;
    // The nodes and the box to logical units; false when any does not convert.
    bool TransformForDrawing(TGeneralTransform* proj, TViewport* vp) override;

protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override;

private:
    // The runs of visible segments in screen state: parts, bridges, line connectors and false
    // borders break them. Runs of one node are left out.
    template <typename F> void ForEachVisibleRun(F f) const;
    void DrawOutline(TViewport& vp, TLineDrawer& l) const;
    void FillParts(Dc& dc, bool wholeRings) const;
};

// The legend sample of Drawer over a logical rectangle (Top the smaller y), chosen by the
// drawer's exact class: a symbol or the text "ABCdef" at the centre, a zigzag line, a closed
// area over the rectangle (or a diamond half a size beyond it), a shape at the centre. Null for
// another class. The drawable borrows the drawer.
std::unique_ptr<TDrawable> CreateSampleDrawable(TDrawer* Drawer, const TRect& Rect, bool Diamond);

} // namespace corvane
