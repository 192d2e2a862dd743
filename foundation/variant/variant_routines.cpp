/*
 * Text and ordering helpers for single variants and variant arrays. CompareVariants is the one
 * comparison that the array compare and the sorted search build on: nulls come first, mismatched
 * types compare by plain text, and matching types compare by value or by locale text.
 */
#include "foundation/variant/variant_routines.h"

#include "foundation/text/locale_service.h"

#include <algorithm>

namespace corvane {

namespace {

// Clamps whatever magnitude the string compares return to -1, 0 or 1.
int Sign(int c) {
    return c == 0 ? 0 : (c > 0 ? 1 : -1);
}

} // namespace

QString VariantToText(const TVariant& v, const QString& defaultText) {
    if (v.IsEmpty() || v.IsNull())
        return defaultText;
    if (v.VarType() == varBoolean)
        return v.BoolValue() ? QStringLiteral("1") : QStringLiteral("0");
    return v.ToText();
}

QString VariantArrayToText(const TArrayOfVariant& a) {
    QString result;
    for (const TVariant& v : a) {
        if (!result.isEmpty())
            result += u", ";
        result += VariantToText(v, QString());
    }
    return result;
}

int CompareVariants(const TVariant& a, const TVariant& b, bool byValue) {
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    if (a.VarType() != b.VarType())
        return Sign(QString::compare(a.ToText(), b.ToText(), Qt::CaseSensitive));
    if (byValue)
        return CompareSameTypeValues(a, b);
    return Sign(LocaleCompareStr(a.ToText(), b.ToText()));
}

int CompareVariantArrays(const TArrayOfVariant& a, const TArrayOfVariant& b, bool byValue) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
        if (const int c = CompareVariants(a[i], b[i], byValue); c != 0)
            return c;
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int FindInSortedVariants(const TArrayOfVariant& a, const TVariant& key) {
    if (a.empty())
        return -1;
    // lo starts before the array so that index 0 can become hi. The loop keeps key above a[lo] and
    // not above a[hi], so it stops at the first item not below key. For [1, 3, 5] and key 4 it
    // moves lo to 0, then to 1, and stops with hi 2; 4 and 5 differ, so the result is -1.
    int lo = -1;
    int hi = static_cast<int>(a.size()) - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (CompareVariants(key, a[mid], false) > 0)
            lo = mid;
        else
            hi = mid;
    }
    return CompareVariants(key, a[hi], true) == 0 ? hi : -1;
}

} // namespace corvane
