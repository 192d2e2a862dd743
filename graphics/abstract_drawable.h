#pragma once

#include "foundation/core/arrays.h"
#include "foundation/core/errors.h"
#include "foundation/core/points.h"
#include "foundation/variant/variant.h"
#include "platform/rect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class TAbstractDrawable;
class TDrawer;
class TDrawerSquare;
class TGeneralTransform;
class TStreamer;
class TViewport;
struct THitStru;

using TArrayOfDrawer = std::vector<TDrawer*>;
using TArrayOfAbstractDrawable = std::vector<TAbstractDrawable*>;

// A slot that the object's class leaves abstract was called.
CORVANE_DECLARE_EXCEPTION(EAbstractError, Exception);

// The stream signature of a drawable class.
enum TDrawableDiskSignature : uint8_t {
    ddsVoid0 = 0,
    ddsDrawableGroup = 1,
    ddsVoid2 = 2,
    ddsDrawablePoly = 3,
    ddsVoid4 = 4,
    ddsDrawableText = 5,
    dssVoid6 = 6,
    ddsDrawableBar = 7,
    ddsVoid8 = 8,
    ddsDrawablePie = 9,
    ddsDrawableShape = 10,
    ddsDrawableSymbol = 11,
};

// Where a text label sits.
enum TDrawablePosition : uint8_t { dpCENTROID = 0, dpMIDLINE = 1 };

// Bits of TAbstractDrawable::Flags.
inline constexpr uint32_t kFlagManualDrawer = 0x00000001;
inline constexpr uint32_t kFlagKeptByLayer = 0x20000000;
inline constexpr uint32_t kFlagMoved = 0x40000000;

// The base of every map object: its key values, its flags, and everything a layer asks of an
// object. Slots a class does not fill raise EAbstractError.
class TAbstractDrawable {
public:
    TAbstractDrawable() = default;
    TAbstractDrawable(const TAbstractDrawable&) = delete;
    TAbstractDrawable& operator=(const TAbstractDrawable&) = delete;
    virtual ~TAbstractDrawable();

    // Drawer property bits, the moved and manual-drawer bits and the layers' own bits.
    uint32_t Flags = 0;

    const TArrayOfVariant& Id() const { return m_id; }
    void SetId(const TArrayOfVariant& id) { m_id = id; }

    // A new object of this object's own class, filled by CopyContents.
    std::unique_ptr<TAbstractDrawable> MakeClone() const;

    bool FlagsAll(uint32_t mask) const { return (Flags & mask) == mask; }
    bool FlagsAny(uint32_t mask) const { return (Flags & mask) != 0; }
    void SetAbsoluteFlags(uint32_t mask, bool value);
    // As SetAbsoluteFlags, limited to the supported properties and the manual, kept and moved bits.
    void SetSupportedFlags(uint32_t mask, bool value);
    bool HasManualDrawer() const { return FlagsAny(kFlagManualDrawer); }

    // Move an object in screen state so that its box's left-bottom corner, or its centre, is at p.
    void iSetPosLeftTop(TViewport* vp, TPoint p);
    void iSetPosCenter(TViewport* vp, TPoint p);

    // Slots, in their order.
    virtual uint32_t SupportedProps() const;
    // Dest receives a copy of the keys and flags; descendants copy their own state.
    virtual void CopyContents(TAbstractDrawable& dest) const;
    // Flags, the key count and the keys as variants.
    virtual void SaveToStreamer(TStreamer& s) const;
    virtual void LoadFromStreamer(TStreamer& s);
    virtual TDoublePoint AbstractPosition() const;
    virtual TArrayOfDrawer GetDrawers() const;
    virtual void SetDrawers(const TArrayOfDrawer& value);
    virtual void SetDrawersOne(TDrawer* value);
    virtual void OverrideDrawersProps(const TArrayOfDrawer& source, uint32_t mask);
    virtual void ReplaceDrawers(const TArrayOfDrawer& oldD, const TArrayOfDrawer& newD);
    virtual void FixupDrawers();
    virtual void DefixupDrawers(TDrawerSquare& ds);
    virtual void Draw(TViewport* vp);
    virtual TRect EnclosingAllBox(TViewport* vp);
    virtual void DrawFrame(TViewport* vp);
    virtual void DrawNodes(TViewport* vp, int lgHalfSize, bool drawArrows);
    virtual void DrawSelectedNodes(TViewport* vp, int lgHalfSize, const TArrayOfInteger& nodes);
    virtual void DrawBridges(TViewport* vp);
    virtual bool IsVisible(TGeneralTransform* proj, const TRect* lmBox, const TDoubleBox* geoBox,
                           TViewport* vp);
    virtual bool HitTest(TGeneralTransform* proj, const THitStru& hit);
    virtual TArrayOfInteger HitTestNodes(TGeneralTransform* proj, const THitStru& hit);
    virtual int HitTestLines(TGeneralTransform* proj, const THitStru& hit);
    virtual bool TransformForDrawing(TGeneralTransform* proj, TViewport* vp);
    virtual void iOffset(TPoint o);
    virtual void ExpandGeoBox(TDoubleBox& box) const;
    virtual void ExpandOutlayers(TOutlayers& outlayers) const;
    virtual void ExpandScrBox(TGeneralTransform* proj, TRect& box);
    virtual void MoveTo(TDoublePoint geoCenter);
    virtual bool TranslateRotate(double dCx, double dCy, double angleSin, double angleCos,
                                 const TDoublePoint* elasticCenter, const TArrayOfInteger& nodes,
                                 TGeneralTransform* proj);
    virtual void InsertNodes(const TArrayOfCoordPoint& g, int afterNode, bool watchDirection,
                             bool computecBoxAndSub);
    virtual void AppendNodes(const TArrayOfCoordPoint& g, bool watchDirection,
                             bool computecBoxAndSub);
    virtual bool DeleteNodes(const TArrayOfInteger& nodes, int npLimit);
    virtual void DeleteLastNode();
    virtual bool ClosePolygon();

protected:
    // A plain new object of exactly this object's class; every concrete class overrides it.
    virtual std::unique_ptr<TAbstractDrawable> NewOfSameClass() const = 0;
    [[noreturn]] void RaiseAbstract(const char* slot) const;

private:
    TArrayOfVariant m_id;
};

} // namespace corvane
