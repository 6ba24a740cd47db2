// Built-in character metrics of the standard fonts that PDF files may use without /Widths:
// Helvetica and Times in four faces each, Symbol and ZapfDingbats. (Courier has no table: its
// 0.6 em is applied where widths are computed.)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vellumor {

struct TFontRec;

// One font's AFM character-metrics lines ("C 32 ; WX 278 ; N space ; B ... ;"), in the AFM's
// order, and how many of them the width lookup searches.
struct TBase14Table {
  std::span<const char* const> lines;
  int32_t searched = 0;
};

// The table of a base-font name given exactly as in the file, with its slash ("/Helvetica");
// nothing for any other name, subset-tagged forms included.
std::optional<TBase14Table> FindBase14Table(std::u16string_view basefont);

// The width of `code` when line code - 32 of the table is that code's line and its width reads
// as an integer.
std::optional<int32_t> Base14Width(const TBase14Table& table, int32_t code);

// The width of the glyph named `name` (any line of the table), or of the glyph whose line
// gives it `code`.
std::optional<int32_t> Base14WidthOfName(const TBase14Table& table, std::string_view name);
std::optional<int32_t> Base14WidthOfCode(const TBase14Table& table, int32_t code);

// Fills the width slots of a standard font that are still empty (/Widths win) and marks it as
// having an encoding. A code is measured as the glyph it selects: its /Differences name, else its
// name in the font's encoding (Symbol and ZapfDingbats: the code's glyph in the built-in
// encoding). False when the base font has no built-in table.
bool ApplyBase14Metrics(TFontRec& font);

}  // namespace vellumor
