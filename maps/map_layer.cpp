/*
 * Implements the base map layer: its drawer tables, its header, drawers and objects records in the
 * map file, selection basics and the defaults that follow from the image type. Objects hold
 * pointers into the automatic square or the manual column. Before the tables are replaced or
 * re-created, FixupObjectsDrawers notes each object's 1-based positions; DefixupObjectsDrawers
 * then gives every object the drawers found at those positions. Records are read in any version
 * from 104 on, with fields added by version, but are written only in the newest one.
 */
#include "maps/map_layer.h"

#include "foundation/io/extended_float.h"
#include "foundation/io/mem_stream.h"
#include "foundation/io/streamer.h"
#include "graphics/area_drawers.h"
#include "graphics/drawable.h"
#include "graphics/drawable_group.h"
#include "graphics/drawer_square.h"
#include "graphics/font_drawers.h"
#include "graphics/geom_object.h"
#include "graphics/line_drawer.h"
#include "maps/legend_group.h"

#include <cstring>
#include <typeinfo>

namespace corvane {

namespace {

// Versions at which the header record gained its fields.
constexpr int32_t kVisibleInLegendVersion = 104;
// Versions 104 and 105 carry an extra ANSI string after the mode flags, which is read and
// discarded.
constexpr int32_t kDroppedStringBeforeVersion = 106;
// From this version on, the records hold the selection and node colours and the manual drawer
// column; before it, two mode flags follow the legend flag.
constexpr int32_t kColoursVersion = 200;
constexpr int32_t kSnapBaseVersion = 201;
constexpr int32_t kPointBindingVersion = 207;
constexpr int32_t kLegendHeaderVersion = 218;
// From this version on, strings are wide, the act fields are separate integers and the offset is
// two doubles instead of packed blocks.
constexpr int32_t kWideVersion = 220;

// An object's record holds at least its signature byte, its flags and its key count.
constexpr int64_t kMinStoredObjectSize = 1 + 4 + 4;

// Text alignment codes of the legend styles.
constexpr int32_t kAlignHeader = 289;
constexpr int32_t kAlignSeries2Header = 546;
constexpr int32_t kAlignLabel = 257;
constexpr int32_t kAlignLabel2 = 530;

// What follows from a layer's image type: its default drawer class, the signature of its
// default object class and the geometry type of new objects.
struct TImTypeDefaults {
    TDrawerClass (*DrawerClass)();
    uint8_t ObjectSignature;
    int ObjectImType;
};
// Indexed directly by TLayerImType, so the rows must stay in the enum's order, one per value up to
// kLastLayerImType. ddsVoid0 marks a type with no default object class.
const TImTypeDefaults kImTypeDefaults[kLastLayerImType + 1] = {
    {nullptr, ddsVoid0, kImBlank},                       // litNOIMAGE
    {TAreaDrawer::Class, ddsDrawablePoly, kImArea},      // litAREA
    {TLineDrawer::Class, ddsDrawablePoly, kImLine},      // litLINE
    {TSymbolDrawer::Class, ddsDrawableSymbol, kImPoint}, // litSYMBOL
    {TShapeDrawer::Class, ddsDrawableShape, kImPoint},   // litSHAPE
    {TTextDrawer::Class, ddsDrawableText, kImPoint},     // litLABEL
    {TAreaDrawer::Class, ddsDrawableBar, kImBlank},      // litBARCHART
    {TAreaDrawer::Class, ddsVoid0, kImBlank},            // litMOSAICCHART
    {TAreaDrawer::Class, ddsDrawablePie, kImBlank},      // litPIECHART
    {TLineDrawer::Class, ddsDrawablePoly, kImBlank},     // litGRID
    {nullptr, ddsVoid0, kImBlank},                       // litREFMAP
    {nullptr, ddsVoid0, kImBlank},                       // litRASTER
};

// Only the low byte decides: 0x100 reads as false and 0x101 as true.
bool LowByte(int32_t v) {
    return (v & 0xFF) != 0;
}

// Guards enum fields read from a stream; any value outside 0..last raises EReadError naming the
// field and the value.
int32_t CheckedEnum(int32_t v, int32_t last, const char* what) {
    if (v < 0 || v > last)
        throw EReadError(
            QStringLiteral("Invalid layer %1 %2").arg(QString::fromLatin1(what)).arg(v));
    return v;
}

std::unique_ptr<TTextDrawer> LegendDrawer(double size, TFontStyles styles, int32_t align) {
    std::unique_ptr<TTextDrawer> d = TTextDrawer::CreateDefault();
    d->SetFontSize(size);
    d->SetFontStyles(styles);
    d->SetTextAlign(align);
    return d;
}

// Takes every setting of source and changes only the alignment, so each second drawer follows the
// first one's font.
std::unique_ptr<TTextDrawer> LegendDrawerCopy(const TTextDrawer& source, int32_t align) {
    auto d = std::make_unique<TTextDrawer>();
    source.CopyContents(*d);
    d->SetTextAlign(align);
    return d;
}

// The drawables of an object: itself, or the members of a group, in drawer order.
void CollectDrawables(TAbstractDrawable& o, std::vector<TDrawable*>& out) {
    if (auto* d = dynamic_cast<TDrawable*>(&o)) {
        out.push_back(d);
    } else if (auto* g = dynamic_cast<TDrawableGroup*>(&o)) {
        for (int i = 0; i < g->NoMembers(); ++i)
            CollectDrawables(*g->Member(i), out);
    }
}

TDrawerSquare& TableOf(const TAbstractDrawable& o, TDrawerSquare& autoDrawers,
                       TDrawerColumn& manualDrawers) {
    return o.HasManualDrawer() ? static_cast<TDrawerSquare&>(manualDrawers) : autoDrawers;
}

} // namespace

TLayerLegendDrawerStru::TLayerLegendDrawerStru() = default;
TLayerLegendDrawerStru::~TLayerLegendDrawerStru() = default;
TLayerLegendDrawerStru::TLayerLegendDrawerStru(TLayerLegendDrawerStru&&) noexcept = default;
TLayerLegendDrawerStru&
TLayerLegendDrawerStru::operator=(TLayerLegendDrawerStru&&) noexcept = default;

TMapLayer::TMapLayer()
    : fAutoDrawers(std::make_unique<TDrawerSquare>()),
      fManualDrawers(std::make_unique<TDrawerColumn>()) {
    // Block header 9 pt bold, series headers 8 pt bold, subheader 8 pt italic, labels 8 pt plain.
    TLayerLegendDrawerStru& l = LegendDrawStru;
    l.BlockHeaderDrawer = LegendDrawer(9.0, fsBold, kAlignHeader);
    l.SeriesHeaderDrawer1 = LegendDrawer(8.0, fsBold, kAlignHeader);
    l.SeriesHeaderDrawer2 = LegendDrawerCopy(*l.SeriesHeaderDrawer1, kAlignSeries2Header);
    l.SubheaderDrawer = LegendDrawer(8.0, fsItalic, kAlignHeader);
    l.LabelDrawer1 = LegendDrawer(8.0, 0, kAlignLabel);
    l.LabelDrawer2 = LegendDrawerCopy(*l.LabelDrawer1, kAlignLabel2);
}

TMapLayer::~TMapLayer() {
    // The legend drawers, messages and both tables are released in the body, before the
    // TMapObjectContainer base is destroyed.
    LegendDrawStru = TLayerLegendDrawerStru();
    ErrorReport.clear();
    fAutoDrawers.reset();
    fManualDrawers.reset();
}

int TMapLayer::ManualDrawersSize() const {
    return fManualDrawers->RowCount();
}

void TMapLayer::SetPointBinding(TLayerPointBinding v) {
    const bool pointKind = fImType == litSYMBOL || fImType == litSHAPE || fImType == litLABEL;
    // Checked against the type at the time of the call: on an area layer, lpbNODES is stored as
    // lpbCENTROID.
    fPointBinding = pointKind ? v : lpbCENTROID;
}

void TMapLayer::RaiseAbstract(const char* slot) const {
    // typeid gives the dynamic kind, so the message names the kind that left the slot unfilled;
    // the form of the name is implementation-defined.
    throw EAbstractError(
        QStringLiteral("Abstract error: %1.%2")
            .arg(QString::fromLatin1(typeid(*this).name()), QString::fromLatin1(slot)));
}

// ---- Selection basics

bool TMapLayer::HasNodeSelection() const {
    // There may be fewer node lists than selected objects, and lists may be empty, so only a
    // non-empty list counts.
    for (const TArrayOfInteger& nodes : fNodeSelection)
        if (!nodes.empty())
            return true;
    return false;
}

void TMapLayer::SelectionClear() {
    fSelection.clear();
    fNodeSelection.clear();
}

void TMapLayer::SelectionAdd(TAbstractDrawable* Obj, const TArrayOfInteger* Nodes) {
    fSelection.push_back(Obj);
    if (Nodes) {
        // The entries in between get empty lists. With three objects selected and one node list,
        // adding a fourth with Nodes leaves lists 2 and 3 empty and makes list 4 equal to Nodes.
        // Without Nodes, the node lists do not grow.
        fNodeSelection.resize(fSelection.size());
        fNodeSelection.back() = *Nodes;
    }
}

// ---- Slots

void TMapLayer::DestroyAndRemoveAll() {
    SelectionClear();
    TMapObjectContainer::DestroyAndRemoveAll();
}

QString TMapLayer::GetDisplayName() const {
    return fName;
}

bool TMapLayer::GetVisibleInLegend() const {
    return fVisibleInLegend;
}

std::unique_ptr<TMapLayer> TMapLayer::NewOfSameClass() const {
    return std::make_unique<TMapLayer>();
}

std::unique_ptr<TMapLayer> TMapLayer::MakeHeaderDuplicate(ILayerMap* ForMap) const {
    std::unique_ptr<TMapLayer> dup = NewOfSameClass();
    // The header is read back by the copy's own LoadHeaderFromStreamer from what this layer's
    // SaveHeaderToStreamer wrote, so both must be of the same kind.
    if (typeid(*dup) != typeid(*this))
        RaiseAbstract("NewOfSameClass");
    // The header and drawers are copied by a round trip through an in-memory stream in the current
    // version; the position goes back to 0 before reading.
    TStreamer s(std::make_unique<TMemStream>(0));
    s.Version = kMapFileVersion;
    SaveHeaderToStreamer(s, true);
    s.SetPosition(0);
    dup->LoadHeaderFromStreamer(s, true);
    // ErrorReport and the parent map are not part of the record, so they are set directly.
    dup->ErrorReport = ErrorReport;
    dup->refParentMap = ForMap ? ForMap : refParentMap;
    return dup;
}

void TMapLayer::Generate() {
    RaiseAbstract("Generate");
}

void TMapLayer::ExposeAutoDrawers(TArrayOfDrawer&, int*) {
    RaiseAbstract("ExposeAutoDrawers");
}

TArrayOfArrayOfInfoQuery TMapLayer::GetInfoQuery(const TArrayOfAbstractDrawable&) {
    return {};
}

void TMapLayer::GetDependentFiles(TArrayOfString&) const {}

void TMapLayer::SetDependentPaths(const TArrayOfString&, const TArrayOfString&) {}

int TMapLayer::GetLegendSeries1Count() const {
    // RaiseAbstract never returns, so these slots need no return statement.
    RaiseAbstract("GetLegendSeries1Count");
}
int TMapLayer::GetLegendSeries2Count() const {
    RaiseAbstract("GetLegendSeries2Count");
}
QString TMapLayer::GetLegendSeries1HeaderForDisplay() const {
    RaiseAbstract("GetLegendSeries1HeaderForDisplay");
}
QString TMapLayer::GetLegendSeries2Header() const {
    RaiseAbstract("GetLegendSeries2Header");
}
QString TMapLayer::GetLegendSeries2Label(int) const {
    RaiseAbstract("GetLegendSeries2Label");
}
TLegendSlotData TMapLayer::GetLegendSlot1ForDisplay(int) const {
    RaiseAbstract("GetLegendSlot1ForDisplay");
}
TLegendSlotData* TMapLayer::GetLegendSlot1Raw(int) {
    RaiseAbstract("GetLegendSlot1Raw");
}

// ---- Header record

void TMapLayer::SaveHeaderToStreamer(TStreamer& S, bool SaveDrawers) const {
    if (S.Version < kOldestWritableLayerVersion)
        throw EWriteError(QStringLiteral("Layer records cannot be written in version %1 (oldest "
                                         "%2)")
                              .arg(S.Version)
                              .arg(kOldestWritableLayerVersion));
    S.WriteWidestring(fName);
    S.WriteWidestring(fGroupName);
    S.WriteInteger(fAct.Visible);
    S.WriteInteger(fAct.Printable);
    S.WriteInteger(fAct.Mode);
    S.WriteInteger(fAct.ScaleVisibleOn);
    S.WriteLongword(fAct.ScaleVisibleLo);
    S.WriteLongword(fAct.ScaleVisibleHi);
    S.WriteInteger(fAct.PanHide);
    S.WriteInteger(IsSnapBase);
    S.WriteInteger(GetVisibleInLegend());
    S.WriteInteger(fImType);
    S.WriteDoubleLegacy(fOffset.x);
    S.WriteDoubleLegacy(fOffset.y);
    S.WriteLongword(SelectionColor);
    S.WriteLongword(NodeColor);
    S.WriteInteger(fPointBinding);
    S.WriteWidestring(LegendBlockHeader);
    // When written, the drawers record sits at the very end of the header record, where the loader
    // reads it.
    if (SaveDrawers && StoresContents())
        SaveDrawersToStreamer(S);
}

void TMapLayer::LoadHeaderFromStreamer(TStreamer& S, bool LoadDrawers) {
    const int32_t v = S.Version;
    fName = S.ReadString(kWideVersion);
    fGroupName = S.ReadString(kWideVersion);

    if (v >= kWideVersion) {
        fAct.Visible = LowByte(S.ReadInteger());
        fAct.Printable = LowByte(S.ReadInteger());
        fAct.Mode = TLayerEditMode(CheckedEnum(S.ReadInteger() & 0xFF, kLastLayerEditMode, "mode"));
        fAct.ScaleVisibleOn = LowByte(S.ReadInteger());
        fAct.ScaleVisibleLo = S.ReadLongword();
        fAct.ScaleVisibleHi = S.ReadLongword();
        fAct.PanHide = LowByte(S.ReadInteger());
    } else {
        // Before version 220 the act fields form a 16-byte block. Bytes 0 to 3 hold Visible,
        // Printable, Mode and ScaleVisibleOn, bytes 4 to 11 hold the two scale bounds copied in
        // host byte order, and byte 12 holds PanHide.
        uint8_t block[16];
        S.ReadBuffer(block, sizeof block);
        fAct.Visible = block[0] != 0;
        fAct.Printable = block[1] != 0;
        fAct.Mode = TLayerEditMode(CheckedEnum(block[2], kLastLayerEditMode, "mode"));
        fAct.ScaleVisibleOn = block[3] != 0;
        std::memcpy(&fAct.ScaleVisibleLo, block + 4, 4);
        std::memcpy(&fAct.ScaleVisibleHi, block + 8, 4);
        fAct.PanHide = block[12] != 0;
    }

    if (v >= kSnapBaseVersion)
        IsSnapBase = LowByte(S.ReadInteger());

    if (v >= kVisibleInLegendVersion) {
        fVisibleInLegend = LowByte(S.ReadInteger());
        // In versions 104 to 199, two mode flags follow. When both are set, the later one wins and
        // gives lemEDITOBJECT.
        if (v < kColoursVersion) {
            if (S.ReadInteger() != 0)
                fAct.Mode = lemINFOQUERY;
            if (S.ReadInteger() != 0)
                fAct.Mode = lemEDITOBJECT;
            if (v < kDroppedStringBeforeVersion)
                S.ReadANSIBytes();
        }
    }

    fImType = TLayerImType(CheckedEnum(S.ReadInteger(), kLastLayerImType, "image type"));

    if (v < kWideVersion) {
        // The old offset is two extended floats in one block, x from byte 0 and y from byte 14,
        // each converted to double.
        uint8_t block[24];
        S.ReadBuffer(block, sizeof block);
        fOffset.x = ExtendedToDouble(block);
        fOffset.y = ExtendedToDouble(block + 14);
    } else {
        fOffset = S.ReadDoublePointLegacy();
    }

    if (v >= kColoursVersion) {
        SelectionColor = S.ReadLongword();
        NodeColor = S.ReadLongword();
    }
    if (v >= kPointBindingVersion)
        fPointBinding = TLayerPointBinding(
            CheckedEnum(S.ReadInteger(), kLastLayerPointBinding, "point binding"));
    if (v >= kLegendHeaderVersion)
        LegendBlockHeader = S.ReadString(kWideVersion);

    if (LoadDrawers && StoresContents())
        LoadDrawersFromStreamer(S, false);
}

// ---- Drawers record and drawer positions

void TMapLayer::SaveDrawersToStreamer(TStreamer& S) const {
    fAutoDrawers->SaveToStreamer(S);
    fManualDrawers->SaveToStreamer(S);
}

void TMapLayer::LoadDrawersFromStreamer(TStreamer& S, bool DefixupObjects) {
    if (DefixupObjects)
        FixupObjectsDrawers();
    const TDrawerClass cls = GetDefaultDrawerClass();
    // Both new tables are built fully before either is swapped in, so an exception while reading
    // leaves the old tables in place. Records before version 200 have no manual column, and it
    // stays empty.
    auto autoDrawers = std::make_unique<TDrawerSquare>();
    autoDrawers->SetDrawerClass(cls);
    autoDrawers->LoadFromStreamer(S);
    auto manualDrawers = std::make_unique<TDrawerColumn>();
    manualDrawers->SetDrawerClass(cls);
    if (S.Version >= kColoursVersion)
        manualDrawers->LoadFromStreamer(S);
    fAutoDrawers = std::move(autoDrawers);
    fManualDrawers = std::move(manualDrawers);
    if (DefixupObjects)
        DefixupObjectsDrawers();
}

void TMapLayer::FixupObjectsDrawers() {
    // RefreshFixups brings each drawer's Fixup up to its current place, so the positions noted
    // below are current.
    fAutoDrawers->RefreshFixups();
    fManualDrawers->RefreshFixups();
    fNotedDrawerPositions.assign(size_t(ObjCount()), {});
    // A missing drawer is noted as (0, 0), which ResolveObjectDrawers treats as naming no drawer.
    for (int i = 0; i < ObjCount(); ++i)
        if (const TAbstractDrawable* o = Obj()[size_t(i)])
            for (const TDrawer* d : o->GetDrawers())
                fNotedDrawerPositions[size_t(i)].push_back(d ? d->Fixup : TDrawerFixup{});
}

void TMapLayer::DefixupObjectsDrawers() {
    std::vector<std::vector<TDrawerFixup>> noted;
    // Swapping empties the notes so they are used only once. If the object count has changed since
    // they were taken, they no longer line up, and each object falls back to the positions its own
    // record held.
    noted.swap(fNotedDrawerPositions);
    const bool fromNotes = noted.size() == size_t(ObjCount());
    for (int i = 0; i < ObjCount(); ++i)
        if (TAbstractDrawable* o = Obj()[size_t(i)])
            ResolveObjectDrawers(*o, fromNotes ? &noted[size_t(i)] : nullptr);
}

void TMapLayer::ResolveObjectDrawers(TAbstractDrawable& o, const std::vector<TDrawerFixup>* noted) {
    TDrawerSquare& table = TableOf(o, *fAutoDrawers, *fManualDrawers);
    if (noted) {
        TArrayOfDrawer drawers;
        for (const TDrawerFixup& at : *noted)
            drawers.push_back(table.FindItem(int32_t(at.c) - 1, int32_t(at.r) - 1));
        o.SetDrawers(drawers);
    } else {
        o.DefixupDrawers(table);
    }
    // A position outside its table: the object is told off and takes the default drawer.
    std::vector<TDrawable*> leaves;
    CollectDrawables(o, leaves);
    for (size_t k = 0; k < leaves.size(); ++k) {
        TDrawable& leaf = *leaves[k];
        if (leaf.Drawer())
            continue;
        const TDrawerFixup at = noted ? (k < noted->size() ? (*noted)[k] : TDrawerFixup{})
                                      : TDrawerFixup::FromInteger(leaf.DrawerFixup());
        // A leaf at (0, 0) never named a drawer, so it is neither reported nor given one.
        if (at.c == 0 && at.r == 0)
            continue;
        ErrorReport << QStringLiteral("Warstwa ") + GetDisplayName() + QStringLiteral(": ") +
                           BadDrawerReferenceText(at);
        leaf.SetDrawer(DefaultDrawer());
        // The default drawer comes from the automatic table, so an object that is itself the leaf
        // stops claiming a manual drawer.
        if (&leaf == &o)
            o.SetAbsoluteFlags(kFlagManualDrawer, false);
    }
}

TDrawer* TMapLayer::DefaultDrawer() const {
    if (TDrawer* d = fAutoDrawers->FindItem(0, 0))
        return d;
    // GetItem is used only when the table has a drawer class; without one, the result is null.
    return fAutoDrawers->DrawerClass() ? fAutoDrawers->GetItem(0, 0) : nullptr;
}

// ---- Objects record

void TMapLayer::SaveObjectsToStreamer(TStreamer& S) const {
    // Objects write their drawers as positions, so the fixups are refreshed first.
    fAutoDrawers->RefreshFixups();
    fManualDrawers->RefreshFixups();
    const int n = ObjCount();
    S.WriteInteger(n);
    if (n <= 0)
        return;
    // Each code is known only once its object is reached, so the table is first written as zeros.
    // After the objects, the writer seeks back, overwrites the table and returns to the end.
    QByteArray codes(n, '\0');
    const int64_t tableAt = S.Position();
    S.WriteBuffer(codes.constData(), n);
    for (int i = 0; i < n; ++i) {
        const TAbstractDrawable* o = Obj()[size_t(i)];
        if (!o)
            throw EWriteError(QStringLiteral("Layer %1 holds an empty object place").arg(fName));
        codes[i] = char(DrawableSignatureOf(*o));
        o->SaveToStreamer(S);
    }
    const int64_t end = S.Position();
    S.SetPosition(tableAt);
    S.WriteBuffer(codes.constData(), n);
    S.SetPosition(end);
}

void TMapLayer::LoadObjectsFromStreamer(TStreamer& S) {
    if (!StoresContents()) {
        // A kind without stored contents reads nothing from the stream and rebuilds its objects
        // instead.
        Generate();
        return;
    }
    DestroyAndRemoveAll();
    const int32_t n = S.ReadInteger();
    // Each object record needs at least 9 bytes, so a count needing more than the bytes left is
    // refused before anything is allocated; with 100 bytes left, at most 11 objects pass. The
    // product is taken in 64 bits so it cannot overflow.
    if (n < 0 || int64_t(n) * kMinStoredObjectSize > S.Size() - S.Position())
        throw EReadError(QStringLiteral("Invalid object count %1 in layer %2").arg(n).arg(fName));
    if (n == 0)
        return;
    std::vector<uint8_t> codes(static_cast<size_t>(n));
    S.ReadBuffer(codes.data(), n);
    std::vector<TAbstractDrawableClass> classes(static_cast<size_t>(n));
    // All signatures are checked before any object is made, so an unknown code ends the load with
    // the layer empty.
    for (int32_t i = 0; i < n; ++i) {
        try {
            classes[size_t(i)] = DrawableClassOf(codes[size_t(i)]);
        } catch (const EDrawableSignatureError&) {
            throw EReadError(QStringLiteral("Invalid object type %1 in layer %2")
                                 .arg(codes[size_t(i)])
                                 .arg(fName));
        }
    }
    SetCapacity(n);
    for (int32_t i = 0; i < n; ++i) {
        std::unique_ptr<TAbstractDrawable> o = classes[size_t(i)]();
        o->LoadFromStreamer(S);
        ResolveObjectDrawers(*o, nullptr);
        AddObj(std::move(o));
    }
}

// ---- Image type

void TMapLayer::SetImType(TLayerImType Value) {
    if (Value == fImType)
        return;
    // Positions are noted before ReCreateItems rebuilds the drawers in the new class and restored
    // after, so objects keep their places in both tables.
    fImType = Value;
    SelectionClear();
    const TDrawerClass cls = GetDefaultDrawerClass();
    fAutoDrawers->SetDrawerClass(cls);
    fManualDrawers->SetDrawerClass(cls);
    FixupObjectsDrawers();
    // A type without drawers keeps the old ones rather than leave the objects without any.
    if (cls) {
        fAutoDrawers->ReCreateItems();
        fManualDrawers->ReCreateItems();
    }
    DefixupObjectsDrawers();
}

TDrawerClass TMapLayer::GetDefaultDrawerClass() const {
    const auto cls = kImTypeDefaults[fImType].DrawerClass;
    return cls ? cls() : nullptr;
}

TAbstractDrawableClass TMapLayer::GetDefaultObjectClass() const {
    const uint8_t signature = kImTypeDefaults[fImType].ObjectSignature;
    return signature == ddsVoid0 ? nullptr : DrawableClassOf(signature);
}

int TMapLayer::GetDefaultObjectImType() const {
    return kImTypeDefaults[fImType].ObjectImType;
}

} // namespace corvane
