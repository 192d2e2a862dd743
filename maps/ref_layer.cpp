/*
 * Loads another map file into a document of its own on Generate, and draws that document's visible
 * layers inside this layer's drawing. Drawing uses the caller's transform or the referenced map's
 * own one aligned to the view. A thread-local counter makes reference layers inside a map being
 * loaded load nothing. Header duplicates share the document through a shared_ptr and are marked
 * borrowed, so their next load replaces only their own pointer and never drops the original's.
 */
#include "maps/ref_layer.h"

#include "foundation/geo/map_transform.h"
#include "foundation/io/file_stream.h"
#include "foundation/io/paths.h"
#include "foundation/io/streamer.h"
#include "foundation/text/strings.h"
#include "maps/legend_group.h"
#include "maps/map.h"

namespace corvane {

namespace {

constexpr int32_t kWideVersion = 220;
// Records older than these versions keep the flag's current value.
constexpr int32_t kPreserveProjectionVersion = 205;
constexpr int32_t kPreserveVisibilityVersion = 213;

bool LowByte(int32_t v) {
    return (v & 0xFF) != 0;
}

// Set while a referenced map is read on this thread: its own reference layers then load nothing,
// so that maps that refer to each other (or to themselves) cannot recurse.
thread_local int ReferencedMapsLoading = 0;

} // namespace

// A new reference layer hides while panning and has no edit mode.
TRefMapLayer::TRefMapLayer() {
    fImType = litREFMAP;
    fAct.PanHide = true;
    fAct.Mode = lemNONE;
}

TRefMapLayer::~TRefMapLayer() = default;

std::unique_ptr<TMapLayer> TRefMapLayer::NewOfSameClass() const {
    return std::make_unique<TRefMapLayer>();
}

QString TRefMapLayer::GetDisplayName() const {
    return fName.isEmpty() ? QStringLiteral("Kalka mapy") : fName;
}

// The image type is fixed at litREFMAP by the constructor and ignores the value passed.
void TRefMapLayer::SetImType(TLayerImType) {}

void TRefMapLayer::ExposeAutoDrawers(TArrayOfDrawer&, int* NoRows) {
    if (NoRows)
        *NoRows = 0;
}

std::unique_ptr<TLegendGroup> TRefMapLayer::MakeLegendGroup(TViewport&, int32_t&, int32_t&) {
    return nullptr;
}

void TRefMapLayer::GetDependentFiles(TArrayOfString& Dep) const {
    TMapLayer::GetDependentFiles(Dep);
    if (!fRefMapName.isEmpty())
        AddUniqueString(fRefMapName, Dep, true, true);
}

void TRefMapLayer::SetDependentPaths(const TArrayOfString& OldPaths,
                                     const TArrayOfString& NewPaths) {
    TMapLayer::SetDependentPaths(OldPaths, NewPaths);
    RedirectFolder(OldPaths, NewPaths, fRefMapName);
}

std::unique_ptr<TMapLayer> TRefMapLayer::MakeHeaderDuplicate(ILayerMap* ForMap) const {
    std::unique_ptr<TMapLayer> dup = TMapLayer::MakeHeaderDuplicate(ForMap);
    auto& ref = static_cast<TRefMapLayer&>(*dup);
    ref.xMap = xMap;
    // Marked borrowed, so this duplicate's next load does not drop its share before a new file
    // opens.
    ref.xMapBorrowed = true;
    return dup;
}

// ---- Record

void TRefMapLayer::SaveHeaderToStreamer(TStreamer& S, bool) const {
    // Drawers are never written, whatever the caller asks.
    TMapLayer::SaveHeaderToStreamer(S, false);
    S.WriteWidestring(fRefMapName);
    S.WriteInteger(PreserveProjection);
    S.WriteInteger(PreserveLayersVisibility);
}

void TRefMapLayer::LoadHeaderFromStreamer(TStreamer& S, bool) {
    TMapLayer::LoadHeaderFromStreamer(S, false);
    // Only the name is set here; the map itself loads on Generate.
    SetRefMapName(NormalizeSeparators(S.ReadString(kWideVersion)));
    if (S.Version >= kPreserveProjectionVersion)
        PreserveProjection = LowByte(S.ReadInteger());
    if (S.Version >= kPreserveVisibilityVersion)
        PreserveLayersVisibility = LowByte(S.ReadInteger());
}

// ---- Loading

void TRefMapLayer::Generate() {
    LoadReferencedMap(fRefMapName);
}

void TRefMapLayer::LoadReferencedMap(const QString& AName) {
    // An owned document is dropped first; a borrowed one stays until a new file opens.
    if (!xMapBorrowed)
        xMap.reset();
    // Inside a nested load the layer returns with no document of its own and no report line.
    if (ReferencedMapsLoading > 0)
        return;
    // The parent supplies the encryption method and password for the referenced file.
    const auto* parent = dynamic_cast<const TMap*>(refParentMap);
    try {
        const QString path =
            ResolveRelativePath(AName, refParentMap ? refParentMap->MapFileName() : QString());
        // A file that does not open leaves the layer as it was.
        { TFileStream probe(path, TFileMode::fmOpenRead); }
        // Ownership is taken only once the file has opened.
        xMapBorrowed = false;
        xMap = std::make_shared<TMap>();
        if (parent) {
            xMap->SetEncryptionMethod(parent->EncryptionMethod());
            xMap->Pass = parent->Pass;
        }
        // The counter is raised before Load, and TLeave lowers it on every exit, exceptions
        // included.
        ++ReferencedMapsLoading;
        struct TLeave {
            ~TLeave() { --ReferencedMapsLoading; }
        } leave;
        // The document knows its file before it reads, so that names within it resolve against
        // its own folder.
        xMap->Load(path, false);
    } catch (const Exception& e) {
        // After a failed read, xMap keeps whatever the document holds so far.
        ErrorReport << QStringLiteral("Warstwa ") + GetDisplayName() + QStringLiteral(": ") +
                           e.Message();
        return;
    }
    if (xMap->HasRefMapLayer()) {
        xMap.reset();
        ErrorReport << QStringLiteral("Warstwa ") + GetDisplayName() +
                           QStringLiteral(": Mapa bazowa nie może mieć kalek map");
    }
}

// ---- Drawing

void TRefMapLayer::Draw(TViewport& VP, TGeneralTransform& Proj, const TRect& VisiRect,
                        const TLayerDrawBreakFunc& BreakFunc, bool PanHideForChildren,
                        bool ForPrint) {
    // The document stays alive while it is drawn, whatever a duplicate does with it.
    const std::shared_ptr<TMap> map = xMap;
    if (!map)
        return;
    TGeneralTransform* t = &Proj;
    // The view's false centre, true centre (when it has one), K factor, scale and resolution are
    // copied into the referenced map's own projection.
    if (PreserveProjection) {
        if (const auto* parent = dynamic_cast<const TMap*>(refParentMap))
            map->SetScrollMode(parent->ScrollMode());
        TGeneralTransform& own = map->Projection();
        double x, y;
        Proj.GetFalseCenterCart(x, y);
        own.SetFalseCenterCart(x, y);
        if (Proj.GetTrueCenter(x, y))
            own.SetTrueCenter(x, y);
        own.SetKFactor(Proj.KFactor());
        own.SetScale(Proj.Scale());
        own.SetResolution(Proj.Resolution());
        t = &own;
    }
    // Setting the document's scale lets IsLayerVisible judge each layer's range at the scale
    // drawn.
    if (PreserveLayersVisibility)
        map->SetScale(t->Scale());
    // Layers are numbered from 1.
    for (int i = 1; i <= map->NoLayers(); ++i) {
        TMapLayer* l = map->GetLayer(i);
        if (l && map->IsLayerVisible(i, ForPrint) && !(PanHideForChildren && l->Act().PanHide)) {
            const TDoublePoint own = l->Offset();
            // The offset is set only for this call and restored after it, so the referenced
            // document keeps its own values.
            l->SetOffset(PreserveLayersVisibility
                             ? TDoublePoint{own.x + fOffset.x, own.y + fOffset.y}
                             : fOffset);
            l->Draw(VP, *t, VisiRect, BreakFunc, false, false);
            l->SetOffset(own);
        }
        // BreakFunc is asked after every index, whether or not that layer was drawn.
        if (BreakFunc && BreakFunc())
            break;
    }
}

} // namespace corvane
