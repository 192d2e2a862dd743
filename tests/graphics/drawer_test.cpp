/*
 * Tests a drawer's properties and its stream record. Sample sets every property away from its
 * default, so a round trip that drops a field shows up. Records are written for several file
 * versions; each must have an exact byte count and read back fully, with fields that older
 * versions lack getting defaults. The later tests check class masks, disk signatures and defaults,
 * and the helpers that copy, compare, override, revoke, merge and interpolate drawers.
 */
#include "graphics/area_drawers.h"
#include "graphics/drawer_square.h"
#include "graphics/font_drawers.h"
#include "graphics/line_drawer.h"
#include "versioned_streamer.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::testing::VersionedMemStreamer;

namespace {

// Every drawer kind with every property away from its default.
std::unique_ptr<TDrawer> Sample(TDrawerClass cls) {
    // Setters are called even for properties the class does not support; the tests below compare
    // only through the class's supported mask.
    std::unique_ptr<TDrawer> d = cls->CreateDefault();
    d->SetTransparency(true);
    d->SetColor(0x123456);
    d->SetLineColor(0x010203);
    d->SetLineWidth(0.35);
    d->SetLineStyle(psDashDot);
    d->SetLineContoured(true);
    d->SetLineShadeColor(0xA0B0C0);
    d->SetFillColor(0x00FF00);
    d->SetFillBackColor(0x0000FF);
    TAreaFillStyle fs = d->pFillStyle();
    fs.Pattern = -2;
    fs.Hatch.lmSeparation1 = 31;
    fs.Hatch.lmSeparation2 = 77;
    fs.Hatch.Lattice = aflTRIANGULAR;
    fs.Hatch.Symbol = TAreaFillSymbol{0xAB, QStringLiteral("Symbol"), 7.5, fsItalic, 2};
    fs.Hatch.Angle1 = 3000;
    fs.Hatch.Angle2 = 12000;
    fs.Hatch.Line1 = TAreaFillLine{0.25, psDash};
    fs.Hatch.Line2 = TAreaFillLine{0.5, psDot};
    fs.Hatch.DoubleLine = true;
    d->SetFillStyle(fs);
    d->SetFillBitmap(QStringLiteral("tło.bmp"));
    d->SetTextCharSpacing(15);
    d->SetTextLineSpacing(-35);
    d->SetTextAlign(289);
    d->SetFontFace(QStringLiteral("Verdana"));
    d->SetFontSize(12.25);
    d->SetFontStyles(fsBold | fsStrikeOut);
    d->SetFontCharset(238);
    d->SetSymbol(0x4A);
    d->SetShapeStyle(sdsTRIANGLE);
    d->SetShapeWidth(2.5);
    d->SetShapeHeight(1.75);
    return d;
}

struct TRecordCase {
    TDrawerClass Class;
    int32_t Version;
    int64_t Bytes;
};

TEST(DrawerRecord, RoundTripsPerVersionWithItsByteCount) {
    // Byte counts by hand: Int32 flags and colours, 10-byte floats up to 220, single-byte strings
    // below 220, the whole fill style from 208, alignment and spacings from 217, the contour pair
    // of 102..209 for line drawers only.
    const TRecordCase cases[] = {
        {TTextDrawer::Class(), 200, 4 + 4 + (4 + 7) + 10 + 4 + 4},
        {TTextDrawer::Class(), 216, 4 + 4 + (4 + 7) + 10 + 4 + 4},
        {TTextDrawer::Class(), 220, 4 + 4 + 4 + 8 + (4 + 14) + 10 + 4 + 4},
        {TTextDrawer::Class(), 221, 4 + 4 + 4 + 8 + (4 + 14) + 8 + 4 + 4},
        {TSymbolDrawer::Class(), 205, 4 + 4 + (4 + 7) + 10 + 4 + 4 + 4},
        {TSymbolDrawer::Class(), 221, 4 + 4 + 4 + (4 + 14) + 8 + 4 + 4 + 4},
        {TLineDrawer::Class(), 200, 4 + 4 + 10 + 4 + 8},
        {TLineDrawer::Class(), 205, 4 + 4 + 10 + 4 + 8},
        {TLineDrawer::Class(), 221, 4 + 4 + 8 + 4 + 8},
        {TAreaDrawer::Class(), 200, 4 + 4 + 10 + 4 + 4 + 4 + 4 + (4 + 7)},
        {TAreaDrawer::Class(), 205, 4 + 4 + 10 + 4 + 4 + 4 + 4 + (4 + 7)},
        // Symbol record 4+4+(4+6)+10+4+4+4 = 40, line records 30 each.
        {TAreaDrawer::Class(), 216, 4 + 4 + 10 + 4 + (28 + 40 + 60) + 4 + 4 + (4 + 7) + 8},
        {TAreaDrawer::Class(), 220,
         4 + 4 + 10 + 4 + (28 + (4 + 4 + 4 + 16 + 10 + 12) + 60) + 8 + (4 + 14) + 8},
        {TAreaDrawer::Class(), 221,
         4 + 4 + 8 + 4 + (28 + (4 + 4 + 4 + 16 + 8 + 12) + 56) + 8 + (4 + 14) + 8},
        {TShapeDrawer::Class(), 205, 4 + 4 + 10 + 4 + 4 + 4 + 4 + (4 + 7) + 4 + 10 + 10},
        {TShapeDrawer::Class(), 221, 4 + 4 + 8 + 4 + (28 + 48 + 56) + 8 + (4 + 14) + 4 + 8 + 8 + 8},
    };
    for (const TRecordCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 v%2")
                         .arg(QLatin1String(c.Class->Name))
                         .arg(c.Version)
                         .toStdString());
        const std::unique_ptr<TDrawer> written = Sample(c.Class);
        auto s = VersionedMemStreamer(c.Version);
        written->SaveToStreamer(*s);
        // The reader must stop exactly where the writer stopped, otherwise the next record in the
        // same stream would be misread.
        const int64_t end = s->Position();
        EXPECT_EQ(end, c.Bytes);
        s->SetPosition(0);
        const std::unique_ptr<TDrawer> read = c.Class->Create();
        read->LoadFromStreamer(*s);
        EXPECT_EQ(s->Position(), end);

        // Properties a version does not store are left out of the comparison: text layout before
        // 217, and the contour pair in 102..209 for every drawer except the line drawer.
        uint32_t notStored = 0;
        if (c.Version < 217)
            notStored |= kPropTextAlign | kPropTextSpacing;
        if (c.Version >= 102 && c.Version <= 209 && c.Class != TLineDrawer::Class())
            notStored |= kPropLineContoured | kPropLineShadeColor;
        EXPECT_EQ(read->CompareProps(*written, false) & ~notStored, 0u);
        // Only from 208 does the record carry the whole fill style, so only then must the hatch
        // fields compare equal too.
        if (c.Version >= 208) {
            EXPECT_EQ(read->pFillStyle(), written->pFillStyle());
        }
    }
}

