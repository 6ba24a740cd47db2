// The standard fonts' built-in metrics and the width lookup on them. The tables are generated
// from AFM files (see the data file's header); the lookup reads the width field of the line the
// way those files write it.
#include "fonts/Base14Fonts.h"

#include <charconv>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/FontRec.h"
#include "fonts/GlyphTables.h"
#include "fonts/StandInFaces.h"

namespace vellumor {

namespace {

#include "fonts/Base14FontData.inc"

struct TBase14Entry {
  std::u16string_view name;
  std::span<const char* const> lines;
  int32_t searched;
};

// ZapfDingbats holds 202 lines but only the first 190 are searched.
const TBase14Entry kTables[] = {
    {u"/Helvetica", kHelvetica, 315},
    {u"/Helvetica-Bold", kHelveticaBold, 315},
    {u"/Helvetica-Oblique", kHelveticaOblique, 315},
    {u"/Helvetica-BoldOblique", kHelveticaBoldOblique, 315},
    {u"/Times-Roman", kTimesRoman, 315},
    {u"/Times-Bold", kTimesBold, 315},
    {u"/Times-BoldItalic", kTimesBoldItalic, 315},
    {u"/Times-Italic", kTimesItalic, 315},
    {u"/Symbol", kSymbol, 190},
    {u"/ZapfDingbats", kZapfDingbats, 190},
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<TBase14Table> FindBase14Table(std::u16string_view basefont) {
  for (const TBase14Entry& e : kTables)
    if (e.name == basefont) return TBase14Table{e.lines, e.searched};
  return std::nullopt;
}

std::optional<int32_t> Base14Width(const TBase14Table& table, int32_t code) {
  const int32_t j = code - 32;
  if (j < 0 || j >= table.searched || static_cast<size_t>(j) >= table.lines.size()) return std::nullopt;
  const std::string_view line = table.lines[static_cast<size_t>(j)];
  // The line must name this very code: where a table's codes have a gap, line j is another one.
  const std::string head = "C " + std::to_string(code) + " ";
  if (!line.starts_with(head)) return std::nullopt;
  const size_t wx = line.find("WX ");
  if (wx == std::string_view::npos) return std::nullopt;
  const std::string_view digits = Trim(line.substr(wx + 3, 4));
  int32_t width = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), width);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return width;
}

namespace {

// A line's glyph name ("N name ;"), code ("C 32 ;") and width ("WX 278 ;"); false when one of
// them does not read.
bool ReadMetricsLine(std::string_view line, std::string_view& name, int32_t& code, int32_t& width) {
  auto field = [&line](std::string_view key) -> std::string_view {
    const size_t at = line.starts_with(key) ? 0 : line.find(std::string(" ") + std::string(key));
    if (at == std::string_view::npos) return {};
    const size_t from = at + (at == 0 ? 0 : 1) + key.size();
    const size_t end = line.find(';', from);
    return Trim(line.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
  };
  auto number = [](std::string_view digits, int32_t& value) {
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty();
  };
  name = field("N ");
  return !name.empty() && number(field("C "), code) && number(field("WX "), width);
}

// Widths by glyph name and by code of each table, made once: a document may hold hundreds of
// standard fonts, each asking for every code.
struct TTableWidths {
  std::unordered_map<std::string_view, int32_t> byname;
  std::unordered_map<int32_t, int32_t> bycode;
};

const TTableWidths* WidthsOf(const TBase14Table& table) {
  static const std::vector<TTableWidths> all = [] {
    std::vector<TTableWidths> tables;
    for (const TBase14Entry& e : kTables) {
      TTableWidths& t = tables.emplace_back();
      for (const char* line : e.lines) {
        std::string_view name;
        int32_t code = 0, width = 0;
        if (!ReadMetricsLine(line, name, code, width)) continue;
        t.byname.emplace(name, width);
        if (code >= 0) t.bycode.emplace(code, width);
      }
    }
    return tables;
  }();
  for (size_t i = 0; i < std::size(kTables); ++i)
    if (kTables[i].lines.data() == table.lines.data()) return &all[i];
  return nullptr;
}

}  // namespace

std::optional<int32_t> Base14WidthOfName(const TBase14Table& table, std::string_view name) {
  const TTableWidths* widths = WidthsOf(table);
  if (!widths || name.empty()) return std::nullopt;
  auto it = widths->byname.find(name);
  if (it == widths->byname.end()) return std::nullopt;
  return it->second;
}

namespace {

// The glyph a code of a standard Latin font selects: its /Differences name, else the name of the
// code in the font's simple encoding; empty when the encoding has none there.
std::string LatinGlyphName(const TFontRec& font, int32_t code) {
  if (font.hasdiffname[static_cast<size_t>(code)]) return font.diffnames[static_cast<size_t>(code)];
  const int column = font.encodingindex >= kStandardColumn && font.encodingindex <= kPdfDocColumn
                         ? font.encodingindex
                         : kStandardColumn;
  // WinAnsi's 0xA0 is a second space (ISO 32000-1, D.2, note 6).
  if (code == 0xA0 && column == kWinAnsiColumn) return "space";
  std::string name = CharCodeToGlyphName(code, column);
  // The lookup answers a code outside the encoding with the code's own byte; a one-letter glyph
  // name is that letter's code.
  const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
  if (name.size() == 1 && static_cast<unsigned char>(name[0]) == code && !letter) return {};
  return name;
}

bool SymbolicTable(std::u16string_view basefont) { return basefont == u"/Symbol" || basefont == u"/ZapfDingbats"; }

// The standard name of a table, without its slash.
std::u16string StandardNameOf(const TBase14Table& table) {
  for (const TBase14Entry& e : kTables)
    if (e.lines.data() == table.lines.data()) return std::u16string(e.name.substr(1));
  return {};
}

}  // namespace

bool ApplyBase14Metrics(TFontRec& font) {
  std::optional<TBase14Table> table = FindBase14Table(font.basefont);
  // A font without a program under another name of a standard font ("Arial,Bold", "ArialMT")
  // is measured as that font; a subset tag says the file meant to embed its own.
  if (!table && !font.hasfontfile && font.basefont.find(u'+') == std::u16string::npos)
    if (const std::optional<std::string> standard = StandardFontOfName(font.basefont))
      table = FindBase14Table(u"/" + std::u16string(standard->begin(), standard->end()));
  if (!table) return false;
  const bool symbolic = SymbolicTable(u"/" + StandardNameOf(*table));
  font.hasencoding = true;
  // Every line of the table is searched, the unencoded glyphs too: a code's width is that of the
  // glyph it selects, by name, in the font's own encoding (Symbol and ZapfDingbats: their built-in
  // one).
  TBase14Table whole = *table;
  whole.searched = static_cast<int32_t>(whole.lines.size());
  for (int32_t code = 1; code <= 255; ++code) {
    const int64_t s = int64_t{code} - font.firstchar;
    if (s < 0 || s > 255 || font.haswidth[static_cast<size_t>(s)]) continue;
    std::optional<int32_t> w;
    if (symbolic && !font.hasdiffname[static_cast<size_t>(code)])
      w = Base14WidthOfCode(whole, code);
    else
      w = Base14WidthOfName(whole, symbolic ? font.diffnames[static_cast<size_t>(code)] : LatinGlyphName(font, code));
    if (w) {
      font.widths[static_cast<size_t>(s)] = static_cast<float>(*w);
      font.haswidth[static_cast<size_t>(s)] = true;
    }
  }
  return true;
}

std::optional<int32_t> Base14WidthOfCode(const TBase14Table& table, int32_t code) {
  const TTableWidths* widths = WidthsOf(table);
  if (!widths) return std::nullopt;
  auto it = widths->bycode.find(code);
  if (it == widths->bycode.end()) return std::nullopt;
  return it->second;
}

}  // namespace vellumor
