/*
 * Turns the measurements of an installed font into the PDF text that describes it, and fetches the
 * bytes of its font file. Both name builders pass units through one helper that takes printable
 * ASCII and escapes delimiters; the base font name then escapes what the helper refuses, while the
 * resource name drops it. The dictionary builders insert the base font name as it stands, so it
 * must already be escaped. They write each width into the text and the per-code arrays in the same
 * loop, which keeps the two in agreement, and widen the finished ASCII text at the end.
 */
#include "fonts/InstalledFontText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/CodePage1252.h"
#include "writer/FontPrograms.h"

namespace vellumor {

namespace {

// These would end the name or start another token if written raw; "#" is included because it
// introduces an escape.
constexpr std::u16string_view kNameDelimiters = u"%()<>[]{}/#";

// Writes the low eight bits only, so callers split larger values into bytes first; 0x28 becomes
// "#28".
void AppendHexEscape(std::u16string& out, uint32_t byte) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  out += u'#';
  out += kHex[(byte >> 4) & 0xF];
  out += kHex[byte & 0xF];
}

// Appends the unit as a PDF name character; false when it is outside 33..126.
bool AppendNameUnit(std::u16string& out, char16_t unit) {
  // A blank (32) is refused here as well: "Times New Roman" becomes "/TimesNewRoman" as a resource
  // name and "/Times#20New#20Roman" as a base font name.
  if (unit < 33 || unit > 126) return false;
  if (kNameDelimiters.find(unit) != std::u16string_view::npos)
    AppendHexEscape(out, unit);
  else
    out += unit;
  return true;
}

// Converts char by char without decoding, so it is right for ASCII text only.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string IntText(int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminator, so the end pointer gives the length. The longest 64-bit value
  // takes 20 characters and fits.
  return std::string(buffer, end);
}

}  // namespace

std::u16string InstalledFontResourceName(std::u16string_view facename) {
  std::u16string out = u"/";
  for (char16_t unit : facename) AppendNameUnit(out, unit);
  return out;
}

std::u16string InstalledFontBaseFontName(std::u16string_view facename, bool bold, bool italic) {
  std::u16string out = u"/";
  for (size_t i = 0; i < facename.size(); ++i) {
    char16_t unit = facename[i];
    // Unit 0 is tested first so that it is skipped rather than written as "#00".
    if (unit == 0 || AppendNameUnit(out, unit)) continue;
    if (unit < 0x100) {
      AppendHexEscape(out, unit);
      continue;
    }
    // A name is bytes: a character beyond Latin-1 goes in as its UTF-8 bytes.
    uint32_t c = unit;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < facename.size() && facename[i + 1] >= 0xDC00 && facename[i + 1] < 0xE000) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
      // of i keeps the low half from being written again.
      c = 0x10000 + ((c - 0xD800) << 10) + (facename[i + 1] - 0xDC00);
      ++i;
    }
    // The branches write the lead byte and any middle bytes; the final byte is the same for all
    // lengths and follows them. U+0416 gives "#D0" here and "#96" below.
    if (c < 0x800) {
      AppendHexEscape(out, 0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      AppendHexEscape(out, 0xE0 | (c >> 12));
      AppendHexEscape(out, 0x80 | ((c >> 6) & 0x3F));
    } else {
      AppendHexEscape(out, 0xF0 | (c >> 18));
      AppendHexEscape(out, 0x80 | ((c >> 12) & 0x3F));
      AppendHexEscape(out, 0x80 | ((c >> 6) & 0x3F));
    }
    AppendHexEscape(out, 0x80 | (c & 0x3F));
  }
  // The style is added after escaping, so its comma stays a plain character.
  if (bold && italic)
    out += u",BoldItalic";
  else if (italic)
    out += u",Italic";
  else if (bold)
    out += u",Bold";
  return out;
}

// The flags are summed from separate bits: an upright variable-pitch roman font outside the symbol
// set gives 2 + 32 = 34, and its italic 98.
int32_t InstalledFontFlags(const gdi::TEXTMETRICW& tm) {
  int32_t flags = 0;
  // The pitch bit is set for variable-pitch fonts.
  if ((tm.tmPitchAndFamily & gdi::TMPF_FIXED_PITCH) == 0) flags |= 1;
  if (tm.tmPitchAndFamily & 0x10) flags |= 2;  // roman, modern, decorative
  if (tm.tmPitchAndFamily & 0x40) flags |= 8;  // script, decorative
  // Symbolic and Nonsymbolic exclude each other.
  flags |= tm.tmCharSet == gdi::SYMBOL_CHARSET ? 4 : 32;
  if (tm.tmItalic) flags |= 64;
  return flags;
}

std::string PdfNumberText(double value) {
  // to_chars would write "nan" or "inf", which are not PDF numbers.
  if (!std::isfinite(value)) return "0";
  // Rounding comes before the integer test, so 2.9996 is written as "3" and -0.0004 as "0", not
  // "-0". A value such as 12.5 is formatted as "12.500" and then loses its trailing zeros.
  const double rounded = std::round(value * 1000.0) / 1000.0;
  if (rounded == std::trunc(rounded)) return IntText(static_cast<int64_t>(rounded));
  char buffer[40];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 3);
  std::string text(buffer, end);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

char16_t InstalledFontCodeUnit(int32_t code) {
  return Cp1252ToUnicode(static_cast<uint8_t>(code & 0xFF));
}

