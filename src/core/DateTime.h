// A local calendar date and time as PDF dates carry them (ISO 32000-1, 7.9.4), and the texts of
// such a moment with the zone offset in force on its date.
#pragma once

#include <cstdint>
#include <string>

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

// The offset from UTC in seconds (east positive) that the local zone (TZ respected) has in force
// at that local date and time: daylight saving counts only on dates it applies to. A time the
// clocks skip or pass twice takes the offset the C library chooses.
int32_t UtcOffsetAtLocal(const TDateTime& local);
// "D:YYYYMMDDHHmmSS+HH'mm'" (ISO 32000-1, 7.9.4) for a local date and time with that offset, and
// the XMP form "YYYY-MM-DDTHH:MM:SS+HH:MM". A zero offset is written "+00'00'" and "+00:00";
// an offset with seconds (old local mean times) drops them. Empty for a date that is not valid.
std::string PdfDateString(const TDateTime& local);
std::string XmpDateString(const TDateTime& local);

}  // namespace vellumor
