/*
 * Answers map-level questions by walking layers 1..NoLayers and skipping empty places: which
 * layers belong to a group, which need data-source synchronisation, and which files, folders and
 * fonts the map depends on. The legend is built as one group holding each layer's legend group,
 * placed in columns, then drawn and freed. Control points become marks that share the map's
 * CPDrawer, which is prepared before they are drawn and unprepared after. New control-point
 * settings are tried on a separate polynomial transform, so the map's projection is left
 * unchanged.
 */
#include "maps/map.h"

#include "foundation/geo/control_points.h"
#include "foundation/geo/map_transform.h"
#include "foundation/geo/polynomial_transform.h"
#include "foundation/io/paths.h"
#include "foundation/text/strings.h"
#include "graphics/area_drawers.h"
#include "graphics/drawable_points.h"
#include "graphics/geom_object.h"
#include "graphics/viewport.h"
#include "maps/cloned_layer.h"
#include "maps/data_source_layer.h"
#include "maps/layer_registry.h"
#include "maps/legend_group.h"
#include "maps/ref_layer.h"
#include "platform/dc.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Between legend groups of a column, tenths of a millimetre.
constexpr int32_t kLegendGap = 40;
// Point size of the control-point numbers; Pt2Logical turns it into a font height for the
// viewport.
constexpr double kControlPointFontPt = 8.0;

// A control-point mark placed in logical units.
class TPlacedControlPoint : public TDrawableControlPoint {
public:
    // A one-node point object at At, so the mark sits at the control point's logical position.
    explicit TPlacedControlPoint(TPoint At) { SetFromIntPoints({&At, 1}, kImPoint, true); }
};

// The folder part of a file name with a trailing separator; empty without one.
QString FolderOf(const QString& FileName) {
    const QString name = NormalizeSeparators(FileName);
    // Separators are normalised first so only '/' is searched for; a bare name such as "a.shp"
    // yields no folder.
    const qsizetype slash = name.lastIndexOf(u'/');
    return slash < 0 ? QString() : AddBackslash(name.left(slash));
}

} // namespace

// ---- Groups

TArrayOfMapLayer TMap::GetLayersOfGroup(const QString& GroupName) const {
    TArrayOfMapLayer layers;
    for (int n = 1; n <= NoLayers(); ++n)
        if (TMapLayer* l = GetLayer(n); l && l->BelongsToGroup(GroupName))
            layers.push_back(l);
    return layers;
}

TArrayOfString TMap::GetGroupNames(bool IncludeEmpty, bool Sorted) const {
    TArrayOfString names;
    for (int n = 1; n <= NoLayers(); ++n)
        if (const TMapLayer* l = GetLayer(n); l && (IncludeEmpty || !l->GroupName().isEmpty()))
            AddUniqueString(l->GroupName(), names, true, false);
    if (Sorted) {
        SortStrings(names);
        // Sorting puts an empty name first, and it is moved to the end: {"", "A", "B"} becomes
        // {"A", "B", ""}. An empty name can only be present with IncludeEmpty.
        if (names.size() >= 2 && names.front().isEmpty())
            std::rotate(names.begin(), names.begin() + 1, names.end());
    }
    return names;
}

TArrayOfInteger TMap::GetLayersRequireSynchronize(TDataSource* Sender) const {
    TArrayOfInteger layers;
    // Gives 1-based layer numbers, and asks only data-source layers.
    for (int n = 1; n <= NoLayers(); ++n)
        if (auto* l = dynamic_cast<TDataSourceMapLayer*>(GetLayer(n));
            l && l->IsAutoSynchronizeRequired(Sender))
            layers.push_back(n);
    return layers;
}

bool TMap::HasRefMapLayer() const {
    for (int n = 1; n <= NoLayers(); ++n)
        if (dynamic_cast<const TRefMapLayer*>(GetLayer(n)))
            return true;
    return false;
}

// ---- Legend

std::unique_ptr<TDrawableGroup> TMap::MakeLegend(TViewport& VP, int32_t XOffset, int32_t YOffset,
                                                 int32_t& lmWidth, int32_t& lmHeight) const {
    auto legend = std::make_unique<TDrawableGroup>();
    // Groups in a column stack downwards (y decreases) with a 4 mm gap in logical units; w holds
    // the width of the widest group in the current column.
    const int32_t gap = VP.LM2Logical(kLegendGap);
    int32_t x = XOffset, y = YOffset, w = 0;
    int32_t right = XOffset, bottom = YOffset;
    bool any = false;
    for (int n = 1; n <= NoLayers(); ++n) {
        TMapLayer* l = GetLayer(n);
        // Clones get no block of their own; a null or empty legend group takes no space.
        if (!l || dynamic_cast<TClonedMapLayer*>(l))
            continue;
        int32_t gw = 0, gh = 0;
        std::unique_ptr<TLegendGroup> g = l->MakeLegendGroup(VP, gw, gh);
        if (!g || g->NoMembers() == 0)
            continue;
        // A new column starts right of the previous column's widest group, with no horizontal gap,
        // and goes back to the top. Groups 300 and 200 wide put the next column at XOffset + 300.
        if (l->LegendParams.NewColumn) {
            x += w;
            y = YOffset;
            w = 0;
        }
        g->iOffset({x, y});
        legend->AddMember(std::move(g));
        any = true;
        right = std::max(right, x + gw);
        // With YOffset 0, a gap of 40 and heights 100 then 50, the first group spans 0..-100 and y
        // becomes -140. The second spans -140..-190, so lmHeight is 190. Both sizes are 0 when no
        // group was added.
        bottom = std::min(bottom, y - gh);
        w = std::max(w, gw);
        y -= gh + gap;
    }
    lmWidth = any ? right - XOffset : 0;
    lmHeight = any ? YOffset - bottom : 0;
    return legend;
}

