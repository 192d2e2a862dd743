#pragma once

#include <utility>

namespace corvane {

// The classic two-index partition around the middle item, as every sort of the system does it;
// `before(a, b)` says a belongs before b. Not stable.
template <typename T, typename Before> void QuickSort(T* a, int l, int r, Before before) {
    while (l < r) {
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
                QuickSort(a, l, j, before);
            l = i;
        } else {
            if (i < r)
                QuickSort(a, i, r, before);
            r = j;
        }
    }
}

} // namespace corvane
