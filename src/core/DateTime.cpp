/*
 * Checks dates and clock times, reads the local clock and writes a moment as PDF or XMP text. Both
 * writers pass their own pattern to one shared formatter, which returns an empty string for an
 * impossible moment. Otherwise it asks the C library for the zone offset on that date and splits
 * it for printing.
 */
#include "core/DateTime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vellumor {

bool IsValidDate(int32_t year, int32_t month, int32_t day) {
  // The month must pass here before it indexes kDays below.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year through the last test, while 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool IsValidTime(int32_t hour, int32_t minute, int32_t second) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

TDateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, true};
}

int32_t UtcOffsetAtLocal(const TDateTime& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // the zone's rules decide whether daylight saving applies on that date
  // mktime reads the fields as local time; breaking the result down again yields the offset in
  // force then.
  const std::time_t moment = std::mktime(&tm);
  std::tm back{};
  if (localtime_r(&moment, &back) == nullptr) return 0;
  return static_cast<int32_t>(back.tm_gmtoff);
}

namespace {

// Sign, hours and minutes of an offset; seconds are dropped.
struct TOffsetParts {
  char sign;
  int hours, minutes;
};

TOffsetParts SplitOffset(int32_t seconds) {
  // The sign is kept apart because zero hours cannot carry it: -1800 gives '-', 0 and 30.
  const int32_t magnitude = std::abs(seconds) / 60;
  return {seconds < 0 ? '-' : '+', magnitude / 60, magnitude % 60};
}

// Judges the six numbers alone, without consulting the valid flag.
bool Valid(const TDateTime& d) {
  return IsValidDate(d.year, d.month, d.day) && IsValidTime(d.hour, d.minute, d.second);
}

// The date, then the offset's sign, hours and minutes, through a format of six numbers, a
// character and two numbers.
std::string FormatWithOffset(const TDateTime& local, const char* format) {
  if (!Valid(local)) return {};
  const TOffsetParts o = SplitOffset(UtcOffsetAtLocal(local));
  // Checked fields have bounded widths, so the longer XMP form needs 25 characters plus the
  // terminator.
  char text[40];
  std::snprintf(text, sizeof text, format, local.year, local.month, local.day, local.hour, local.minute, local.second,
                o.sign, o.hours, o.minutes);
  return text;
}

}  // namespace

std::string PdfDateString(const TDateTime& local) {
  return FormatWithOffset(local, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'");
}

std::string XmpDateString(const TDateTime& local) {
  return FormatWithOffset(local, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d");
}

}  // namespace vellumor
