/*
 * The same integer-array helpers and sorts, with the quicksort taken from the shared quick_sort
 * header; sorting works in place and is not stable.
 */
#include "foundation/core/arrays.h"

#include "foundation/core/quick_sort.h"

namespace corvane {

TArrayOfInteger MakeArrayOfInteger(std::initializer_list<int32_t> items) {
    return items;
}

void AppendIntegers(const TArrayOfInteger& src, TArrayOfInteger& dest) {
    dest.insert(dest.end(), src.begin(), src.end());
}

bool IntegerInArray(int32_t value, const TArrayOfInteger& a) {
    for (int32_t v : a)
        if (v == value)
            return true;
    return false;
}

int FindFloorIndex(double value, const TArrayOfInteger& a) {
    for (int i = static_cast<int>(a.size()) - 1; i >= 0; --i)
        if (value >= a[i])
            return i;
    return -1;
}

void SortIntegers(TArrayOfInteger& a) {
    // Fewer than two items are already sorted, and this also keeps the last index from being -1.
    if (a.size() < 2)
        return;
    QuickSort(a.data(), 0, static_cast<int>(a.size()) - 1,
              [](int32_t x, int32_t y) { return x < y; });
}

void SortDoubles(double* a, int highIndex, bool ascending) {
    // highIndex is the last index to sort, so below 1 there is nothing to order; an array of 5
    // passes 4.
    if (highIndex < 1)
        return;
    if (ascending)
        QuickSort(a, 0, highIndex, [](double x, double y) { return x < y; });
    else
        QuickSort(a, 0, highIndex, [](double x, double y) { return x > y; });
}

} // namespace corvane
