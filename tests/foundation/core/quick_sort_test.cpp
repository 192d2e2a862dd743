/*
 * Checks QuickSort against a plain middle-pivot partition. On ordinary input, including sorted,
 * reversed and constant runs, it must leave exactly the same order, ties included. On input built
 * to defeat the middle pivot, it must stay under 20 × n log n comparisons. SortedPositions exposes
 * tie order, and OrderAgainstThePivot builds the bad input by letting the unlimited sort fix item
 * values as it compares them.
 */
#include "foundation/core/quick_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace corvane {
namespace {

// The partition without a depth limit, as the sorts of the system order their items.
template <typename T, typename Before> void UnlimitedQuickSort(T* a, int l, int r, Before before) {
    while (l < r) {
        // The pivot is held by value, since swaps move the slot it came from.
        const T pivot = a[l + (r - l) / 2];
        int i = l, j = r;
        // i and j close in from both ends, swapping pairs on the wrong side, until they cross.
        while (i <= j) {
            while (before(a[i], pivot))
                ++i;
            while (before(pivot, a[j]))
                --j;
            if (i <= j) {
                std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        }
        // Recurses into the smaller side and loops on the larger, so stack depth stays logarithmic
        // while comparisons can still grow quadratically.
        if (j - l < r - i) {
            if (l < j)
                UnlimitedQuickSort(a, l, j, before);
            l = i;
        } else {
            if (i < r)
                UnlimitedQuickSort(a, i, r, before);
            r = j;
        }
    }
}

// Positions sorted by a key with many ties: the order among equal keys shows every partition.
std::vector<int> SortedPositions(const std::vector<int>& keys, bool limited) {
    // The sort is not stable, so positions with equal keys end in an order that reveals every
    // partition step.
    std::vector<int> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    auto before = [&](int a, int b) { return keys[a] < keys[b]; };
    // n = 0 gives last = -1, an empty range.
    const int last = static_cast<int>(order.size()) - 1;
    if (limited)
        QuickSort(order.data(), 0, last, before);
    else
        UnlimitedQuickSort(order.data(), 0, last, before);
    return order;
}

TEST(QuickSort, OrdinaryInputSortsAsTheUnlimitedPartition) {
    std::mt19937 random(11);
    for (int n : {0, 1, 2, 3, 17, 1000, 100000}) {
        // Range 2 gives mostly ties, 1 << 30 almost none.
        for (int range : {2, 50, 1 << 30}) {
            std::vector<int> keys(static_cast<size_t>(n));
            for (int& k : keys)
                k = static_cast<int>(random() % unsigned(range));
            EXPECT_EQ(SortedPositions(keys, true), SortedPositions(keys, false))
                << n << " items in " << range << " values";
        }
    }
    // Already ordered, reversed and constant input.
    std::vector<int> keys(50000);
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<int>(i / 3);
    EXPECT_EQ(SortedPositions(keys, true), SortedPositions(keys, false));
    std::reverse(keys.begin(), keys.end());
    EXPECT_EQ(SortedPositions(keys, true), SortedPositions(keys, false));
    std::fill(keys.begin(), keys.end(), 7);
    EXPECT_EQ(SortedPositions(keys, true), SortedPositions(keys, false));
}

// An order chosen against the middle pivot, found by letting the unlimited sort compare items
// whose values are decided only when compared (McIlroy's adversary).
std::vector<int> OrderAgainstThePivot(int n) {
    // gas is n, above every fixed value 0..n-1, so an unfixed item compares after every fixed one.
    const int gas = n;
    std::vector<int> value(static_cast<size_t>(n), gas);
    int solid = 0, candidate = -1;
    std::vector<int> items(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        items[i] = i;
    UnlimitedQuickSort(items.data(), 0, n - 1, [&](int x, int y) {
        // Two unfixed items: one gets the next fixed value, the candidate if it is among them,
        // else y.
        if (value[x] == gas && value[y] == gas)
            value[x == candidate ? x : y] = solid++;
        // An unfixed item compared with a fixed one becomes the candidate.
        if (value[x] == gas)
            candidate = x;
        else if (value[y] == gas)
            candidate = y;
        return value[x] < value[y];
    });
    // Items never fixed take the remaining values, so the result is a permutation of 0..n-1.
    for (int& v : value)
        if (v == gas)
            v = solid++;
    return value;
}

TEST(QuickSort, AnOrderChosenAgainstThePivotStaysNLogN) {
    const int n = 5000;
    const std::vector<int> input = OrderAgainstThePivot(n);
    int64_t unlimited = 0;
    std::vector<int> a = input;
    // The comma operator counts each comparison before returning it.
    UnlimitedQuickSort(a.data(), 0, n - 1, [&](int x, int y) { return ++unlimited, x < y; });
    int64_t limited = 0;
    std::vector<int> b = input;
    QuickSort(b.data(), 0, n - 1, [&](int x, int y) { return ++limited, x < y; });
    EXPECT_TRUE(std::is_sorted(b.begin(), b.end()));
    // The values are distinct, so both sorts must give the same sequence.
    EXPECT_EQ(a, b);
    // bit_width(5000) is 13, so the bound is 20 × 65,000 = 1,300,000 comparisons.
    const int64_t nLogN = int64_t(n) * std::bit_width(unsigned(n));
    EXPECT_GT(unlimited, 20 * nLogN); // the input does defeat the partition
    EXPECT_LT(limited, 20 * nLogN);
}

} // namespace
} // namespace corvane
