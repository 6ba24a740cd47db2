#include "core/TimeZone.h"

#include <cstdio>
#include <cstdlib>

namespace vellumor {

int32_t TTimeZoneInformation::BiasAt(std::time_t moment) const {
  std::tm local{};
  if (!localtime_r(&moment, &local)) return 0;
  return static_cast<int32_t>(-local.tm_gmtoff / 60);
}

int32_t TTimeZoneInformation::BiasAtLocal(int year, int month, int day, int hour, int minute, int second) const {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // the zone's rules decide
  const std::time_t moment = std::mktime(&local);
  if (moment == static_cast<std::time_t>(-1)) return 0;
  return BiasAt(moment);
}

std::string PdfTimeZoneSuffix(int32_t bias) {
  const int32_t magnitude = std::abs(bias);
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d'%02d'", bias < 0 ? '+' : '-', magnitude / 60, magnitude % 60);
  return text;
}

}  // namespace vellumor
