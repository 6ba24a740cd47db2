// The time-zone part of the dates the program writes into PDF files ("D:YYYYMMDDHHmmSS+01'00'").
// The offset is the one the zone's rules give for the moment written: daylight saving counts
// only while it is in force, so a winter date does not get the summer offset.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace vellumor {

struct TTimeZoneInformation {
  // Minutes to add to local time to get UTC at the given moment (Windows' "bias": -60 for UTC+1).
  int32_t BiasAt(std::time_t moment) const;
  // The same for a local date and time (month 1..12); a local time that does not exist or exists
  // twice at a change of the clocks takes the offset the C library chooses for it.
  int32_t BiasAtLocal(int year, int month, int day, int hour, int minute, int second) const;
};

// The suffix of a PDF date for a bias (ISO 32000-1, 7.9.4): "+01'00'" for -60, "-05'00'" for 300;
// a bias of 0 is written "-00'00'", as the writer has always written it.
std::string PdfTimeZoneSuffix(int32_t bias);

}  // namespace vellumor
