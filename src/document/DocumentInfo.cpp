// The document information dictionary: its texts and dates (for the "Information" tab), and the
// parsed dictionary stays for the writer, which copies the keys the tab does not show.
//
// Dates are read field by field from "D:YYYYMMDDHHmmSS"; a date cut short is ignored as a
// whole, and a damaged dictionary never makes the document fail to load.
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
    for (int i = 0; i < 6; ++i)
      if (t[0] == keys[i]) infotexts[static_cast<size_t>(i)] = InterPretString(BytesToUnits(t[1]));
    if (t[0] == "/CreationDate")
      infocreated = ReadDate(t[1]);
    else if (t[0] == "/ModDate")
      infochanged = ReadDate(t[1]);
  }
  ShowDocInfo();
}

}  // namespace vellumor
