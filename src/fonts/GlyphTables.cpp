// The Latin character-set table, the glyph-name table and the ZapfDingbats codes, with their
// lookups. The data is generated from public sources (scripts/generate_glyph_tables.py); the
// Latin rows stay text and are turned into lookup arrays once.
#include "fonts/GlyphTables.h"

#include <algorithm>
#include <charconv>

#include "fonts/FontRec.h"
#include "fonts/LiteralStrings.h"

namespace vellumor {

namespace {

struct GlyphListEntry {
  const char* name;
  uint16_t unicode;
};

#include "fonts/GlyphTableData.inc"

// The lookups stop at the header's count constants, not at the array sizes, so data generated with
// another number of rows has to fail here instead of being read past its end.
static_assert(std::size(kLatinCharsetRows) == kCharsetRowCount);
static_assert(std::size(kGlyphList) == kGlyphListCount);
static_assert(std::size(kZapfDingbats) == kZapfDingbatsCount);

// Index r means the same glyph in names and in each column of codes, and firstrow holds such
// indices, so the three are filled together and not changed afterwards.
struct CharsetTables {
  std::array<std::string, kCharsetRowCount> names;
  // codes[column][row]; 0 marks an absent entry.
  std::array<std::array<uint16_t, kCharsetRowCount>, kCharsetColumns> codes{};
  // firstrow[column][code]: the first row whose entry in column is code (below 256), else -1.
  // Text runs recode every character they show: a walk over the rows for each cost more than
  // the rest of decoding the run.
  std::array<std::array<int16_t, 256>, kCharsetColumns> firstrow{};
};

// Each row is a name followed by a decimal and an octal form for columns 0 to 3. The Unicode
// column is not in the row: it comes from the glyph list by name. That lookup must stay
// independent of Tables(), because this function runs inside the initialisation of that function's
// static.
CharsetTables BuildCharsetTables() {
  CharsetTables t;
  for (int r = 0; r < kCharsetRowCount; ++r) {
    std::string row = kLatinCharsetRows[r];
    t.names[r] = CutFirstWord(row);
    t.codes[kUnicodeColumn][r] = GlyphNameToUnicode(t.names[r]);
    for (int c = 0; c < 4; ++c) {
      std::string decimal = CutFirstWord(row);
      CutFirstWord(row);  // the octal form
      // An entry of "#" keeps the zero from the initialiser, which the lookups read as absent.
      if (decimal == "#") continue;
      uint16_t value = 0;
      std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
      t.codes[c][r] = value;
    }
  }
  // The empty mark is -1 because 0 is a valid row.
  for (auto& column : t.firstrow) column.fill(-1);
  // Rows go from last to first so that the lowest one is written last and stays: if rows 5 and 9
  // share a code, 9 is stored and then replaced by 5. Absent entries land in slot 0, which
  // RecodeCharCode does not read because it returns early for code 0.
  for (int c = 0; c < kCharsetColumns; ++c)
    for (int r = kCharsetRowCount - 1; r >= 0; --r)
      if (t.codes[c][r] < 256) t.firstrow[c][t.codes[c][r]] = static_cast<int16_t>(r);
  return t;
}

// The static is built on the first call, once even with several threads, so references into it
// handed out by the lookups stay valid afterwards.
const CharsetTables& Tables() {
  static const CharsetTables tables = BuildCharsetTables();
  return tables;
}

bool ValidColumn(int column) { return column >= 0 && column < kCharsetColumns; }

}  // namespace

void InitCharsetTables() { Tables(); }

const std::array<std::string, kCharsetRowCount>& CharsetNames() { return Tables().names; }

uint16_t CharsetCode(int row, int column) {
  if (row < 0 || row >= kCharsetRowCount || !ValidColumn(column)) return 0;
  return Tables().codes[column][row];
}

// Only one blank goes with the word, so two blanks in a row yield an empty word: "a  b" gives "a",
// then "", then "b".
std::string CutFirstWord(std::string& text) {
  std::size_t blank = text.find(' ');
  if (blank == std::string::npos) {
    std::string all = std::move(text);
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    text.clear();
    return all;
  }
  std::string word = text.substr(0, blank);
  text.erase(0, blank + 1);
  return word;
}

std::string CharCodeToGlyphName(int32_t code, int column) {
  // Code 0 must not be searched, since it would match the first absent entry and return an
  // unrelated name.
  if (ValidColumn(column) && code != 0) {
    const auto& col = Tables().codes[column];
    for (int r = 0; r < kCharsetRowCount; ++r)
      if (col[r] == code) return Tables().names[r];
  }
  // Only the low byte survives: 0x141 gives the one-character text "A" (0x41).
  return std::string(1, static_cast<char>(code & 0xFF));
}

uint16_t GlyphNameToCharCode(std::string_view name, int column) {
  if (!ValidColumn(column)) return 0;
  const CharsetTables& t = Tables();
  // The first row with the name decides, even when its entry in this column is 0.
  for (int r = 0; r < kCharsetRowCount; ++r)
    if (t.names[r] == name) return t.codes[column][r];
  return 0;
}

int32_t RecodeCharCode(int32_t code, int fromcolumn, int tocolumn) {
  if (code == 0 || !ValidColumn(fromcolumn) || !ValidColumn(tocolumn)) return code;
  const CharsetTables& t = Tables();
  // Byte codes take the prepared index; it gives the same first row as the walk below, which
  // remains for larger codes. Negative codes also reach the walk and match nothing, as the entries
  // are unsigned.
  if (code > 0 && code < 256) {
    const int r = t.firstrow[fromcolumn][static_cast<size_t>(code)];
    if (r < 0) return code;
    const uint16_t to = t.codes[tocolumn][static_cast<size_t>(r)];
    return to != 0 ? to : code;
  }
  for (int r = 0; r < kCharsetRowCount; ++r) {
    if (t.codes[fromcolumn][r] != code) continue;
    uint16_t to = t.codes[tocolumn][r];
    return to != 0 ? to : code;
  }
  return code;
}

uint16_t GlyphNameToUnicode(std::string_view name) {
  const GlyphListEntry* end = kGlyphList + kGlyphListCount;
  // The binary search relies on kGlyphList being sorted by the byte order of its names; an entry
  // out of order could become unfindable.
  const GlyphListEntry* it = std::lower_bound(
      kGlyphList, end, name, [](const GlyphListEntry& e, std::string_view n) { return std::string_view(e.name) < n; });
  // lower_bound yields the first name not less than the one sought, which may be a different name,
  // so equality is checked.
  if (it != end && std::string_view(it->name) == name) return it->unicode;
  return 0;
}

std::string UnicodeToGlyphName(uint32_t unicode) {
  for (const GlyphListEntry& e : kGlyphList)
    if (e.unicode == unicode) return e.name;
  return {};
}

int32_t CMapNameToCodePage(std::string_view name) {
  struct Entry {
    std::string_view name;
    int32_t codepage;
  };
  static constexpr Entry kCMaps[] = {
      {"/90ms-RKSJ-H", 932},   {"/90ms-RKSJ-V", 932},    {"/90msp-RKSJ-H", 932},   {"/90msp-RKSJ-V", 932},
      {"/83pv-RKSJ-H", 932},   {"/90pv-RKSJ-H", 932},    {"/GB-EUC-H", 936},       {"/GB-EUC-V", 936},
      {"/GBpc-EUC-H", 936},    {"/GBpc-EUC-V", 936},     {"/GBK-EUC-H", 936},      {"/GBK-EUC-V", 936},
      {"/B5pc-H", 950},        {"/B5pc-V", 950},         {"/ETen-B5-H", 950},      {"/ETen-B5-V", 950},
      {"/ETenms-B5-H", 950},   {"/KSC-EUC-H", 949},      {"/KSC-EUC-V", 949},      {"/KSCms-UHC-H", 949},
      {"/KSCms-UHC-V", 949},   {"/KSCms-UHC-HW-H", 949}, {"/KSCms-UHC-HW-V", 949}, {"/KSCpc-EUC-H", 949},
  };
  // The comparison is exact, including the slash and the writing-direction suffix.
  for (const Entry& e : kCMaps)
    if (e.name == name) return e.codepage;
  return 0;
}

// Empty names between two slashes take no position, and entries of codes beyond the end of the
// list keep what the caller put there.
void ParseCharSet(std::u16string_view text, std::array<int16_t, 256>& codes, TFontRec* afont) {
  std::u16string list = StripLiteralParens(text);
  std::size_t pos = 0;
  auto handle = [&](const std::u16string& name) {
    // Glyph names are ASCII; a name with any other unit matches no row.
    std::string ascii;
    bool plain = true;
    for (char16_t u : name) {
      // Masking alone would be wrong: U+0141 folds to "A" and would match that row, so the flag
      // discards the folded text.
      if (u >= 0x80) plain = false;
      ascii += static_cast<char>(u & 0x7F);
    }
    uint16_t code = plain ? GlyphNameToCharCode(ascii, kWinAnsiColumn) : 0;
    if (code == 0) code = 32;
    // The position still advances past 255, but nothing is stored there, which keeps both arrays
    // within bounds.
    if (pos < 256) {
      codes[pos] = static_cast<int16_t>(code);
      if (afont) afont->charsetnames[pos] = name;
    }
    ++pos;
  };
  std::u16string name;
  for (char16_t u : list) {
    if (u == u'/') {
      if (!name.empty()) handle(name);
      name.clear();
    } else {
      name += u;
    }
  }
  // No slash follows the last name, so it is handled after the loop.
  if (!name.empty()) handle(name);
}

std::span<const TZapfDingbatsEntry, kZapfDingbatsCount> ZapfDingbatsTable() {
  return std::span<const TZapfDingbatsEntry, kZapfDingbatsCount>(kZapfDingbats);
}

}  // namespace vellumor