void TMap::DrawLegend(TViewport& VP, int32_t X, int32_t Y, bool) const {
    int32_t w = 0, h = 0;
    std::unique_ptr<TDrawableGroup> legend = MakeLegend(VP, X, Y, w, h);
    for (int i = 0; i < legend->NoMembers(); ++i)
        legend->Member(i)->Draw(&VP);
}

// ---- Control points

std::vector<std::unique_ptr<TDrawableControlPoint>> TMap::MakeCPObjects() const {
    std::vector<std::unique_ptr<TDrawableControlPoint>> marks;
    // Control points are 1-based in the projection, so mark i stands for point i + 1.
    for (int i = 1; i <= fProjection->NoCP(); ++i) {
        auto mark = std::make_unique<TPlacedControlPoint>(
            fProjection->DIB2Logical(fProjection->GetCP(i).DIBCoord));
        // The marks only refer to the map's drawer; they do not own it.
        mark->SetDrawer(CPDrawer.get());
        marks.push_back(std::move(mark));
    }
    return marks;
}

void TMap::DrawControlPoints(TViewport& VP, const TRect&) const {
    if (!fProjection->ShowCP)
        return;
    std::vector<std::unique_ptr<TDrawableControlPoint>> marks = MakeCPObjects();
    // The drawer is prepared once for all marks and unprepared afterwards. The numbering font is
    // selected in between and the previous font is put back.
    CPDrawer->Prepare(VP);
    TFont font;
    font.Face = QStringLiteral("Arial");
    font.Height = VP.Pt2Logical(kControlPointFontPt);
    const TFont oldFont = VP.DC->SelectFont(font);
    for (size_t i = 0; i < marks.size(); ++i)
        marks[i]->DrawNamed(&VP, QString::number(i + 1));
    VP.DC->SelectFont(oldFont);
    CPDrawer->UnPrepare(VP);
}

bool TMap::CanSetupControlPoints(const TArrayOfControlPoint* ACP, int AOrder, QString& Msg,
                                 double& XAvgError, double& YAvgError, double& XAvgInvError,
                                 double& YAvgInvError) const {
    // AutoLoadCP is off so the trial uses only the points given here.
    TPolynomialTransform trial;
    trial.AutoLoadCP = false;
    TArrayOfControlPoint points;
    // A null ACP means the projection's current points; an AOrder of 0 means its current order.
    if (ACP) {
        points = *ACP;
    } else {
        for (int i = 1; i <= fProjection->NoCP(); ++i)
            points.push_back(fProjection->GetCP(i));
    }
    trial.SetControlPoints(points);
    trial.SetOrder(AOrder != 0 ? AOrder : fProjection->Order());
    trial.Setup();
    // Verified as the map would draw it.
    trial.SetResolution(fProjection->Resolution() > 0 ? fProjection->Resolution() : 1.0);
    trial.SetScale(fProjection->Scale());
    const bool ok = trial.Verify(fGeoLimits);
    // The average errors are passed back even when verification fails; Msg is empty on success.
    XAvgError = trial.XAvgErr;
    YAvgError = trial.YAvgErr;
    XAvgInvError = trial.XAvgInvErr;
    YAvgInvError = trial.YAvgInvErr;
    Msg = ok ? QString() : QStringLiteral("Złe ustawienie punktów kontrolnych");
    return ok;
}

// ---- Dependent files

TArrayOfString TMap::GetDependentFiles() const {
    TArrayOfString files;
    for (int n = 1; n <= NoLayers(); ++n)
        if (const TMapLayer* l = GetLayer(n))
            l->GetDependentFiles(files);
    // After the layers' files come the control-point file and the associated document, each added
    // only when non-empty.
    for (const QString& f : {fProjection->CPFileName, AssocDocName})
        if (!f.isEmpty())
            AddUniqueString(f, files, true, false);
    return files;
}

TArrayOfString TMap::GetDependentPaths(bool OnlyNonExistent) const {
    TArrayOfString paths;
    for (const QString& f : GetDependentFiles()) {
        const QString folder = FolderOf(f);
        // Files without a folder part are skipped; with OnlyNonExistent, so are folders that exist
        // as directories.
        if (folder.isEmpty() || (OnlyNonExistent && QFileInfo(folder).isDir()))
            continue;
        AddUniqueString(folder, paths, true, false);
    }
    return paths;
}

void TMap::SetDependentPaths(const TArrayOfString& OldPaths, const TArrayOfString& NewPaths) {
    for (int n = 1; n <= NoLayers(); ++n)
        if (TMapLayer* l = GetLayer(n))
            l->SetDependentPaths(OldPaths, NewPaths);
    // After every layer has redirected its sources, the map's own two names are re-rooted in
    // place; empty names stay empty.
    for (QString* f : {&fProjection->CPFileName, &AssocDocName})
        if (!f->isEmpty())
            RedirectFolder(OldPaths, NewPaths, *f);
}

TArrayOfString TMap::GetDependentFonts() const {
    TArrayOfString fonts;
    for (int n = 1; n <= NoLayers(); ++n)
        if (const TMapLayer* l = GetLayer(n))
            l->GetDependentFonts(fonts);
    return fonts;
}

} // namespace corvane
