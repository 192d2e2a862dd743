#pragma once

#include "foundation/core/arrays.h"
#include "tables/token_kind.h"
#include "tables/unidata.h"

#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace corvane {

class TDataSource;
class TLookup;

// A memory variable: its name in upper case, its value and its declared kind.
struct TMemVarRecord {
    QString Name;
    TUnidata Data;
    uint16_t DeclaredType = kUniNull;
};
using PMemVarRecord = TMemVarRecord*;

// One item of compiled code, in postfix order.
class TCodeItem {
public:
    virtual ~TCodeItem();
    virtual TTokenKind GetKind() const = 0;
    // The declared kind of the item's value.
    virtual uint16_t GetTyp() const = 0;
    virtual bool IsBLOB() const { return false; }
    virtual QString GetAsUserText() const = 0;
    virtual QString GetAsDebugText() const = 0;
};

// An operator, function or cast, or the HALT that ends the code.
class TCodeItemOp : public TCodeItem {
public:
    TCodeItemOp(TTokenKind kind, uint16_t typ) : Kind(kind), Typ(typ) {}
    TTokenKind GetKind() const override { return Kind; }
    uint16_t GetTyp() const override { return Typ; }
    // INTERSECTS and the operations that give geometry.
    bool IsBLOB() const override;
    QString GetAsUserText() const override;
    QString GetAsDebugText() const override;

    TTokenKind Kind;
    uint16_t Typ;
};

// IN, GREATEST and LEAST with the number of their elements.
class TCodeItemSetOp : public TCodeItemOp {
public:
    TCodeItemSetOp(TTokenKind kind, uint16_t typ, int size) : TCodeItemOp(kind, typ), Size(size) {}

    int Size;
};

class TCodeItemLiteral : public TCodeItem {
public:
    explicit TCodeItemLiteral(const TUnidata& u) : U(u) {}
    TTokenKind GetKind() const override { return TTokenKind::literal; }
    uint16_t GetTyp() const override { return U.GetTyp(); }
    // A TEXT between apostrophes, a BOOL as 1 or 0, null as nothing.
    QString GetAsUserText() const override;
    QString GetAsDebugText() const override;

    TUnidata U;
};

// DECODE and DECODEFILE: the table and the key's kind. The references of one parse to one
// substitution file with keys of one kind share a prepared table, which is only read from then on.
class TCodeItemLookup : public TCodeItem {
public:
    TCodeItemLookup(std::shared_ptr<TLookup> lookup, uint16_t typ);
    ~TCodeItemLookup() override;
    TTokenKind GetKind() const override { return TTokenKind::decodefunc; }
    uint16_t GetTyp() const override { return Typ; }
    QString GetAsUserText() const override;
    QString GetAsDebugText() const override;

    uint16_t Typ;
    std::shared_ptr<TLookup> Lookup;
};

// A field (numbered from 1) of a data source, read when the code runs.
class TCodeItemDBVar : public TCodeItem {
public:
    TCodeItemDBVar(TDataSource* dataSource, int fn, uint16_t typ, bool isBlob)
        : DataSource(dataSource), FN(fn), Typ(typ), fIsBLOB(isBlob) {}
    TTokenKind GetKind() const override { return TTokenKind::dbvar; }
    uint16_t GetTyp() const override { return Typ; }
    bool IsBLOB() const override { return fIsBLOB; }
    QString GetAsUserText() const override;
    QString GetAsDebugText() const override;

    TDataSource* DataSource;
    int FN;
    uint16_t Typ;
    bool fIsBLOB;
};

class TCodeItemMemVar : public TCodeItem {
public:
    explicit TCodeItemMemVar(PMemVarRecord memVar) : MemVarPtr(memVar) {}
    TTokenKind GetKind() const override { return TTokenKind::memvar; }
    uint16_t GetTyp() const override { return MemVarPtr->DeclaredType; }
    QString GetAsUserText() const override { return GetAsDebugText(); }
    QString GetAsDebugText() const override;

    PMemVarRecord MemVarPtr;
};

// Compiled code: the items in postfix order, ending with HALT, and the memory variables of the
// code. A memory variable's record stays where it is for the life of the store.
class TCodeStore {
public:
    TCodeStore();
    TCodeStore(const TCodeStore&) = delete;
    TCodeStore& operator=(const TCodeStore&) = delete;
    virtual ~TCodeStore();

    void Add(std::unique_ptr<TCodeItem> item);
    // Drops the items; the memory variables stay.
    void ClearItems();
    int Count() const { return static_cast<int>(m_items.size()); }
    const TCodeItem& Item(int i) const { return *m_items[size_t(i)]; }
    // The last item, nullptr when there is none.
    const TCodeItem* Last() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    // The item whose value is the code's result (the last item is the HALT).
    const TCodeItem* LastMinus1() const;

    // Values the code keeps on the stack after its last item, and the most at any point.
    int StackDepth() const { return m_depth; }
    int MaxStackDepth() const { return m_maxDepth; }

    // No data-source variable (memory variables do not count).
    bool IsConstant() const;
    // The source of the data-source variables when they all read one source; nullptr otherwise.
    TDataSource* IsSingleSource() const;
    // The field numbers of all data-source variables, ascending, repeats kept.
    TArrayOfInteger DbColumnsInUse() const;
    QString GetAsDebugText() const;

    // A new variable with the name in upper case, a null value and the declared kind.
    PMemVarRecord DeclareMemVar(const QString& name, uint16_t typ);
    // nullptr when none has the name (in any case).
    PMemVarRecord MemVarByName(const QString& name);
    // The value converted to the declared kind and legalised; a null value stays null.
    void AssignMemVar(PMemVarRecord handle, const TVariant& value);

private:
    std::vector<std::unique_ptr<TCodeItem>> m_items;
    std::deque<TMemVarRecord> m_memVars;
    int m_depth = 0;
    int m_maxDepth = 0;
};

// How many values an item adds to (or takes from) the evaluator's stack.
int StackEffect(const TCodeItem& item);

} // namespace corvane
