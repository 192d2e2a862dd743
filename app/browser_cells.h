#pragma once

#include "foundation/core/arrays.h"

#include <QString>

#include <vector>

namespace corvane {

// A number as the browsers show it: the shortest general form in the user's locale, "NAN" for
// NaN.
QString NumberText(double x);
// A weight: "∞" from the no-connection weight up, otherwise its number text.
QString WeightText(double w);
// The numbers joined by ", "; empty for an empty list.
QString JoinedNumbers(const TArrayOfInteger& numbers);

// Item i of v, or null outside it: what a grid shows may be older or newer than its rows.
template <typename T> const T* ItemAt(const std::vector<T>& v, int i) {
    return i >= 0 && static_cast<size_t>(i) < v.size() ? &v[static_cast<size_t>(i)] : nullptr;
}

} // namespace corvane
