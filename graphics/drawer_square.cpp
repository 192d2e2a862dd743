/*
 * Keeps drawers in a grid of owned cells, indexed column first as fCols[c][r], that grows on
 * demand with default drawers of fDrawerClass and never shrinks. GetItem, SetItem and Col0 grow
 * the grid, while FindItem only looks. Prepare, selection overrides and reference clearing go over
 * the cells through ForEach. The grid is stored as its row and column counts, then each cell row
 * by row as a signature and a drawer record. TDrawerColumn uses only column 0 as an appendable
 * list, and the free functions merge, interpolate or draw lists of drawers.
 */
#include "graphics/drawer_square.h"

#include "foundation/core/numeric.h"
#include "foundation/core/rounding.h"
#include "foundation/io/streamer.h"
#include "graphics/area_drawers.h"
#include "graphics/gdi_routines.h"

#include <algorithm>

namespace corvane {

namespace {

// Every stored drawer takes its signature and at least its transparency and colour.
constexpr int64_t kMinStoredCellSize = 12;

// Example: a = 2, b = 6 and t = 0.25 give 3.
double Lerp(double a, double b, double t) {
    return (1 - t) * a + t * b;
}

// Into 0..17999.
int32_t FoldedAngle(double a) {
    // Folds modulo 180 degrees, since C++ % keeps the sign of the dividend: 19000 gives 1000, and
    // -500 gives -500, then 17500.
    int32_t v = ClampRound(a, -INT32_MAX, INT32_MAX) % 18000;
    return v < 0 ? v + 18000 : v;
}

} // namespace

TDrawerSquare::TDrawerSquare() = default;

TDrawerSquare::~TDrawerSquare() = default;

// c and r are counts, not indexes. Example: SetSize(4, 1) on a 2 x 3 table gives 4 x 3, and the
// new columns 2 and 3 get 3 default drawers each.
void TDrawerSquare::SetSize(int32_t c, int32_t r) {
    if (c < 0 || r < 0)
        throw EDrawerError(
            QStringLiteral("Drawer table position %1, %2 is negative").arg(c).arg(r));
    if (c <= fColCount && r <= fRowCount)
        return;
    // A drawer class is needed only for growth, so a classless table can still be used within its
    // size.
    if (!fDrawerClass)
        throw EDrawerError(QStringLiteral("Drawer table without a drawer class cannot grow"));
    const int32_t cols = std::max(c, fColCount), rows = std::max(r, fRowCount);
    fCols.resize(size_t(cols));
    for (auto& col : fCols)
        while (int32_t(col.size()) < rows)
            col.push_back(fDrawerClass->CreateDefault());
    fColCount = cols;
    fRowCount = rows;
}

// Reading (c, r) grows the table to hold it, so even a lookup can add default drawers.
TDrawer* TDrawerSquare::GetItem(int32_t c, int32_t r) {
    SetSize(c + 1, r + 1);
    return fCols[c][r].get();
}

// Frees the drawer that was in the cell.
void TDrawerSquare::SetItem(int32_t c, int32_t r, std::unique_ptr<TDrawer> Value) {
    SetSize(c + 1, r + 1);
    fCols[c][r] = std::move(Value);
}

// Unlike GetItem, it never grows the table and answers null outside it.
TDrawer* TDrawerSquare::FindItem(int32_t c, int32_t r) const {
    if (c < 0 || r < 0 || c >= fColCount || r >= fRowCount)
        return nullptr;
    return fCols[c][r].get();
}

// Makes sure column 0 exists, which an empty table can only do with a drawer class. The pointers
// stay owned by the table.
TArrayOfDrawer TDrawerSquare::Col0() {
    SetSize(1, 0);
    TArrayOfDrawer result;
    for (const auto& d : fCols[0])
        result.push_back(d.get());
    return result;
}

void TDrawerSquare::Prepare(TViewport& VP) {
    ForEach([&](TDrawer& d) { d.Prepare(VP); });
}

void TDrawerSquare::Unprepare(TViewport& VP) {
    ForEach([&](TDrawer& d) { d.UnPrepare(VP); });
}

// Returns one old entry per drawer, in the order ForEach visits them.
TArrayOfOverrideDrawerStru
TDrawerSquare::OverrideForSelection(const TOverrideDrawerStru& NewProps) {
    TArrayOfOverrideDrawerStru old;
    ForEach([&](TDrawer& d) { old.push_back(d.OverrideForSelection(NewProps)); });
    return old;
}

// Entries are matched to drawers by position, so OldProps must come from OverrideForSelection on a
// table of the same shape. Drawers beyond the list are left alone.
void TDrawerSquare::RevokeForSelection(const TArrayOfOverrideDrawerStru& OldProps) {
    size_t i = 0;
    ForEach([&](TDrawer& d) {
        if (i < OldProps.size())
            d.RevokeForSelection(OldProps[i++]);
    });
}

// Drawers left at 0 are the ones PurgeZeroRefDrawers removes.
void TDrawerSquare::ClearRefCount() {
    ForEach([](TDrawer& d) { d.ClearRef(); });
}

// Goes over this table's size. Dest grows through GetItem to match, and cells that only Dest has
// are left as they are.
void TDrawerSquare::CopyProps(uint32_t Mask, TDrawerSquare& Dest) const {
    for (int32_t c = 0; c < fColCount; ++c)
        for (int32_t r = 0; r < fRowCount; ++r)
            fCols[c][r]->CopyProps(Mask, *Dest.GetItem(c, r));
}

// Positions are 1-based: cell c = 0, r = 2 gets ColRow(1, 3), stored as the integer 1 | 3 << 16 =
// 196609.
void TDrawerSquare::RefreshFixups() {
    for (int32_t c = 0; c < fColCount; ++c)
        for (int32_t r = 0; r < fRowCount; ++r)
            fCols[c][r]->Fixup = TDrawerFixup::ColRow(uint16_t(c + 1), uint16_t(r + 1));
}

// Puts a fresh default drawer of the current class in each cell, copying over what the old kind
// shares with it. The fresh drawer is unprepared, the old drawer's reference count is not carried
// over, and the old drawer is freed.
void TDrawerSquare::ReCreateItems() {
    if (!fDrawerClass)
        throw EDrawerError(QStringLiteral("Drawer table without a drawer class cannot grow"));
    for (auto& col : fCols)
        for (auto& d : col) {
            std::unique_ptr<TDrawer> fresh = fDrawerClass->CreateDefault();
            d->CopyContents(*fresh);
            d = std::move(fresh);
        }
}

// MakeClone gets its empty table from here, and TDrawerColumn defines its own, so a clone keeps
// its kind.
std::unique_ptr<TDrawerSquare> TDrawerSquare::NewEmpty() const {
    return std::make_unique<TDrawerSquare>();
}

// A deep copy: every cell holds a new drawer from MakeClone.
std::unique_ptr<TDrawerSquare> TDrawerSquare::MakeClone() const {
    std::unique_ptr<TDrawerSquare> t = NewEmpty();
    t->fDrawerClass = fDrawerClass;
    t->fColCount = fColCount;
    t->fRowCount = fRowCount;
    t->fCols.resize(fCols.size());
    for (size_t c = 0; c < fCols.size(); ++c)
        for (const auto& d : fCols[c])
            t->fCols[c].push_back(d->MakeClone());
    return t;
}

// Example: 2 columns by 1 row writes 1, then 2, then cell (0,0), then cell (1,0).
void TDrawerSquare::SaveToStreamer(TStreamer& S) const {
    S.WriteInteger(fRowCount);
    S.WriteInteger(fColCount);
    for (int32_t r = 0; r < fRowCount; ++r)
        for (int32_t c = 0; c < fColCount; ++c) {
            const TDrawer& d = *fCols[c][r];
            S.WriteInteger(int32_t(d.DiskSignature()));
            d.SaveToStreamer(S);
        }
}

// All cells are read into a separate grid first, so a bad size or signature throws before the
// table is touched.
void TDrawerSquare::LoadFromStreamer(TStreamer& S) {
    int32_t rows = S.ReadInteger();
    int32_t cols = S.ReadInteger();
    const int64_t left = S.Size() - S.Position();
    // Each cell takes at least kMinStoredCellSize bytes, so with 100 bytes left at most 8 cells
    // pass. The 64-bit product cannot overflow.
    if (rows < 0 || cols < 0 || int64_t(rows) * cols > left / kMinStoredCellSize)
        throw EReadError(QStringLiteral("Invalid drawer table size %1 x %2").arg(cols).arg(rows));
    // A table without cells puts no cell, so it grows nothing.
    if (rows == 0 || cols == 0)
        rows = cols = 0;
    std::vector<std::vector<std::unique_ptr<TDrawer>>> loaded;
    loaded.resize(size_t(cols));
    for (auto& col : loaded)
        col.resize(size_t(rows));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) {
            const TDrawerClass cls = DrawerClassOfSignature(S.ReadInteger());
            std::unique_ptr<TDrawer> d = cls->Create();
            d->LoadFromStreamer(S);
            loaded[c][r] = std::move(d);
        }
    // The loaded cells are put as SetItem puts them: the table grows to hold them and keeps the
    // cells beyond them. Only a table wider and shorter than the loaded one (or the reverse)
    // gets default drawers for the corner that neither covers.
    if ((cols > fColCount && rows < fRowCount) || (cols < fColCount && rows > fRowCount))
        SetSize(std::max(cols, fColCount), std::max(rows, fRowCount));
    // Example: a table of 3 columns and 1 row loading 2 x 2 first gets SetSize(3, 2), which gives
    // column 2 a default second row. Cells (0..1, 0..1) are then replaced, giving 3 x 2.
    fCols.resize(size_t(std::max(cols, fColCount)));
    for (int32_t c = 0; c < cols; ++c) {
        // Loaded columns never get shorter, so every column ends with fRowCount cells.
        fCols[size_t(c)].resize(std::max(fCols[size_t(c)].size(), size_t(rows)));
        for (int32_t r = 0; r < rows; ++r)
            fCols[size_t(c)][size_t(r)] = std::move(loaded[size_t(c)][size_t(r)]);
    }
    fColCount = std::max(cols, fColCount);
    fRowCount = std::max(rows, fRowCount);
}