// Below 220 strings are written one byte per character, so a four-letter face takes 4 bytes after
// its length.
TEST(DrawerRecord, StringsOfOldVersionsAreSingleByteWindows1250) {
    TTextDrawer d;
    d.SetFontFace(QStringLiteral("Łódź"));
    auto s = VersionedMemStreamer(219);
    d.SaveToStreamer(*s);
    // At version 219 the font face begins after 4 + 4 + 4 + 8 bytes.
    s->SetPosition(4 + 4 + 4 + 8);
    EXPECT_EQ(s->ReadInteger(), 4);
    EXPECT_EQ(s->ReadByte(), 0xA3); // Ł in windows-1250
}

TEST(DrawerRecord, OldAreaRecordReadsWithTheDefaults) {
    // Built by hand: an area drawer of version 200 whose pattern 63 meant the solid fill.
    auto s = VersionedMemStreamer(200);
    s->WriteInteger(0);            // transparency
    s->WriteLongword(0x0000FF);    // border colour
    s->WriteDoubleLegacy(0.5);     // border width
    s->WriteInteger(psDash);       // border style
    s->WriteInteger(63);           // pattern
    s->WriteLongword(0x00FF00);    // fill colour
    s->WriteLongword(0xFFFFFF);    // back colour
    s->WriteANSIString(QString()); // bitmap
    const int64_t end = s->Position();
    s->SetPosition(0);

    auto d = std::make_unique<TAreaDrawer>();
    d->SetLineContoured(true);
    d->LoadFromStreamer(*s);
    EXPECT_EQ(s->Position(), end);
    const TAreaFillStyle fs = d->pFillStyle();
    // Pattern 63 of version 200 loads as kPatternSolid, and the hatch fields the record lacks take
    // the defaults.
    EXPECT_EQ(fs.Pattern, kPatternSolid);
    EXPECT_EQ(fs.Hatch.lmSeparation1, 50);
    EXPECT_EQ(fs.Hatch.lmSeparation2, 50);
    EXPECT_EQ(fs.Hatch.Lattice, aflRECTANGULAR);
    EXPECT_EQ(fs.Hatch.Angle1, 0);
    EXPECT_EQ(fs.Hatch.Angle2, 9000);
    EXPECT_FALSE(fs.Hatch.DoubleLine);
    // Fresh default lattice symbol and hatch pens.
    EXPECT_EQ(fs.Hatch.Symbol.Character, 164);
    EXPECT_EQ(fs.Hatch.Symbol.Face, QStringLiteral("Wingdings"));
    EXPECT_EQ(fs.Hatch.Line1, (TAreaFillLine{0.0, psSolid}));
    EXPECT_EQ(d->pLineColor(), 0x0000FFu);
    EXPECT_EQ(d->pLineWidth(), 0.5);
    EXPECT_EQ(d->pLineStyle(), psDash);
    // Version 200 holds no contour pair for areas: the flag stays as it was.
    EXPECT_TRUE(d->pLineContoured());

    // Pattern 63 of a later version is the bands pattern.
    auto later = VersionedMemStreamer(203);
    // Writing the same pattern at 203 keeps 63, so the mapping applies at 200 but not at 203.
    d->SetFillStyle(TAreaFillStyle{63, {}});
    d->SaveToStreamer(*later);
    later->SetPosition(0);
    TAreaDrawer again;
    again.LoadFromStreamer(*later);
    EXPECT_EQ(again.Pattern(), 63);
}

