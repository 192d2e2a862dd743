/*
 * Tests the layer record: the header with its version gates, the drawer tables, the objects
 * record, and the registry and defaults of layer kinds. HandBuiltHeader writes a header field by
 * field the way the reader of a given version expects it, without using the layer's writer. This
 * lets the writer be compared byte for byte at 220 and 221, and lets the reader be fed records of
 * older versions. ReadHeader loads such bytes into a fresh layer and checks that the whole stream
 * was used, and ExpectFields compares the fields every version stores. Further tests cover bad
 * enumerations, truncated and malformed records, header duplication, image-type changes, and
 * drawers keeping their positions when the tables are rebuilt.
 */
#include "foundation/io/extended_float.h"
#include "graphics/area_drawers.h"
#include "graphics/drawable_group.h"
#include "graphics/font_drawers.h"
#include "graphics/line_drawer.h"
#include "layer_fixtures.h"
#include "maps/cloned_layer.h"
#include "maps/layer_registry.h"
#include "probe_drawable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Every field of a header record, as a file of any version may hold it.
struct THeaderFields {
    int32_t Version = 221;
    QString Name = QStringLiteral("Drogi główne");
    QString Group = QStringLiteral("Sieć\\Drogi");
    bool Visible = false;
    bool Printable = true;
    int32_t Mode = lemEDITNODES;
    bool ScaleVisibleOn = true;
    uint32_t Lo = 25000;
    uint32_t Hi = 4000000000u;
    bool PanHide = true;
    bool IsSnapBase = true;
    bool VisibleInLegend = true;
    int32_t Flag1 = 0, Flag2 = 0; // the edit flags of files before 200
    int32_t ImType = litSHAPE;
    TDoublePoint Offset{2.5, -0.125};
    TColorRef SelectionColor = 0x123456;
    TColorRef NodeColor = 0x654321;
    // Differs from the constructor's lpbCENTROID, so reading it back shows whether the field was
    // stored.
    int32_t PointBinding = lpbNODES;
    QString LegendHeader = QStringLiteral("Sieć dróg");
};

// Writes v as an extended float of kExtendedSize bytes, the form the offset takes at version 220.
void WriteExtended(TStreamer& s, double v) {
    uint8_t b[kExtendedSize];
    DoubleToExtended(v, b);
    s.WriteBuffer(b, kExtendedSize);
}

// The record laid out as the reader of each version expects it, field by field.
QByteArray HandBuiltHeader(const THeaderFields& h) {
    auto s = LayerStreamer(h.Version);
    const int32_t v = h.Version;
    // Strings are ANSI before 220 and wide from 220 on.
    const auto str = [&](const QString& t) {
        if (v < 220)
            s->WriteANSIString(t);
        else
            s->WriteWidestring(t);
    };
    str(h.Name);
    str(h.Group);
    // From 220, each act field is its own integer or longword.
    if (v >= 220) {
        s->WriteInteger(h.Visible);
        s->WriteInteger(h.Printable);
        s->WriteInteger(h.Mode);
        s->WriteInteger(h.ScaleVisibleOn);
        s->WriteLongword(h.Lo);
        s->WriteLongword(h.Hi);
        s->WriteInteger(h.PanHide);
    } else {
        // Before 220 the act is one 16-byte block: flags in bytes 0 to 3, Lo and Hi copied in host
        // byte order at 4 and 8, PanHide at 12, and the rest padding.
        uint8_t act[16] = {uint8_t(h.Visible), uint8_t(h.Printable), uint8_t(h.Mode),
                           uint8_t(h.ScaleVisibleOn)};
        std::memcpy(act + 4, &h.Lo, 4);
        std::memcpy(act + 8, &h.Hi, 4);
        act[12] = uint8_t(h.PanHide);
        act[13] = 0xEE; // unused bytes hold anything
        s->WriteBuffer(act, 16);
    }
    // Version gates: the snap-base flag from 201, the legend flag from 104, the two edit flags
    // from 104 up to 199, and, before 106, one extra string that the reader must skip.
    if (v >= 201)
        s->WriteInteger(h.IsSnapBase);
    if (v >= 104) {
        s->WriteInteger(h.VisibleInLegend);
        if (v < 200) {
            s->WriteInteger(h.Flag1);
            s->WriteInteger(h.Flag2);
            if (v < 106)
                s->WriteANSIString(QStringLiteral("dropped"));
        }
    }
    s->WriteInteger(h.ImType);
    // The offset takes one of three forms: before 220 a zeroed 24-byte block with the two extended
    // values at bytes 0 and 14; at 220 two extended values back to back; from 221 two doubles.
    if (v < 220) {
        uint8_t off[24] = {};
        DoubleToExtended(h.Offset.x, off);
        DoubleToExtended(h.Offset.y, off + 14);
        s->WriteBuffer(off, 24);
    } else if (v == 220) {
        WriteExtended(*s, h.Offset.x);
        WriteExtended(*s, h.Offset.y);
    } else {
        s->WriteDouble(h.Offset.x);
        s->WriteDouble(h.Offset.y);
    }
    // Colours are stored from 200, the point binding from 207 and the legend header from 218.
    if (v >= 200) {
        s->WriteLongword(h.SelectionColor);
        s->WriteLongword(h.NodeColor);
    }
    if (v >= 207)
        s->WriteInteger(h.PointBinding);
    if (v >= 218)
        str(h.LegendHeader);
    return StreamBytes(*s);
}