// Clones of a column are columns too.
std::unique_ptr<TDrawerSquare> TDrawerColumn::NewEmpty() const {
    return std::make_unique<TDrawerColumn>();
}

// Takes the drawers and adds them at the end of column 0, creating that column if the table has
// none. It needs no drawer class, because it makes no defaults.
void TDrawerColumn::Append(std::vector<std::unique_ptr<TDrawer>> AD) {
    if (fColCount == 0) {
        fCols.clear();
        fCols.emplace_back();
        fColCount = 1;
    }
    for (auto& d : AD)
        fCols[0].push_back(std::move(d));
    fRowCount = int32_t(fCols[0].size());
}

// Frees the drawers whose count is 0 and keeps the order of the rest. Later drawers move up, so
// fixups set by RefreshFixups are stale until it runs again.
void TDrawerColumn::PurgeZeroRefDrawers() {
    if (fColCount == 0)
        return;
    auto& col = fCols[0];
    col.erase(std::remove_if(col.begin(), col.end(),
                             [](const std::unique_ptr<TDrawer>& d) { return d->RefCount() == 0; }),
              col.end());
    fRowCount = int32_t(col.size());
}

// The message for a reference outside the table, naming the fixup's column and row.
QString BadDrawerReferenceText(const TDrawerFixup& Position) {
    return QStringLiteral("Odwołanie do stylu spoza tabeli stylów (kolumna %1, wiersz %2): "
                          "obiekt otrzymuje styl domyślny.")
        .arg(Position.c)
        .arg(Position.r);
}

