#pragma once

#include <bit>
#include <utility>

namespace corvane {

namespace detail {

template <typename T, typename Before> void SiftDown(T* a, int root, int n, Before& before) {
    while (true) {
        int child = 2 * root + 1;
        if (child >= n)
            return;
        if (child + 1 < n && before(a[child], a[child + 1]))
            ++child;
        if (!before(a[root], a[child]))
            return;
        std::swap(a[root], a[child]);
        root = child;
    }
}

template <typename T, typename Before> void HeapSort(T* a, int n, Before& before) {
    for (int i = n / 2 - 1; i >= 0; --i)
        SiftDown(a, i, n, before);
    for (int end = n - 1; end > 0; --end) {
        std::swap(a[0], a[end]);
        SiftDown(a, 0, end, before);
    }
}

template <typename T, typename Before>
void QuickSortWithin(T* a, int l, int r, Before& before, int depth) {
    while (l < r) {
        // An order chosen against the middle pivot goes no deeper than this.
        if (depth-- == 0) {
            HeapSort(a + l, r - l + 1, before);
            return;
        }
        const T pivot = a[l + (r - l) / 2];
        int i = l, j = r;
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
        // Recurse into the smaller side to bound the stack; the order of the two sorts does not
        // change the result.
        if (j - l < r - i) {
            if (l < j)
                QuickSortWithin(a, l, j, before, depth);
            l = i;
        } else {
            if (i < r)
                QuickSortWithin(a, i, r, before, depth);
            r = j;
        }
    }
}

} // namespace detail

// The classic two-index partition around the middle item, as every sort of the system does it;
// `before(a, b)` says a belongs before b. Not stable. Partitions nested deeper than four times
// log2 of the count, which orders that are not chosen against the pivot do not reach, are
// finished by a heap sort, so no order takes more than n log n steps.
template <typename T, typename Before> void QuickSort(T* a, int l, int r, Before before) {
    if (l < r)
        detail::QuickSortWithin(a, l, r, before, 4 * std::bit_width(unsigned(r - l + 1)));
}

} // namespace corvane
