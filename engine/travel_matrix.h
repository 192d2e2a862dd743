#pragma once

#include "engine/weights.h"
#include "foundation/interaction_matrix.h"

#include <vector>

namespace corvane {

// The landscape graph's edge weights: one double per pair of patches, symmetric, reading as
// kNoConnection until written. Memory grows with the pairs written, whatever the order of the
// patches. Reads never allocate, so many threads may read at once while nobody writes.
class TTravelMatrix : public TInteractionMatrix {
public:
    explicit TTravelMatrix(int size);

    // The item's address, or the shared kNoConnection constant's for a pair never written.
    const double* GetItemReadPtr(int r, int c) const;
    // The item's address, creating it (as kNoConnection) when needed. The address is good only
    // until the next write to the same row.
    double* GetItemWritePtr(int r, int c);
    double WeightFunction(int node1, int node2) const { return *GetItemReadPtr(node1, node2); }

    // The sum, from 0, of the weights along the path; kNoConnection for an empty path.
    double NodePathTimeSum(const TNodePath& path) const;

    // Bytes in use by the row table and the stored items.
    int64_t MemoryConsumed() const override;
    // Number of pairs written.
    int64_t ItemCount() const { return m_itemCount; }

private:
    // An item of row r at column c < r (or c = r); the rows hold the lower triangle.
    struct TItem {
        int32_t Col;
        double Weight;
    };
    std::vector<std::vector<TItem>> m_rows;
    int64_t m_itemCount = 0;
};

} // namespace corvane
