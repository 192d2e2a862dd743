/*
 * Small helpers over integer arrays, plus one in-place quicksort that both sort functions share by
 * passing a comparison predicate.
 */
#include "foundation/arrays.h"

#include <utility>

namespace corvane {

TArrayOfInteger MakeArrayOfInteger(std::initializer_list<int32_t> items) { return items; }

void AppendIntegers(const TArrayOfInteger& src, TArrayOfInteger& dest) {
    dest.insert(dest.end(), src.begin(), src.end());
}

bool IntegerInArray(int32_t value, const TArrayOfInteger& a) {
    for (int32_t v : a)
        if (v == value)
            return true;
    return false;
}

// Returns the highest index whose item is at most value, whether or not the array is sorted: {1,
// 5, 9} gives 1 for 6 and -1 for 0.
int FindFloorIndex(double value, const TArrayOfInteger& a) {
    for (int i = static_cast<int>(a.size()) - 1; i >= 0; --i)
        if (value >= a[i])
            return i;
    return -1;
}

namespace {

// The classic two-index partition; `before(a, b)` says a belongs before b.
template <typename T, typename Before>
void QuickSort(T* a, int l, int r, Before before) {
    while (l < r) {
        // Taking the middle item as pivot keeps already sorted input from splitting one item at a
        // time.
        const T pivot = a[l + (r - l) / 2];
        int i = l, j = r;
        while (i <= j) {
            // The scans stop at an item equal to the pivot or at one already swapped, so they need
            // no bounds checks.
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
        // Recurse into the smaller side to bound the stack; the result is the same.
        if (j - l < r - i) {
            if (l < j)
                QuickSort(a, l, j, before);
            // The loop then carries on with the larger side instead of making a second recursive
            // call.
            l = i;
        } else {
            if (i < r)
                QuickSort(a, i, r, before);
            r = j;
        }
    }
}

} // namespace

void SortIntegers(TArrayOfInteger& a) {
    // This also keeps data() of an empty vector from being passed on.
    if (a.size() < 2)
        return;
    QuickSort(a.data(), 0, static_cast<int>(a.size()) - 1,
              [](int32_t x, int32_t y) { return x < y; });
}

// highIndex is the last index, not the count, so five doubles need 4. Descending order just
// reverses the predicate.
void SortDoubles(double* a, int highIndex, bool ascending) {
    if (highIndex < 1)
        return;
    if (ascending)
        QuickSort(a, 0, highIndex, [](double x, double y) { return x < y; });
    else
        QuickSort(a, 0, highIndex, [](double x, double y) { return x > y; });
}

} // namespace corvane
