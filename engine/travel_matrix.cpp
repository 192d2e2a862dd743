/*
 * Holds the landscape graph's edge weights sparsely. Each pair is stored once, in the row of its
 * larger index, as a (column, weight) item kept sorted by column. Reads swap the pair into that
 * lower triangle and scan the row, and return a shared kNoConnection constant for pairs never
 * stored, so they never allocate. Writes insert missing items in column order. The Init methods
 * fill the weights from a connection list, either from border lengths or from mobility
 * resistances, writing one connection at a time through GetItemWritePtr.
 */
#include "engine/travel_matrix.h"

#include "foundation/jobs/parallel_chunks.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {
// A file-level copy of kNoConnection gives reads of unstored pairs an address to return; callers
// only ever receive it as const.
const double kNoConnectionValue = kNoConnection;
}

TTravelMatrix::TTravelMatrix(int size)
    : TInteractionMatrix(size, sizeof(double)), m_rows(static_cast<size_t>(size)) {}

const double* TTravelMatrix::GetItemReadPtr(int r, int c) const {
    // Example: (2, 5) becomes row 5, column 2, the only place that pair is stored.
    if (r < c)
        std::swap(r, c);
    // Rows are short (a patch's neighbours of lower index): a linear scan beats a search.
    for (const TItem& item : m_rows[r])
        if (item.Col == c)
            return &item.Weight;
    // Every unstored pair shares this one address, so the pointer does not tell which pair was
    // asked for.
    return &kNoConnectionValue;
}

double* TTravelMatrix::GetItemWritePtr(int r, int c) {
    if (r < c)
        std::swap(r, c);
    std::vector<TItem>& row = m_rows[r];
    // Binary search keeps the row sorted by column. The insert shifts the later items, which moves
    // addresses handed out earlier for this row.
    auto at = std::lower_bound(row.begin(), row.end(), c,
                               [](const TItem& item, int col) { return item.Col < col; });
    if (at == row.end() || at->Col != c) {
        at = row.insert(at, TItem{c, kNoConnection});
        // Only new items are counted, so rewriting a pair leaves ItemCount unchanged.
        ++m_itemCount;
    }
    return &at->Weight;
}

double TTravelMatrix::NodePathTimeSum(const TNodePath& path) const {
    if (path.empty())
        return kNoConnection;
    double sum = 0;
    // Sums each step between consecutive nodes. A one-node path gives 0, and a step between
    // unjoined patches adds kNoConnection itself.
    for (size_t k = 0; k + 1 < path.size(); ++k)
        sum += WeightFunction(path[k], path[k + 1]);
    return sum;
}

void TTravelMatrix::InitFromBorders(const TShapefileTopology::TArrayOfConnection& cnt,
                                    const TMapObjectContainer& bordersLayer) {
    std::vector<double> lengths(cnt.size());
    // Lengths are measured in parallel chunks of 16384 connections, and each slot is written by
    // one chunk only. The weights are written afterwards on this thread, because row inserts are
    // not shared between threads.
    ParallelChunks(static_cast<int64_t>(cnt.size()), 1 << 14, [&](int64_t first, int64_t last) {
        for (int64_t k = first; k < last; ++k)
            lengths[static_cast<size_t>(k)] =
                static_cast<const TGeomObject&>(*bordersLayer.Obj(static_cast<int>(k)))
                    .LineLength();
    });
    InitFromBorderLengths(cnt, lengths);
}

void TTravelMatrix::InitFromBorderLengths(const TShapefileTopology::TArrayOfConnection& cnt,
                                          const std::vector<double>& lengths) {
    // Zeroing first lets connections repeated for one pair add up from 0 rather than from
    // kNoConnection; lengths 3 and 5 give 8.
    for (const auto& c : cnt)
        *GetItemWritePtr(c.ObjIndex1, c.ObjIndex2) = 0;
    for (size_t k = 0; k < cnt.size(); ++k)
        *GetItemWritePtr(cnt[k].ObjIndex1, cnt[k].ObjIndex2) += lengths[k];
    // Two passes over the stored items in row order, as over the lower triangle.
    double s = 0;
    // This pass and the next touch every stored item not at kNoConnection, including any written
    // before this call.
    for (auto& row : m_rows)
        for (TItem& item : row)
            if (item.Weight != kNoConnection) {
                item.Weight = 1 / item.Weight;
                s += item.Weight;
            }
    // Example: lengths 2 and 4 give inverses 0.5 and 0.25, so s = 0.75 and the weights are 1 -
    // 0.667 = 0.333 and 1 - 0.333 = 0.667; the shorter border gets the smaller weight.
    for (auto& row : m_rows)
        for (TItem& item : row)
            if (item.Weight != kNoConnection)
                item.Weight = 1 - item.Weight / s;
}

void TTravelMatrix::InitFromMobility(const TShapefileTopology::TArrayOfConnection& cnt,
                                     const TNodeResistanceFunction& classResistance,
                                     const TNodeResistanceFunction& individualResistance,
                                     const TTransferResistanceFunction& transferResistance) {
    // Each connection is assigned, not added, so when a pair is listed twice the last one wins.
    for (const auto& c : cnt) {
        const int i = c.ObjIndex1, j = c.ObjIndex2;
        // With every rule off, the weight stays 1.
        double w = 1.0;
        if (classResistance) {
            const double a = classResistance(i), b = classResistance(j);
            // A NaN fails both comparisons, so it blocks just as a negative value does. Once an
            // edge is blocked, the later rules are skipped.
            w = (a >= 0 && b >= 0) ? (a + b) / 2 : kBlockedEdge;
        }
        if (individualResistance && w < kBlockedEdge) {
            const double a = individualResistance(i), b = individualResistance(j);
            w = (a >= 0 && b >= 0) ? w + (a + b) / 2 : kBlockedEdge;
        }
        if (transferResistance && w < kBlockedEdge) {
            const double t = transferResistance(i, j);
            // Example: class resistances 2 and 4 give 3, individual resistances 1 and 1 add 1 to
            // make 4, and a transfer of 0.5 gives 2.
            w = t >= 0 ? w * t : kBlockedEdge;
        }
        *GetItemWritePtr(i, j) = w;
    }
}

int64_t TTravelMatrix::MemoryConsumed() const {
    // Counts capacities rather than sizes, so reserved but unused slots count too.
    int64_t bytes = static_cast<int64_t>(m_rows.capacity() * sizeof(std::vector<TItem>));
    for (const auto& row : m_rows)
        bytes += static_cast<int64_t>(row.capacity() * sizeof(TItem));
    return bytes;
}

} // namespace corvane
