#pragma once

#include "graphics/drawer.h"

#include <QString>

#include <memory>
#include <vector>

namespace corvane {

// A table of drawers, columns by rows, that grows on demand with default drawers of its drawer
// class: a layer's automatic styles. It owns its drawers.
class TDrawerSquare {
public:
    TDrawerSquare();
    TDrawerSquare(const TDrawerSquare&) = delete;
    TDrawerSquare& operator=(const TDrawerSquare&) = delete;
    virtual ~TDrawerSquare();

    int32_t ColCount() const { return fColCount; }
    int32_t RowCount() const { return fRowCount; }
    // The class of the default drawers the table grows with; set by the owner before it grows.
    TDrawerClass DrawerClass() const { return fDrawerClass; }
    void SetDrawerClass(TDrawerClass c) { fDrawerClass = c; }

    // Grows to at least c columns and r rows; never shrinks.
    void SetSize(int32_t c, int32_t r);
    // The drawer at 0-based (c, r), growing the table to reach it.
    TDrawer* GetItem(int32_t c, int32_t r);
    // Frees the drawer at (c, r) and puts Value there, growing the table to reach it.
    void SetItem(int32_t c, int32_t r, std::unique_ptr<TDrawer> Value);
    // The drawer at (c, r) without growing: null outside the table. For positions that come
    // from files.
    TDrawer* FindItem(int32_t c, int32_t r) const;
    bool IsSingle() const { return fColCount == 1 && fRowCount == 1; }
    // The drawers of column 0 (the table first grows to one column).
    TArrayOfDrawer Col0();

    void Prepare(TViewport& VP);
    void Unprepare(TViewport& VP);
    // Every drawer takes the look, column by column; what each replaced, in that order.
    TArrayOfOverrideDrawerStru OverrideForSelection(const TOverrideDrawerStru& NewProps);
    void RevokeForSelection(const TArrayOfOverrideDrawerStru& OldProps);
    void ClearRefCount();
    // Into the drawer at the same position of Dest, which grows to match.
    void CopyProps(uint32_t Mask, TDrawerSquare& Dest) const;
    // Every drawer's fixup := its 1-based column and row.
    void RefreshFixups();
    // Every drawer becomes a default drawer of DrawerClass with the old one's contents.
    void ReCreateItems();
    // A table of the same kind, drawer class and size with copies of the drawers.
    std::unique_ptr<TDrawerSquare> MakeClone() const;

    // Row and column counts, then each drawer's signature and record, row by row.
    virtual void SaveToStreamer(TStreamer& S) const;
    // Puts the loaded drawers in their cells, growing the table to hold them; cells beyond them
    // stay. Counts that the bytes left cannot hold raise EReadError, and the table stays as it
    // was.
    virtual void LoadFromStreamer(TStreamer& S);

protected:
    virtual std::unique_ptr<TDrawerSquare> NewEmpty() const;
    template <typename F> void ForEach(F f) const {
        for (const auto& col : fCols)
            for (const auto& d : col)
                f(*d);
    }

    // fCols[c][r].
    std::vector<std::vector<std::unique_ptr<TDrawer>>> fCols;
    int32_t fColCount = 0;
    int32_t fRowCount = 0;
    TDrawerClass fDrawerClass = nullptr;
};

// A single column of shared, reference-counted drawers: the manual styles of single objects.
class TDrawerColumn : public TDrawerSquare {
public:
    TDrawer* GetItemCol0(int32_t r) { return GetItem(0, r); }
    void SetItemCol0(int32_t r, std::unique_ptr<TDrawer> Value) { SetItem(0, r, std::move(Value)); }
    // The drawers go to the end of column 0, in order; the column owns them from then on.
    void Append(std::vector<std::unique_ptr<TDrawer>> AD);
    // Frees the drawers whose reference count is 0; the others close up in their order.
    void PurgeZeroRefDrawers();

protected:
    std::unique_ptr<TDrawerSquare> NewEmpty() const override;
};

// The error line of an object whose stored drawer position (1-based) lies outside its table; the
// object then takes its layer's default drawer.
QString BadDrawerReferenceText(const TDrawerFixup& Position);

// Whether every neighbouring pair of the list has equal values of some property of Mask; false
// for an empty list, true for a single drawer.
bool DrawersAgreeOn(const TArrayOfDrawer& AD, uint32_t Mask);
// Dest takes, property by property, the first drawer's value of every property the list agrees on
// (the style of a multiple selection).
void MakeCommonDrawer(TDrawer& Dest, const TArrayOfDrawer& AD);
// Graduated styles: the inner drawers of a list of at least three take colours, widths and sizes
// (and area fill styles) interpolated linearly between the first and the last.
void InterpolateDrawer(const TArrayOfDrawer& AD);
// Separations, symbol size, hatch line widths and angles of Dest at t between D1 and D2; only
// for a hatch or lattice Dest. Angles fold into 0..17999.
void InterpolateFillStyle(const TDrawer& D1, const TDrawer& D2, double t, TDrawer& Dest);
// Samples of all drawers in a grid over the pixel rectangle Rect of a canvas: with k = 1 one row,
// with k > 1 k columns, row by row.
void DrawDrawerSampleGrid(const TArrayOfDrawer& AD, Dc& Canvas, const TRect& Rect, int32_t k);

} // namespace corvane
