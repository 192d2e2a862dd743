#pragma once

#include "engine/topology.h"
#include "engine/weights.h"
#include "foundation/graph/interaction_matrix.h"

#include <functional>
#include <vector>

namespace corvane {

class TMapObjectContainer;

// A resistance of patch n; empty when the rule is off.
using TNodeResistanceFunction = std::function<double(int n)>;
// The transfer resistance between patches r and c; empty when the rule is off.
using TTransferResistanceFunction = std::function<double(int r, int c)>;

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

    // Weighs every connected pair by its share of the summed inverse border lengths; the k-th
    // object of the borders layer is the border of connection k.
    void InitFromBorders(const TShapefileTopology::TArrayOfConnection& cnt,
                         const TMapObjectContainer& bordersLayer);
    // The same with the length of each connection's border given.
    void InitFromBorderLengths(const TShapefileTopology::TArrayOfConnection& cnt,
                               const std::vector<double>& lengths);
    // Weighs every connected pair by the mobility rules that are on; a NaN or negative
    // resistance blocks the edge.
    void InitFromMobility(const TShapefileTopology::TArrayOfConnection& cnt,
                          const TNodeResistanceFunction& classResistance,
                          const TNodeResistanceFunction& individualResistance,
                          const TTransferResistanceFunction& transferResistance);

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
