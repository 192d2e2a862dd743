#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

// A square matrix over node pairs whose items are fixed-size byte records; accessors return the
// item's address, which the caller reads or writes in place. Indices are not checked.
class TInteractionMatrix {
public:
    TInteractionMatrix(int size, int itemSize) : m_size(size), ItemSize(itemSize) {}
    virtual ~TInteractionMatrix() = default;

    int Size() const { return m_size; }
    virtual int64_t MemoryConsumed() const = 0;

    static int64_t TriangAreaWithDiagonal(int64_t r) { return (r * r + r) / 2; }
    static int64_t TriangAreaNoDiagonal(int64_t r) { return (r * r - r) / 2; }

protected:
    int m_size;

public:
    const int ItemSize;
};

// One byte row per matrix row; subclasses decide the rows' lengths.
class TRowOrientedInteractionMatrix : public TInteractionMatrix {
public:
    using TInteractionMatrix::TInteractionMatrix;

    void Clear();
    // Copies the ItemSize bytes at value into every item.
    void Clear(const void* value);

    void* ItemRead(int r, int c) { return &m_rowData[r][static_cast<size_t>(c) * ItemSize]; }
    void* ItemWrite(int r, int c) { return ItemRead(r, c); }
    double* ItemReadAsDouble(int r, int c) { return static_cast<double*>(ItemRead(r, c)); }
    double* ItemWriteAsDouble(int r, int c) { return ItemReadAsDouble(r, c); }

protected:
    std::vector<std::vector<uint8_t>> m_rowData;
};

// The lower triangle with the diagonal: row r holds columns 0..r.
class TSymmetricInteractionMatrix : public TRowOrientedInteractionMatrix {
public:
    TSymmetricInteractionMatrix(int size, int itemSize);

    static int64_t MemoryNeeded(int64_t size, int64_t itemSize) {
        return (size * size + size) / 2 * itemSize;
    }
    int64_t MemoryConsumed() const override { return MemoryNeeded(m_size, ItemSize); }

    void* ItemReadSymmetric(int r, int c) { return r < c ? ItemRead(c, r) : ItemRead(r, c); }
    void* ItemWriteSymmetric(int r, int c) { return ItemReadSymmetric(r, c); }
    double* ItemReadSymmetricAsDouble(int r, int c) {
        return static_cast<double*>(ItemReadSymmetric(r, c));
    }
};

// The lower triangle in square blocks allocated on first write; every item of an unallocated
// block reads as the default value. Reads never allocate, so several threads may read at once
// while nobody writes.
class TSymmetricInteractionSparseMatrix : public TInteractionMatrix {
public:
    TSymmetricInteractionSparseMatrix(int size, int itemSize, int partitionSize,
                                      const void* defaultValue);

    int64_t MemoryConsumed() const override;

    // The default value's address for an item of an unallocated block: read through it only.
    const void* ItemRead(int r, int c) const;
    void* ItemWrite(int r, int c);
    const void* ItemReadSymmetric(int r, int c) const {
        return r < c ? ItemRead(c, r) : ItemRead(r, c);
    }
    void* ItemWriteSymmetric(int r, int c) { return r < c ? ItemWrite(c, r) : ItemWrite(r, c); }

    const int PartitionSize;
    const int PartCount;

private:
    using TBlock = std::unique_ptr<uint8_t[]>;
    TBlock& Block(int p, int q) { return m_partitions[p][q]; }
    void AllocBlock(int p, int q);

    std::vector<std::unique_ptr<TBlock[]>> m_partitions;
    std::vector<uint8_t> m_defaultValue;
    int64_t m_allocatedBlocks = 0;
};

} // namespace corvane
