#pragma once

#include "graphics/abstract_drawable.h"

#include <memory>
#include <vector>

namespace corvane {

// An object made of member objects, which it owns; it hands every operation to them.
class TDrawableGroup : public TAbstractDrawable {
public:
    TDrawableGroup();
    ~TDrawableGroup() override;

    int NoMembers() const { return static_cast<int>(m_members.size()); }
    TAbstractDrawable* Member(int i) const;

    // The group owns m from now on.
    TAbstractDrawable* AddMember(std::unique_ptr<TAbstractDrawable> m);
    void AddMemberNotNIL(std::unique_ptr<TAbstractDrawable> m);
    // Hands member n back to the caller; nothing when there is no member n.
    std::unique_ptr<TAbstractDrawable> DeleteMember(int n);

    uint32_t SupportedProps() const override;
    void CopyContents(TAbstractDrawable& dest) const override;
    // The drawable record, the member count, one signature byte per member, the members' records.
    void SaveToStreamer(TStreamer& s) const override;
    // Replaces the members; an unknown signature raises EDrawableSignatureError.
    void LoadFromStreamer(TStreamer& s) override;
    TDoublePoint AbstractPosition() const override;
    TArrayOfDrawer GetDrawers() const override;
    void SetDrawers(const TArrayOfDrawer& value) override;
    void SetDrawersOne(TDrawer* value) override;
    void OverrideDrawersProps(const TArrayOfDrawer& source, uint32_t mask) override;
    void ReplaceDrawers(const TArrayOfDrawer& oldD, const TArrayOfDrawer& newD) override;
    void FixupDrawers() override;
    void DefixupDrawers(TDrawerSquare& ds) override;
    void Draw(TViewport* vp) override;
    TRect EnclosingAllBox(TViewport* vp) override;
    // The rectangle around all members with the selected pen and brush, then each member's
    // frame; nothing without members.
    void DrawFrame(TViewport* vp) override;
    void DrawNodes(TViewport* vp, int lgHalfSize, bool drawArrows) override;
    void DrawSelectedNodes(TViewport* vp, int lgHalfSize, const TArrayOfInteger& nodes) override;
    void DrawBridges(TViewport* vp) override;
    bool IsVisible(TGeneralTransform* proj, const TRect* lmBox, const TDoubleBox* geoBox,
                   TViewport* vp) override;
    // Strong: every member must be hit; otherwise one is enough.
    bool HitTest(TGeneralTransform* proj, const THitStru& hit) override;
    TArrayOfInteger HitTestNodes(TGeneralTransform* proj, const THitStru& hit) override;
    int HitTestLines(TGeneralTransform* proj, const THitStru& hit) override;
    bool TransformForDrawing(TGeneralTransform* proj, TViewport* vp) override;
    void iOffset(TPoint o) override;
    void ExpandGeoBox(TDoubleBox& box) const override;
    void ExpandOutlayers(TOutlayers& outlayers) const override;
    void ExpandScrBox(TGeneralTransform* proj, TRect& box) override;
    void MoveTo(TDoublePoint geoCenter) override;
    bool TranslateRotate(double dCx, double dCy, double angleSin, double angleCos,
                         const TDoublePoint* elasticCenter, const TArrayOfInteger& nodes,
                         TGeneralTransform* proj) override;
    void InsertNodes(const TArrayOfCoordPoint& g, int afterNode, bool watchDirection,
                     bool computecBoxAndSub) override;
    void AppendNodes(const TArrayOfCoordPoint& g, bool watchDirection,
                     bool computecBoxAndSub) override;
    bool DeleteNodes(const TArrayOfInteger& nodes, int npLimit) override;
    void DeleteLastNode() override;
    bool ClosePolygon() override;

protected:
    std::unique_ptr<TAbstractDrawable> NewOfSameClass() const override;

private:
    std::vector<std::unique_ptr<TAbstractDrawable>> m_members;
};

} // namespace corvane
