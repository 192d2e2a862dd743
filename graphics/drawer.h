#pragma once

#include "foundation/core/errors.h"
#include "foundation/io/stream.h"
#include "platform/gdi_objects.h"
#include "platform/rect.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class Dc;
class TDrawer;
class TStreamer;
class TViewport;

using TArrayOfDrawer = std::vector<TDrawer*>;

// A drawer class or a drawer table used in a way that cannot work.
CORVANE_DECLARE_EXCEPTION(EDrawerError, Exception);
// A stored drawer signature that names no drawer class, or a class that is never stored.
CORVANE_DECLARE_EXCEPTION(EDrawerSignatureError, EStreamError);

// The generic drawer properties: each one bit, in the masks of SupportedProps and in the Flags of
// map objects.
inline constexpr uint32_t kPropTransparency = 0x8;
inline constexpr uint32_t kPropLineColor = 0x10;
inline constexpr uint32_t kPropLineWidth = 0x20;
inline constexpr uint32_t kPropLineStyle = 0x40;
inline constexpr uint32_t kPropLineContoured = 0x80;
inline constexpr uint32_t kPropLineShadeColor = 0x100;
inline constexpr uint32_t kPropFillColor = 0x1000;
inline constexpr uint32_t kPropFillBackColor = 0x2000;
inline constexpr uint32_t kPropFillStyle = 0x4000;
inline constexpr uint32_t kPropFillBitmap = 0x8000;
inline constexpr uint32_t kPropTextSpacing = 0x20000; // character and line spacing together
inline constexpr uint32_t kPropTextAlign = 0x40000;
inline constexpr uint32_t kPropFontFace = 0x80000;
inline constexpr uint32_t kPropFontSize = 0x100000;
inline constexpr uint32_t kPropFontStyles = 0x200000;
inline constexpr uint32_t kPropFontCharset = 0x400000;
inline constexpr uint32_t kPropSymbol = 0x1000000;
inline constexpr uint32_t kPropShapeStyle = 0x2000000;
inline constexpr uint32_t kPropShapeWidth = 0x4000000;
inline constexpr uint32_t kPropShapeHeight = 0x8000000;
// Every property bit, in bit order.
inline constexpr uint32_t kDrawerPropBits[] = {
    kPropTransparency,   kPropLineColor, kPropLineWidth,     kPropLineStyle,  kPropLineContoured,
    kPropLineShadeColor, kPropFillColor, kPropFillBackColor, kPropFillStyle,  kPropFillBitmap,
    kPropTextSpacing,    kPropTextAlign, kPropFontFace,      kPropFontSize,   kPropFontStyles,
    kPropFontCharset,    kPropSymbol,    kPropShapeStyle,    kPropShapeWidth, kPropShapeHeight};

// The set of font styles.
using TFontStyles = uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

enum TAreaFillLattice : int32_t { aflRECTANGULAR = 0, aflTRIANGULAR = 1, aflRANDOM = 2 };
enum TShapeDrawerStyle : int32_t { sdsDOT = 0, sdsTRIANGLE = 1, sdsRECT = 2, sdsCIRCLE = 3 };

// Fill styles: the values of TAreaFillStyle::Pattern other than the pattern numbers 1..127.
inline constexpr int32_t kPatternHatch = -2;
inline constexpr int32_t kPatternLattice = -1;
inline constexpr int32_t kPatternNone = 0;
inline constexpr int32_t kPatternSolid = 15;

struct TAreaFillSymbol {
    int32_t Character = 0;
    QString Face;
    double PtSize = 0;
    TFontStyles Styles = 0;
    int32_t Charset = 0;

    friend bool operator==(const TAreaFillSymbol&, const TAreaFillSymbol&) = default;
};
struct TAreaFillLine {
    double xWidth = 0; // millimetres
    int32_t xStyle = 0;

    friend bool operator==(const TAreaFillLine&, const TAreaFillLine&) = default;
};
struct TAreaFillHatch {
    int32_t lmSeparation1 = 0;
    TAreaFillLattice Lattice = aflRECTANGULAR;
    TAreaFillSymbol Symbol;
    int32_t Angle1 = 0; // hundredths of a degree clockwise from the vertical
    int32_t Angle2 = 0;
    int32_t lmSeparation2 = 0;
    TAreaFillLine Line1;
    TAreaFillLine Line2;
    bool DoubleLine = false;

