#include "core/TimeZone.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vellumor {

int32_t TTimeZoneInformation::BiasAt(std::time_t moment) const {
  std::tm local{};
  if (!localtime_r(&moment, &local)) return 0;
  return static_cast<int32_t>(-local.tm_gmtoff / 60);
}

namespace {

int32_t ComputeBiasAtLocal(int year, int month, int day, int hour, int minute, int second) {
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
  return TTimeZoneInformation{}.BiasAt(moment);
}

}  // namespace

int32_t TTimeZoneInformation::BiasAtLocal(int year, int month, int day, int hour, int minute, int second) const {
  // mktime reads the zone's file again on every call while TZ is unset; a save asks once per
  // annotation, mostly for one date. The last answer stands while the date and TZ are the same.
  struct TLast {
    std::array<int, 6> date{};
    std::string tz;
    bool tzset = false, valid = false;
    int32_t bias = 0;
  };
  thread_local TLast last;
  const std::array<int, 6> date{year, month, day, hour, minute, second};
  const char* tz = std::getenv("TZ");
  if (last.valid && last.date == date && last.tzset == (tz != nullptr) && (!tz || last.tz == tz)) return last.bias;
  last.valid = false;
  const int32_t bias = ComputeBiasAtLocal(year, month, day, hour, minute, second);
  last.date = date;
  last.tzset = tz != nullptr;
  last.tz = tz ? tz : "";
  last.bias = bias;
  last.valid = true;
  return bias;
}

std::string PdfTimeZoneSuffix(int32_t bias) {
  const int32_t magnitude = std::abs(bias);
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d'%02d'", bias < 0 ? '+' : '-', magnitude / 60, magnitude % 60);
  return text;
}

}  // namespace vellumor
