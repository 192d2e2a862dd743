/*
 * Builds and draws a layer's legend block. MakeLegendGroup takes its metrics from the label font
 * and sizes the automatic drawer tables of every cloned legend layer. It prepares their legend
 * drawers under a TPreparedLegends guard and creates one sample per layer in each cell, plus row
 * labels, column labels and headers. It lays these out in logical units and moves them all into a
 * TLegendGroup whose box is shifted so its Left and Bottom lie at zero. One-dimensional legends
 * stack rows and may break into side-by-side columns; two-dimensional ones set rows as a diagonal
 * staircase of diamond samples. TLegendGroup::Draw prepares the same drawers again while its
 * members draw.
 */
#include "foundation/core/rounding.h"
#include "graphics/drawable.h"
#include "graphics/drawable_points.h"
#include "graphics/drawer_square.h"
#include "graphics/font_drawers.h"
#include "graphics/viewport.h"
#include "maps/legend_group.h"
#include "maps/map_layer.h"
#include "maps/range_layer.h"
#include "platform/dc.h"

#include <QtGlobal>

#include <algorithm>

namespace corvane {

namespace {

// Tenths of a millimetre in a typographic point.
constexpr double kLmPerPoint = 3.5277777780000004;
// The shrink of a two-dimensional legend's samples, whose diamonds stand on their corners.
constexpr double kDiamondFactor = 1.41;

constexpr int32_t kAlignLabel = 257;
constexpr int32_t kAlignLabelBeforeSample = 530;
constexpr int32_t kAlignColumnLabel = 273;
constexpr int32_t kAlignHeader = 289;
constexpr int32_t kAlignSeries1Header2D = 546;
constexpr int32_t kAlignBlockHeader2D = 32;

// The legend drawers of some layers, prepared for one viewport until the guard ends.
class TPreparedLegends {
public:
    explicit TPreparedLegends(TViewport& VP) : m_vp(VP) {}
    TPreparedLegends(const TPreparedLegends&) = delete;
    TPreparedLegends& operator=(const TPreparedLegends&) = delete;
    // Unprepares in the reverse order of Add. Add records a layer before preparing it, so a layer
    // whose preparation throws is still unprepared here.
    ~TPreparedLegends() {
        for (auto l = m_layers.rbegin(); l != m_layers.rend(); ++l)
            (*l)->UnprepareLegendDrawers(m_vp);
    }
    void Add(TMapLayer& L) {
        m_layers.push_back(&L);
        L.PrepareLegendDrawers(m_vp);
    }

private:
    TViewport& m_vp;
    std::vector<TMapLayer*> m_layers;
};

// The height is taken as an absolute value because Top and Bottom may come in either order:
// (0,50,30,10) gives (30,40).
TPoint SizeOf(const TRect& r) {
    return TPoint{r.Right - r.Left, std::abs(r.Bottom - r.Top)};
}

// Gives the covering rectangle only when both inputs have Left ≤ Right and Top ≤ Bottom.
TRect Union(const TRect& a, const TRect& b) {
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

int32_t MidY(const TRect& r) {
    // The sum is taken in 64 bits so that two large coordinates cannot overflow before halving.
    return int32_t((int64_t(r.Top) + r.Bottom) / 2);
}

std::unique_ptr<TDrawableText> TextItem(TTextDrawer* Drawer, const QString& Text) {
    // The text is created at the origin; MakeLegendGroup positions every text later.
    auto t = TDrawablePoint::CreateFromIntPoint<TDrawableText>(TPoint{0, 0});
    t->Text = Text;
    t->SetDrawer(Drawer);
    return t;
}

// One cell of the legend: a sample per legend layer, all centred on one point.
struct TLegendCell {
    std::vector<std::unique_ptr<TDrawable>> Samples;
    TPoint Size;  // the largest sample
    TPoint Space; // what the cell takes in the layout
    TRect Box;    // what its samples cover once placed
};

} // namespace

// ---- Fonts and sample sizes

void TMapLayer::GetDependentFonts(TArrayOfString& Dep) const {
    // Walks every cell of a table, empty ones included, and adds each font face once. Faces
    // already in Dep also count, and the comparison ignores case.
    const auto add = [&Dep](const TDrawerSquare& table) {
        for (int32_t c = 0; c < table.ColCount(); ++c)
            for (int32_t r = 0; r < table.RowCount(); ++r) {
                const TDrawer* d = table.FindItem(c, r);
                if (!d || !d->Supports(kPropFontFace))
                    continue;
                const QString face = d->pFontFace();
                const bool known = std::any_of(Dep.begin(), Dep.end(), [&face](const QString& f) {
                    return f.compare(face, Qt::CaseInsensitive) == 0;
                });
                if (!known)
                    Dep.push_back(face);
            }
    };
    add(*fAutoDrawers);
    add(*fManualDrawers);
}

QString TMapLayer::GetLegendBlockHeaderForDisplay() const {
    return LegendBlockHeader.isEmpty() ? GetDisplayName() : LegendBlockHeader;
}

TArrayOfPoint TMapLayer::GetLegendSampleSizes(TViewport& VP, int DefaultWidth, int DefaultHeight,
                                              int* NoRows) {
    // Each exposed drawer is cloned, so preparing and selecting it for measurement leaves the
    // layer's own drawer untouched. A drawer that yields no sample gets the size (0,0).
    TArrayOfDrawer exposed;
    ExposeAutoDrawers(exposed, NoRows);
    TArrayOfPoint sizes;
    const TRect rect{0, 0, DefaultWidth, DefaultHeight};
    for (TDrawer* d : exposed) {
        std::unique_ptr<TDrawer> copy = d->MakeClone();
        copy->Prepare(VP);
        TPoint size{0, 0};
        try {
            copy->Select(VP);
            if (std::unique_ptr<TDrawable> sample = CreateSampleDrawable(copy.get(), rect, false))
                size = SizeOf(sample->EnclosingAllBox(&VP));
        } catch (...) {
            // The clone is unprepared on both the failing and the normal path before it is freed.
            copy->UnPrepare(VP);
            throw;
        }
        copy->UnPrepare(VP);
        sizes.push_back(size);
    }
    return sizes;
}

// Expects all six text drawers to exist, since each one is dereferenced; the call is normally made
// through TPreparedLegends.
void TMapLayer::PrepareLegendDrawers(TViewport& VP) {
    fAutoDrawers->Prepare(VP);
    const TLayerLegendDrawerStru& l = LegendDrawStru;
    for (TTextDrawer* d :
         {l.BlockHeaderDrawer.get(), l.SeriesHeaderDrawer1.get(), l.SeriesHeaderDrawer2.get(),
          l.LabelDrawer1.get(), l.LabelDrawer2.get(), l.SubheaderDrawer.get()})
        d->Prepare(VP);
}

// Undoes PrepareLegendDrawers in reverse order and skips text drawers that are not in use. Any
// exception is swallowed, so the guard's destructor can call it.
void TMapLayer::UnprepareLegendDrawers(TViewport& VP) noexcept {
    const TLayerLegendDrawerStru& l = LegendDrawStru;
    try {
        for (TTextDrawer* d :
             {l.SubheaderDrawer.get(), l.LabelDrawer2.get(), l.LabelDrawer1.get(),
              l.SeriesHeaderDrawer2.get(), l.SeriesHeaderDrawer1.get(), l.BlockHeaderDrawer.get()})
            if (d->InUse())
                d->UnPrepare(VP);
        fAutoDrawers->Unprepare(VP);
    } catch (...) {
    }
}

// ---- The legend block

std::unique_ptr<TLegendGroup> TMapLayer::MakeLegendGroup(TViewport& VP, int32_t& lmWidth,
                                                         int32_t& lmHeight) {
    lmWidth = 0;
    lmHeight = 0;
    const TArrayOfMapLayer layers = GetClonedLayers(true, true, false);
    if (layers.empty())
        return nullptr;
    // Text styles come from the first cloned layer, while the font size below comes from this
    // layer's own label drawer.
    const TLayerLegendDrawerStru& styles = layers.front()->LegendDrawStru;

    // Metrics, in logical units.
    const double F = VP.LM2Logical(LegendDrawStru.LabelDrawer1->pFontSize() * kLmPerPoint);
    const TLayerLegendParams& p = LegendParams;
    const double headerSpace = F * 0.1 * p.HeaderSpaceFact;
    const double entryHeight = F * 2.0 * p.EntryFact;
    const double entrySpace = F * 0.4 * p.EntrySpaceFact;
    const double sampleWidth = entryHeight * p.SampleWidthFact;
    const double labelLee = F * 0.4 * p.LabelLeeFact;
    const double columnGap = 2 * labelLee;

    // Negative series counts are treated as zero.
    const int R = std::max(GetLegendSeries1Count(), 0);
    const int C = std::max(GetLegendSeries2Count(), 0);
    // Two dimensions need more than one column. A range layer with no ranges becomes a single
    // entry labelled with its series header.
    const bool twoDim = C > 1;
    const auto* range = dynamic_cast<const TRangeMapLayer*>(this);
    const bool singleEntry = range && range->NoRanges1() == 0;
    LegendParams.FixedSampleHeight = false;
    // A C of zero is only warned about; the cell table still gets one column, so rows and labels
    // are laid out with no samples.
    if (C == 0)
        qWarning("GetLegendSeries2Count=0 !!!!");
    // Without columns the rows are still laid out, with no samples.
    const int columns = std::max(C, 1);

    // Every drawer the samples use exists before the tables are prepared.
    for (TMapLayer* L : layers)
        L->AutoDrawers().SetSize(C, R);
    // The tables are resized to C by R before the guard prepares them, so every drawer the samples
    // use is prepared. The guard unprepares them on every exit from this function.
    TPreparedLegends prepared(VP);
    for (TMapLayer* L : layers)
        prepared.Add(*L);

    // Samples.
    const double shrink = twoDim ? kDiamondFactor : 1.0;
    // In two dimensions the sample rectangle shrinks by 1.41 so the diamonds fit: an 80 by 80
    // entry gives a 57 by 57 rectangle.
    const TRect sampleRect{0, 0, Round32(sampleWidth / shrink), Round32(entryHeight / shrink)};
    // Cells are indexed as [column][row].
    std::vector<std::vector<TLegendCell>> cells(static_cast<size_t>(columns));
    for (auto& column : cells)
        column.resize(static_cast<size_t>(R));
    for (int c = 0; c < C; ++c)
        for (int r = 0; r < R; ++r)
            for (TMapLayer* L : layers)
                if (auto s =
                        CreateSampleDrawable(L->AutoDrawers().GetItem(c, r), sampleRect, twoDim))
                    cells[size_t(c)][size_t(r)].Samples.push_back(std::move(s));

    // Row labels and their sub-headers.
    std::vector<std::unique_ptr<TDrawableText>> labels;
    std::vector<std::unique_ptr<TDrawableText>> subheaders(static_cast<size_t>(R));
    // Alignment is set on the shared drawer, not on each label, so whichever value is set last
    // applies to every label drawn with that drawer.
    styles.LabelDrawer1->SetTextAlign(kAlignLabel);
    for (int r = 0; r < R; ++r) {
        QString text, header;
        // A single entry repeats the series header as its label; otherwise slots are numbered from
        // one.
        if (singleEntry) {
            text = GetLegendSeries1HeaderForDisplay();
        } else {
            const TLegendSlotData slot = GetLegendSlot1ForDisplay(r + 1);
            text = slot.LabelText;
            header = slot.HeaderText;
            if (twoDim)
                styles.LabelDrawer1->SetTextAlign(kAlignLabelBeforeSample);
        }
        labels.push_back(TextItem(styles.LabelDrawer1.get(), text));
        // Sub-headers exist only in one-dimensional legends, and only for slots that have header
        // text.
        if (!twoDim && !header.isEmpty())
            subheaders[size_t(r)] = TextItem(styles.SubheaderDrawer.get(), header);
    }
    // Column labels.
    std::vector<std::unique_ptr<TDrawableText>> columnLabels;
    if (twoDim) {
        styles.LabelDrawer2->SetTextAlign(kAlignColumnLabel);
        for (int c = 0; c < C; ++c)
            columnLabels.push_back(
                TextItem(styles.LabelDrawer2.get(), GetLegendSeries2Label(c + 1)));
    }

    // Sizes.
    const auto sizeOf = [&VP](TAbstractDrawable& d) { return SizeOf(d.EnclosingAllBox(&VP)); };
    TPoint largest{0, 0};
    // In two dimensions, cells of layers that are not area layers take 1.41 times their size in
    // the layout, which undoes the sample shrink.
    const bool scaleSpace = twoDim && fImType != litAREA;
    for (auto& column : cells)
        for (int r = 0; r < R; ++r) {
            TLegendCell& cell = column[size_t(r)];
            cell.Size = TPoint{0, 0};
            for (const auto& s : cell.Samples) {
                const TPoint sz = sizeOf(*s);
                cell.Size.x = std::max(cell.Size.x, sz.x);
                cell.Size.y = std::max(cell.Size.y, sz.y);
            }
            largest.x = std::max(largest.x, cell.Size.x);
            largest.y = std::max(largest.y, cell.Size.y);
            // A row is at least as tall as its label, so tall labels push rows apart.
            cell.Space = TPoint{cell.Size.x, std::max(cell.Size.y, sizeOf(*labels[size_t(r)]).y)};
            if (scaleSpace)
                cell.Space = TPoint{Round32(cell.Space.x * kDiamondFactor),
                                    Round32(cell.Space.y * kDiamondFactor)};
        }

    // Samples in place: rows down a column (a diagonal staircase in two dimensions), columns to
    // the left.
    double startX = 0, startY = 0;
    // In one dimension each row moves down half its height, and by any sub-header's height; it is
    // centred there, then moves down its other half plus entrySpace. Heights of 40 and an
    // entrySpace of 16 put the first centre at -20 and the second at -76. In two dimensions each
    // row steps a quarter of its space right and down. Each column then starts half the widest
    // space, plus entrySpace/1.41, further left and down.
    for (auto& column : cells) {
        double x = startX, y = startY;
        TPoint widest{0, 0};
        for (int r = 0; r < R; ++r) {
            TLegendCell& cell = column[size_t(r)];
            if (!twoDim) {
                y -= cell.Space.y / 2.0;
                if (subheaders[size_t(r)])
                    y -= sizeOf(*subheaders[size_t(r)]).y;
            } else {
                x += cell.Space.x / 4.0;
                y -= cell.Space.y / 4.0;
            }
            const TPoint centre{Round32(x), Round32(y)};
            // A cell without samples keeps a zero-size box at its centre.
            cell.Box = TRect{centre.x, centre.y, centre.x, centre.y};
            for (size_t k = 0; k < cell.Samples.size(); ++k) {
                cell.Samples[k]->iSetPosCenter(&VP, centre);
                const TRect box = cell.Samples[k]->EnclosingAllBox(&VP);
                cell.Box = k == 0 ? box : Union(cell.Box, box);
            }
            if (!twoDim) {
                y -= cell.Space.y / 2.0 + entrySpace;
            } else {
                x += cell.Space.x / 4.0 + entrySpace / kDiamondFactor;
                y -= cell.Space.y / 4.0 + entrySpace / kDiamondFactor;
            }
            widest.x = std::max(widest.x, cell.Space.x);
            widest.y = std::max(widest.y, cell.Space.y);
        }
        if (twoDim) {
            startX -= widest.x / 2.0;
            startY -= widest.y / 2.0;
        }
        startX -= entrySpace / kDiamondFactor;
        startY -= entrySpace / kDiamondFactor;
    }

    // Texts in place.
    const auto boxOf = [&cells, R](int c, int r) {
        // With no rows there are no cells to read, so an empty box stands in.
        return R > 0 ? cells[size_t(c)][size_t(r)].Box : TRect{0, 0, 0, 0};
    };
    // These give a point a quarter inside the box from one side, pushed out by labelLee. Left 0,
    // Right 40 and a lee of 16 give -6 for quarterLeft and 46 for quarterRight.
    const auto quarterLeft = [labelLee](const TRect& b) {
        return Round32(b.Left + (b.Right - b.Left) / 4.0 - labelLee);
    };
    const auto quarterRight = [labelLee](const TRect& b) {
        return Round32(b.Right - (b.Right - b.Left) / 4.0 + labelLee);
    };
    const auto quarterLow = [](const TRect& b) {
        return Round32(b.Top + (b.Bottom - b.Top) / 4.0);
    };
    const auto quarterHigh = [](const TRect& b) {
        return Round32(b.Bottom - (b.Bottom - b.Top) / 4.0);
    };
    const int32_t W = largest.x;
    // Samples are centred on x = 0, so one-dimensional labels start labelLee past half the widest
    // sample: W 60 and a lee of 16 give 46.
    const int32_t x0 = Round32(W / 2.0 + labelLee);
    for (int r = 0; r < R; ++r) {
        TDrawableText& label = *labels[size_t(r)];
        if (!twoDim) {
            const TRect cell = boxOf(0, r);
            label.iSetPos(TPoint{x0, MidY(cell)});
            if (TDrawableText* sub = subheaders[size_t(r)].get()) {
                const int32_t h = sizeOf(label).y;
                // The sub-header goes on the side of the earlier rows, where placement left room
                // for it. It clears the label's half-height by F/4 and never reaches into the
                // sample's box.
                sub->iSetPos(
                    TPoint{x0, std::max(cell.Bottom, MidY(cell) + Round32(h / 2.0 + F / 4))});
            }
        } else {
            const TRect cell = boxOf(C - 1, r);
            label.iSetPos(TPoint{quarterLeft(cell), quarterLow(cell)});
        }
    }
    for (int c = 0; c < int(columnLabels.size()); ++c) {
        const TRect cell = boxOf(c, R - 1);
        columnLabels[size_t(c)]->iSetPos(TPoint{quarterRight(cell), quarterLow(cell)});
    }

    // Headers.
    int32_t E = boxOf(0, 0).Bottom;
    if (R > 0) {
        TDrawableText* top = subheaders[0] ? subheaders[0].get() : labels[0].get();
        E = std::max(E, top->EnclosingAllBox(&VP).Bottom);
    }
    std::unique_ptr<TDrawableText> series1Header, series2Header, blockHeader;
    const QString series1Text = GetLegendSeries1HeaderForDisplay();
    // Blank and whitespace-only headers are left out.
    if (!singleEntry && !series1Text.trimmed().isEmpty()) {
        series1Header = TextItem(styles.SeriesHeaderDrawer1.get(), series1Text);
        if (!twoDim) {
            styles.SeriesHeaderDrawer1->SetTextAlign(kAlignHeader);
            series1Header->iSetPos(TPoint{x0, E + Round32(headerSpace)});
        } else {
            styles.SeriesHeaderDrawer1->SetTextAlign(kAlignSeries1Header2D);
            const TRect cell = boxOf(C - 1, 0);
            series1Header->iSetPos(TPoint{quarterLeft(cell), quarterHigh(cell)});
        }
    }
    if (twoDim) {
        series2Header = TextItem(styles.SeriesHeaderDrawer2.get(), GetLegendSeries2Header());
        styles.SeriesHeaderDrawer2->SetTextAlign(kAlignHeader);
        const TRect cell = boxOf(0, R - 1);
        series2Header->iSetPos(TPoint{quarterRight(cell), quarterHigh(cell)});
    }
    const QString blockText = GetLegendBlockHeaderForDisplay();
    if (!blockText.trimmed().isEmpty()) {
        blockHeader = TextItem(styles.BlockHeaderDrawer.get(), blockText);
        if (twoDim) {
            styles.BlockHeaderDrawer->SetTextAlign(kAlignBlockHeader2D);
            const TRect cell = boxOf(0, 0);
            // The midpoint is taken in 64 bits, as in MidY.
            blockHeader->iSetPos(TPoint{int32_t((int64_t(cell.Left) + cell.Right) / 2),
                                        cell.Bottom + Round32(headerSpace)});
        } else {
            // In one dimension the block header lines up with the samples' left edge. It is
            // stacked beyond the series header, or beyond the first row when there is no series
            // header.
            const int32_t U = series1Header ? series1Header->EnclosingAllBox(&VP).Bottom : E;
            blockHeader->iSetPos(TPoint{-Round32(W / 2.0), U + Round32(headerSpace)});
        }
    }

    // Column breaks: a row that starts a new column moves it, and the rows after it, beside the
    // widest label so far, level with the first row.
    if (!twoDim) {
        TPoint shift{0, 0};
        int32_t rightmost = 0;
        for (int r = 0; r < R; ++r) {
            // shift.x puts the new column's sample centres half the widest sample plus columnGap
            // past the furthest text so far, and shift.y brings the row level with the first row.
            // A rightmost of 200, a widest sample of 60 and a gap of 32 give 262. Later rows keep
            // this shift until the next break, and rightmost restarts for the new column.
            if (!singleEntry && GetLegendSlot1ForDisplay(r + 1).BreakBefore) {
                shift = TPoint{rightmost + largest.x / 2 + Round32(columnGap),
                               MidY(boxOf(0, 0)) - MidY(boxOf(0, r))};
                rightmost = 0;
            }
            if (shift.x != 0 || shift.y != 0) {
                for (const auto& s : cells[0][size_t(r)].Samples)
                    s->iOffset(shift);
                labels[size_t(r)]->iOffset(shift);
                if (subheaders[size_t(r)])
                    subheaders[size_t(r)]->iOffset(shift);
            }
            // Measured after the shift, so it tracks the current column only.
            rightmost = std::max(rightmost, labels[size_t(r)]->EnclosingAllBox(&VP).Right);
            if (subheaders[size_t(r)])
                rightmost = std::max(rightmost, subheaders[size_t(r)]->EnclosingAllBox(&VP).Right);
        }
    }

    // The group.
    auto group = std::make_unique<TLegendGroup>(this);
    // Ownership of every piece moves into the group; the emptied vectors are not used again.
    for (auto& column : cells)
        for (TLegendCell& cell : column)
            for (auto& s : cell.Samples)
                group->AddMember(std::move(s));
    for (int r = 0; r < R; ++r) {
        group->AddMember(std::move(labels[size_t(r)]));
        if (subheaders[size_t(r)])
            group->AddMember(std::move(subheaders[size_t(r)]));
    }
    if (series1Header)
        group->AddMember(std::move(series1Header));
    for (auto& l : columnLabels)
        group->AddMember(std::move(l));
    if (series2Header)
        group->AddMember(std::move(series2Header));
    if (blockHeader)
        group->AddMember(std::move(blockHeader));
    if (group->NoMembers() > 0) {
        const TRect box = group->EnclosingAllBox(&VP);
        lmWidth = box.Right - box.Left;
        lmHeight = box.Bottom - box.Top;
        // The group is moved so that its box's Left and Bottom land on zero, and its size is
        // reported. An empty group leaves both sizes at zero.
        group->iOffset(TPoint{-box.Left, -box.Bottom});
    }
    return group;
}

// ---- Drawing a legend block

void TLegendGroup::Draw(TViewport* vp) {
    // Without a layer or a viewport, it draws as a plain group with no drawers prepared.
    if (!Layer || !vp) {
        TDrawableGroup::Draw(vp);
        return;
    }
    // The guard keeps the cloned layers' legend drawers prepared while the members draw. It
    // unprepares them when the method returns, after the stock pen and brush are selected.
    TPreparedLegends prepared(*vp);
    for (TMapLayer* L : Layer->GetClonedLayers(true, true, false))
        prepared.Add(*L);
    TDrawableGroup::Draw(vp);
    vp->DC->SelectPen(BlackPen());
    vp->DC->SelectBrush(NullBrush());
}

} // namespace corvane
