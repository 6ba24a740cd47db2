// Texts the annotation writer builds or takes apart: colour arrays, dates, button captions and the
// dictionary entries an annotation record keeps as read (key and value tokens, one per line).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"

namespace vellumor {

// "r g b" of a colour with red in the low byte, each component / 255 as a 32-bit float.
std::string ColorComponents(uint32_t color);

// "D:YYYYMMDDHHmmSS" and the zone suffix ("+01'00'") for a bias in minutes (local + bias = UTC).
// A date that is not valid is the zero date, 30 December 1899, 00:00:00.
std::string PdfModDate(const TDateTime& local, int32_t bias);

// A button caption (/MK /CA) as a string token. Held captions are the body of a literal string
// as read, escapes included, or a hexadecimal string read with its brackets; a body that would not
// read back as one string (an unbalanced parenthesis, a backslash at its end) is escaped whole,
// and text beyond one byte per character goes as UTF-16.
std::string CaptionToken(std::u16string_view ca);

// One entry of a dictionary text: its key, and the byte range of the entry (key to value end).
struct TKeptEntry {
  std::string key;
  size_t start = 0, end = 0;      // the whole entry
  size_t valuestart = 0;          // its value
};

// The entries of a dictionary body (without its "<<" ">>"), as the reader keeps them.
std::vector<TKeptEntry> KeptEntries(std::string_view text);
// The text without the entries of the keys given; the others keep their bytes.
std::string KeptEntriesExcept(std::string_view text, const std::vector<std::string_view>& keys);
// The value text of the first entry with the key; empty when there is none.
std::string KeptEntryValue(std::string_view text, std::string_view key);

// Every reference "n g R" of a text outside strings and comments.
void ForEachTextReference(std::string_view text, const std::function<void(int32_t obj, int32_t gen)>& found);

}  // namespace vellumor
