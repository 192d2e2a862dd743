#pragma once

#include "foundation/variant/variant.h"

#include <QString>

namespace corvane {

// defaultText for empty and null, "1" or "0" for a Boolean, otherwise the variant's text.
QString VariantToText(const TVariant& v, const QString& defaultText);
// The items' texts joined with ", " (empty and null give an empty text, Booleans "1" or "0"); no
// separator while the text so far is empty.
QString VariantArrayToText(const TArrayOfVariant& a);

// Null first. Different types: their texts by code units. Same type: by value when byValue,
// otherwise their texts by the user's locale, case-sensitive. -1, 0 or 1.
int CompareVariants(const TVariant& a, const TVariant& b, bool byValue);
// Item by item; an empty array or the shorter of two equal prefixes comes first.
int CompareVariantArrays(const TArrayOfVariant& a, const TArrayOfVariant& b, bool byValue);
// Binary search in an array sorted by CompareVariants without byValue; the index of an item equal
// to key by value, or -1.
int FindInSortedVariants(const TArrayOfVariant& a, const TVariant& key);

} // namespace corvane