// Loads the bytes as a header of the given version without drawer tables (false) and, by default,
// checks that no bytes are left over.
std::unique_ptr<TMapLayer> ReadHeader(const QByteArray& bytes, int32_t version,
                                      bool wholeStream = true) {
    auto layer = std::make_unique<TMapLayer>();
    auto s = StreamerOver(bytes, version);
    layer->LoadHeaderFromStreamer(*s, false);
    if (wholeStream) {
        EXPECT_EQ(s->Position(), s->Size()) << "version " << version;
    }
    return layer;
}

TEST(LayerRegistry, KnowsTheStoredKindsOnly) {
    EXPECT_TRUE(dynamic_cast<TClonedMapLayer*>(LayerClassFromSignature(ldsClonedMapLayer)().get()));
    // ldsVoid0, 9, -1 and 256 name no stored kind.
    for (const int32_t sig : {int32_t(ldsVoid0), 9, -1, 256})
        EXPECT_THROW(LayerClassFromSignature(sig), ELayerSignatureError) << sig;
    EXPECT_EQ(SignatureFromLayerClass(TClonedMapLayer()), ldsClonedMapLayer);
    // A plain layer and the exposing fixture have no signature, so asking for one throws.
    EXPECT_THROW(SignatureFromLayerClass(TMapLayer()), ELayerSignatureError);
    EXPECT_THROW(SignatureFromLayerClass(TExposingLayer()), ELayerSignatureError);
}