    friend bool operator==(const TAreaFillHatch&, const TAreaFillHatch&) = default;
};
struct TAreaFillStyle {
    int32_t Pattern = 0;
    TAreaFillHatch Hatch;

    friend bool operator==(const TAreaFillStyle&, const TAreaFillStyle&) = default;
};

// The look of a selected object and what it replaced.
struct TOverrideDrawerStru {
    TColorRef Color = 0;
    TColorRef LineColor = 0;
    TColorRef FillBackColor = 0;
    int32_t FillPattern = 0;
    bool Transparency = false;

    friend bool operator==(const TOverrideDrawerStru&, const TOverrideDrawerStru&) = default;
};
using TArrayOfOverrideDrawerStru = std::vector<TOverrideDrawerStru>;

// The scratch reference of a drawer while streaming or copying: a drawer (the copy of this one
// when a layer is copied) or a 1-based column and row in a drawer table, which objects store as
// one Int32 (column in the low word).
struct TDrawerFixup {
    TDrawer* AsPointer = nullptr;
    uint16_t c = 0;
    uint16_t r = 0;

    int32_t AsInteger() const { return int32_t(uint32_t(c) | (uint32_t(r) << 16)); }
    static TDrawerFixup FromInteger(int32_t v) {
        return TDrawerFixup{nullptr, uint16_t(uint32_t(v) & 0xFFFF), uint16_t(uint32_t(v) >> 16)};
    }
    static TDrawerFixup ColRow(uint16_t c, uint16_t r) { return TDrawerFixup{nullptr, c, r}; }

    friend bool operator==(const TDrawerFixup&, const TDrawerFixup&) = default;
};

// Stored drawer signatures (Int32 before each drawer record in a drawer table).
enum class TDrawerDiskSignature : int32_t {
    ddsVoid0 = 0,
    ddsTextDrawer = 1,
    ddsVoid1 = 2,
    ddsSymbolDrawer = 3,
    ddsVoid2 = 4,
    ddsLineDrawer = 5,
    ddsVoid3 = 6,
    ddsAreaDrawer = 7,
    ddsVoid4 = 8,
    ddsVoid5 = 9,
    ddsShapeDrawer = 10,
};

// The class reference of the drawer family: what the class functions and virtual constructors
// of a class answer.
struct TDrawerClassInfo {
    const char* Name;
    uint32_t SupportedProps;
    // Negative for a class that is never stored.
    int32_t DiskSignature;
    std::unique_ptr<TDrawer> (*Create)();
    std::unique_ptr<TDrawer> (*CreateDefault)();
};
using TDrawerClass = const TDrawerClassInfo*;

// The virtual constructors of a class's TDrawerClassInfo.
template <class T> std::unique_ptr<TDrawer> CreateDrawerOf() {
    return std::make_unique<T>();
}
template <class T> std::unique_ptr<TDrawer> CreateDefaultDrawerOf() {
    return T::CreateDefault();
}

// The class of a stored signature; EDrawerSignatureError for a void or unknown one, so that no
// drawer of an undefined class is ever made.
TDrawerClass DrawerClassOfSignature(int32_t signature);

// A drawing style shared by map objects and counted by reference; the drawer tables free
// drawers whose count is 0, nothing frees itself. Every property of every kind is reachable
// through the generic accessors; those a class does not support do nothing and read as zero.
// Between Prepare and UnPrepare a drawer holds the graphics objects of one viewport.
class TDrawer {
public:
    TDrawer(const TDrawer&) = delete;
    TDrawer& operator=(const TDrawer&) = delete;
    virtual ~TDrawer();

    static TDrawerClass Class();
    virtual TDrawerClass ClassType() const = 0;
    uint32_t SupportedProps() const { return ClassType()->SupportedProps; }
    // Whether the class has any of the properties of prop.
    bool Supports(uint32_t prop) const { return (SupportedProps() & prop) != 0; }
    TDrawerDiskSignature DiskSignature() const;

    // A new drawer of this one's class with this one's contents.
    std::unique_ptr<TDrawer> MakeClone() const;
    // Dest unprepared, with this drawer's colour, transparency and fixup, and the fields of this
    // drawer's kind that Dest's kind shares. The reference count is not copied.
    virtual void CopyContents(TDrawer& Dest) const;

    bool InUse() const { return Prepared; }
    uint32_t RefCount() const { return fRefCount; }
    void AddRef() { ++fRefCount; }
    void ClearRef() { fRefCount = 0; }
    TDrawerFixup Fixup;
    TColorRef Color() const { return fColor; }
    void SetColor(TColorRef c) { fColor = c; }
    // Drawn in not-xor mode (temporary drawing).
    bool Inverted = false;

