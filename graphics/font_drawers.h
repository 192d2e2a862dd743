#pragma once

#include "graphics/drawer.h"
#include "platform/point.h"

namespace corvane {

// A font style: face, size in points, styles, character set and the alignment code of labels
// and symbols (low four bits horizontal, bits 4..7 vertical, bits 8..11 line alignment).
// Strike-out is stored and compared, never drawn.
class TAbstractFontDrawer : public TDrawer {
public:
    TAbstractFontDrawer() = default;
    TAbstractFontDrawer(TColorRef AColor, bool ATransparency, const QString& AFace,
                        int32_t ACharset, double AptSize, TFontStyles AStyles);
    // Black Arial, East European, 10 points.
    static std::unique_ptr<TAbstractFontDrawer> CreateDefault();

    static TDrawerClass Class();
    TDrawerClass ClassType() const override { return Class(); }
    void CopyContents(TDrawer& Dest) const override;

    int32_t TextAlign() const { return fTextAlign; }

    int32_t pTextAlign() const override { return fTextAlign; }
    void SetTextAlign(int32_t v) override { fTextAlign = v; }
    QString pFontFace() const override { return fFace; }
    void SetFontFace(const QString& v) override { fFace = v; }
    double pFontSize() const override { return fPtSize; }
    void SetFontSize(double v) override { fPtSize = v; }
    TFontStyles pFontStyles() const override { return fStyles; }
    void SetFontStyles(TFontStyles v) override { fStyles = v; }
    int32_t pFontCharset() const override { return fCharset; }
    void SetFontCharset(int32_t v) override { fCharset = v; }

    void Prepare(TViewport& VP) override;
    void UnPrepare(TViewport& VP) override;

    // Valid while prepared.
    TFont Font;

protected:
    QString fFace;
    double fPtSize = 0;
    TFontStyles fStyles = 0;
    int32_t fCharset = 0;
    int32_t fTextAlign = 0;
};

// The style of text labels: a font with character and line spacing in percent of its size.
class TTextDrawer : public TAbstractFontDrawer {
public:
    using TAbstractFontDrawer::TAbstractFontDrawer;
    // The font default with line spacing -20 %.
    static std::unique_ptr<TTextDrawer> CreateDefault();

    static TDrawerClass Class();
    TDrawerClass ClassType() const override { return Class(); }
    void CopyContents(TDrawer& Dest) const override;

    int32_t pTextCharSpacing() const override { return fPctCharSpacing; }
    void SetTextCharSpacing(int32_t v) override { fPctCharSpacing = v; }
    int32_t pTextLineSpacing() const override { return fPctLineSpacing; }
    void SetTextLineSpacing(int32_t v) override { fPctLineSpacing = v; }

    void Prepare(TViewport& VP) override;
    // The font, the colour, a transparent background and the character spacing.
    void Select(TViewport& VP) override;

    // Logical units, valid while prepared.
    int32_t logCharSpacing = 0;
    int32_t logLineSpacing = 0;

protected:
    int32_t fPctCharSpacing = 0;
    int32_t fPctLineSpacing = 0;
};

// The style of point marks and of symbol-lattice fills: one character of a symbol font.
class TSymbolDrawer : public TAbstractFontDrawer {
public:
    TSymbolDrawer() = default;
    // Character set 2 (symbol).
    TSymbolDrawer(TColorRef AColor, bool ATransparency, const QString& AFace, double AptSize,
                  TFontStyles AStyles, int32_t ASymbol);
    // Black Wingdings, 10 points, character 164.
    static std::unique_ptr<TSymbolDrawer> CreateDefault();

    static TDrawerClass Class();
    TDrawerClass ClassType() const override { return Class(); }
    void CopyContents(TDrawer& Dest) const override;

    int32_t Symbol() const { return fSymbol; }
    // The character as text: one UTF-16 unit.
    QString SymbolText() const;

    int32_t pSymbol() const override { return fSymbol; }
    void SetSymbol(int32_t v) override { fSymbol = v; }

    // Also measures the character into HalfSize.
    void Prepare(TViewport& VP) override;
    void Select(TViewport& VP) override;

    // Half the character's extent in logical units, valid while prepared.
    TPoint HalfSize;

protected:
    int32_t fSymbol = 0;
};

} // namespace corvane