TEST(MapLayer, StartsWithTheDefaults) {
    const TMapLayer l;
    // A new layer has no image type and therefore no drawer class; its selection colour is
    // 0x7F00FF, its node colour 0x7F7F7F, and its point binding the centroid.
    EXPECT_EQ(l.ImType(), litNOIMAGE);
    EXPECT_EQ(l.Act(), TLayerAct{});
    EXPECT_TRUE(l.Act().Visible && l.Act().Printable);
    EXPECT_EQ(l.Act().Mode, lemSELECT);
    EXPECT_EQ(l.SelectionColor, 0x7F00FFu);
    EXPECT_EQ(l.NodeColor, 0x7F7F7Fu);
    EXPECT_EQ(l.PointBinding(), lpbCENTROID);
    EXPECT_EQ(l.Offset(), TDoublePoint{});
    EXPECT_FALSE(l.CanBeCloned());
    EXPECT_EQ(l.AutoDrawers().DrawerClass(), nullptr);
    EXPECT_EQ(l.LegendParams, TLayerLegendParams{});
    // Each legend text drawer starts with Arial, a size, styles and an alignment code.
    struct {
        const TTextDrawer* D;
        double Size;
        TFontStyles Styles;
        int32_t Align;
    } const drawers[] = {
        {l.LegendDrawStru.BlockHeaderDrawer.get(), 9.0, fsBold, 289},
        {l.LegendDrawStru.SeriesHeaderDrawer1.get(), 8.0, fsBold, 289},
        {l.LegendDrawStru.SeriesHeaderDrawer2.get(), 8.0, fsBold, 546},
        {l.LegendDrawStru.SubheaderDrawer.get(), 8.0, fsItalic, 289},
        {l.LegendDrawStru.LabelDrawer1.get(), 8.0, 0, 257},
        {l.LegendDrawStru.LabelDrawer2.get(), 8.0, 0, 530},
    };
    for (const auto& d : drawers) {
        EXPECT_EQ(d.D->pFontSize(), d.Size);
        EXPECT_EQ(d.D->pFontStyles(), d.Styles);
        EXPECT_EQ(d.D->pTextAlign(), d.Align);
        EXPECT_EQ(d.D->pFontFace(), QStringLiteral("Arial"));
    }
    // A cloned layer starts differently: it hides on pan, has no edit mode, and begins on master
    // index 0.
    const TClonedMapLayer c;
    EXPECT_TRUE(c.Act().PanHide);
    EXPECT_EQ(c.Act().Mode, lemNONE);
    EXPECT_EQ(c.MasterIndex(), 0);
}

// Compares the fields that every header version stores; the gated fields are checked by each test
// itself.
void ExpectFields(const TMapLayer& l, const THeaderFields& h) {
    EXPECT_EQ(l.Name(), h.Name);
    EXPECT_EQ(l.GroupName(), h.Group);
    EXPECT_EQ(l.Act().Visible, h.Visible);
    EXPECT_EQ(l.Act().Printable, h.Printable);
    EXPECT_EQ(l.Act().ScaleVisibleOn, h.ScaleVisibleOn);
    EXPECT_EQ(l.Act().ScaleVisibleLo, h.Lo);
    EXPECT_EQ(l.Act().ScaleVisibleHi, h.Hi);
    EXPECT_EQ(l.Act().PanHide, h.PanHide);
    EXPECT_EQ(l.ImType(), h.ImType);
    EXPECT_EQ(l.Offset(), h.Offset);
}

// A layer with every header field away from its default.
void FillLayer(TMapLayer& l, const THeaderFields& h) {
    l.SetName(h.Name);
    l.SetGroupName(h.Group);
    // TLayerAct is filled in its field order: Visible, Printable, Mode, ScaleVisibleOn, Lo, Hi,
    // PanHide.
    l.SetAct(TLayerAct{h.Visible, h.Printable, TLayerEditMode(h.Mode), h.ScaleVisibleOn, h.Lo, h.Hi,
                       h.PanHide});
    l.IsSnapBase = h.IsSnapBase;
    l.SetVisibleInLegend(h.VisibleInLegend);
    l.SetImType(TLayerImType(h.ImType));
    l.SetOffset(h.Offset);
    l.SelectionColor = h.SelectionColor;
    l.NodeColor = h.NodeColor;
    l.SetPointBinding(TLayerPointBinding(h.PointBinding));
    l.LegendBlockHeader = h.LegendHeader;
}

