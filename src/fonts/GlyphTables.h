// Built-in tables the fonts look things up in: the Latin character set with its codes in the
// four simple encodings, glyph names to Unicode (Adobe Glyph List), CJK CMap names to Windows
// code pages, and the ZapfDingbats codes. Read-only after start-up and shared by the program.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vellumor {

struct TFontRec;

// Columns of the Latin code table.
inline constexpr int kStandardColumn = 0;
inline constexpr int kMacRomanColumn = 1;
inline constexpr int kWinAnsiColumn = 2;
inline constexpr int kPdfDocColumn = 3;
inline constexpr int kUnicodeColumn = 4;
inline constexpr int kCharsetColumns = 5;

inline constexpr int kCharsetRowCount = 230;  // 229 glyph names and MacRoman's second space
inline constexpr int kGlyphListCount = 4281;
inline constexpr int kZapfDingbatsCount = 188;

// Builds the name list and the code table from the Latin rows. Every lookup below does it on
// first use too; calling it again changes nothing.
void InitCharsetTables();

// The Latin table as built by InitCharsetTables, for readers that walk it (standard-font metrics):
// the glyph name of a row, and the code of a row in a column (0 when absent).
const std::array<std::string, kCharsetRowCount>& CharsetNames();
uint16_t CharsetCode(int row, int column);

// The text before the first blank (all of it when there is none); that part and the blank are
// removed from `text`.
std::string CutFirstWord(std::string& text);

// Glyph name of the first row whose entry in `column` is `code`; otherwise the one-byte text of
// the code (codes of simple encodings are bytes).
std::string CharCodeToGlyphName(int32_t code, int column);
// The entry in `column` of the first row named exactly `name`; 0 when absent or unknown.
uint16_t GlyphNameToCharCode(std::string_view name, int column);
// The `to` entry of the first row whose `from` entry is `code`; the code itself when no row
// matches or that entry is empty.
int32_t RecodeCharCode(int32_t code, int fromcolumn, int tocolumn);

// Unicode value of a glyph name from the Adobe Glyph List; 0 when unknown.
uint16_t GlyphNameToUnicode(std::string_view name);
// The first glyph-list name (in name order) with that value; empty when none.
std::string UnicodeToGlyphName(uint32_t unicode);

// Windows code page of a predefined CJK CMap named with its slash ("/90ms-RKSJ-H"), or 0.
int32_t CMapNameToCodePage(std::string_view name);

// Reads a descriptor's /CharSet list ("/A/bullet/..."): each name's WinAnsi code (32 when it has
// none) goes into `codes` and, with a font given, the name into its charsetnames, at positions 0
// to 255 in list order; names past 255 are ignored.
void ParseCharSet(std::u16string_view text, std::array<int16_t, 256>& codes, TFontRec* afont);

// One ZapfDingbats code: the dingbat character (blank when it has none), the glyph name and the
// code as three octal digits.
struct TZapfDingbatsEntry {
  const char16_t* character;
  const char* name;
  const char* code;
};
std::span<const TZapfDingbatsEntry, kZapfDingbatsCount> ZapfDingbatsTable();

}  // namespace vellumor
