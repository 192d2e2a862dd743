/*
 * A growable slot array of drawables in which only the first m_objCount slots hold objects and the
 * rest stay nil. m_objectsBorrowed decides whether removal frees objects: delete runs only while
 * it is false, and DestroyAndRemoveAll clears it. SortObjectsById orders the slots so that
 * FindObjectById can bisect them. Packing and clearing set m_objStamp.
 */
#include "graphics/map_object_container.h"

#include "foundation/graph/integer_set.h"
#include "foundation/variant/variant_routines.h"
#include "graphics/drawable_group.h"
#include "graphics/geom_object.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// A nil slot sorts with an empty key instead of being dereferenced.
const TArrayOfVariant& KeyOf(const TAbstractDrawable* o) {
    static const TArrayOfVariant none;
    return o ? o->Id() : none;
}

int CompareKeys(const TArrayOfVariant& a, const TArrayOfVariant& b) {
    return CompareVariantArrays(a, b, true);
}

} // namespace

TMapObjectContainer::TMapObjectContainer() = default;

// The qualified call runs this class's DestroyAndRemoveAll; a borrowing container leaves its
// objects to their owner.
TMapObjectContainer::~TMapObjectContainer() {
    if (!m_objectsBorrowed)
        TMapObjectContainer::DestroyAndRemoveAll();
}

void TMapObjectContainer::CheckIndex(int i, int limit) const {
    if (i < 0 || i >= limit)
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(i));
}

TAbstractDrawable* TMapObjectContainer::Obj(int i) const {
    CheckIndex(i, m_objCount);
    return m_obj[size_t(i)];
}

// The count rises first. Past the capacity the array gains kGrowth nil slots, so slots past the
// count stay nil.
void TMapObjectContainer::Grow() {
    ++m_objCount;
    if (m_objCount > Capacity())
        m_obj.resize(m_obj.size() + kGrowth, nullptr);
}

void TMapObjectContainer::AddObj(std::unique_ptr<TAbstractDrawable> aObj) {
    Grow();
    m_obj[size_t(m_objCount - 1)] = aObj.release();
}

void TMapObjectContainer::InsertObj(std::unique_ptr<TAbstractDrawable> aObj, int index) {
    CheckIndex(index, m_objCount + 1);
    Grow();
    const auto at = m_obj.begin() + index;
    // With 3 objects and index 1, Grow makes the count 4, slots 1 and 2 move to 2 and 3, and the
    // new object takes slot 1.
    std::move_backward(at, m_obj.begin() + (m_objCount - 1), m_obj.begin() + m_objCount);
    *at = aObj.release();
}

TAbstractDrawable* TMapObjectContainer::RemoveObj(int n) {
    CheckIndex(n, m_objCount);
    TAbstractDrawable* o = m_obj[size_t(n)];
    std::move(m_obj.begin() + n + 1, m_obj.begin() + m_objCount, m_obj.begin() + n);
    --m_objCount;
    // The vacated slot is cleared, so no pointer stays past the count.
    m_obj[size_t(m_objCount)] = nullptr;
    return o;
}

void TMapObjectContainer::DestroyObj(int n) {
    CheckIndex(n, m_objCount);
    if (!m_objectsBorrowed)
        delete m_obj[size_t(n)];
    // The count stays the same; the counting methods add nothing for the nil slot, and PackObjects
    // removes it.
    m_obj[size_t(n)] = nullptr;
}

void TMapObjectContainer::PackObjects() {
    const auto end = std::remove(m_obj.begin(), m_obj.begin() + m_objCount, nullptr);
    const int kept = static_cast<int>(end - m_obj.begin());
    std::fill(end, m_obj.begin() + m_objCount, nullptr);
    m_objCount = kept;
    m_objStamp = Now();
}

void TMapObjectContainer::DestroyAndRemoveAll() {
    if (!m_objectsBorrowed) {
        for (int i = m_objCount - 1; i >= 0; --i)
            delete m_obj[size_t(i)];
    }
    // Drops the capacity too, and clears the borrowed flag so later additions are owned.
    m_obj = TArrayOfAbstractDrawable();
    m_objCount = 0;
    m_objectsBorrowed = false;
    m_objStamp = Now();
}