// Version 205 lies in 102..209, where the contour flag and shade colour are read back for line
// drawers.
TEST(DrawerRecord, Version205ReadsTheContourPairForLinesOnly) {
    TLineDrawer line(0x111111, false, psSolid, 0.2);
    line.SetContoured(true);
    line.SetLineShadeColor(0xABCDEF);
    auto s = VersionedMemStreamer(205);
    line.SaveToStreamer(*s);
    s->SetPosition(0);
    TLineDrawer read;
    read.LoadFromStreamer(*s);
    EXPECT_TRUE(read.Contoured());
    EXPECT_EQ(read.pLineShadeColor(), 0xABCDEFu);
}

// Version 216 is below 217, so alignment and both spacings load as 0 instead of 290 and -20;
// version 221 keeps them.
TEST(DrawerRecord, TextOfVersion216KeepsZeroLayout) {
    const std::unique_ptr<TTextDrawer> d = TTextDrawer::CreateDefault();
    d->SetTextAlign(290);
    auto s = VersionedMemStreamer(216);
    d->SaveToStreamer(*s);
    s->SetPosition(0);
    TTextDrawer read;
    read.LoadFromStreamer(*s);
    EXPECT_EQ(read.pTextAlign(), 0);
    EXPECT_EQ(read.pTextCharSpacing(), 0);
    EXPECT_EQ(read.pTextLineSpacing(), 0);

    auto now = VersionedMemStreamer(221);
    d->SaveToStreamer(*now);
    now->SetPosition(0);
    TTextDrawer current;
    current.LoadFromStreamer(*now);
    EXPECT_EQ(current.pTextLineSpacing(), -20);
    EXPECT_EQ(current.pTextAlign(), 290);
}

