#pragma once

#include "graphics/drawable.h"

#include <QString>

namespace corvane {

// Point objects: each node carries a mark whose size comes from the drawer or the object, in
// paper measures, so it keeps its size at every map scale. Marks are measured with the drawer
// prepared for the viewport: drawing, frames, visibility and hit tests (for Hit.VP) need it.
//
// Alignment codes (the font drawer's TextAlign) for symbols and texts: low four bits 0 centred
// on the node, 1 starting at it towards the right, 2 ending at it; bits 4..7 0 centred, 16 below
// the node, 32 above it (logical y grows upward); bits 8..11, texts only, each line in the block
// 0 centred, 256 left, 512 right. Other values count as 0.
class TDrawablePoint : public TDrawable {
public:
    TDrawablePoint();
    ~TDrawablePoint() override;

    // A mark already in screen state at the logical point p. For samples and legends.
    template <typename T> static std::unique_ptr<T> CreateFromIntPoint(TPoint p) {
        auto d = std::make_unique<T>();
        d->SetFromIntPoints(std::span<const TPoint>(&p, 1), kImPoint, true);
        return d;
    }
    // In screen state: the first node becomes p.
    void iSetPos(TPoint p);

    // The logical rectangle (Top the smaller y) the mark covers when drawn at p.
    virtual TRect lgBoxAt(TPoint p, TViewport& vp) = 0;

    // One node through the transform's array operation; several as the polygonal kinds do.
    bool TransformForDrawing(TGeneralTransform* proj, TViewport* vp) override;
    // One node: it converts and its mark touches lmBox. Several: their converted box grown by
    // half a mark; a box that does not convert counts as visible.
    bool IsVisible(TGeneralTransform* proj, const TRect* lmBox, const TDoubleBox* geoBox,
                   TViewport* vp) override;
    // Weak: the pick point lies strictly inside some node's mark. Strong: every mark lies
    // inside the pick rectangle.
    bool HitTest(TGeneralTransform* proj, const THitStru& hit) override;
    int HitTestLines(TGeneralTransform* proj, const THitStru& hit) override;
    void DrawNodes(TViewport* vp, int lgHalfSize, bool drawArrows) override;
    void DrawBridges(TViewport* vp) override;
    void DrawFrame(TViewport* vp) override;
    // One node: its mark; several: the box of the nodes.
    TRect EnclosingAllBox(TViewport* vp) override;
};

// A dot, triangle, rectangle or circle of a shape drawer. Any other drawer sets one pixel in
// its colour at the first node.
class TDrawableShape : public TDrawablePoint {
public:
    TRect lgBoxAt(TPoint p, TViewport& vp) override;
    void Draw(TViewport* vp) override;

protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override;
};

// A control point of a map's georeference: a shape, drawn with its name by the map, which also
// picks it (its own hit test is never true). It has no stream signature.
class TDrawableControlPoint : public TDrawableShape {
public:
    // The shape, a cross through its mark reaching a mark's size beyond it each way, and Name
    // beside it.
    void DrawNamed(TViewport* vp, const QString& Name);
    bool HitTest(TGeneralTransform* proj, const THitStru& hit) override;

protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override;
};

// One character of a symbol drawer, placed by the drawer's alignment code.
class TDrawableSymbol : public TDrawablePoint {
public:
    TRect lgBoxAt(TPoint p, TViewport& vp) override;
    void Draw(TViewport* vp) override;

protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override;
};

// A label of one or more lines (LF separated, CR ignored), placed by the drawer's alignment code.
class TDrawableText : public TDrawablePoint {
public:
    QString Text;
    // Where the layer puts the label on its object.
    TDrawablePosition Position = dpCENTROID;

    // Every LF not preceded by CR, from the second character on, becomes a space.
    static QString LF2Space(const QString& S);

    TRect lgBoxAt(TPoint p, TViewport& vp) override;
    void Draw(TViewport* vp) override;
    void CopyContents(TAbstractDrawable& dest) const override;
    // The drawable record, Int32 position and the text (wide from version 220).
    void SaveToStreamer(TStreamer& s) const override;
    void LoadFromStreamer(TStreamer& s) override;

protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override;

private:
    struct TLayout;
    TLayout Layout(TViewport& vp);
};

// A bar of a bar chart in an area drawer's style, offset from its node; sizes in tenths of a
// millimetre, a negative length reaching down.
class TDrawableBar : public TDrawablePoint {
public:
    float lmOffsetX = 0;
    float lmOffsetY = 0;
    float lmLength = 0;
    float lmWidth = 0;

    TRect lgBoxAt(TPoint p, TViewport& vp) override;
    void Draw(TViewport* vp) override;
    void CopyContents(TAbstractDrawable& dest) const override;
    // The drawable record and four singles. Sizes that are not finite numbers are refused.
    void SaveToStreamer(TStreamer& s) const override;
    void LoadFromStreamer(TStreamer& s) override;

protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override;
};

// A sector of a pie chart in an area drawer's style: from StartAngle counterclockwise to
// EndAngle (radians, 0 pointing to +y), the whole circle when both are 0.
class TDrawablePie : public TDrawablePoint {
public:
    float lmRadius = 0;
    float StartAngle = 0;
    float EndAngle = 0;

    TRect lgBoxAt(TPoint p, TViewport& vp) override;
    void Draw(TViewport* vp) override;
    // Weak: the pick point lies within the radius and within the sector.
    bool HitTest(TGeneralTransform* proj, const THitStru& hit) override;
    void CopyContents(TAbstractDrawable& dest) const override;
    // The drawable record and three singles. Values that are not finite numbers are refused.
    void SaveToStreamer(TStreamer& s) const override;
    void LoadFromStreamer(TStreamer& s) override;

protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override;

private:
    bool WholeCircle() const { return StartAngle == 0 && EndAngle == 0; }
};

} // namespace corvane