TEST(LayerHeaderRecord, RoundTripsAt220And221WithTheOffsetInEachForm) {
    for (const int32_t version : {220, 221}) {
        THeaderFields h;
        h.Version = version;
        TMapLayer l;
        FillLayer(l, h);
        auto s = LayerStreamer(version);
        l.SaveHeaderToStreamer(*s, false);
        const QByteArray written = StreamBytes(*s);
        // Written field by field in the record's order: the same bytes as the hand-built record.
        EXPECT_EQ(written, HandBuiltHeader(h)) << version;
        // Three strings, each a 4-byte length plus two bytes per UTF-16 unit: with the default
        // texts, 12 + 2 × (12 + 10 + 9) = 74 bytes.
        const int strings = 3 * 4 + 2 * int(h.Name.size() + h.Group.size() + h.LegendHeader.size());
        // Then seven act fields; snap base, legend flag and image type (3 × 4); the offset (two
        // 10-byte extended values at 220, two 8-byte doubles at 221); and two colours plus the
        // binding (3 × 4). That totals 142 bytes at 221 and 146 at 220.
        EXPECT_EQ(written.size(), strings + 7 * 4 + 3 * 4 + (version == 220 ? 20 : 16) + 3 * 4);

        auto back = ReadHeader(written, version);
        ExpectFields(*back, h);
        // Fields outside ExpectFields are checked by hand at these versions.
        EXPECT_EQ(back->Act().Mode, lemEDITNODES);
        EXPECT_TRUE(back->IsSnapBase);
        EXPECT_TRUE(back->VisibleInLegend());
        EXPECT_EQ(back->SelectionColor, h.SelectionColor);
        EXPECT_EQ(back->NodeColor, h.NodeColor);
        EXPECT_EQ(back->PointBinding(), lpbNODES);
        EXPECT_EQ(back->LegendBlockHeader, h.LegendHeader);
    }
}

TEST(LayerHeaderRecord, DrawersRecordRoundTrips) {
    for (const int32_t version : {220, 221}) {
        TMapLayer l;
        l.SetImType(litAREA);
        // A 2 by 3 table whose colour encodes the cell, so column 1, row 2 gets 0x21.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                l.AutoDrawers().GetItem(c, r)->SetColor(TColorRef(0x10 * r + c));
        auto manual = std::make_unique<TAreaDrawer>();
        manual->SetColor(0xABCDEF);
        std::vector<std::unique_ptr<TDrawer>> column;
        column.push_back(std::move(manual));
        l.ManualDrawers().Append(std::move(column));

        auto w = LayerStreamer(version);
        // With true, the drawer tables follow the header, and the reader given true consumes them
        // up to the last byte.
        l.SaveHeaderToStreamer(*w, true);
        auto s = StreamerOver(StreamBytes(*w), version);
        TMapLayer back;
        back.LoadHeaderFromStreamer(*s, true);
        EXPECT_EQ(s->Position(), s->Size());
        ASSERT_EQ(back.AutoDrawers().ColCount(), 2);
        ASSERT_EQ(back.AutoDrawers().RowCount(), 3);
        // The drawer class is recovered from the record along with the cells.
        EXPECT_EQ(back.AutoDrawers().DrawerClass(), TAreaDrawer::Class());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(back.AutoDrawers().FindItem(c, r)->Color(), TColorRef(0x10 * r + c));
        ASSERT_EQ(back.ManualDrawersSize(), 1);
        EXPECT_EQ(back.ManualDrawers().FindItem(0, 0)->Color(), 0xABCDEFu);
    }
}

TEST(LayerHeaderRecord, WriterRefusesVersionsItsReaderReadsOtherwise) {
    TMapLayer l;
    // 219, 200 and 0 are refused before anything is written: the call throws EWriteError and the
    // stream stays empty.
    for (const int32_t version : {219, 200, 0}) {
        auto s = LayerStreamer(version);
        EXPECT_THROW(l.SaveHeaderToStreamer(*s, true), EWriteError) << version;
        EXPECT_EQ(s->Size(), 0) << version;
    }
}

