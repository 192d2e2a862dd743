/*
 * Keeps members as a growable bit vector plus a lazily rebuilt ascending list of set positions.
 * Every mutator clears m_listValid, and TrueList rebuilds the list on its next call, so TrueCount
 * and ReverseMapping see the current members.
 */
#include "foundation/graph/integer_set.h"

namespace corvane {

void TIntegerSet::SetSize(int size) {
    // A negative size gives an empty set instead of an error.
    m_bits.assign(static_cast<size_t>(size < 0 ? 0 : size), false);
    m_listValid = false;
}

bool TIntegerSet::GetItem(int n) const {
    if (n < 0 || n >= Size())
        throw ERangeError(QStringLiteral("Bits index out of range"));
    return m_bits[static_cast<size_t>(n)];
}

void TIntegerSet::SetItem(int n, bool value) {
    if (n < 0)
        throw ERangeError(QStringLiteral("Bits index out of range"));
    if (n >= Size())
        m_bits.resize(static_cast<size_t>(n) + 1, false);
    m_bits[static_cast<size_t>(n)] = value;
    m_listValid = false;
}

void TIntegerSet::Clear() {
    m_bits.assign(m_bits.size(), false);
    m_listValid = false;
}

const TArrayOfInteger& TIntegerSet::TrueList() const {
    if (!m_listValid) {
        m_list.clear();
        for (size_t i = 0; i < m_bits.size(); ++i)
            if (m_bits[i])
                m_list.push_back(static_cast<int32_t>(i));
        m_listValid = true;
    }
    return m_list;
}

TArrayOfInteger TIntegerSet::ReverseMapping() const {
    TArrayOfInteger result(m_bits.size(), 0);
    const TArrayOfInteger& list = TrueList();
    for (size_t k = 0; k < list.size(); ++k)
        result[static_cast<size_t>(list[k])] = static_cast<int32_t>(k);
    return result;
}

} // namespace corvane
