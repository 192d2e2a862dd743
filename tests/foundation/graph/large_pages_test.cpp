/*
 * Checks that large-page blocks hold every requested byte, that blocks of 2 MiB or more start on a
 * 2 MiB boundary, and that TLargePageVector keeps its contents when resized.
 */
#include "foundation/graph/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

using namespace corvane;

TEST(LargePagesTest, LargeBlocksAreAlignedAndEveryBlockHoldsItsBytes) {
    for (const size_t bytes : {size_t{16}, size_t{4096}, (size_t{2} << 20) - 1, size_t{2} << 20,
                               (size_t{5} << 20) + 3}) {
        auto* p = static_cast<uint8_t*>(AllocateLargePages(bytes));
        if (bytes >= size_t{2} << 20) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (size_t{2} << 20), 0u) << bytes;
        }
        p[0] = 1;
        p[bytes - 1] = 2;
        EXPECT_EQ(p[0] + p[bytes - 1], 3);
        FreeLargePages(p, bytes);
    }
    TLargePageVector<int64_t> v(1 << 20);
    std::iota(v.begin(), v.end(), 0);
    // Growing to 3<<20 keeps the first 1<<20 values and fills the rest with -1.
    v.resize(3 << 20, -1);
    EXPECT_EQ(v[(1 << 20) - 1], (1 << 20) - 1);
    EXPECT_EQ(v.back(), -1);
}