InstalledFontText BuildOutlineFontText(const gdi::OUTLINETEXTMETRICW& otm, std::span<const gdi::ABC> abc,
                                       std::u16string_view basefont, bool unicode, bool japanese) {
  InstalledFontText result;
  const gdi::TEXTMETRICW& tm = otm.otmTextMetrics;
  const int32_t first = tm.tmFirstChar;
  // Simple fonts have one-byte codes, so the range ends at 255 even when the font goes further.
  const int32_t last = std::min<int32_t>(tm.tmLastChar, 255);
  std::string text;
  std::string wtext;
  // With unicode set no widths are written, and haswidth stays false for every code.
  if (!unicode) {
    text = "/FirstChar " + IntText(first) + " /LastChar " + IntText(last) + " /Widths [";
    wtext = "/W [ " + IntText(first & 0xFF) + " [";
    for (int32_t c = first; c <= last; ++c) {
      const size_t slot = static_cast<size_t>(c - first);
      int64_t width = 0;
      // The advance is the sum of the three parts, where A and C may be negative: 50 + 500 - 20
      // gives 530. The first operand is widened so that the sum is done in 64 bits. A code without
      // a measurement counts as 0.
      if (slot < abc.size()) width = int64_t{abc[slot].abcA} + abc[slot].abcB + abc[slot].abcC;
      const std::string number = IntText(width) + " ";
      text += number;
      wtext += number;
      if (c >= 0 && c < 256) {
        result.widths[c] = static_cast<float>(width);
        result.haswidth[c] = true;
      }
    }
    text += "] ";
    wtext += "] ] ";
  }
  text += "/FontDescriptor <</Type/FontDescriptor /FontName ";
  // Copies unit by unit into narrow text, which is lossless because the escaped name is ASCII.
  text.append(basefont.begin(), basefont.end());
  text += " /MissingWidth 1000 /FontBBox[" + IntText(otm.otmrcFontBox.left) + " " + IntText(otm.otmrcFontBox.bottom) +
          " " + IntText(otm.otmrcFontBox.right) + " " + IntText(otm.otmrcFontBox.top) + "] ";
  // The outline metrics give the angle in tenths of a degree; PDF wants degrees.
  text += "/Flags " + IntText(InstalledFontFlags(tm)) + "/Ascent " + IntText(otm.otmAscent) + "/Descent " +
          IntText(otm.otmDescent) + "/ItalicAngle " + PdfNumberText(otm.otmItalicAngle / 10.0) + ">> ";
  // The width list replaces the whole text, descriptor included; the width arrays and the descent
  // are still returned.
  if (japanese) text = wtext;
  result.dicttext = Widen(text);
  result.descent = static_cast<float>(otm.otmDescent);
  return result;
}

InstalledFontText BuildTextMetricFontText(const gdi::TEXTMETRICW& tm, std::span<const int32_t> textwidths,
                                          std::u16string_view basefont) {
  InstalledFontText result;
  // The masks keep both ends within 0 to 255, so the loop can index the 256-entry arrays without a
  // check.
  const int32_t first = tm.tmFirstChar & 0xFF;
  const int32_t last = tm.tmLastChar & 0xFF;
  std::string text = "/FontDescriptor <</Type/FontDescriptor /FontName ";
  text.append(basefont.begin(), basefont.end());
  text += " /MissingWidth 1000 /FontBBox[0 " + IntText(tm.tmHeight) + " " + IntText(tm.tmMaxCharWidth) +
          " 0] /Flags 4/Ascent " + IntText(tm.tmAscent) + "/Descent " + IntText(-int64_t{tm.tmDescent}) +
          ">> /FirstChar " + IntText(first) + " /LastChar " + IntText(last) + " /Widths [";
  for (int32_t c = first; c <= last; ++c) {
    const size_t slot = static_cast<size_t>(c - first);
    const int32_t width = slot < textwidths.size() ? textwidths[slot] : 0;
    text += IntText(width) + " ";
    result.widths[c] = static_cast<float>(width);
    result.haswidth[c] = true;
  }
  text += "] ";
  result.dicttext = Widen(text);
  // GDI gives the descent as a positive distance below the baseline, while PDF counts it negative,
  // so the sign is turned here as in the text above.
  result.descent = static_cast<float>(-tm.tmDescent);
  return result;
}

std::shared_ptr<std::vector<uint8_t>> MeasuringContext::FontFile() const {
  // A call without a buffer only asks for the size. The second call must deliver exactly that many
  // bytes, otherwise the file is given up rather than returned in part.
  const uint32_t size = gdi::GetFontData(dc(), 0, 0, nullptr, 0);
  if (size == gdi::GDI_ERROR || size == 0 || size > 0x7FFFFFFF) return nullptr;
  auto bytes = std::make_shared<std::vector<uint8_t>>(size);
  if (gdi::GetFontData(dc(), 0, 0, bytes->data(), size) != size) return nullptr;
  if (SfntKindOf(*bytes) == TSfntKind::kCollection) {
    // A negative face index counts as member 0. The member is cut into its own vector before it
    // replaces the collection it was read from.
    std::vector<uint8_t> member = CollectionMember(*bytes, static_cast<uint32_t>(std::max(0, font_->faceindex)));
    if (member.empty()) return nullptr;
    *bytes = std::move(member);
  }
  return bytes;
}

}  // namespace vellumor
