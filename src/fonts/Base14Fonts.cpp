// The standard fonts' built-in metrics and the width lookup on them. The tables are generated
// from AFM files (see the data file's header); the lookup reads the width field of the line the
// way those files write it.
#include "fonts/Base14Fonts.h"

#include <charconv>
#include <string>
#include <string_view>

#include "fonts/FontRec.h"
#include "fonts/GlyphTables.h"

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

bool ApplyBase14Metrics(TFontRec& font) {
  const std::optional<TBase14Table> table = FindBase14Table(font.basefont);
  if (!table) return false;
  font.hasencoding = true;
  for (int32_t code = 1; code <= 255; ++code) {
    const int64_t s = int64_t{code} - font.firstchar;
    if (s < 0 || s > 255 || font.haswidth[static_cast<size_t>(s)]) continue;
    int32_t key = code;
    if (font.hasdiffname[static_cast<size_t>(code)]) {
      key = GlyphNameToCharCode(font.diffnames[static_cast<size_t>(code)], kStandardColumn);
      if (key == 0) continue;
    }
    if (const std::optional<int32_t> w = Base14Width(*table, key)) {
      font.widths[static_cast<size_t>(s)] = static_cast<float>(*w);
      font.haswidth[static_cast<size_t>(s)] = true;
    }
  }
  return true;
}

}  // namespace vellumor
