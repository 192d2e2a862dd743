/*
 * Implements a drawable that owns an ordered list of member drawables and hands almost every
 * operation to each member in turn. Results are combined per operation: the property mask is the
 * intersection, boxes are the union, visibility needs any member, and transforming or moving needs
 * every member. Loading reads the member count and all signature bytes first, turns each signature
 * into a factory through the class registry, and only then builds and loads the members. A
 * thread-local depth counter limits how deeply groups may nest. Node editing does nothing on a
 * group.
 */
#include "graphics/drawable_group.h"

#include "foundation/graph/integer_set.h"
#include "foundation/io/streamer.h"
#include "graphics/drawable_classes.h"
#include "graphics/hit_stru.h"
#include "graphics/viewport.h"
#include "platform/dc.h"

namespace corvane {

namespace {

// Corner fields are copied one to one, so the box keeps whatever order the rectangle had.
TIntBox ToIntBox(const TRect& r) {
    return {{r.Left, r.Top}, {r.Right, r.Bottom}};
}

TRect ToRect(const TIntBox& b) {
    return {b.P1.x, b.P1.y, b.P2.x, b.P2.y};
}

// Groups inside groups, as deep as a stream may nest them.
constexpr int kMaxNesting = 64;
// Per thread, this counts the group loads currently active on the call stack. Concurrent loads on
// other threads therefore do not add to it.
thread_local int loadDepth = 0;

} // namespace

TDrawableGroup::TDrawableGroup() = default;
TDrawableGroup::~TDrawableGroup() = default;

std::unique_ptr<TAbstractDrawable> TDrawableGroup::NewOfSameClass() const {
    return std::make_unique<TDrawableGroup>();
}

// An index outside 0..NoMembers()-1 raises ERangeError rather than returning null.
TAbstractDrawable* TDrawableGroup::Member(int i) const {
    if (i < 0 || i >= NoMembers())
        throw ERangeError(QStringLiteral("Member index out of bounds (%1)").arg(i));
    return m_members[size_t(i)].get();
}

TAbstractDrawable* TDrawableGroup::AddMember(std::unique_ptr<TAbstractDrawable> m) {
    m_members.push_back(std::move(m));
    return m_members.back().get();
}

void TDrawableGroup::AddMemberNotNIL(std::unique_ptr<TAbstractDrawable> m) {
    if (m)
        AddMember(std::move(m));
}

// Out of range gives null and changes nothing. Otherwise the later members move down one index.
std::unique_ptr<TAbstractDrawable> TDrawableGroup::DeleteMember(int n) {
    if (n < 0 || n >= NoMembers())
        return nullptr;
    std::unique_ptr<TAbstractDrawable> m = std::move(m_members[size_t(n)]);
    m_members.erase(m_members.begin() + n);
    return m;
}

uint32_t TDrawableGroup::SupportedProps() const {
    // Starting from all bits set means a group without members reports every property. Each member
    // then clears the bits it lacks.
    uint32_t mask = 0xFFFFFFFF;
    for (const auto& m : m_members)
        mask &= m->SupportedProps();
    return mask;
}

void TDrawableGroup::CopyContents(TAbstractDrawable& dest) const {
    TAbstractDrawable::CopyContents(dest);
    auto* d = dynamic_cast<TDrawableGroup*>(&dest);
    // A destination that is not a group gets only the base contents. Copying onto itself leaves
    // the members as they are.
    if (!d || d == this)
        return;
    // Clones are built apart from dest, so dest's old members are dropped only once every clone
    // exists.
    std::vector<std::unique_ptr<TAbstractDrawable>> clones;
    clones.reserve(m_members.size());
    for (const auto& m : m_members)
        clones.push_back(m->MakeClone());
    d->m_members = std::move(clones);
}

void TDrawableGroup::SaveToStreamer(TStreamer& s) const {
    TAbstractDrawable::SaveToStreamer(s);
    QByteArray signatures;
    // Every signature is looked up before the count is written. A member without a signature
    // therefore raises before any member data is written.
    signatures.reserve(NoMembers());
    for (const auto& m : m_members)
        signatures.append(char(DrawableSignatureOf(*m)));
    s.WriteInteger(NoMembers());
    s.WriteBuffer(signatures.constData(), signatures.size());
    for (const auto& m : m_members)
        m->SaveToStreamer(s);
}

void TDrawableGroup::LoadFromStreamer(TStreamer& s) {
    // The guard raises the depth on entry and lowers it on every exit, including exceptions. The
    // outermost group runs at depth 1, so 64 nested levels load and the 65th raises.
    struct TDepth {
        TDepth() { ++loadDepth; }
        ~TDepth() { --loadDepth; }
    } depth;
    if (loadDepth > kMaxNesting)
        throw EReadError(QStringLiteral("Drawable groups nested too deeply"));
    TAbstractDrawable::LoadFromStreamer(s);
    const int32_t n = s.ReadInteger();
    // Every member takes at least its signature byte.
    if (n < 0 || n > s.Size() - s.Position())
        throw EReadError(QStringLiteral("Invalid member count %1").arg(n));
    QByteArray signatures(n, Qt::Uninitialized);
    s.ReadBuffer(signatures.data(), n);
    std::vector<TAbstractDrawableClass> classes;
    classes.reserve(size_t(n));
    // Every signature is resolved before any member is made. An unknown byte therefore fails
    // before any member record is read.
    for (const char sig : signatures)
        classes.push_back(DrawableClassOf(uint8_t(sig)));
    std::vector<std::unique_ptr<TAbstractDrawable>> members;
    members.reserve(size_t(n));
    for (const TAbstractDrawableClass make : classes) {
        members.push_back(make());
        members.back()->LoadFromStreamer(s);
    }
    // The old members are replaced only after every new member has loaded.
    m_members = std::move(members);
}

TDoublePoint TDrawableGroup::AbstractPosition() const {
    // An empty group reports (0, 0).
    return m_members.empty() ? TDoublePoint{0, 0} : m_members.front()->AbstractPosition();
}

TArrayOfDrawer TDrawableGroup::GetDrawers() const {
    TArrayOfDrawer all;
    for (const auto& m : m_members) {
        const TArrayOfDrawer d = m->GetDrawers();
        all.insert(all.end(), d.begin(), d.end());
    }
    return all;
}

void TDrawableGroup::SetDrawers(const TArrayOfDrawer& value) {
    // Drawer i goes to member i as its only drawer, and surplus entries on either side are
    // ignored. For example, with 3 members and 2 drawers, the third member keeps its drawers.
    for (size_t i = 0; i < value.size() && i < m_members.size(); ++i)
        m_members[i]->SetDrawersOne(value[i]);
}

void TDrawableGroup::SetDrawersOne(TDrawer* value) {
    for (const auto& m : m_members)
        m->SetDrawersOne(value);
}

void TDrawableGroup::OverrideDrawersProps(const TArrayOfDrawer& source, uint32_t mask) {
    // Each member gets a one-element source holding its own entry.
    for (size_t i = 0; i < source.size() && i < m_members.size(); ++i)
        m_members[i]->OverrideDrawersProps({source[i]}, mask);
}

void TDrawableGroup::ReplaceDrawers(const TArrayOfDrawer& oldD, const TArrayOfDrawer& newD) {
    for (const auto& m : m_members)
        m->ReplaceDrawers(oldD, newD);
}

void TDrawableGroup::FixupDrawers() {
    for (const auto& m : m_members)
        m->FixupDrawers();
}

void TDrawableGroup::DefixupDrawers(TDrawerSquare& ds) {
    for (const auto& m : m_members)
        m->DefixupDrawers(ds);
}

void TDrawableGroup::Draw(TViewport* vp) {
    for (const auto& m : m_members)
        m->Draw(vp);
}

TRect TDrawableGroup::EnclosingAllBox(TViewport* vp) {
    TIntBox box;
    EmptyIntBox(box, true);
    // Each member's box is added to the union in the box helpers' normalised form.
    for (const auto& m : m_members)
        ExtendIntBoxByBox(box, ToIntBox(m->EnclosingAllBox(vp)), true);
    return ToRect(box);
}

void TDrawableGroup::DrawFrame(TViewport* vp) {
    if (m_members.empty())
        return;
    const TRect r = EnclosingAllBox(vp);
    vp->DC->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    for (const auto& m : m_members)
        m->DrawFrame(vp);
}

void TDrawableGroup::DrawNodes(TViewport* vp, int lgHalfSize, bool drawArrows) {
    for (const auto& m : m_members)
        m->DrawNodes(vp, lgHalfSize, drawArrows);
}

// A group has no nodes of its own, so it draws no selected nodes and no bridges.
void TDrawableGroup::DrawSelectedNodes(TViewport*, int, const TArrayOfInteger&) {}

void TDrawableGroup::DrawBridges(TViewport*) {}

bool TDrawableGroup::IsVisible(TGeneralTransform* proj, const TRect* lmBox,
                               const TDoubleBox* geoBox, TViewport* vp) {
    for (const auto& m : m_members)
        if (m->IsVisible(proj, lmBox, geoBox, vp))
            return true;
    return false;
}

// Strong returns false at the first miss, weak returns true at the first hit. After the loop,
// strong means all were hit and weak means none was. An empty group is therefore hit by strong
// questions only.
bool TDrawableGroup::HitTest(TGeneralTransform* proj, const THitStru& hit) {
    for (const auto& m : m_members) {
        const bool h = m->HitTest(proj, hit);
        if (hit.Strong && !h)
            return false;
        if (!hit.Strong && h)
            return true;
    }
    return hit.Strong;
}

// A group never reports node or segment hits.
TArrayOfInteger TDrawableGroup::HitTestNodes(TGeneralTransform*, const THitStru&) {
    return {};
}

int TDrawableGroup::HitTestLines(TGeneralTransform*, const THitStru&) {
    return 0;
}

// Stops at the first failing member. Members before it stay in screen state.
bool TDrawableGroup::TransformForDrawing(TGeneralTransform* proj, TViewport* vp) {
    for (const auto& m : m_members)
        if (!m->TransformForDrawing(proj, vp))
            return false;
    return true;
}

void TDrawableGroup::iOffset(TPoint o) {
    for (const auto& m : m_members)
        m->iOffset(o);
}

void TDrawableGroup::ExpandGeoBox(TDoubleBox& box) const {
    for (const auto& m : m_members)
        m->ExpandGeoBox(box);
}

void TDrawableGroup::ExpandOutlayers(TOutlayers& outlayers) const {
    for (const auto& m : m_members)
        m->ExpandOutlayers(outlayers);
}

void TDrawableGroup::ExpandScrBox(TGeneralTransform* proj, TRect& box) {
    for (const auto& m : m_members)
        m->ExpandScrBox(proj, box);
}

void TDrawableGroup::MoveTo(TDoublePoint geoCenter) {
    for (const auto& m : m_members)
        m->MoveTo(geoCenter);
}

bool TDrawableGroup::TranslateRotate(double dCx, double dCy, double angleSin, double angleCos,
                                     const TDoublePoint* elasticCenter,
                                     const TArrayOfInteger& nodes, TGeneralTransform* proj) {
    // The same node list goes to every member. On a failure, members already moved stay moved and
    // kFlagMoved is not set.
    for (const auto& m : m_members)
        if (!m->TranslateRotate(dCx, dCy, angleSin, angleCos, elasticCenter, nodes, proj))
            return false;
    Flags |= kFlagMoved;
    return true;
}

// Node edits are ignored. DeleteNodes and ClosePolygon report false.
void TDrawableGroup::InsertNodes(const TArrayOfCoordPoint&, int, bool, bool) {}

void TDrawableGroup::AppendNodes(const TArrayOfCoordPoint&, bool, bool) {}

bool TDrawableGroup::DeleteNodes(const TArrayOfInteger&, int) {
    return false;
}

void TDrawableGroup::DeleteLastNode() {}

bool TDrawableGroup::ClosePolygon() {
    return false;
}

} // namespace corvane