    // Generic properties.
    bool pTransparency() const { return fTransparency; }
    virtual void SetTransparency(bool v);
    virtual TColorRef pLineColor() const;
    virtual void SetLineColor(TColorRef v);
    virtual double pLineWidth() const;
    virtual void SetLineWidth(double v);
    virtual int32_t pLineStyle() const;
    virtual void SetLineStyle(int32_t v);
    virtual bool pLineContoured() const;
    virtual void SetLineContoured(bool v);
    virtual TColorRef pLineShadeColor() const;
    virtual void SetLineShadeColor(TColorRef v);
    virtual TColorRef pFillColor() const;
    virtual void SetFillColor(TColorRef v);
    virtual TColorRef pFillBackColor() const;
    virtual void SetFillBackColor(TColorRef v);
    virtual TAreaFillStyle pFillStyle() const;
    virtual void SetFillStyle(const TAreaFillStyle& v);
    virtual QString pFillBitmap() const;
    virtual void SetFillBitmap(const QString& v);
    virtual int32_t pTextCharSpacing() const;
    virtual void SetTextCharSpacing(int32_t v);
    virtual int32_t pTextLineSpacing() const;
    virtual void SetTextLineSpacing(int32_t v);
    virtual int32_t pTextAlign() const;
    virtual void SetTextAlign(int32_t v);
    virtual QString pFontFace() const;
    virtual void SetFontFace(const QString& v);
    virtual double pFontSize() const;
    virtual void SetFontSize(double v);
    virtual TFontStyles pFontStyles() const;
    virtual void SetFontStyles(TFontStyles v);
    virtual int32_t pFontCharset() const;
    virtual void SetFontCharset(int32_t v);
    virtual int32_t pSymbol() const;
    virtual void SetSymbol(int32_t v);
    virtual TShapeDrawerStyle pShapeStyle() const;
    virtual void SetShapeStyle(TShapeDrawerStyle v);
    virtual double pShapeHeight() const;
    virtual double pShapeWidth() const;
    virtual void SetShapeHeight(double v);
    virtual void SetShapeWidth(double v);

    // Copies the properties of Mask that both drawers have, in bit order.
    void CopyProps(uint32_t Mask, TDrawer& Dest) const;
    // Of the properties both drawers have, those whose values are equal (Same) or differ.
    uint32_t CompareProps(const TDrawer& X, bool Same) const;
    // Puts the look of a selected object on the drawer and returns what it replaced.
    TOverrideDrawerStru OverrideForSelection(const TOverrideDrawerStru& NewProps);
    void RevokeForSelection(const TOverrideDrawerStru& OldProps);

    virtual void Prepare(TViewport& VP) = 0;
    virtual void UnPrepare(TViewport& VP) = 0;
    // The raster operation: not-xor when Inverted, else mask when transparent, else copy.
    virtual void Select(TViewport& VP);
    // A sample of the drawer over the logical rectangle; the drawer must be prepared.
    void DrawSample(TViewport& VP, const TRect& Rect);
    // A sample in a pixel rectangle of a canvas (legends, style lists); false, drawing nothing,
    // when the drawer is prepared already.
    bool DrawSampleOnCanvas(Dc& Canvas, const TRect& Rect, bool SaveAndRestore);

    // The drawer record; its class is stored by the drawer table, not here. Both follow the
    // stream's version.
    void SaveToStreamer(TStreamer& S) const;
    void LoadFromStreamer(TStreamer& S);

protected:
    TDrawer() = default;
    TDrawer(TColorRef AColor, bool ATransparency);

    // From this version a record holds the whole fill style of an area drawer, before it only
    // the pattern.
    static constexpr int32_t kFullFillStyleVersion = 208;
    // Fill styles of stored records: the area kinds read and write more than the pattern.
    virtual void SaveFillStyle(TStreamer& S) const;
    virtual void LoadFillStyle(TStreamer& S);

    bool Prepared = false;
    uint32_t fRefCount = 1;
    bool fTransparency = false;
    TColorRef fColor = 0;
};

// The size in logical units of a length in tenths of a millimetre, unrounded: the viewport's
// resolution, in device pixels (mapping mode 1) divided by the mean pixel size.
double LmToLogical(const TViewport& VP, double lm);

} // namespace corvane
