/*
 * Stores pair records as raw bytes in two layouts. The dense lower triangle keeps one byte row per
 * matrix row. The sparse lower triangle is cut into PartitionSize-square blocks, and a block
 * exists only after the first ItemWrite into it. Until then, reads of its items return the shared
 * default record, and each allocation is counted for MemoryConsumed.
 */
#include "foundation/graph/interaction_matrix.h"

#include <cstring>

namespace corvane {

void TRowOrientedInteractionMatrix::Clear() {
    for (auto& row : m_rowData)
        std::fill(row.begin(), row.end(), uint8_t{0});
}

void TRowOrientedInteractionMatrix::Clear(const void* value) {
    for (auto& row : m_rowData)
        for (size_t at = 0; at + ItemSize <= row.size(); at += ItemSize)
            std::memcpy(&row[at], value, static_cast<size_t>(ItemSize));
}

TSymmetricInteractionMatrix::TSymmetricInteractionMatrix(int size, int itemSize)
    : TRowOrientedInteractionMatrix(size, itemSize) {
    m_rowData.resize(static_cast<size_t>(size));
    for (int r = 0; r < size; ++r)
        m_rowData[r].assign(static_cast<size_t>(r + 1) * itemSize, 0);
}

TSymmetricInteractionSparseMatrix::TSymmetricInteractionSparseMatrix(int size, int itemSize,
                                                                     int partitionSize,
                                                                     const void* defaultValue)
    : TInteractionMatrix(size, itemSize), PartitionSize(partitionSize),
      PartCount(size / partitionSize + (size % partitionSize != 0 ? 1 : 0)),
      m_defaultValue(static_cast<const uint8_t*>(defaultValue),
                     static_cast<const uint8_t*>(defaultValue) + itemSize) {
    m_partitions.reserve(static_cast<size_t>(PartCount));
    for (int p = 0; p < PartCount; ++p)
        m_partitions.push_back(std::make_unique<TBlock[]>(static_cast<size_t>(p) + 1));
}

int64_t TSymmetricInteractionSparseMatrix::MemoryConsumed() const {
    const int64_t blockBytes = int64_t{PartitionSize} * PartitionSize * ItemSize;
    // The 8 bytes are charged for every pointer slot in the triangular table, whether or not its
    // block is allocated.
    return TriangAreaWithDiagonal(PartCount) * 8 + m_allocatedBlocks * blockBytes;
}

const void* TSymmetricInteractionSparseMatrix::ItemRead(int r, int c) const {
    const TBlock& block = m_partitions[r / PartitionSize][c / PartitionSize];
    if (!block)
        return m_defaultValue.data();
    // Row-major offset inside the block: with PartitionSize 4, item (6, 5) is in block (1, 1) at
    // offset 2*4+1 = 9.
    const size_t at = static_cast<size_t>(r % PartitionSize) * PartitionSize + c % PartitionSize;
    return block.get() + at * ItemSize;
}

void* TSymmetricInteractionSparseMatrix::ItemWrite(int r, int c) {
    const int p = r / PartitionSize, q = c / PartitionSize;
    if (!Block(p, q))
        AllocBlock(p, q);
    const size_t at = static_cast<size_t>(r % PartitionSize) * PartitionSize + c % PartitionSize;
    return Block(p, q).get() + at * ItemSize;
}

void TSymmetricInteractionSparseMatrix::AllocBlock(int p, int q) {
    const size_t items = static_cast<size_t>(PartitionSize) * PartitionSize;
    TBlock block(new uint8_t[items * ItemSize]);
    // Filling with the default makes the items of a fresh block read as they did before
    // allocation.
    for (size_t i = 0; i < items; ++i)
        std::memcpy(block.get() + i * ItemSize, m_defaultValue.data(),
                    static_cast<size_t>(ItemSize));
    Block(p, q) = std::move(block);
    ++m_allocatedBlocks;
}

} // namespace corvane