void TMapObjectContainer::SortObjectsById(TArrayOfInteger& oldOrder) {
    // Fewer than two objects return before oldOrder is checked.
    if (m_objCount < 2)
        return;
    if (static_cast<int64_t>(oldOrder.size()) < m_objCount)
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(oldOrder.size()));
    TAbstractDrawable** items = m_obj.data();
    int32_t* order = oldOrder.data();
    struct TRange {
        int l, r;
    };
    // The larger side waits on an explicit stack, so the depth stays logarithmic.
    std::vector<TRange> pending{{0, m_objCount - 1}};
    while (!pending.empty()) {
        int l = pending.back().l, r = pending.back().r;
        pending.pop_back();
        while (l < r) {
            // Hoare partition around the middle key. pivot refers to that object's key, not its
            // slot, so it stays valid as swaps move the object.
            const TArrayOfVariant& pivot = KeyOf(items[l + (r - l) / 2]);
            int i = l, j = r;
            do {
                while (CompareKeys(KeyOf(items[i]), pivot) < 0)
                    ++i;
                while (CompareKeys(pivot, KeyOf(items[j])) < 0)
                    --j;
                if (i <= j) {
                    std::swap(items[i], items[j]);
                    // oldOrder moves with the objects, so entry i ends up with the value that sat
                    // beside the object now in slot i.
                    std::swap(order[i], order[j]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (j - l < r - i) {
                if (i < r)
                    pending.push_back({i, r});
                r = j;
            } else {
                if (l < j)
                    pending.push_back({l, j});
                l = i;
            }
        }
    }
}

int TMapObjectContainer::FindObjectById(const TArrayOfVariant& key) const {
    if (m_objCount == 0)
        return -1;
    int l = 0, r = m_objCount - 1, m;
    for (;;) {
        m = l + (r - l) / 2;
        // A greater key sets r = m, not m - 1. With 2 objects, m is 0 at once, and slot 0 and then
        // slot 1 are tested below.
        if (m == l)
            break;
        const int c = CompareKeys(KeyOf(m_obj[size_t(m)]), key);
        if (c < 0)
            l = m + 1;
        else if (c > 0)
            r = m;
        else
            break;
    }
    // Halving stops once the midpoint is the range's lower end, so the last slot is tested
    // on its own.
    if (CompareKeys(KeyOf(m_obj[size_t(m)]), key) == 0)
        return m;
    if (CompareKeys(KeyOf(m_obj[size_t(m_objCount - 1)]), key) == 0)
        return m_objCount - 1;
    return -1;
}

int TMapObjectContainer::Obj2Index(const TAbstractDrawable* o) const {
    // Compares pointers, not Ids, in a linear scan.
    for (int i = 0; i < m_objCount; ++i)
        if (m_obj[size_t(i)] == o)
            return i;
    return -1;
}

void TMapObjectContainer::OrderByTemplate(const TArrayOfInteger& templ) {
    if (static_cast<int64_t>(templ.size()) < m_objCount)
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(templ.size()));
    std::vector<bool> taken(size_t(m_objCount), false);
    // The new array holds only ObjCount slots, so spare capacity is dropped.
    TArrayOfAbstractDrawable ordered(size_t(m_objCount), nullptr);
    for (int i = 0; i < m_objCount; ++i) {
        const int from = templ[size_t(i)];
        // Every source index must lie below the count and occur once; m_obj changes only after the
        // whole template has passed.
        CheckIndex(from, m_objCount);
        // A slot taken twice would be freed twice.
        if (taken[size_t(from)])
            throw ERangeError(QStringLiteral("List index repeated (%1)").arg(from));
        taken[size_t(from)] = true;
        ordered[size_t(i)] = m_obj[size_t(from)];
    }
    m_obj = std::move(ordered);
}

void TMapObjectContainer::SetObjArray(TArrayOfAbstractDrawable a) {
    if (static_cast<int64_t>(a.size()) < m_objCount)
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(a.size()));
    // Only the slot array is replaced; no object is freed, and the count is kept.
    m_obj = std::move(a);
}

void TMapObjectContainer::BorrowObjects(const TMapObjectContainer& source) {
    // Borrowing from itself would free its own objects before copying them.
    if (&source == this)
        return;
    DestroyAndRemoveAll();
    // Only the filled slots are copied, so the capacity equals the count. The flag is set after
    // DestroyAndRemoveAll, which clears it.
    m_obj.assign(source.m_obj.begin(), source.m_obj.begin() + source.m_objCount);
    m_objCount = source.m_objCount;
    m_objectsBorrowed = true;
}

void TMapObjectContainer::SetCapacity(int n) {
    if (n < m_objCount)
        throw ERangeError(QStringLiteral("List capacity out of bounds (%1)").arg(n));
    // New slots are nil; a capacity below the count is refused.
    m_obj.resize(size_t(n), nullptr);
}

int TMapObjectContainer::NodeCount() const {
    int count = 0;
    for (int i = 0; i < m_objCount; ++i) {
        const TAbstractDrawable* o = m_obj[size_t(i)];
        // Geometry objects add their nodes and groups add one each; other drawables and nil slots
        // add nothing.
        if (const auto* g = dynamic_cast<const TGeomObject*>(o))
            count += g->NP();
        else if (dynamic_cast<const TDrawableGroup*>(o))
            ++count;
    }
    return count;
}

int TMapObjectContainer::SubpolyCount() const {
    int count = 0;
    for (int i = 0; i < m_objCount; ++i) {
        const TAbstractDrawable* o = m_obj[size_t(i)];
        if (const auto* g = dynamic_cast<const TGeomObject*>(o))
            count += g->NoSub();
        else if (dynamic_cast<const TDrawableGroup*>(o))
            ++count;
    }
    return count;
}

double TMapObjectContainer::TotalLength() const {
    double total = 0;
    for (int i = 0; i < m_objCount; ++i)
        if (const auto* g = dynamic_cast<const TGeomObject*>(m_obj[size_t(i)]))
            total += g->LineLength();
    return total;
}

} // namespace corvane
