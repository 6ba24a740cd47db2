// Dates written into PDF files and XMP carry the zone offset in force on their own date: the
// summer offset only in summer, half hours where the zone has them, TZ respected.
#include "core/DateTime.h"

#include "support/ScopedZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vellumor {
namespace {

using testsupport::TScopedZone;

TEST(DateTexts, OffsetOfTheZoneOnTheDateWritten) {
  struct Case {
    const char* zone;
    TDateTime local;
    const char* pdf;
    const char* xmp;
  };
  const Case cases[] = {
      {"Europe/Berlin", {2024, 1, 15, 9, 30, 5, true}, "D:20240115093005+01'00'", "2024-01-15T09:30:05+01:00"},
      {"Europe/Berlin", {2024, 7, 15, 9, 30, 5, true}, "D:20240715093005+02'00'", "2024-07-15T09:30:05+02:00"},
      // The last winter morning and the first summer afternoon of 2024 (clocks changed 31 March).
      {"Europe/Berlin", {2024, 3, 31, 1, 59, 59, true}, "D:20240331015959+01'00'", "2024-03-31T01:59:59+01:00"},
      {"Europe/Berlin", {2024, 3, 31, 12, 0, 0, true}, "D:20240331120000+02'00'", "2024-03-31T12:00:00+02:00"},
      {"UTC", {2024, 7, 15, 23, 59, 59, true}, "D:20240715235959+00'00'", "2024-07-15T23:59:59+00:00"},
      {"Asia/Kolkata", {2024, 1, 15, 0, 0, 0, true}, "D:20240115000000+05'30'", "2024-01-15T00:00:00+05:30"},
      {"Asia/Kolkata", {2024, 7, 15, 18, 45, 0, true}, "D:20240715184500+05'30'", "2024-07-15T18:45:00+05:30"},
      {"America/New_York", {2023, 12, 31, 23, 0, 0, true}, "D:20231231230000-05'00'", "2023-12-31T23:00:00-05:00"},
      {"America/New_York", {2023, 6, 1, 8, 0, 0, true}, "D:20230601080000-04'00'", "2023-06-01T08:00:00-04:00"},
      // A zone written as a POSIX rule: summer time by its own rule, not by today's date.
      {"CET-1CEST,M3.5.0,M10.5.0/3", {2021, 11, 2, 12, 0, 0, true}, "D:20211102120000+01'00'", "2021-11-02T12:00:00+01:00"},
  };
  for (const Case& c : cases) {
    TScopedZone zone(c.zone);
    EXPECT_EQ(PdfDateString(c.local), c.pdf) << c.zone;
    EXPECT_EQ(XmpDateString(c.local), c.xmp) << c.zone;
  }
}

TEST(DateTexts, InvalidDatesGiveNoText) {
  TScopedZone zone("UTC");
  for (const TDateTime& d : {TDateTime{2023, 2, 29, 0, 0, 0, true}, TDateTime{2024, 13, 1, 0, 0, 0, true},
                             TDateTime{2024, 1, 1, 24, 0, 0, true}, TDateTime{}}) {
    EXPECT_EQ(PdfDateString(d), "");
    EXPECT_EQ(XmpDateString(d), "");
  }
  EXPECT_EQ(PdfDateString({2024, 2, 29, 0, 0, 0, true}), "D:20240229000000+00'00'");
}

}  // namespace
}  // namespace vellumor
