#pragma once

#include "foundation/core/arrays.h"
#include "foundation/core/date_time.h"
#include "graphics/abstract_drawable.h"

#include <memory>

namespace corvane {

// The growable array of map objects that every map layer is. It owns its objects unless it
// borrowed them from another container. Indices are 0-based and checked (ERangeError).
class TMapObjectContainer {
public:
    // Slots grow by this many at a time.
    static constexpr int kGrowth = 1024;

    TMapObjectContainer();
    TMapObjectContainer(const TMapObjectContainer&) = delete;
    TMapObjectContainer& operator=(const TMapObjectContainer&) = delete;
    virtual ~TMapObjectContainer();

    // Frees every object (unless borrowed) and empties the array; the container owns what it
    // receives afterwards.
    virtual void DestroyAndRemoveAll();

    // All slots; the length is the capacity, the objects are in the first ObjCount.
    const TArrayOfAbstractDrawable& Obj() const { return m_obj; }
    TAbstractDrawable* Obj(int i) const;
    int ObjCount() const { return m_objCount; }
    int Capacity() const { return static_cast<int>(m_obj.size()); }
    bool ObjectsBorrowed() const { return m_objectsBorrowed; }
    // Local date and time of the last bulk change.
    TDateTime ObjStamp() const { return m_objStamp; }
    void SetObjStamp(TDateTime stamp) { m_objStamp = stamp; }

    void AddObj(std::unique_ptr<TAbstractDrawable> aObj);
    // index may be ObjCount (append).
    void InsertObj(std::unique_ptr<TAbstractDrawable> aObj, int index);
    // Takes object n out; it is the caller's now (unless the container borrowed it).
    TAbstractDrawable* RemoveObj(int n);
    // Frees object n (unless borrowed) and leaves its slot nil until PackObjects.
    void DestroyObj(int n);
    // Removes the nil slots, keeping the order.
    void PackObjects();

    // Sorts by Id ascending, permuting oldOrder alongside; oldOrder needs ObjCount entries.
    void SortObjectsById(TArrayOfInteger& oldOrder);
    // Index of an object whose Id equals key in a container sorted by SortObjectsById; -1 if none.
    int FindObjectById(const TArrayOfVariant& key) const;
    // Index of the slot holding exactly o; -1 if none.
    int Obj2Index(const TAbstractDrawable* o) const;
    // Slot i receives the object of old slot templ[i]; templ must be a permutation of the slots.
    void OrderByTemplate(const TArrayOfInteger& templ);
    // a becomes the object array; ObjCount stays and must fit.
    void SetObjArray(TArrayOfAbstractDrawable a);
    // Refers to source's objects without owning them; objects held before are freed first.
    void BorrowObjects(const TMapObjectContainer& source);
    void SetCapacity(int n);

    // Nodes and parts of the geometry objects, one for each group.
    int NodeCount() const;
    int SubpolyCount() const;
    // Kilometres: the sum of the geometry objects' LineLength.
    double TotalLength() const;

private:
    void CheckIndex(int i, int limit) const;
    void Grow();

    TArrayOfAbstractDrawable m_obj;
    int m_objCount = 0;
    TDateTime m_objStamp = 0;
    bool m_objectsBorrowed = false;
};

} // namespace corvane
