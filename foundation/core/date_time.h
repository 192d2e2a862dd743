#pragma once

namespace corvane {

// Days since 1899-12-30 00:00 with the time of day as the fraction.
using TDateTime = double;

constexpr double kMSecsPerDay = 86400000.0;

// The current local date and time.
TDateTime Now();

} // namespace corvane
