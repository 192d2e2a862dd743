#pragma once

#include "foundation/core/arrays.h"
#include "foundation/variant/variant.h"
#include "tables/unidata.h"

#include <memory>
#include <vector>

namespace corvane {

// A growable list of byte strings, addressed 1 .. Count.
class TKeyCollection {
public:
    explicit TKeyCollection(int resizeStep);
    virtual ~TKeyCollection();

    int Count() const { return int(m_keys.size()); }
    // The storage length, which grows by the resize step whenever it is full.
    int Capacity() const { return m_capacity; }
    int ResizeStep() const { return m_resizeStep; }

    // ERangeError outside 1 .. Count.
    const TArrayOfByte& GetKey(int n) const;
    void SetKey(int n, const TArrayOfByte& value);
    void Add(TArrayOfByte key);
    // At the zero-based position, clamped to 0 .. Count - 1 (0 when empty): a position past the
    // end lands before the last key.
    void Insert(const TArrayOfByte& key, int atPos);
    // The number of the first key whose leading bytes equal key; 0 when none.
    int FindKey(const TArrayOfByte& key) const;
    void Delete(int n);

private:
    void Check(int n) const;
    void Grow();

    int m_resizeStep;
    int m_capacity = 0;
    // The keys in use; the vector itself grows geometrically, so that adding stays linear.
    std::vector<TArrayOfByte> m_keys;
};

// The bookmarks of all records of a data source in reading order: record number n is key n.
class TNavigator : public TKeyCollection {
public:
    using TKeyCollection::TKeyCollection;

    // The current record number, 0 before the first record.
    int Current = 0;
};

// The next value after a given one for one key field: numbers step by NumericStep, texts like
// an odometer over their digits and ASCII letters.
class TSequenceGenerator {
public:
    TSequenceGenerator(const TVariant& seed, bool isNumeric);

    // False when a text sequence overflowed (value then holds the wrapped text).
    bool GetNext(TVariant& value);

    TVariant Current;
    bool IsNumeric;
    int NumericStep = 1;
};

// The next value of a key of several fields after the last one used: the last field steps first
// and carries into the one before when it overflows.
class TKeyGenerator {
public:
    // An empty seed starts every field from null.
    TKeyGenerator(const TArrayOfVariant& seed, const TArrayOfUnitype& types);
    ~TKeyGenerator();

    // False when every field overflowed, and for a key of no fields.
    bool GetNext(TArrayOfVariant& value);

    TArrayOfVariant Current;
    TArrayOfUnitype Types;
    int NumericStep = 1;

private:
    std::vector<std::unique_ptr<TSequenceGenerator>> m_gen;
};

} // namespace corvane
