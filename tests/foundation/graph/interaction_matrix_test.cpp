/*
 * Checks the triangle sizes and two symmetric matrices that return untyped pointers to fixed-size
 * cells. The dense matrix stores the lower triangle. The sparse matrix is cut into square blocks
 * that are allocated on the first write, and its unwritten cells read a default value.
 */
#include "foundation/graph/interaction_matrix.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace corvane;

TEST(InteractionMatrixTest, TriangularAreas) {
    // With the diagonal, n(n+1)/2 gives 4·5/2 = 10; without it, n(n-1)/2 gives 4·3/2 = 6.
    EXPECT_EQ(TInteractionMatrix::TriangAreaWithDiagonal(4), 10);
    EXPECT_EQ(TInteractionMatrix::TriangAreaNoDiagonal(4), 6);
}

TEST(InteractionMatrixTest, DenseSymmetricSharesTheLowerTriangle) {
    TSymmetricInteractionMatrix m(3, 8);
    EXPECT_EQ(m.ItemReadSymmetric(0, 2), m.ItemReadSymmetric(2, 0));
    // Three rows keep 3·4/2 = 6 cells of 8 bytes each.
    EXPECT_EQ(m.MemoryConsumed(), 6 * 8);
    const double v = 4.25;
    m.Clear(&v);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(*m.ItemReadSymmetricAsDouble(r, c), 4.25);
    *static_cast<double*>(m.ItemWriteSymmetric(0, 1)) = 1.5;
    EXPECT_EQ(*m.ItemReadAsDouble(1, 0), 1.5);
    m.Clear();
    EXPECT_EQ(*m.ItemReadAsDouble(2, 2), 0.0);
}

TEST(InteractionMatrixTest, SparseReadsDefaultUntilBlockIsWritten) {
    const double def = 1e306;
    TSymmetricInteractionSparseMatrix m(130, 8, 64, &def);
    // 130 rows in blocks of 64 round up to 3 parts.
    EXPECT_EQ(m.PartCount, 3);
    EXPECT_EQ(m.MemoryConsumed(), 48);
    EXPECT_EQ(*static_cast<const double*>(m.ItemRead(129, 5)), def);
    EXPECT_EQ(m.MemoryConsumed(), 48); // reads never allocate
    *static_cast<double*>(m.ItemWriteSymmetric(5, 129)) = 2.5;
    EXPECT_EQ(*static_cast<const double*>(m.ItemReadSymmetric(129, 5)), 2.5);
    EXPECT_EQ(*static_cast<const double*>(m.ItemReadSymmetric(5, 129)), 2.5);
    EXPECT_EQ(*static_cast<const double*>(m.ItemRead(128, 6)), def);
    EXPECT_EQ(*static_cast<const double*>(m.ItemRead(70, 0)), def);
    // Only the single written block was allocated: 64·64 cells of 8 bytes.
    EXPECT_EQ(m.MemoryConsumed(), 48 + 64 * 64 * 8);
}

TEST(InteractionMatrixTest, SparseReadsFromSeveralThreads) {
    const int32_t def = -1;
    TSymmetricInteractionSparseMatrix m(1000, 4, 64, &def);
    for (int i = 0; i < 1000; i += 7)
        *static_cast<int32_t*>(m.ItemWriteSymmetric(i, (i * 13) % 1000)) = i;
    const int64_t before = m.MemoryConsumed();
    std::vector<std::thread> readers;
    std::vector<int64_t> sums(4, 0);
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (int r = 0; r < 1000; ++r)
                for (int c = 0; c < 1000; c += 3)
                    sums[t] += *static_cast<const int32_t*>(m.ItemReadSymmetric(r, c));
        });
    for (auto& th : readers)
        th.join();
    // Four threads get equal sums and memory is unchanged, so concurrent reads agree and allocate
    // nothing.
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(sums[t], sums[0]);
    EXPECT_EQ(m.MemoryConsumed(), before);
}