TEST(LayerHeaderRecord, OlderVersionsReadWithTheirGates) {
    // For each version and pair of pre-200 edit flags, the mode the reader ends with.
    struct {
        int32_t Version;
        int32_t Flag1, Flag2;
        TLayerEditMode Mode;
    } const cases[] = {
        {199, 0, 0, lemEDITNODES},  {199, 1, 0, lemINFOQUERY}, {199, 7, 1, lemEDITOBJECT},
        {199, 0, 1, lemEDITOBJECT}, {105, 1, 0, lemINFOQUERY}, {104, 0, 0, lemEDITNODES},
        {103, 1, 1, lemEDITNODES},  {200, 1, 1, lemEDITNODES}, {201, 0, 0, lemEDITNODES},
        {207, 0, 0, lemEDITNODES},  {218, 0, 0, lemEDITNODES}, {219, 0, 0, lemEDITNODES},
    };
    // Before 200 the flags decide the mode: Flag2 set gives lemEDITOBJECT whatever Flag1 holds,
    // Flag1 alone gives lemINFOQUERY, and neither keeps the act's lemEDITNODES. At 103 and from
    // 200 on the flags are not written, so the act mode stays.
    for (const auto& c : cases) {
        THeaderFields h;
        h.Version = c.Version;
        h.Flag1 = c.Flag1;
        h.Flag2 = c.Flag2;
        auto l = ReadHeader(HandBuiltHeader(h), c.Version);
        SCOPED_TRACE(c.Version);
        ExpectFields(*l, h);
        EXPECT_EQ(l->Act().Mode, c.Mode);
        // Fields that a version does not store keep the constructor's defaults.
        EXPECT_EQ(l->VisibleInLegend(), c.Version >= 104);
        EXPECT_EQ(l->IsSnapBase, c.Version >= 201);
        // Before 200 the colours keep the constructor's values.
        EXPECT_EQ(l->SelectionColor, c.Version >= 200 ? h.SelectionColor : 0x7F00FFu);
        EXPECT_EQ(l->NodeColor, c.Version >= 200 ? h.NodeColor : 0x7F7F7Fu);
        EXPECT_EQ(l->PointBinding(), c.Version >= 207 ? lpbNODES : lpbCENTROID);
        EXPECT_EQ(l->LegendBlockHeader, c.Version >= 218 ? h.LegendHeader : QString());
    }
}

TEST(LayerHeaderRecord, ReadsTheManualColumnFromVersion200) {
    for (const int32_t version : {199, 200}) {
        THeaderFields h;
        h.Version = version;
        h.ImType = litAREA;
        auto w = StreamerOver(HandBuiltHeader(h), version);
        // The header's streamer is opened at its end so that drawer tables can be appended.
        w->SetPosition(w->Size());
        TDrawerSquare empty;
        // An empty square stands in the automatic table and, from 200, a second one in the manual
        // column; the position check shows that 199 reads one table and 200 reads two.
        empty.SaveToStreamer(*w);
        if (version >= 200)
            empty.SaveToStreamer(*w);
        auto s = StreamerOver(StreamBytes(*w), version);
        TMapLayer l;
        l.LoadHeaderFromStreamer(*s, true);
        EXPECT_EQ(s->Position(), s->Size()) << version;
        // Both tables end with the area drawer class of the layer's image type even though the
        // records are empty.
        EXPECT_EQ(l.AutoDrawers().DrawerClass(), TAreaDrawer::Class());
        EXPECT_EQ(l.ManualDrawers().DrawerClass(), TAreaDrawer::Class());
    }
}

TEST(LayerHeaderRecord, BooleansTakeTheLowByte) {
    THeaderFields h;
    h.Visible = false;
    h.Mode = lemNONE;
    h.ScaleVisibleOn = false;
    QByteArray bytes = HandBuiltHeader(h);
    // Start of the act fields: each of the two strings before them is a 4-byte length plus two
    // bytes per character.
    const int act = 4 + 2 * int(h.Name.size()) + 4 + 2 * int(h.Group.size());
    bytes[act + 1] = 1;           // Visible 0x100: low byte 0
    bytes[act + 8 + 1] = 1;       // Mode 0x100: low byte 0
    bytes[act + 12] = char(0x80); // ScaleVisibleOn 0x80: set
    // Only the low byte of each of these integers is read, so 0x100 counts as 0 and 0x80 counts as
    // set.
    auto l = ReadHeader(bytes, h.Version);
    EXPECT_FALSE(l->Visible());
    EXPECT_EQ(l->Act().Mode, lemNONE);
    EXPECT_TRUE(l->Act().ScaleVisibleOn);
}

