#pragma once

// How the run's page writes times, durations and numbers.

#include "core/RunPageModel.h"

#include <cstdint>
#include <string>

namespace quarn {

// "09:05:30" or "09:05" (when `withSeconds` is false) of the instant in the
// clock of `offsetMinutes`.
std::string clockTime(std::int64_t instantMs, int offsetMinutes, bool withSeconds);

// "2024-03-09 09:05:30 +01:00": the date and time in the record's own clock.
std::string dateTimeText(const PageTime& time);

// "850 ms", "12.3 s", "4 min 05 s", "2 h 07 min".
std::string durationText(std::int64_t ms);

// The number with `decimals` decimals ("33.33").
std::string decimalText(double value, int decimals);

// A coordinate for SVG: one decimal at most ("12.5", "40").
std::string svgNumber(double value);

} // namespace quarn
