#pragma once

#include "foundation/core/arrays.h"
#include "graphics/abstract_drawable.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace corvane {

class TGeomObject;
class TMapObjectContainer;

// The 0-based index of each object of Objects in Container; -1 for one that is not there. One
// pass over the container, whatever the number of objects asked.
TArrayOfInteger IndicesOf(const TMapObjectContainer& Container,
                          const TArrayOfAbstractDrawable& Objects);

// Node list i of a selection, the lists growing (empty) to reach it.
TArrayOfInteger& NodeListAt(std::vector<TArrayOfInteger>& Lists, size_t i);

// Node list i when there is one, else null.
const TArrayOfInteger* NodeListOf(const std::vector<TArrayOfInteger>& Lists, size_t i);

// The nodes of the list that g has, ascending, each once.
TArrayOfInteger ValidNodes(const TGeomObject& g, const TArrayOfInteger& Nodes);

// A stable merge sort of Items by Before. Every step stays within the items whatever Before
// answers: orders of keys of mixed kinds need not be consistent.
template <typename T, typename Less> void MergeSortWithin(std::vector<T>& Items, Less Before) {
    const size_t n = Items.size();
    std::vector<T> merged(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t l = 0; l < n; l += 2 * width) {
            const size_t m = std::min(l + width, n), r = std::min(l + 2 * width, n);
            size_t i = l, j = m, k = l;
            while (i < m && j < r)
                merged[k++] = Before(Items[j], Items[i]) ? Items[j++] : Items[i++];
            while (i < m)
                merged[k++] = Items[i++];
            while (j < r)
                merged[k++] = Items[j++];
        }
        Items.swap(merged);
    }
}

} // namespace corvane