TEST(LayerHeaderRecord, OutOfRangeEnumerationsAreReadErrors) {
    // Builds a default record at a given version with one field changed.
    const auto withField = [](int32_t version, auto set) {
        THeaderFields h;
        h.Version = version;
        set(h);
        return std::make_pair(version, HandBuiltHeader(h));
    };
    // Image types 12 and -1, edit mode 5, point bindings 2 and -1, and a pre-220 mode byte of 9
    // are each out of range.
    const std::pair<int32_t, QByteArray> bad[] = {
        withField(221, [](THeaderFields& h) { h.ImType = 12; }),
        withField(221, [](THeaderFields& h) { h.ImType = -1; }),
        withField(221, [](THeaderFields& h) { h.Mode = 5; }),
        withField(220, [](THeaderFields& h) { h.PointBinding = 2; }),
        withField(221, [](THeaderFields& h) { h.PointBinding = -1; }),
        withField(199, [](THeaderFields& h) { h.Mode = 9; }),
    };
    for (const auto& [version, bytes] : bad) {
        TMapLayer l;
        auto s = StreamerOver(bytes, version);
        // Each one is refused with EReadError instead of being stored.
        EXPECT_THROW(l.LoadHeaderFromStreamer(*s, false), EReadError) << version;
    }
}

TEST(LayerHeaderRecord, ShortRecordIsAReadError) {
    const QByteArray bytes = HandBuiltHeader(THeaderFields{});
    // Cuts at 0, 3, half the record and one byte short each throw EReadError.
    for (const qsizetype cut : {qsizetype(0), qsizetype(3), bytes.size() / 2, bytes.size() - 1}) {
        TMapLayer l;
        auto s = StreamerOver(bytes.left(cut), 221);
        EXPECT_THROW(l.LoadHeaderFromStreamer(*s, false), EReadError) << cut;
    }
}

TEST(LayerObjectsRecord, EmptyLayerWritesFourZeroBytes) {
    for (const int32_t version : {220, 221}) {
        TMapLayer l;
        auto s = LayerStreamer(version);
        l.SaveObjectsToStreamer(*s);
        // An empty layer's objects record is the zero count alone.
        EXPECT_EQ(StreamBytes(*s), QByteArray(4, '\0'));
        // The same streamer is rewound and read back.
        s->SetPosition(0);
        TMapLayer back;
        back.LoadObjectsFromStreamer(*s);
        EXPECT_EQ(back.ObjCount(), 0);
    }
}

TEST(LayerObjectsRecord, CountsAndTypeBytesAreChecked) {
    // A record made of a count n followed by raw bytes for the objects.
    const auto record = [](int32_t n, QByteArray rest) {
        auto s = LayerStreamer(221);
        s->WriteInteger(n);
        s->WriteBuffer(rest.constData(), rest.size());
        return StreamBytes(*s);
    };
    // A negative count, a count of a million, eight objects in 64 bytes, an unknown type byte and
    // a zero type byte must each fail.
    const QByteArray bad[] = {
        record(-1, QByteArray(64, '\0')),
        record(1000000, QByteArray(64, '\0')),
        record(8, QByteArray(64, '\0')),      // eight objects cannot fit in 64 bytes
        record(2, QByteArray(64, char(200))), // no kind has signature 200
        record(1, QByteArray(1, '\0') + QByteArray(63, '\0')),
    };
    for (const QByteArray& bytes : bad) {
        TMapLayer l;
        auto s = StreamerOver(bytes, 221);
        EXPECT_THROW(l.LoadObjectsFromStreamer(*s), EReadError);
        // A failed load leaves no objects behind.
        EXPECT_EQ(l.ObjCount(), 0);
    }
}

