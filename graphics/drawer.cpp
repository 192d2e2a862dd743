/*
 * Base drawer: it holds the colour and transparency and answers every other property with a
 * neutral default that subclasses override according to their SupportedProps mask. Copying,
 * comparing and streaming all walk those property bits, so they work on any subclass. The streamed
 * record writes each supported property in a fixed order, with version-dependent parts.
 * OverrideForSelection and RevokeForSelection form a pair, and sample drawing brackets the drawer
 * with Prepare and UnPrepare.
 */
#include "graphics/drawer.h"

#include "foundation/io/streamer.h"
#include "graphics/area_drawers.h"
#include "graphics/drawer_sample.h"
#include "graphics/font_drawers.h"
#include "graphics/line_drawer.h"
#include "graphics/viewport.h"
#include "platform/dc.h"

namespace corvane {

namespace {

// Versions of the drawer record.
constexpr int32_t kWideStringVersion = 220;
// In records up to this version, pattern 63 meant the solid fill.
constexpr int32_t kLastOldSolidVersion = 202;
// Text alignment and spacings are stored only from this version on.
constexpr int32_t kTextLayoutVersion = 217;
constexpr int32_t kFirstLineOnlyContourVersion = 102;
constexpr int32_t kLastLineOnlyContourVersion = 209;

// In 102..209 the contour pair belongs to line drawers alone.
bool HasContourPair(const TDrawer& d, int32_t version) {
    if (version >= kFirstLineOnlyContourVersion && version <= kLastLineOnlyContourVersion)
        return d.ClassType() == TLineDrawer::Class();
    return d.Supports(kPropLineContoured);
}

// Booleans are stored as Int32 1 or 0, and any non-zero value reads back as true.
void WriteBool(TStreamer& S, bool v) {
    S.WriteInteger(v ? 1 : 0);
}

bool ReadBool(TStreamer& S) {
    return S.ReadInteger() != 0;
}

} // namespace

// Any other number, including one out of the enum's range, throws EDrawerSignatureError.
TDrawerClass DrawerClassOfSignature(int32_t signature) {
    switch (TDrawerDiskSignature(signature)) {
    case TDrawerDiskSignature::ddsTextDrawer:
        return TTextDrawer::Class();
    case TDrawerDiskSignature::ddsSymbolDrawer:
        return TSymbolDrawer::Class();
    case TDrawerDiskSignature::ddsLineDrawer:
        return TLineDrawer::Class();
    case TDrawerDiskSignature::ddsAreaDrawer:
        return TAreaDrawer::Class();
    case TDrawerDiskSignature::ddsShapeDrawer:
        return TShapeDrawer::Class();
    default:
        throw EDrawerSignatureError(QStringLiteral("Unknown drawer signature %1").arg(signature));
    }
}

// In text mapping mode the result is divided by the mean pixel size: lm 10 with Resolution 1 and
// pixels 2.5 by 2.5 gives 4. Other modes only multiply by Resolution.
double LmToLogical(const TViewport& VP, double lm) {
    if (VP.MapMode() == mmText)
        return lm * VP.Resolution() / ((VP.lmPixelWidth + VP.lmPixelHeight) / 2);
    return lm * VP.Resolution();
}

TDrawer::TDrawer(TColorRef AColor, bool ATransparency)
    : fTransparency(ATransparency), fColor(AColor) {}

TDrawer::~TDrawer() = default;

TDrawerClass TDrawer::Class() {
    // The disk signature -1 makes DiskSignature throw for a plain drawer.
    static const TDrawerClassInfo info{"TDrawer", kPropTransparency | kPropLineColor, -1, nullptr,
                                       nullptr};
    return &info;
}

TDrawerDiskSignature TDrawer::DiskSignature() const {
    const int32_t s = ClassType()->DiskSignature;
    if (s < 0)
        throw EDrawerSignatureError(QStringLiteral("Drawer class %1 is never stored")
                                        .arg(QLatin1String(ClassType()->Name)));
    return TDrawerDiskSignature(s);
}

// Creates an object of this drawer's class and fills it through the class's CopyContents.
std::unique_ptr<TDrawer> TDrawer::MakeClone() const {
    std::unique_ptr<TDrawer> d = ClassType()->Create();
    CopyContents(*d);
    return d;
}

void TDrawer::CopyContents(TDrawer& Dest) const {
    // The copy counts as unprepared; DrawSampleOnCanvas refuses to run while Prepared is set.
    Dest.Prepared = false;
    Dest.fColor = fColor;
    Dest.SetTransparency(fTransparency);
    Dest.Fixup = Fixup;
}

void TDrawer::SetTransparency(bool v) {
    fTransparency = v;
}
TColorRef TDrawer::pLineColor() const {
    return fColor;
}
void TDrawer::SetLineColor(TColorRef v) {
    fColor = v;
}
// From here on, the base answers zero or empty and ignores setters for every property beyond
// transparency and line colour.
double TDrawer::pLineWidth() const {
    return 0;
}
void TDrawer::SetLineWidth(double) {}
int32_t TDrawer::pLineStyle() const {
    return 0;
}
void TDrawer::SetLineStyle(int32_t) {}
bool TDrawer::pLineContoured() const {
    return false;
}
void TDrawer::SetLineContoured(bool) {}
TColorRef TDrawer::pLineShadeColor() const {
    return 0;
}
void TDrawer::SetLineShadeColor(TColorRef) {}
TColorRef TDrawer::pFillColor() const {
    return 0;
}
void TDrawer::SetFillColor(TColorRef) {}
TColorRef TDrawer::pFillBackColor() const {
    return 0;
}
void TDrawer::SetFillBackColor(TColorRef) {}
TAreaFillStyle TDrawer::pFillStyle() const {
    return TAreaFillStyle();
}
void TDrawer::SetFillStyle(const TAreaFillStyle&) {}
QString TDrawer::pFillBitmap() const {
    return QString();
}
void TDrawer::SetFillBitmap(const QString&) {}
int32_t TDrawer::pTextCharSpacing() const {
    return 0;
}
void TDrawer::SetTextCharSpacing(int32_t) {}
int32_t TDrawer::pTextLineSpacing() const {
    return 0;
}
void TDrawer::SetTextLineSpacing(int32_t) {}
int32_t TDrawer::pTextAlign() const {
    return 0;
}
void TDrawer::SetTextAlign(int32_t) {}
QString TDrawer::pFontFace() const {
    return QString();
}
void TDrawer::SetFontFace(const QString&) {}
double TDrawer::pFontSize() const {
    return 0;
}
void TDrawer::SetFontSize(double) {}
TFontStyles TDrawer::pFontStyles() const {
    return 0;
}
void TDrawer::SetFontStyles(TFontStyles) {}
int32_t TDrawer::pFontCharset() const {
    return 0;
}
void TDrawer::SetFontCharset(int32_t) {}
int32_t TDrawer::pSymbol() const {
    return 0;
}
void TDrawer::SetSymbol(int32_t) {}
TShapeDrawerStyle TDrawer::pShapeStyle() const {
    return sdsDOT;
}
void TDrawer::SetShapeStyle(TShapeDrawerStyle) {}
double TDrawer::pShapeHeight() const {
    return 0;
}
double TDrawer::pShapeWidth() const {
    return 0;
}
void TDrawer::SetShapeHeight(double) {}
void TDrawer::SetShapeWidth(double) {}

// Only bits in Mask that both drawers support are copied, in the order of kDrawerPropBits. A mask
// of line and fill colour, sent to a drawer supporting only line colour, copies just the line
// colour.
void TDrawer::CopyProps(uint32_t Mask, TDrawer& Dest) const {
    const uint32_t m = Mask & SupportedProps() & Dest.SupportedProps();
    for (const uint32_t bit : kDrawerPropBits) {
        if (!(m & bit))
            continue;
        switch (bit) {
        case kPropTransparency:
            Dest.SetTransparency(pTransparency());
            break;
        case kPropLineColor:
            Dest.SetLineColor(pLineColor());
            break;
        case kPropLineWidth:
            Dest.SetLineWidth(pLineWidth());
            break;
        case kPropLineStyle:
            Dest.SetLineStyle(pLineStyle());
            break;
        case kPropLineContoured:
            Dest.SetLineContoured(pLineContoured());
            break;
        case kPropLineShadeColor:
            Dest.SetLineShadeColor(pLineShadeColor());
            break;
        case kPropFillColor:
            Dest.SetFillColor(pFillColor());
            break;
        case kPropFillBackColor:
            Dest.SetFillBackColor(pFillBackColor());
            break;
        case kPropFillStyle:
            Dest.SetFillStyle(pFillStyle());
            break;
        case kPropFillBitmap:
            Dest.SetFillBitmap(pFillBitmap());
            break;
        case kPropTextSpacing:
            Dest.SetTextCharSpacing(pTextCharSpacing());
            Dest.SetTextLineSpacing(pTextLineSpacing());
            break;
        case kPropTextAlign:
            Dest.SetTextAlign(pTextAlign());
            break;
        case kPropFontFace:
            Dest.SetFontFace(pFontFace());
            break;
        case kPropFontSize:
            Dest.SetFontSize(pFontSize());
            break;
        case kPropFontStyles:
            Dest.SetFontStyles(pFontStyles());
            break;
        case kPropFontCharset:
            Dest.SetFontCharset(pFontCharset());
            break;
        case kPropSymbol:
            Dest.SetSymbol(pSymbol());
            break;
        case kPropShapeStyle:
            Dest.SetShapeStyle(pShapeStyle());
            break;
        case kPropShapeWidth:
            Dest.SetShapeWidth(pShapeWidth());
            break;
        case kPropShapeHeight:
            Dest.SetShapeHeight(pShapeHeight());
            break;
        }
    }
}

// Bits outside the properties both drawers support are never set. If both support line and fill
// colour and only the fill differs, Same gives the line bit and !Same gives the fill bit. Fill
// styles are compared by Pattern alone.
uint32_t TDrawer::CompareProps(const TDrawer& X, bool Same) const {
    const uint32_t common = SupportedProps() & X.SupportedProps();
    uint32_t equal = 0;
    const auto test = [&](uint32_t bit, bool eq) {
        if ((common & bit) && eq)
            equal |= bit;
    };
    test(kPropTransparency, pTransparency() == X.pTransparency());
    test(kPropLineColor, pLineColor() == X.pLineColor());
    test(kPropLineWidth, pLineWidth() == X.pLineWidth());
    test(kPropLineStyle, pLineStyle() == X.pLineStyle());
    test(kPropLineContoured, pLineContoured() == X.pLineContoured());
    test(kPropLineShadeColor, pLineShadeColor() == X.pLineShadeColor());
    test(kPropFillColor, pFillColor() == X.pFillColor());
    test(kPropFillBackColor, pFillBackColor() == X.pFillBackColor());
    test(kPropFillStyle, pFillStyle().Pattern == X.pFillStyle().Pattern);
    test(kPropFillBitmap, pFillBitmap() == X.pFillBitmap());
    // Both spacings must agree, or a common drawer would overwrite a differing one.
    test(kPropTextSpacing,
         pTextCharSpacing() == X.pTextCharSpacing() && pTextLineSpacing() == X.pTextLineSpacing());
    test(kPropTextAlign, pTextAlign() == X.pTextAlign());
    test(kPropFontFace, pFontFace() == X.pFontFace());
    test(kPropFontSize, pFontSize() == X.pFontSize());
    test(kPropFontStyles, pFontStyles() == X.pFontStyles());
    test(kPropFontCharset, pFontCharset() == X.pFontCharset());
    test(kPropSymbol, pSymbol() == X.pSymbol());
    test(kPropShapeStyle, pShapeStyle() == X.pShapeStyle());
    test(kPropShapeWidth, pShapeWidth() == X.pShapeWidth());
    test(kPropShapeHeight, pShapeHeight() == X.pShapeHeight());
    return Same ? equal : common & ~equal;
}

// Returns the values it replaces, for a later RevokeForSelection. fColor is set before
// SetFillBackColor, so the back colour takes the new colour. Transparency is forced off, and the
// pattern changes only for drawers with a fill style.
TOverrideDrawerStru TDrawer::OverrideForSelection(const TOverrideDrawerStru& NewProps) {
    TOverrideDrawerStru old;
    old.Color = fColor;
    old.LineColor = pLineColor();
    old.Transparency = pTransparency();
    old.FillBackColor = pFillBackColor();
    const bool filled = Supports(kPropFillStyle);
    if (filled)
        old.FillPattern = pFillStyle().Pattern;
    fColor = NewProps.Color;
    SetLineColor(NewProps.LineColor);
    SetTransparency(false);
    SetFillBackColor(fColor);
    if (filled) {
        TAreaFillStyle fs = pFillStyle();
        fs.Pattern = NewProps.FillPattern;
        SetFillStyle(fs);
    }
    return old;
}

// Transparency is restored last, after the colours and the pattern.
void TDrawer::RevokeForSelection(const TOverrideDrawerStru& OldProps) {
    fColor = OldProps.Color;
    SetLineColor(OldProps.LineColor);
    SetFillBackColor(OldProps.FillBackColor);
    if (Supports(kPropFillStyle)) {
        TAreaFillStyle fs = pFillStyle();
        fs.Pattern = OldProps.FillPattern;
        SetFillStyle(fs);
    }
    SetTransparency(OldProps.Transparency);
}

void TDrawer::Select(TViewport& VP) {
    // Inverted takes precedence over transparency.
    VP.DC->SetROP2(Inverted ? r2NotXorPen : fTransparency ? r2MaskPen : r2CopyPen);
}

void TDrawer::DrawSample(TViewport& VP, const TRect& Rect) {
    DrawDrawerSample(*this, VP, Rect);
}

// Returns false without drawing when the drawer is already prepared. The guards are destroyed in
// reverse order, so UnPrepare runs first, then the viewport goes, then the context is restored,
// even when drawing throws.
bool TDrawer::DrawSampleOnCanvas(Dc& Canvas, const TRect& Rect, bool SaveAndRestore) {
    if (Prepared)
        return false;
    // Saved before the viewport touches the context, so that the canvas comes back whole.
    struct TCanvasState {
        Dc& Canvas;
        int32_t Saved;
        ~TCanvasState() {
            // SaveDC returning 0, or no save being requested, leaves nothing to restore.
            if (Saved > 0)
                Canvas.RestoreDC(Saved);
        }
    } state{Canvas, SaveAndRestore ? Canvas.SaveDC() : 0};
    TViewport vp(Canvas);
    // The logical origin is the centre of Rect.
    vp.SetMapping(mmAnisotropic, (Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2);
    vp.SetZoom(1.0);
    // The clip is one pixel wider and taller than Rect so that its right column and bottom row are
    // included.
    vp.SetClipRect(vp.Px2LogicalRect(TRect{Rect.Left, Rect.Top, Rect.Right + 1, Rect.Bottom + 1}));
    Prepare(vp);
    struct TUnprepare {
        TDrawer& D;
        TViewport& VP;
        ~TUnprepare() { D.UnPrepare(VP); }
    } unprepare{*this, vp};
    DrawSample(vp, vp.Px2LogicalRect(Rect));
    return true;
}

// Only the pattern is stored; the hatch settings are not.
void TDrawer::SaveFillStyle(TStreamer& S) const {
    S.WriteInteger(pFillStyle().Pattern);
}

void TDrawer::LoadFillStyle(TStreamer& S) {
    TAreaFillStyle fs;
    fs.Pattern = S.ReadInteger();
    // Up to 202 pattern 63 was the solid fill.
    if (fs.Pattern == 63 && S.Version <= kLastOldSolidVersion)
        fs.Pattern = kPatternSolid;
    // Since hatches are not stored, every loaded style gets these fixed hatch values.
    fs.Hatch.lmSeparation1 = 50;
    fs.Hatch.lmSeparation2 = 50;
    fs.Hatch.Lattice = aflRECTANGULAR;
    fs.Hatch.Angle1 = 0;
    fs.Hatch.Angle2 = 9000;
    fs.Hatch.DoubleLine = false;
    SetFillStyle(fs);
}

// The write order must mirror LoadFromStreamer exactly. Font styles go as four bytes: bold,
// italic, underline, strike-out. The contour pair always comes last.
void TDrawer::SaveToStreamer(TStreamer& S) const {
    const int32_t v = S.Version;
    // Strings follow the stream's version both ways, so a record written for an old version
    // reads back.
    const auto writeString = [&](const QString& s) {
        // Below version 220, strings are written as single-byte text.
        if (v < kWideStringVersion)
            S.WriteANSIString(s);
        else
            S.WriteWidestring(s);
    };
    const uint32_t m = SupportedProps();
    if (m & kPropTransparency)
        WriteBool(S, pTransparency());
    if (m & kPropLineColor)
        S.WriteLongword(pLineColor());
    if (m & kPropLineWidth)
        S.WriteDoubleLegacy(pLineWidth());
    if (m & kPropLineStyle)
        S.WriteInteger(pLineStyle());
    if (m & kPropFillStyle)
        SaveFillStyle(S);
    if (m & kPropFillColor)
        S.WriteLongword(pFillColor());
    if (m & kPropFillBackColor)
        S.WriteLongword(pFillBackColor());
    if (m & kPropFillBitmap)
        writeString(pFillBitmap());
    if (v >= kTextLayoutVersion) {
        if (m & kPropTextAlign)
            S.WriteInteger(pTextAlign());
        if (m & kPropTextSpacing) {
            S.WriteInteger(pTextCharSpacing());
            S.WriteInteger(pTextLineSpacing());
        }
    }
    if (m & kPropFontFace)
        writeString(pFontFace());
    if (m & kPropFontSize)
        S.WriteDoubleLegacy(pFontSize());
    if (m & kPropFontStyles) {
        const TFontStyles st = pFontStyles();
        for (const TFontStyles f : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
            S.WriteByte((st & f) ? 1 : 0);
    }
    if (m & kPropFontCharset)
        S.WriteInteger(pFontCharset());
    if (m & kPropSymbol)
        S.WriteInteger(pSymbol());
    if (m & kPropShapeStyle)
        S.WriteInteger(pShapeStyle());
    if (m & kPropShapeWidth)
        S.WriteDoubleLegacy(pShapeWidth());
    if (m & kPropShapeHeight)
        S.WriteDoubleLegacy(pShapeHeight());
    if (HasContourPair(*this, v)) {
        WriteBool(S, pLineContoured());
        S.WriteLongword(pLineShadeColor());
    }
}

// Reads in the same order as SaveToStreamer. Before version 217, alignment and spacings are not
// read, so the drawer keeps its current values.
void TDrawer::LoadFromStreamer(TStreamer& S) {
    const int32_t v = S.Version;
    const uint32_t m = SupportedProps();
    if (m & kPropTransparency)
        SetTransparency(ReadBool(S));
    if (m & kPropLineColor)
        SetLineColor(S.ReadLongword());
    if (m & kPropLineWidth)
        SetLineWidth(S.ReadDoubleLegacy());
    if (m & kPropLineStyle)
        SetLineStyle(S.ReadInteger());
    if (m & kPropFillStyle)
        LoadFillStyle(S);
    if (m & kPropFillColor)
        SetFillColor(S.ReadLongword());
    if (m & kPropFillBackColor)
        SetFillBackColor(S.ReadLongword());
    if (m & kPropFillBitmap)
        SetFillBitmap(S.ReadString(kWideStringVersion));
    if (v >= kTextLayoutVersion) {
        if (m & kPropTextAlign)
            SetTextAlign(S.ReadInteger());
        if (m & kPropTextSpacing) {
            SetTextCharSpacing(S.ReadInteger());
            SetTextLineSpacing(S.ReadInteger());
        }
    }
    if (m & kPropFontFace)
        SetFontFace(S.ReadString(kWideStringVersion));
    if (m & kPropFontSize)
        SetFontSize(S.ReadDoubleLegacy());
    if (m & kPropFontStyles) {
        TFontStyles st = 0;
        for (const TFontStyles f : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
            if (S.ReadByte() != 0)
                st |= f;
        SetFontStyles(st);
    }
    if (m & kPropFontCharset)
        SetFontCharset(S.ReadInteger());
    if (m & kPropSymbol)
        SetSymbol(S.ReadInteger());
    if (m & kPropShapeStyle)
        SetShapeStyle(TShapeDrawerStyle(S.ReadInteger()));
    if (m & kPropShapeWidth)
        SetShapeWidth(S.ReadDoubleLegacy());
    if (m & kPropShapeHeight)
        SetShapeHeight(S.ReadDoubleLegacy());
    if (HasContourPair(*this, v)) {
        SetLineContoured(ReadBool(S));
        SetLineShadeColor(S.ReadLongword());
    }
}

} // namespace corvane
