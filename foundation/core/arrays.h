#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace corvane {

// The list types passed between all subsystems.
using TArrayOfInteger = std::vector<int32_t>;
using TArrayOfDouble = std::vector<double>;
using TArrayOfString = std::vector<QString>;
using TArrayOfByte = std::vector<uint8_t>;
using TArrayOfBoolean = std::vector<bool>;
using TArrayOfArrayOfInteger = std::vector<TArrayOfInteger>;

TArrayOfInteger MakeArrayOfInteger(std::initializer_list<int32_t> items);
void AppendIntegers(const TArrayOfInteger& src, TArrayOfInteger& dest);
bool IntegerInArray(int32_t value, const TArrayOfInteger& a);
// Scanning down from the last index, the first index whose item is not above value; -1 if none.
int FindFloorIndex(double value, const TArrayOfInteger& a);

// Quicksorts around the middle item; not stable.
void SortIntegers(TArrayOfInteger& a);
void SortDoubles(double* a, int highIndex, bool ascending);

} // namespace corvane
