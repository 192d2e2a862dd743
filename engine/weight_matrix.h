/*
 * A dense symmetric matrix of doubles built on the symmetric interaction-matrix storage. The
 * pointer accessors go through ItemReadSymmetric, while Item reads the lower triangle itself.
 */
#pragma once

#include "foundation/graph/interaction_matrix.h"

#include <cstring>
#include <utility>

namespace corvane {

// A small dense symmetric matrix of doubles, all 0 after creation.
class TWeightMatrix : public TSymmetricInteractionMatrix {
public:
    using PWeight = double*;

    explicit TWeightMatrix(int size) : TSymmetricInteractionMatrix(size, sizeof(double)) {}

    PWeight GetItemReadPtr(int r, int c) { return static_cast<double*>(ItemReadSymmetric(r, c)); }
    // Writing uses the very address that reading returns.
    PWeight GetItemWritePtr(int r, int c) { return GetItemReadPtr(r, c); }
    double WeightFunction(int node1, int node2) { return *GetItemReadPtr(node1, node2); }
    double Item(int r, int c) const {
        if (r < c)
            std::swap(r, c);
        double v;
        // Copies the double out of row r's bytes at offset c * sizeof(double); for example, (1, 3)
        // reads row 3, bytes 8 to 15.
        std::memcpy(&v, &m_rowData[r][static_cast<size_t>(c) * sizeof(double)], sizeof v);
        return v;
    }
};

} // namespace corvane