TEST(MapLayer, HeaderDuplicateCopiesHeaderDrawersAndReportButNoObjects) {
    TFakeMap map, other;
    // The source is a cloned layer held by a map, so the duplicate must keep both its kind and its
    // parent.
    auto* source = map.Add(std::make_unique<TClonedMapLayer>());
    THeaderFields h;
    FillLayer(*source, h);
    source->SetMasterIndex(3);
    source->AutoDrawers().GetItem(1, 2)->SetColor(0x00FF00);
    source->ErrorReport << QStringLiteral("Warstwa X: błąd");

    // Turns a layer's header with drawers into bytes, so two layers' headers can be compared
    // whole.
    const auto header = [](const TMapLayer& l) {
        auto s = LayerStreamer(kMapFileVersion);
        l.SaveHeaderToStreamer(*s, true);
        return StreamBytes(*s);
    };
    // With nullptr the duplicate belongs to the source's map; given another map, it belongs to
    // that one.
    std::unique_ptr<TMapLayer> dup = source->MakeHeaderDuplicate(nullptr);
    ASSERT_TRUE(dynamic_cast<TClonedMapLayer*>(dup.get()));
    EXPECT_EQ(header(*dup), header(*source));
    EXPECT_EQ(static_cast<TClonedMapLayer&>(*dup).MasterIndex(), 3);
    EXPECT_EQ(dup->AutoDrawers().FindItem(1, 2)->Color(), 0x00FF00u);
    // The drawers are copied rather than shared.
    EXPECT_NE(dup->AutoDrawers().FindItem(1, 2), source->AutoDrawers().FindItem(1, 2));
    // The error report is copied along with the header.
    EXPECT_EQ(dup->ErrorReport, source->ErrorReport);
    EXPECT_EQ(dup->ParentMap(), &map);
    EXPECT_EQ(dup->ObjCount(), 0);
    EXPECT_EQ(source->MakeHeaderDuplicate(&other)->ParentMap(), &other);

    // A kind that forgets its own virtual constructor is caught, not copied as its parent.
    class TForgetful : public TExposingLayer {};
    EXPECT_THROW(TForgetful().MakeHeaderDuplicate(nullptr), EAbstractError);
}

TEST(MapLayer, SetImTypeRecreatesTheDrawersInTheNewClass) {
    TMapLayer l;
    l.SetImType(litAREA);
    l.AutoDrawers().GetItem(0, 1)->SetColor(0x0000FF);
    TDrawableGroup selected;
    // A selection is made on a layer of area type.
    l.SelectionAdd(&selected);
    l.SetImType(litAREA);
    EXPECT_EQ(l.SelectionCount(), 1) << "the same type changes nothing";
    // A new type clears the selection and rebuilds every drawer in the line class, keeping the
    // table size and each cell's colour.
    l.SetImType(litLINE);
    EXPECT_EQ(l.SelectionCount(), 0);
    EXPECT_EQ(l.AutoDrawers().DrawerClass(), TLineDrawer::Class());
    ASSERT_EQ(l.AutoDrawers().RowCount(), 2);
    EXPECT_EQ(l.AutoDrawers().FindItem(0, 1)->ClassType(), TLineDrawer::Class());
    EXPECT_EQ(l.AutoDrawers().FindItem(0, 1)->Color(), 0x0000FFu);
    l.SetImType(litRASTER);
    EXPECT_EQ(l.AutoDrawers().DrawerClass(), nullptr);
    EXPECT_EQ(l.AutoDrawers().FindItem(0, 1)->Color(), 0x0000FFu) << "no class, drawers kept";
}

TEST(MapLayer, DefaultClassesFollowTheImageType) {
    // For each image type, the drawer class and the object ImType it defaults to.
    struct {
        TLayerImType Type;
        TDrawerClass Drawer;
        int ObjectImType;
    } const cases[] = {
        {litNOIMAGE, nullptr, 0},
        {litAREA, TAreaDrawer::Class(), 128},
        {litLINE, TLineDrawer::Class(), 64},
        {litSYMBOL, TSymbolDrawer::Class(), 1},
        {litSHAPE, TShapeDrawer::Class(), 1},
        {litLABEL, TTextDrawer::Class(), 1},
        {litBARCHART, TAreaDrawer::Class(), 0},
        {litMOSAICCHART, TAreaDrawer::Class(), 0},
        {litPIECHART, TAreaDrawer::Class(), 0},
        {litGRID, TLineDrawer::Class(), 0},
        {litREFMAP, nullptr, 0},
        {litRASTER, nullptr, 0},
    };
    for (const auto& c : cases) {
        TMapLayer l;
        l.SetImType(c.Type);
        EXPECT_EQ(l.GetDefaultDrawerClass(), c.Drawer) << c.Type;
        EXPECT_EQ(l.GetDefaultObjectImType(), c.ObjectImType) << c.Type;
        // SetPointBinding takes effect only for symbol, shape and label layers; all others stay on
        // the centroid.
        l.SetPointBinding(lpbNODES);
        const bool pointKind = c.Type == litSYMBOL || c.Type == litSHAPE || c.Type == litLABEL;
        EXPECT_EQ(l.PointBinding(), pointKind ? lpbNODES : lpbCENTROID) << c.Type;
    }
    TMapLayer none;
    // There is no default object class without an image type, nor for a mosaic chart.
    EXPECT_EQ(none.GetDefaultObjectClass(), nullptr);
    none.SetImType(litMOSAICCHART);
    EXPECT_EQ(none.GetDefaultObjectClass(), nullptr);
}