// Compares each drawer with the one before it. A pair fails when none of Mask's bits is equal in
// both, so a mask of several bits passes when any one of them agrees. An empty list gives false, a
// single drawer gives true.
bool DrawersAgreeOn(const TArrayOfDrawer& AD, uint32_t Mask) {
    if (AD.empty())
        return false;
    for (size_t i = 1; i < AD.size(); ++i)
        if ((AD[i]->CompareProps(*AD[i - 1], true) & Mask) == 0)
            return false;
    return true;
}

// Dest gets, from the first drawer, each property on which all the drawers agree, one bit at a
// time. Other properties of Dest are kept.
void MakeCommonDrawer(TDrawer& Dest, const TArrayOfDrawer& AD) {
    if (AD.empty())
        return;
    for (const uint32_t bit : kDrawerPropBits)
        if (DrawersAgreeOn(AD, bit))
            AD[0]->CopyProps(bit, Dest);
}

// Only hatch and lattice styles, which have negative patterns, are interpolated. Dest keeps its
// own lattice, symbol face and styles, and DoubleLine.
void InterpolateFillStyle(const TDrawer& D1, const TDrawer& D2, double t, TDrawer& Dest) {
    TAreaFillStyle fs = Dest.pFillStyle();
    if (fs.Pattern >= 0)
        return;
    const TAreaFillHatch h1 = D1.pFillStyle().Hatch, h2 = D2.pFillStyle().Hatch;
    TAreaFillHatch& h = fs.Hatch;
    h.lmSeparation1 =
        ClampRound(Lerp(h1.lmSeparation1, h2.lmSeparation1, t), -INT32_MAX, INT32_MAX);
    h.lmSeparation2 =
        ClampRound(Lerp(h1.lmSeparation2, h2.lmSeparation2, t), -INT32_MAX, INT32_MAX);
    h.Symbol.PtSize = Lerp(h1.Symbol.PtSize, h2.Symbol.PtSize, t);
    h.Line1.xWidth = Lerp(h1.Line1.xWidth, h2.Line1.xWidth, t);
    h.Line2.xWidth = Lerp(h1.Line2.xWidth, h2.Line2.xWidth, t);
    // Example: 17000 and 21000 at t = 0.75 give 20000, folded to 2000.
    h.Angle1 = FoldedAngle(Lerp(h1.Angle1, h2.Angle1, t));
    h.Angle2 = FoldedAngle(Lerp(h1.Angle2, h2.Angle2, t));
    Dest.SetFillStyle(fs);
}

