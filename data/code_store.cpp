/*
 * Holds compiled items and memory variables, gives text forms for users and debugging, and answers
 * questions about the data-source variables in the code. Add keeps a running stack depth using
 * StackEffect, so the final and peak depth are known without running the code; ClearItems resets
 * both. Memory variables live in a deque, so the pointers DeclareMemVar returns stay valid as more
 * are declared. Names are upper-cased with LocaleUpperCase when stored and when looked up.
 */
#include "data/code_store.h"

#include "data/lookup.h"
#include "foundation/text/locale_service.h"
#include "foundation/variant/variant_routines.h"
#include "tables/unidata_ops.h"

#include <algorithm>

namespace corvane {

namespace {

using K = TTokenKind;

QString KindName(uint16_t typ) {
    // "null" is the text given for a kind that UnitypeName does not name.
    return UnitypeName(typ, QStringLiteral("null"));
}

const TCodeItemDBVar* AsDbVar(const TCodeItem& item) {
    // Chooses by GetKind rather than by a dynamic cast, so only items reporting dbvar count.
    return item.GetKind() == K::dbvar ? static_cast<const TCodeItemDBVar*>(&item) : nullptr;
}

} // namespace

TCodeItem::~TCodeItem() = default;

bool TCodeItemOp::IsBLOB() const {
    switch (Kind) {
    case K::intersectsop:
    case K::correctboxfunc:
    case K::resamplefunc:
    case K::datumfunc:
    case K::pointimagecast:
    case K::lineimagecast:
    case K::areaimagecast:
        return true;
    default:
        return false;
    }
}

QString TCodeItemOp::GetAsUserText() const {
    return TokenText(Kind);
}

QString TCodeItemOp::GetAsDebugText() const {
    return QStringLiteral("op  ") + TokenText(Kind) + u' ' + KindName(Typ);
}

QString TCodeItemLiteral::GetAsUserText() const {
    const QString text = VariantToText(U.V, QString());
    // Apostrophes are added only around text values; other kinds show their plain text.
    return U.IsText() ? u'\'' + text + u'\'' : text;
}

QString TCodeItemLiteral::GetAsDebugText() const {
    return QStringLiteral("literal ") + KindName(GetTyp()) + u' ' + GetAsUserText();
}

TCodeItemLookup::TCodeItemLookup(std::shared_ptr<TLookup> lookup, uint16_t typ)
    : Typ(typ), Lookup(std::move(lookup)) {}

TCodeItemLookup::~TCodeItemLookup() = default;

QString TCodeItemLookup::GetAsUserText() const {
    return QStringLiteral("lookup table");
}

QString TCodeItemLookup::GetAsDebugText() const {
    return KindName(Typ) + QStringLiteral(" lookup table");
}

QString TCodeItemDBVar::GetAsUserText() const {
    return QStringLiteral("dbvar");
}

QString TCodeItemDBVar::GetAsDebugText() const {
    return QStringLiteral("dbvar") + QString::number(FN) + u' ' + KindName(Typ);
}

QString TCodeItemMemVar::GetAsDebugText() const {
    return QStringLiteral("memvar ") + MemVarPtr->Name + u' ' + KindName(GetTyp()) + u' ' +
           VariantToText(MemVarPtr->Data.V, QString());
}

// Examples: a literal adds 1. IN with 3 elements takes the tested value and 3 elements and pushes
// a boolean, so -3. GREATEST of 3 gives 1 - 3 = -2. An item that is not a set item counts as size
// 0. Other operations replace their first operand in place, so only their extra operands are taken
// away.
int StackEffect(const TCodeItem& item) {
    const K kind = item.GetKind();
    switch (kind) {
    case K::literal:
    case K::dbvar:
    case K::memvar:
        return 1;
    case K::insetop:
    case K::greatestsetop:
    case K::leastsetop: {
        const auto* set = dynamic_cast<const TCodeItemSetOp*>(&item);
        const int size = set ? set->Size : 0;
        return kind == K::insetop ? -size : 1 - size;
    }
    case K::intersectsop:
    case K::nvlfunc:
        return -1;
    default:
        return -OperationShape(kind).ExtraOperands;
    }
}

TCodeStore::TCodeStore() = default;

TCodeStore::~TCodeStore() {
    ClearItems();
}

void TCodeStore::Add(std::unique_ptr<TCodeItem> item) {
    // For the items literal, literal, + the depth goes 1, 2, 1 and the peak is 2.
    m_depth += StackEffect(*item);
    m_maxDepth = std::max(m_maxDepth, m_depth);
    m_items.push_back(std::move(item));
}

void TCodeStore::ClearItems() {
    while (!m_items.empty())
        m_items.pop_back();
    // The depth counters go back to zero along with the items; memory variables are kept.
    m_depth = 0;
    m_maxDepth = 0;
}

const TCodeItem* TCodeStore::LastMinus1() const {
    // Needs at least two items, or it returns nullptr.
    return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2].get();
}

bool TCodeStore::IsConstant() const {
    return std::none_of(m_items.begin(), m_items.end(),
                        [](const auto& item) { return AsDbVar(*item) != nullptr; });
}

TDataSource* TCodeStore::IsSingleSource() const {
    // A source is returned only when there is at least one dbvar and every dbvar reads that same
    // source; code with no dbvar gives nullptr.
    TDataSource* source = nullptr;
    for (const auto& item : m_items) {
        const TCodeItemDBVar* var = AsDbVar(*item);
        if (!var)
            continue;
        if (source && var->DataSource != source)
            return nullptr;
        source = var->DataSource;
    }
    return source;
}

TArrayOfInteger TCodeStore::DbColumnsInUse() const {
    TArrayOfInteger columns;
    for (const auto& item : m_items)
        if (const TCodeItemDBVar* var = AsDbVar(*item))
            columns.push_back(var->FN);
    std::sort(columns.begin(), columns.end());
    return columns;
}

QString TCodeStore::GetAsDebugText() const {
    QString text;
    for (const auto& item : m_items)
        text += item->GetAsDebugText() + QStringLiteral("\r\n");
    return text;
}

PMemVarRecord TCodeStore::DeclareMemVar(const QString& name, uint16_t typ) {
    // The name is not checked for duplicates: a second declaration adds another record, and
    // MemVarByName returns the first one.
    TMemVarRecord& r = m_memVars.emplace_back();
    r.Name = LocaleUpperCase(name);
    r.DeclaredType = typ;
    return &r;
}

PMemVarRecord TCodeStore::MemVarByName(const QString& name) {
    const QString upper = LocaleUpperCase(name);
    for (TMemVarRecord& r : m_memVars)
        if (r.Name == upper)
            return &r;
    return nullptr;
}

void TCodeStore::AssignMemVar(PMemVarRecord handle, const TVariant& value) {
    // A null or empty value clears the variable. A variable declared with no kind takes the value
    // as it is; otherwise the value is converted to the declared kind before it is legalised.
    if (value.IsNull() || value.IsEmpty())
        handle->Data.SetNull();
    else if (handle->DeclaredType == kUniNull)
        handle->Data.VariantLegalize(value);
    else
        handle->Data.VariantLegalize(TUnidata::Variant2Type(value, handle->DeclaredType));
}

} // namespace corvane
