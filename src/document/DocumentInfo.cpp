// The document information dictionary: its texts and dates (for the "Information" tab), and the
// parsed dictionary stays for the writer, which copies the keys the tab does not show.
//
// Dates are read field by field from "D:YYYYMMDDHHmmSS"; a date cut short is ignored as a
// whole, and a damaged dictionary never makes the document fail to load.
#include <ctime>

#include "core/DateTime.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "document/TokenText.h"
#include "fonts/LiteralStrings.h"

namespace vellumor {

namespace {

// Two (or four) decimal digits; false when any is not a digit.
bool Digits(std::u16string_view s, size_t at, size_t count, int& value) {
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    value = value * 10 + (s[i] - u'0');
  }
  return true;
}

// A /CreationDate or /ModDate value: its date when that exists, and then its time.
TInfoDate ReadDate(const std::string& token) {
  TInfoDate date;
  std::u16string s = StripLiteralParens(BytesToUnits(token));
  if (s.size() < 3 || s[0] != u'D' || s[1] != u':') return date;
  s.erase(0, 2);
  // Year (4), then month, day, hour, minute, second (2 each) must all be there.
  if (s.size() < 14) return date;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(s, 0, 4, year) || !Digits(s, 4, 2, month) || !Digits(s, 6, 2, day) || !Digits(s, 8, 2, hour) ||
      !Digits(s, 10, 2, minute) || !Digits(s, 12, 2, second))
    return date;
  // A date that exists is set even when the time does not (hour 25).
  if (!IsValidDate(year, month, day)) return date;
  date = {true, IsValidTime(hour, minute, second), year, month, day, hour, minute, second};
  // With its zone (Z, or +HH'mm' / -HH'mm'), the moment is shown on the local clock, so that the
  // date written back names the same moment.
  if (!date.hastime || s.size() < 15) return date;
  int32_t offset = 0;
  if (s[14] == u'+' || s[14] == u'-') {
    int hh = 0, mm = 0;
    if (s.size() < 17 || !Digits(s, 15, 2, hh) || hh > 23) return date;
    size_t at = 17;
    if (at < s.size() && s[at] == u'\'') ++at;
    if (at + 2 <= s.size() && !Digits(s, at, 2, mm)) mm = 0;
    if (mm > 59) return date;
    offset = (hh * 60 + mm) * 60 * (s[14] == u'-' ? -1 : 1);
  } else if (s[14] != u'Z') {
    return date;
  }
  std::tm given{};
  given.tm_year = year - 1900;
  given.tm_mon = month - 1;
  given.tm_mday = day;
  given.tm_hour = hour;
  given.tm_min = minute;
  given.tm_sec = second;
  const std::time_t moment = timegm(&given) - offset;
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr || !IsValidDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday))
    return date;
  date = {true, true, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  return date;
}

}  // namespace

void TDocument::ReadDocInfo() {
  // The parsed dictionary becomes infodir; the readers go on with a list of their own.
  infodir = std::make_unique<TDynaArray<TDirEntry>>(&adir);
  TDynaArray<TDirEntry>* saved = dirs;
  dirs = infodir.get();
  const bool erbefore = er;
  ReadDictToDirs();
  if (!erbefore && er) er = false;
  dirs = saved;

  static const char* const keys[] = {"/Producer", "/Creator", "/Author", "/Title", "/Subject", "/Keywords"};
  infotexts = {};
  infocreated = infochanged = {};
  for (uint32_t k = 0; k < infodir->Count(); ++k) {
    const std::vector<std::string>& t = (*infodir)[k].tokens;
    if (t.size() < 2) continue;
    // A value given by reference is the first token of that object.
    std::string value = t[1];
    if (value == "<>") value = "()";  // an empty hex string is an empty text
    int32_t obj = 0, gen = 0;
    if (t.size() == 4 && t[3] == "R" && ParseInteger(t[1], obj) && ParseInteger(t[2], gen)) {
      value.clear();
      const int32_t cursor = fpos;
      if (findobjstart(obj, gen)) value = ReadToken();
      fpos = cursor;
      const bool isstring = !value.empty() && (value[0] == '(' || (value[0] == '<' && value.rfind("<<", 0) != 0));
      if (!isstring) continue;
    }
    for (int i = 0; i < 6; ++i)
      if (t[0] == keys[i]) infotexts[static_cast<size_t>(i)] = InterPretString(BytesToUnits(value));
    if (t[0] == "/CreationDate")
      infocreated = ReadDate(value);
    else if (t[0] == "/ModDate")
      infochanged = ReadDate(value);
  }
  ShowDocInfo();
}

}  // namespace vellumor