TEST(MapLayer, AbstractSlotsRaise) {
    TMapLayer l;
    TArrayOfDrawer ad;
    // These slots throw EAbstractError on a plain layer, while the info query returns an empty
    // result.
    EXPECT_THROW(l.Generate(), EAbstractError);
    EXPECT_THROW(l.ExposeAutoDrawers(ad, nullptr), EAbstractError);
    EXPECT_THROW(l.GetLegendSeries1Count(), EAbstractError);
    EXPECT_THROW(l.GetLegendSlot1Raw(1), EAbstractError);
    EXPECT_TRUE(l.GetInfoQuery({}).empty());
}

} // namespace

namespace {

TEST(MapLayer, ObjectsKeepTheirDrawerPositionsWhenTheTablesChange) {
    TProbeLog log;
    TMapLayer l;
    l.SetImType(litAREA);
    l.AutoDrawers().GetItem(1, 2)->SetColor(0x000012);
    std::vector<std::unique_ptr<TDrawer>> column;
    column.push_back(std::make_unique<TAreaDrawer>());
    column.push_back(std::make_unique<TAreaDrawer>());
    column.back()->SetColor(0x000034);
    l.ManualDrawers().Append(std::move(column));
    auto a = std::make_unique<TProbeDrawable>(&log, 0);
    // The automatic object sits at (1, 2), and the manual one at manual row 1.
    a->Drawer = l.AutoDrawers().FindItem(1, 2);
    auto m = std::make_unique<TProbeDrawable>(&log, 1);
    m->Drawer = l.ManualDrawers().FindItem(0, 1);
    m->Flags = kFlagManualDrawer;
    TProbeDrawable* autoObject = a.get();
    TProbeDrawable* manualObject = m.get();
    l.AddObj(std::move(a));
    l.AddObj(std::move(m));

    // Changing the type replaces the automatic drawers. The automatic object follows to the new
    // line drawer at the same cell, with the same colour, and the manual object keeps its row.
    l.SetImType(litLINE);
    EXPECT_EQ(autoObject->Drawer, l.AutoDrawers().FindItem(1, 2));
    EXPECT_EQ(autoObject->Drawer->ClassType(), TLineDrawer::Class());
    EXPECT_EQ(autoObject->Drawer->Color(), 0x000012u);
    EXPECT_EQ(manualObject->Drawer, l.ManualDrawers().FindItem(0, 1));
    EXPECT_EQ(manualObject->Drawer->Color(), 0x000034u);

    // New tables from a record: the objects find their drawers at the same places.
    auto w = LayerStreamer(kMapFileVersion);
    // Saving and loading the drawer tables alone replaces every drawer object.
    l.SaveDrawersToStreamer(*w);
    auto s = StreamerOver(StreamBytes(*w), kMapFileVersion);
    const TDrawer* oldAuto = autoObject->Drawer;
    l.LoadDrawersFromStreamer(*s, true);
    // The old pointer is gone, and the object is repointed to the loaded drawer at (1, 2).
    EXPECT_NE(autoObject->Drawer, oldAuto);
    EXPECT_EQ(autoObject->Drawer, l.AutoDrawers().FindItem(1, 2));
    EXPECT_EQ(manualObject->Drawer, l.ManualDrawers().FindItem(0, 1));
}

} // namespace