// The first and last drawers stay fixed, and inner drawer i gets t = i / (n - 1): with n = 5 that
// is 0.25, 0.5 and 0.75. Only the last drawer's class decides what is set, and setters of
// unsupported properties do nothing.
void InterpolateDrawer(const TArrayOfDrawer& AD) {
    const size_t n = AD.size();
    if (n < 3)
        return;
    const TDrawer& first = *AD[0];
    const TDrawer& last = *AD[n - 1];
    const bool areas =
        dynamic_cast<const TAreaDrawer*>(&first) && dynamic_cast<const TAreaDrawer*>(&last);
    for (size_t i = 1; i + 1 < n; ++i) {
        TDrawer& d = *AD[i];
        const double t = double(i) / double(n - 1);
        const auto blend = [&](TColorRef a, TColorRef b) { return BlendColors(a, b, t); };
        if (last.Supports(kPropFillColor))
            d.SetFillColor(blend(first.pFillColor(), last.pFillColor()));
        if (last.Supports(kPropFillBackColor))
            d.SetFillBackColor(blend(first.pFillBackColor(), last.pFillBackColor()));
        if (last.Supports(kPropLineColor))
            d.SetLineColor(blend(first.pLineColor(), last.pLineColor()));
        // The shade colour follows the contoured bit, not kPropLineShadeColor.
        if (last.Supports(kPropLineContoured))
            d.SetLineShadeColor(blend(first.pLineShadeColor(), last.pLineShadeColor()));
        if (last.Supports(kPropLineWidth))
            d.SetLineWidth(Lerp(first.pLineWidth(), last.pLineWidth(), t));
        if (last.Supports(kPropFontSize))
            d.SetFontSize(Lerp(first.pFontSize(), last.pFontSize(), t));
        if (last.Supports(kPropShapeWidth))
            d.SetShapeWidth(Lerp(first.pShapeWidth(), last.pShapeWidth(), t));
        if (last.Supports(kPropShapeHeight))
            d.SetShapeHeight(Lerp(first.pShapeHeight(), last.pShapeHeight(), t));
        if (areas && dynamic_cast<TAreaDrawer*>(&d))
            InterpolateFillStyle(first, last, t, d);
    }
}

// A k above 1 gives k columns, otherwise one row of n cells. Example: n = 7 and k = 3 give 3 rows,
// and drawer 4 sits at c = 1, r = 1. Edges are rounded from the same doubles, so neighbouring
// cells meet, and a drawer that is already prepared draws nothing.
void DrawDrawerSampleGrid(const TArrayOfDrawer& AD, Dc& Canvas, const TRect& Rect, int32_t k) {
    const int32_t n = int32_t(AD.size());
    if (n == 0)
        return;
    const int32_t cols = k > 1 ? k : n;
    // Every drawer gets a cell, also when the count is not a multiple of k.
    const int32_t rows = (n + cols - 1) / cols;
    const double w = (double(Rect.Right) - Rect.Left) / cols;
    const double h = (double(Rect.Bottom) - Rect.Top) / rows;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t c = j % cols, r = j / cols;
        TRect cell{Round32(Rect.Left + c * w), Round32(Rect.Top + r * h),
                   Round32(Rect.Left + (c + 1) * w), Round32(Rect.Top + (r + 1) * h)};
        AD[j]->DrawSampleOnCanvas(Canvas, InflatedRect(cell, -1, -1), true);
    }
}

} // namespace corvane
