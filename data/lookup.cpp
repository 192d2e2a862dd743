/*
 * Builds and searches code-to-value tables. Add and AddAsString append records and mark the table
 * unprepared. Prepare reduces each code to a TLookupCodeKey with KeyOf and sorts records and keys
 * together by CompareKeys. Code2Value prepares first when needed, then binary-searches those keys.
 * CompareLookupCodes exposes the same order for variants, so sorting and searching agree.
 */
#include "data/lookup.h"

#include "foundation/io/import_text_file.h"
#include "foundation/io/paths.h"
#include "foundation/text/number_text.h"
#include "tables/unidata.h"
#include "tables/unidata_ops.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace corvane {

namespace {

enum : uint8_t { kNullCode, kIntegerCode, kFloatingCode, kTextCode, kOtherCode };

// Booleans count as integers and dates as floating numbers, and a currency value becomes its
// IntValue divided by 10000. A value of no known kind keeps its type code in I, so such values
// order by type.
TLookupCodeKey KeyOf(const TVariant& v) {
    TLookupCodeKey k;
    if (v.IsNull() || v.IsEmpty()) {
        k.Class = kNullCode;
    } else if (v.IsInteger() || v.VarType() == varBoolean) {
        k.Class = kIntegerCode;
        k.I = v.IntValue();
    } else if (v.VarType() == varCurrency) {
        k.Class = kFloatingCode;
        k.D = double(v.IntValue()) / 10000.0;
    } else if (v.IsFloat() || v.VarType() == varDate) {
        k.Class = kFloatingCode;
        k.D = v.DoubleValue();
    } else if (v.IsText()) {
        k.Class = kTextCode;
        k.S = v.StringValue();
    } else {
        k.Class = kOtherCode;
        k.I = v.VarType();
    }
    return k;
}

// A text as its UTF-16 code units, compared one by one.
std::u16string_view Units(const QString& s) {
    // The view points into the string's own buffer and holds only while that string lives
    // unmodified.
    return {reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())};
}

template <typename T> int Sign3(T a, T b) {
    return a == b ? 0 : (a > b ? 1 : -1);
}

bool IsNumber(const TLookupCodeKey& k) {
    return k.Class == kIntegerCode || k.Class == kFloatingCode;
}

// NaN after every other number and equal to itself, so that the order stays total.
int CompareNumbers(const TLookupCodeKey& a, const TLookupCodeKey& b) {
    // Two integers compare exactly as int64. A NaN sorts above every other number, and two NaNs
    // are equal. An integer against a double goes through CompareInt64Double, with the sign
    // flipped when the integer is on the right.
    if (a.Class == kIntegerCode && b.Class == kIntegerCode)
        return Sign3(a.I, b.I);
    const bool nanA = a.Class == kFloatingCode && std::isnan(a.D);
    const bool nanB = b.Class == kFloatingCode && std::isnan(b.D);
    if (nanA || nanB)
        return Sign3(nanA, nanB);
    if (a.Class == kFloatingCode && b.Class == kFloatingCode)
        return Sign3(a.D, b.D);
    return a.Class == kIntegerCode ? CompareInt64Double(a.I, b.D) : -CompareInt64Double(b.I, a.D);
}

int CompareKeys(const TLookupCodeKey& a, const TLookupCodeKey& b) {
    if (IsNumber(a) && IsNumber(b))
        return CompareNumbers(a, b);
    // Ranks put null at 0, every number at 1, texts at 2 and other values at 3: 7 against "7"
    // gives -1, and null sorts before both.
    const auto rank = [](const TLookupCodeKey& k) {
        return IsNumber(k) ? kIntegerCode : k.Class == kNullCode ? kNullCode : k.Class - 1;
    };
    if (rank(a) != rank(b))
        return Sign3(rank(a), rank(b));
    switch (a.Class) {
    case kNullCode:
        return 0;
    case kTextCode: {
        const int c = Units(a.S).compare(Units(b.S));
        return c == 0 ? 0 : (c > 0 ? 1 : -1);
    }
    default:
        return Sign3(a.I, b.I);
    }
}

// A key as the code texts of a table without a key kind hold it: numbers with '.'.
QString CodeText(const TVariant& v) {
    // 2.5 becomes "2.5" in every locale, matching how a table's text codes are written; other
    // values take their text conversion.
    if (v.IsFloat())
        return FloatToStrDot(v.DoubleValue());
    return TUnidata::Variant2Type(v, kUniText).StringValue();
}

} // namespace

int CompareLookupCodes(const TVariant& a, const TVariant& b) {
    return CompareKeys(KeyOf(a), KeyOf(b));
}

TLookup::TLookup(int resizeStep) : m_resizeStep(std::max(resizeStep, 1)) {}

// Texts are taken two at a time, so an odd last text has no partner and is dropped.
std::unique_ptr<TLookup> TLookup::CreatePredef(const std::vector<QString>& pairs) {
    auto lookup = std::make_unique<TLookup>(256);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        lookup->AddAsString(pairs[i], pairs[i + 1]);
    lookup->Prepare();
    return lookup;
}

void TLookup::Clear() {
    m_data.clear();
    m_keys.clear();
    m_prepared = false;
    m_impliedType = varNull;
}

void TLookup::Add(const TVariant& code, const TVariant& value) {
    // Reserves the larger of double the capacity and capacity plus the resize step: with step 256,
    // an empty table reserves 256, then 512, then 1024.
    if (m_data.size() == m_data.capacity())
        m_data.reserve(std::max(m_data.capacity() * 2, m_data.capacity() + size_t(m_resizeStep)));
    const bool convert = m_impliedType != varNull && !code.IsNull() && !code.IsEmpty();
    m_data.push_back({convert ? TUnidata::Variant2Type(code, m_impliedType) : code, value});
    m_prepared = false;
}

