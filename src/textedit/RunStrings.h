// The string operands of text runs found in a page's decoded content, read as text through each
// run's own font and written anew: every byte that is not a changed string stays as it was, and
// a string whose text did not change is not written at all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumor {

class TDocument;

// One string operand: "(" ... ")" or "<" ... ">".
struct TStringOperand {
  int64_t begin = 0;  // the opening "(" or "<"
  int64_t end = 0;    // the closing ")" or ">"
  bool hex = false;
  std::string bytes;  // escapes resolved, hex digits read
};

// Byte ranges, first and last offset included.
using TByteRanges = std::vector<std::pair<int64_t, int64_t>>;

// The strings inside the ranges, in content order. Outside a string "(" opens a literal and "<"
// a hex string, "<<" is a dictionary; in a literal a backslash protects the next byte and
// unescaped parentheses nest. A string not closed inside its range is no operand.
std::vector<TStringOperand> FindStringOperands(std::span<const uint8_t> content, const TByteRanges& ranges);

// Operand texts: a literal with "(", ")" and "\" escaped and bytes below 32 as three octal
// digits; a hex string with upper-case digits.
std::string LiteralOperand(std::string_view bytes);
std::string HexOperand(std::string_view bytes);

// The content with operand i replaced by replacement[i] where that is set.
std::vector<uint8_t> ReplaceStringOperands(std::span<const uint8_t> content, const std::vector<TStringOperand>& ops,
                                           const std::vector<std::optional<std::string>>& replacement);

// The strings emptied as Delete empties them. With `keepadvances` each keeps the advance it had,
// so what goes on after it on its line stays where it was: a string in a TJ array becomes the
// adjustment of its advance, a Tj or ' string (taken with its operator) an adjustment alone; a
// string whose advance is not known (no run, a size of 0, codes that do not match the run's) or
// that a " shows is emptied as it is. ops and replacement are for ReplaceStringOperands.
struct TRunString;
void EmptyRunStrings(const TDocument& d, std::span<const uint8_t> content, const std::vector<TRunString>& strings,
                     bool keepadvances, std::vector<TStringOperand>& ops,
                     std::vector<std::optional<std::string>>& replacement);

// A string operand of a run with its codes and its text through the run's font.
struct TRunString {
  TStringOperand op;
  int32_t run = -1;     // index in texte; -1 when the range belongs to no run
  int32_t fontnr = -1;  // the font its codes are read with
  bool twobyte = false;
  std::u16string codes;  // one unit per code, U+FFFF for code 0
  std::u16string text;
  // The text each code shows, in order (an empty piece shows as the code itself).
  std::vector<std::u16string> pieces;
};

// The strings of page `page` (from 1) inside the ranges. A string belongs to the text run whose
// bytes hold it; fontnr (-1 none) reads a string that lies in no run. Empty for a page that is
// not decoded.
std::vector<TRunString> ReadRunStrings(TDocument& d, int32_t page, const TByteRanges& ranges, int32_t fontnr);

// The separator between the strings of one run in joined text.
inline constexpr char16_t kStringSeparator = 0x2194;

// The joined text of strings: their texts with the separator between two.
std::u16string JoinRunStrings(const std::vector<TRunString>& strings);
// Joined text cut back into one text per string: a string past the last separator is empty,
// text past the last string goes with the last one.
std::vector<std::u16string> SplitJoinedText(std::u16string_view joined, size_t count);

// A character a font cannot show.
struct TMissingCharacter {
  char32_t ch = 0;
  int32_t fontnr = -1;
  size_t string = 0;  // which string asked for it
};

// The operand that writes `text` for string s in font `fontnr2` (its own font when -1): nullopt
// when the text did not change and the font is its own (the operand stays byte for byte).
// Every character goes through a code that reads back as it and has a glyph; one that has none
// is reported in `missing` and nothing is returned for the string.
std::optional<std::string> EncodeRunString(TDocument& d, const TRunString& s, std::u16string_view text,
                                           int32_t fontnr2, std::optional<TMissingCharacter>& missing);

}  // namespace vellumor
