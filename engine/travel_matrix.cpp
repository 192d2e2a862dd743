#include "engine/travel_matrix.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {
const double kNoConnectionValue = kNoConnection;
}

TTravelMatrix::TTravelMatrix(int size)
    : TInteractionMatrix(size, sizeof(double)), m_rows(static_cast<size_t>(size)) {}

const double* TTravelMatrix::GetItemReadPtr(int r, int c) const {
    if (r < c)
        std::swap(r, c);
    // Rows are short (a patch's neighbours of lower index): a linear scan beats a search.
    for (const TItem& item : m_rows[r])
        if (item.Col == c)
            return &item.Weight;
    return &kNoConnectionValue;
}

double* TTravelMatrix::GetItemWritePtr(int r, int c) {
    if (r < c)
        std::swap(r, c);
    std::vector<TItem>& row = m_rows[r];
    auto at = std::lower_bound(row.begin(), row.end(), c,
                               [](const TItem& item, int col) { return item.Col < col; });
    if (at == row.end() || at->Col != c) {
        at = row.insert(at, TItem{c, kNoConnection});
        ++m_itemCount;
    }
    return &at->Weight;
}

double TTravelMatrix::NodePathTimeSum(const TNodePath& path) const {
    if (path.empty())
        return kNoConnection;
    double sum = 0;
    for (size_t k = 0; k + 1 < path.size(); ++k)
        sum += WeightFunction(path[k], path[k + 1]);
    return sum;
}

int64_t TTravelMatrix::MemoryConsumed() const {
    int64_t bytes = static_cast<int64_t>(m_rows.capacity() * sizeof(std::vector<TItem>));
    for (const auto& row : m_rows)
        bytes += static_cast<int64_t>(row.capacity() * sizeof(TItem));
    return bytes;
}

} // namespace corvane
