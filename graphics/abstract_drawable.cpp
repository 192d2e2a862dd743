/*
 * Implements the base of the drawable hierarchy: cloning through NewOfSameClass plus CopyContents,
 * flag updates, position moves built on EnclosingAllBox and iOffset, and streaming of flags and
 * keys. Any slot a class does not override raises EAbstractError naming the class and the slot. A
 * missing override therefore shows up at run time instead of silently doing nothing.
 */
#include "graphics/abstract_drawable.h"

#include "foundation/io/streamer.h"

#include <typeinfo>

namespace corvane {

TAbstractDrawable::~TAbstractDrawable() = default;

std::unique_ptr<TAbstractDrawable> TAbstractDrawable::MakeClone() const {
    std::unique_ptr<TAbstractDrawable> clone = NewOfSameClass();
    // A class that inherits its parent's NewOfSameClass would yield a parent object and drop its
    // own state in the copy; this type check turns that into EAbstractError.
    if (typeid(*clone) != typeid(*this))
        RaiseAbstract("NewOfSameClass");
    // CopyContents is virtual, so the most derived class copies its own fields onto the clone.
    CopyContents(*clone);
    return clone;
}

void TAbstractDrawable::SetAbsoluteFlags(uint32_t mask, bool value) {
    // Sets or clears every bit of mask and leaves the other bits alone: Flags 0x5 with mask 0x3
    // and value false gives 0x4.
    Flags = value ? (Flags | mask) : (Flags & ~mask);
}

void TAbstractDrawable::SetSupportedFlags(uint32_t mask, bool value) {
    // Bits outside the allowed set are removed from mask and are never changed. This base's
    // SupportedProps raises, so this only works for classes that define it.
    SetAbsoluteFlags(mask & (SupportedProps() | kFlagManualDrawer | kFlagKeptByLayer | kFlagMoved),
                     value);
}

void TAbstractDrawable::iSetPosLeftTop(TViewport* vp, TPoint p) {
    const TRect r = EnclosingAllBox(vp);
    // Shifts the object by the gap between p and the box's Left and Bottom edges, so that corner
    // lands on p.
    iOffset({p.x - r.Left, p.y - r.Bottom});
}

void TAbstractDrawable::iSetPosCenter(TViewport* vp, TPoint p) {
    const TRect r = EnclosingAllBox(vp);
    // Integer halving toward zero, computed wide so that the sums cannot overflow.
    const auto half = [](int64_t a, int64_t b) { return static_cast<int32_t>((a + b) / 2); };
    iOffset({p.x - half(r.Left, r.Right), p.y - half(r.Bottom, r.Top)});
}

void TAbstractDrawable::RaiseAbstract(const char* slot) const {
    // The message carries the type name from typeid, whose form depends on the implementation.
    throw EAbstractError(
        QStringLiteral("Abstract error: %1.%2")
            .arg(QString::fromLatin1(typeid(*this).name()), QString::fromLatin1(slot)));
}

uint32_t TAbstractDrawable::SupportedProps() const {
    RaiseAbstract("SupportedProps");
}

void TAbstractDrawable::CopyContents(TAbstractDrawable& dest) const {
    dest.m_id = m_id;
    dest.Flags = Flags;
}

void TAbstractDrawable::SaveToStreamer(TStreamer& s) const {
    s.WriteLongword(Flags);
    // The count comes before the keys so the loader knows how many variants to read.
    s.WriteInteger(static_cast<int32_t>(m_id.size()));
    for (const TVariant& v : m_id)
        s.WriteVariant(v);
}

void TAbstractDrawable::LoadFromStreamer(TStreamer& s) {
    const uint32_t flags = s.ReadLongword();
    const int32_t count = s.ReadInteger();
    // Every variant takes at least its two-byte type code.
    if (count < 0 || int64_t(count) * 2 > s.Size() - s.Position())
        throw EReadError(QStringLiteral("Invalid key count %1").arg(count));
    TArrayOfVariant id;
    id.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        id.push_back(s.ReadVariant());
    // Flags and keys are assigned only after every variant read succeeds, so a throw leaves the
    // object unchanged.
    Flags = flags;
    m_id = std::move(id);
}

// This slot and all those below only raise EAbstractError. RaiseAbstract never returns, so the
// non-void ones need no return statement.
TDoublePoint TAbstractDrawable::AbstractPosition() const {
    RaiseAbstract("AbstractPosition");
}
TArrayOfDrawer TAbstractDrawable::GetDrawers() const {
    RaiseAbstract("GetDrawers");
}
void TAbstractDrawable::SetDrawers(const TArrayOfDrawer&) {
    RaiseAbstract("SetDrawers");
}
void TAbstractDrawable::SetDrawersOne(TDrawer*) {
    RaiseAbstract("SetDrawersOne");
}
void TAbstractDrawable::OverrideDrawersProps(const TArrayOfDrawer&, uint32_t) {
    RaiseAbstract("OverrideDrawersProps");
}
void TAbstractDrawable::ReplaceDrawers(const TArrayOfDrawer&, const TArrayOfDrawer&) {
    RaiseAbstract("ReplaceDrawers");
}
void TAbstractDrawable::FixupDrawers() {
    RaiseAbstract("FixupDrawers");
}
void TAbstractDrawable::DefixupDrawers(TDrawerSquare&) {
    RaiseAbstract("DefixupDrawers");
}
void TAbstractDrawable::Draw(TViewport*) {
    RaiseAbstract("Draw");
}
TRect TAbstractDrawable::EnclosingAllBox(TViewport*) {
    RaiseAbstract("EnclosingAllBox");
}
void TAbstractDrawable::DrawFrame(TViewport*) {
    RaiseAbstract("DrawFrame");
}
void TAbstractDrawable::DrawNodes(TViewport*, int, bool) {
    RaiseAbstract("DrawNodes");
}
void TAbstractDrawable::DrawSelectedNodes(TViewport*, int, const TArrayOfInteger&) {
    RaiseAbstract("DrawSelectedNodes");
}
void TAbstractDrawable::DrawBridges(TViewport*) {
    RaiseAbstract("DrawBridges");
}
bool TAbstractDrawable::IsVisible(TGeneralTransform*, const TRect*, const TDoubleBox*, TViewport*) {
    RaiseAbstract("IsVisible");
}
bool TAbstractDrawable::HitTest(TGeneralTransform*, const THitStru&) {
    RaiseAbstract("HitTest");
}
TArrayOfInteger TAbstractDrawable::HitTestNodes(TGeneralTransform*, const THitStru&) {
    RaiseAbstract("HitTestNodes");
}
int TAbstractDrawable::HitTestLines(TGeneralTransform*, const THitStru&) {
    RaiseAbstract("HitTestLines");
}
bool TAbstractDrawable::TransformForDrawing(TGeneralTransform*, TViewport*) {
    RaiseAbstract("TransformForDrawing");
}
void TAbstractDrawable::iOffset(TPoint) {
    RaiseAbstract("iOffset");
}
void TAbstractDrawable::ExpandGeoBox(TDoubleBox&) const {
    RaiseAbstract("ExpandGeoBox");
}
void TAbstractDrawable::ExpandOutlayers(TOutlayers&) const {
    RaiseAbstract("ExpandOutlayers");
}
void TAbstractDrawable::ExpandScrBox(TGeneralTransform*, TRect&) {
    RaiseAbstract("ExpandScrBox");
}
void TAbstractDrawable::MoveTo(TDoublePoint) {
    RaiseAbstract("MoveTo");
}
bool TAbstractDrawable::TranslateRotate(double, double, double, double, const TDoublePoint*,
                                        const TArrayOfInteger&, TGeneralTransform*) {
    RaiseAbstract("TranslateRotate");
}
void TAbstractDrawable::InsertNodes(const TArrayOfCoordPoint&, int, bool, bool) {
    RaiseAbstract("InsertNodes");
}
void TAbstractDrawable::AppendNodes(const TArrayOfCoordPoint&, bool, bool) {
    RaiseAbstract("AppendNodes");
}
bool TAbstractDrawable::DeleteNodes(const TArrayOfInteger&, int) {
    RaiseAbstract("DeleteNodes");
}
void TAbstractDrawable::DeleteLastNode() {
    RaiseAbstract("DeleteLastNode");
}
// ClosePolygon has no base behaviour, like the node-editing slots above it.
bool TAbstractDrawable::ClosePolygon() {
    RaiseAbstract("ClosePolygon");
}

} // namespace corvane
