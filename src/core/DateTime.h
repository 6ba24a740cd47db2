// A local calendar date and time as PDF dates carry them (ISO 32000-1, 7.9.4), without a zone.
#pragma once

#include <cstdint>

namespace vellumor {

struct TDateTime {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool valid = false;  // a real date and time of day were given
};

// A day of the proleptic Gregorian calendar (years 1 to 9999).
bool IsValidDate(int32_t year, int32_t month, int32_t day);
bool IsValidTime(int32_t hour, int32_t minute, int32_t second);
// The date and time on the local clock.
TDateTime LocalNow();

}  // namespace vellumor