// Every class reports its property mask and disk signature, and starts with a reference count of
// 1. The abstract font drawer has no signature and throws when asked for one.
TEST(DrawerClasses, MasksSignaturesAndDefaults) {
    struct TCase {
        TDrawerClass Class;
        uint32_t Mask;
        int32_t Signature;
    };
    const TCase cases[] = {{TAbstractFontDrawer::Class(), 0x7C0018, -1},
                           {TTextDrawer::Class(), 0x7E0018, 1},
                           {TSymbolDrawer::Class(), 0x17C0018, 3},
                           {TLineDrawer::Class(), 0x1F8, 5},
                           {TAreaDrawer::Class(), 0xF1F8, 7},
                           {TShapeDrawer::Class(), 0xE00F1F8, 10}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Class->Name);
        const std::unique_ptr<TDrawer> d = c.Class->Create();
        EXPECT_EQ(d->ClassType(), c.Class);
        EXPECT_EQ(d->SupportedProps(), c.Mask);
        EXPECT_EQ(d->RefCount(), 1u);
        if (c.Signature < 0) {
            EXPECT_THROW(d->DiskSignature(), EDrawerSignatureError);
        } else {
            EXPECT_EQ(int32_t(d->DiskSignature()), c.Signature);
            EXPECT_EQ(DrawerClassOfSignature(c.Signature), c.Class);
        }
        EXPECT_EQ(c.Class->CreateDefault()->ClassType(), c.Class);
    }
    // Numbers with no class, including those between the known signatures, throw.
    for (const int32_t s : {-1, 0, 2, 4, 6, 8, 9, 11, 1000})
        EXPECT_THROW(DrawerClassOfSignature(s), EDrawerSignatureError) << s;

    const auto text = TTextDrawer::CreateDefault();
    EXPECT_EQ(text->pFontFace(), QStringLiteral("Arial"));
    EXPECT_EQ(text->pFontCharset(), 238);
    EXPECT_EQ(text->pFontSize(), 10.0);
    EXPECT_EQ(text->pTextLineSpacing(), -20);
    const auto symbol = TSymbolDrawer::CreateDefault();
    EXPECT_EQ(symbol->pFontFace(), QStringLiteral("Wingdings"));
    EXPECT_EQ(symbol->pFontCharset(), 2);
    EXPECT_EQ(symbol->pSymbol(), 164);
    const auto area = TAreaDrawer::CreateDefault();
    EXPECT_EQ(area->Color(), kWhite);
    EXPECT_EQ(area->Pattern(), kPatternSolid);
    EXPECT_EQ(area->BackColor(), kWhite);
    EXPECT_EQ(area->pFillStyle().Hatch.Angle2, 9000);
    EXPECT_EQ(area->SymbolDrawer().Color(), kWhite);
    const auto shape = TShapeDrawer::CreateDefault();
    EXPECT_EQ(shape->pShapeStyle(), sdsCIRCLE);
    EXPECT_EQ(shape->pShapeWidth(), 1.0);
    EXPECT_EQ(shape->pFillStyle(), area->pFillStyle());
}

// A drawer compared with itself reports 0 with false and its whole mask with true, so the flag
// switches between returning differing and agreeing properties.
TEST(DrawerProps, CopyCompareOverrideRevokePerClass) {
    for (TDrawerClass cls : {TTextDrawer::Class(), TSymbolDrawer::Class(), TLineDrawer::Class(),
                             TAreaDrawer::Class(), TShapeDrawer::Class()}) {
        SCOPED_TRACE(cls->Name);
        const std::unique_ptr<TDrawer> a = Sample(cls);
        const uint32_t mask = a->SupportedProps();
        EXPECT_EQ(a->CompareProps(*a, false), 0u);
        EXPECT_EQ(a->CompareProps(*a, true), mask);

        const std::unique_ptr<TDrawer> b = cls->Create();
        // A fresh drawer and the sample never agree on transparency.
        EXPECT_EQ(b->CompareProps(*a, true) & kPropTransparency, 0u);
        a->CopyProps(0xFFFFFFFF, *b);
        EXPECT_EQ(b->CompareProps(*a, false), 0u);
        EXPECT_EQ(b->pFillStyle(), a->pFillStyle());

        // Copying one property leaves the others.
        const std::unique_ptr<TDrawer> c = cls->Create();
        a->CopyProps(kPropLineColor, *c);
        // c differs from the sample everywhere except the one copied property, so only
        // kPropLineColor agrees.
        EXPECT_EQ(c->CompareProps(*a, true), kPropLineColor);

        const std::unique_ptr<TDrawer> before = a->MakeClone();
        const TOverrideDrawerStru look{0x7F00FF, 0x7F00FF, 0x000001, 43, true};
        // The override forces the look's colour and clears transparency. The returned values must
        // restore the drawer to match the clone taken before.
        const TOverrideDrawerStru old = a->OverrideForSelection(look);
        EXPECT_EQ(a->Color(), 0x7F00FFu);
        EXPECT_FALSE(a->pTransparency());
        if (a->Supports(kPropFillStyle)) {
            EXPECT_EQ(a->pFillStyle().Pattern, 43);
            EXPECT_EQ(a->pFillBackColor(), 0x7F00FFu);
        }
        a->RevokeForSelection(old);
        EXPECT_EQ(a->CompareProps(*before, false), 0u);
        EXPECT_EQ(a->Color(), before->Color());
    }
}

// A text drawer does not support the fill style, so copying it leaves pattern 0 and comparison
// ignores the property.
TEST(DrawerProps, UnsupportedPropertiesAreNotCopied) {
    const auto area = TAreaDrawer::CreateDefault();
    area->SetFillStyle(TAreaFillStyle{-1, {}});
    TTextDrawer text;
    area->CopyProps(kPropFillStyle, text);
    EXPECT_EQ(text.pFillStyle().Pattern, 0);
    EXPECT_EQ(text.CompareProps(*area, false) & kPropFillStyle, 0u);
}

