#pragma once

#include "foundation/core/arrays.h"
#include "foundation/core/errors.h"

#include <vector>

namespace corvane {

// A set of integers 0..Size-1 with a cached ascending member list.
class TIntegerSet {
public:
    TIntegerSet() = default;

    int Size() const { return static_cast<int>(m_bits.size()); }
    // Resizes and clears every member.
    void SetSize(int size);

    // Reading outside 0..Size-1 raises ERangeError; writing beyond the size grows the set.
    bool GetItem(int n) const;
    void SetItem(int n, bool value);
    void Clear();

    // The members in ascending order; the reference stays valid until the next change.
    const TArrayOfInteger& TrueList() const;
    int TrueCount() const { return static_cast<int>(TrueList().size()); }
    // Entry m holds the position of m in TrueList, 0 for non-members.
    TArrayOfInteger ReverseMapping() const;

private:
    std::vector<bool> m_bits;
    mutable TArrayOfInteger m_list;
    mutable bool m_listValid = false;
};

} // namespace corvane