void TLookup::AddAsString(const QString& code, const QString& value) {
    const auto variant = [](const QString& s) {
        return s.isEmpty() ? TVariant::Null() : TVariant(s);
    };
    Add(variant(code), variant(value));
}

void TLookup::Prepare() {
    std::vector<TLookupCodeKey> keys;
    keys.reserve(m_data.size());
    for (const TLookupRecord& r : m_data)
        keys.push_back(KeyOf(r.Code));
    std::vector<uint32_t> order(m_data.size());
    const auto all = [&keys](uint8_t codeClass) {
        return std::all_of(keys.begin(), keys.end(),
                           [codeClass](const TLookupCodeKey& k) { return k.Class == codeClass; });
    };
    // The usual tables, all INTEGER or all TEXT codes, are sorted on compact pairs: the same
    // order without the indirection.
    const auto sortPairs = [&order](auto pairs) {
        // Pairs compare key first and index second, so equal codes keep the order they were added
        // in; Code2Value lands on the first of equal keys and so finds the first one added.
        std::sort(pairs.begin(), pairs.end());
        for (size_t i = 0; i < pairs.size(); ++i)
            order[i] = pairs[i].second;
    };
    // all is true for an empty table, which therefore takes this branch with nothing to sort.
    if (all(kIntegerCode)) {
        std::vector<std::pair<int64_t, uint32_t>> pairs(keys.size());
        for (uint32_t i = 0; i < pairs.size(); ++i)
            pairs[i] = {keys[i].I, i};
        sortPairs(std::move(pairs));
    } else if (all(kTextCode)) {
        std::vector<std::pair<std::u16string_view, uint32_t>> pairs(keys.size());
        for (uint32_t i = 0; i < pairs.size(); ++i)
            pairs[i] = {Units(keys[i].S), i};
        sortPairs(std::move(pairs));
    } else {
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Mixed tables sort indices with std::sort, which is not stable, so among equal codes any
        // one may come first.
        std::sort(order.begin(), order.end(),
                  [&keys](uint32_t a, uint32_t b) { return CompareKeys(keys[a], keys[b]) < 0; });
    }
    std::vector<TLookupRecord> data;
    data.reserve(m_data.size());
    m_keys.clear();
    m_keys.reserve(m_data.size());
    // Records and keys move to their sorted places together, leaving m_keys[i] the key of
    // m_data[i].
    for (uint32_t i : order) {
        data.push_back(std::move(m_data[i]));
        m_keys.push_back(std::move(keys[i]));
    }
    m_data = std::move(data);
    m_prepared = true;
}

void TLookup::ConvertValues(uint16_t t) {
    const auto convert = [t](TVariant& value) {
        TUnidata u;
        u.VariantLegalize(value);
        // A thrown conversion error is swallowed, and the value stays as it was.
        try {
            u.ConvertOrNull(t);
            value = std::move(u.V);
        } catch (...) {
        }
    };
    for (TLookupRecord& r : m_data)
        convert(r.Value);
    if (!m_notFoundValue.IsNull())
        convert(m_notFoundValue);
}

TVariant TLookup::Code2Value(const TVariant& searchCode) {
    if (!m_prepared)
        Prepare();
    // Without a key kind the codes stayed texts: a typed key is looked up by its text.
    const TLookupCodeKey key =
        KeyOf(m_impliedType == varNull && !searchCode.IsNull() && !searchCode.IsText()
                  ? TVariant(CodeText(searchCode))
                  : searchCode);
    // Keys up to lo compare below the search key, and the key at hi compares at or above it; -1
    // stands for before the first. For keys 1, 3, 5 and search 3: mid 0 moves lo to 0, mid 1 moves
    // hi to 1, and key 3 matches. An empty table leaves hi at -1.
    int lo = -1;
    int hi = static_cast<int>(m_keys.size()) - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (CompareKeys(key, m_keys[size_t(mid)]) > 0)
            lo = mid;
        else
            hi = mid;
    }
    if (hi >= 0 && CompareKeys(key, m_keys[size_t(hi)]) == 0)
        return m_data[size_t(hi)].Value;
    return m_notFoundValue.IsNull() ? searchCode : m_notFoundValue;
}

void TLookup::ReadFromTextFile(const QString& fileName, TLookupTextPairs* pairs) {
    const QFileInfo info(fileName);
    // The size limit applies only when the name is a regular file.
    if (info.isFile() && info.size() > kMaxTextFileSize)
        throw ELookupError(
            QStringLiteral("Zbiór jest większy niż %1 MiB").arg(kMaxTextFileSize / (1024 * 1024)));
    TImportTextFile file(fileName, u'\t', QChar(), QChar());
    file.Open();
    while (file.NextLine()) {
        // Empty lines are skipped; a line with one word raises the error with its line number.
        if (file.Line().isEmpty())
            continue;
        QString code, value;
        if (!file.NextWord(code) || !file.NextWord(value))
            throw ELookupError(QStringLiteral("Brak drugiego wyrazu lub zły separator (linia %1)")
                                   .arg(file.CurrentLineNumber()));
        AddAsString(code, value);
        if (pairs)
            pairs->emplace_back(code, value);
    }
}

void TLookup::AddTextPairs(const TLookupTextPairs& pairs) {
    // A single reservation for all pairs, so Add's growth check finds room for each.
    m_data.reserve(m_data.size() + pairs.size());
    for (const auto& [code, value] : pairs)
        AddAsString(code, value);
}

} // namespace corvane