// kPropTextSpacing covers character and line spacing together; it counts as agreeing only when
// both agree.
TEST(DrawerProps, SpacingAgreesOnlyWhenBothSpacingsAgree) {
    TTextDrawer a, b;
    a.SetTextCharSpacing(10);
    b.SetTextCharSpacing(10);
    a.SetTextLineSpacing(0);
    b.SetTextLineSpacing(-30);
    EXPECT_EQ(a.CompareProps(b, true) & kPropTextSpacing, 0u);
    EXPECT_EQ(a.CompareProps(b, false) & kPropTextSpacing, kPropTextSpacing);

    // The common drawer of the selection keeps its own differing line spacing.
    TTextDrawer common;
    common.SetTextLineSpacing(-99);
    // The line spacings differ, so the whole spacing property is left alone: common keeps -99 and
    // its own character spacing 0, although a and b agree on 10.
    MakeCommonDrawer(common, {&a, &b});
    EXPECT_EQ(common.pTextLineSpacing(), -99);
    EXPECT_EQ(common.pTextCharSpacing(), 0);
    b.SetTextLineSpacing(0);
    MakeCommonDrawer(common, {&a, &b});
    EXPECT_EQ(common.pTextLineSpacing(), 0);
    EXPECT_EQ(common.pTextCharSpacing(), 10);
}

// An empty list agrees on nothing.
TEST(DrawerLists, AgreementAndCommonDrawer) {
    TTextDrawer text;
    TSymbolDrawer symbol;
    EXPECT_FALSE(DrawersAgreeOn({}, kPropLineColor));
    // A single drawer agrees with itself on a property it supports.
    EXPECT_TRUE(DrawersAgreeOn({&symbol}, kPropSymbol));
    // The text drawer lacks kPropSymbol, so the pair disagrees on it; both have a font face.
    EXPECT_FALSE(DrawersAgreeOn({&text, &symbol}, kPropSymbol));
    EXPECT_TRUE(DrawersAgreeOn({&text, &symbol}, kPropFontFace));

    TLineDrawer l1(0x00FF00, false, psSolid, 0.5), l2(0x00FF00, false, psDash, 0.5);
    TLineDrawer dest(0, false, psDot, 1.0);
    // Colour and width agree and are copied; the styles differ, so dest keeps psDot.
    MakeCommonDrawer(dest, {&l1, &l2});
    EXPECT_EQ(dest.pLineColor(), 0x00FF00u);
    EXPECT_EQ(dest.pLineWidth(), 0.5);
    EXPECT_EQ(dest.pLineStyle(), psDot);
}

TEST(DrawerLists, InterpolatesInnerDrawers) {
    std::vector<std::unique_ptr<TAreaDrawer>> owned;
    TArrayOfDrawer list;
    for (int i = 0; i < 5; ++i) {
        owned.push_back(TAreaDrawer::CreateDefault());
        list.push_back(owned.back().get());
    }
    owned[4]->SetFillColor(RGBColor(255, 0, 0));
    owned[0]->SetLineWidth(0.0);
    owned[4]->SetLineWidth(1.0);
    for (auto& d : owned)
        d->SetFillStyle(TAreaFillStyle{-2, d->pFillStyle().Hatch});
    TAreaFillStyle last = owned[4]->pFillStyle();
    last.Hatch.lmSeparation1 = 150;
    last.Hatch.Angle1 = -4000;
    owned[4]->SetFillStyle(last);
    InterpolateDrawer(list);
    EXPECT_EQ(owned[1]->pFillColor(), RGBColor(255, 191, 191));
    EXPECT_EQ(owned[2]->pFillColor(), RGBColor(255, 128, 128));
    EXPECT_EQ(owned[3]->pFillColor(), RGBColor(255, 64, 64));
    EXPECT_EQ(owned[2]->pLineWidth(), 0.5);
    EXPECT_EQ(owned[2]->pFillStyle().Hatch.lmSeparation1, 100);
    // Halfway from 0 to -4000 is -2000, folded to 16000.
    EXPECT_EQ(owned[2]->pFillStyle().Hatch.Angle1, 16000);

    // Shorter lists are left alone.
    const TColorRef was = owned[1]->pFillColor();
    // A list of two has no inner drawer, so nothing changes.
    InterpolateDrawer({list[0], list[1]});
    EXPECT_EQ(owned[1]->pFillColor(), was);
}

} // namespace
