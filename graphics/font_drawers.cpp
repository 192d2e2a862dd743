/*
 * Implements the font drawers: a base that turns face, point size and styles into a font record
 * for a viewport, a text drawer that adds spacing, and a symbol drawer for one character. Each
 * class publishes one static class record through Class(). CopyContents chains down the hierarchy,
 * so a copy into a more derived drawer also takes the derived fields. Prepare must run before
 * Select, because Select uses the Font, spacing and HalfSize that Prepare computes; UnPrepare then
 * selects the system font back.
 */
#include "graphics/font_drawers.h"

#include "graphics/gdi_routines.h"
#include "graphics/viewport.h"
#include "platform/dc.h"

namespace corvane {

namespace {

constexpr int32_t kEastEuropeanCharset = 238;
constexpr int32_t kSymbolFontCharset = 2;
constexpr double kDefaultPtSize = 10;
constexpr int32_t kDefaultLineSpacing = -20;
constexpr int32_t kDefaultSymbol = 164;

} // namespace

TAbstractFontDrawer::TAbstractFontDrawer(TColorRef AColor, bool ATransparency, const QString& AFace,
                                         int32_t ACharset, double AptSize, TFontStyles AStyles)
    : TDrawer(AColor, ATransparency), fFace(AFace), fPtSize(AptSize), fStyles(AStyles),
      fCharset(ACharset) {}

std::unique_ptr<TAbstractFontDrawer> TAbstractFontDrawer::CreateDefault() {
    return std::make_unique<TAbstractFontDrawer>(kBlack, false, QStringLiteral("Arial"),
                                                 kEastEuropeanCharset, kDefaultPtSize, 0);
}

TDrawerClass TAbstractFontDrawer::Class() {
    // This is a function-local static, so every call returns the same address.
    static const TDrawerClassInfo info{"TAbstractFontDrawer", 0x7C0018, -1,
                                       CreateDrawerOf<TAbstractFontDrawer>,
                                       CreateDefaultDrawerOf<TAbstractFontDrawer>};
    return &info;
}

void TAbstractFontDrawer::CopyContents(TDrawer& Dest) const {
    TDrawer::CopyContents(Dest);
    // The font fields are copied only when Dest is this kind of drawer or derived from it; any
    // other drawer gets just the base contents.
    if (auto* d = dynamic_cast<TAbstractFontDrawer*>(&Dest)) {
        d->fFace = fFace;
        d->fPtSize = fPtSize;
        d->fStyles = fStyles;
        d->fCharset = fCharset;
        d->fTextAlign = fTextAlign;
    }
}

void TAbstractFontDrawer::Prepare(TViewport& VP) {
    // The height is the point size in the viewport's logical units. Bold, italic and underline
    // pass through; strike-out does not.
    Font = CreateGDIFont(fFace, uint8_t(fCharset), VP.Pt2Logical(fPtSize), 0, fStyles & fsBold,
                         fStyles & fsItalic, fStyles & fsUnderline);
    Prepared = true;
}

void TAbstractFontDrawer::UnPrepare(TViewport& VP) {
    // Puts the system font back and zeroes the character spacing that TTextDrawer::Select sets, so
    // the context stops using this drawer's font.
    VP.DC->SelectFont(SystemFont());
    VP.DC->SetTextCharacterExtra(0);
    Prepared = false;
}

std::unique_ptr<TTextDrawer> TTextDrawer::CreateDefault() {
    auto d = std::make_unique<TTextDrawer>(kBlack, false, QStringLiteral("Arial"),
                                           kEastEuropeanCharset, kDefaultPtSize, 0);
    d->fPctLineSpacing = kDefaultLineSpacing;
    return d;
}

TDrawerClass TTextDrawer::Class() {
    static const TDrawerClassInfo info{
        "TTextDrawer", 0x7E0018, int32_t(TDrawerDiskSignature::ddsTextDrawer),
        CreateDrawerOf<TTextDrawer>, CreateDefaultDrawerOf<TTextDrawer>};
    return &info;
}

void TTextDrawer::CopyContents(TDrawer& Dest) const {
    TAbstractFontDrawer::CopyContents(Dest);
    if (auto* d = dynamic_cast<TTextDrawer*>(&Dest)) {
        d->logCharSpacing = logCharSpacing;
        d->fPctCharSpacing = fPctCharSpacing;
        d->fPctLineSpacing = fPctLineSpacing;
        d->logLineSpacing = logLineSpacing;
    }
}

void TTextDrawer::Prepare(TViewport& VP) {
    TAbstractFontDrawer::Prepare(VP);
    // Spacings are percentages of the point size: at 10 pt, a line spacing of -20 gives -2 pt,
    // which is then converted to logical units.
    logCharSpacing = VP.Pt2Logical(fPtSize * fPctCharSpacing / 100);
    logLineSpacing = VP.Pt2Logical(fPtSize * fPctLineSpacing / 100);
}

void TTextDrawer::Select(TViewport& VP) {
    TDrawer::Select(VP);
    Dc& dc = *VP.DC;
    dc.SelectFont(Font);
    dc.SetTextColor(fColor);
    // Transparent, so glyphs are drawn without a filled box behind them.
    dc.SetBkMode(bmTransparent);
    dc.SetTextCharacterExtra(logCharSpacing);
}

TSymbolDrawer::TSymbolDrawer(TColorRef AColor, bool ATransparency, const QString& AFace,
                             double AptSize, TFontStyles AStyles, int32_t ASymbol)
    : TAbstractFontDrawer(AColor, ATransparency, AFace, kSymbolFontCharset, AptSize, AStyles),
      fSymbol(ASymbol) {}

std::unique_ptr<TSymbolDrawer> TSymbolDrawer::CreateDefault() {
    return std::make_unique<TSymbolDrawer>(kBlack, false, QStringLiteral("Wingdings"),
                                           kDefaultPtSize, 0, kDefaultSymbol);
}

TDrawerClass TSymbolDrawer::Class() {
    static const TDrawerClassInfo info{
        "TSymbolDrawer", 0x17C0018, int32_t(TDrawerDiskSignature::ddsSymbolDrawer),
        CreateDrawerOf<TSymbolDrawer>, CreateDefaultDrawerOf<TSymbolDrawer>};
    return &info;
}

void TSymbolDrawer::CopyContents(TDrawer& Dest) const {
    TAbstractFontDrawer::CopyContents(Dest);
    if (auto* d = dynamic_cast<TSymbolDrawer*>(&Dest))
        d->fSymbol = fSymbol;
}

QString TSymbolDrawer::SymbolText() const {
    return QString(QChar(char16_t(fSymbol)));
}

void TSymbolDrawer::Prepare(TViewport& VP) {
    TAbstractFontDrawer::Prepare(VP);
    // The font must be selected before GetTextExtent can measure the character, and it stays
    // selected afterwards. Halving is integer: an extent of 13 by 16 gives HalfSize (6, 8).
    Select(VP);
    const TSize extent = VP.DC->GetTextExtent(SymbolText());
    HalfSize = TPoint{extent.cx / 2, extent.cy / 2};
}

void TSymbolDrawer::Select(TViewport& VP) {
    TDrawer::Select(VP);
    VP.DC->SelectFont(Font);
    VP.DC->SetTextColor(fColor);
}

} // namespace corvane
