// The ToUnicode range walk, in both directions. Ranges are searched in stream order and the
// first match wins, as CMap files that overlap expect.
#include "fonts/ToUnicode.h"

namespace vellumor {

std::u16string ProcessToUnicode(const TFontRec& font, std::u16string_view ss) {
  if (!HasToUnicodeRanges(font)) return std::u16string(ss);
  const TDynaArray<TToUnicodeRange>& ranges = *font.tounicode;
  std::u16string out;
  out.reserve(ss.size());
  for (char16_t c : ss) {
    const TToUnicodeRange* hit = nullptr;
    for (uint32_t i = 0; i < ranges.Count(); ++i) {
      if (ranges[i].from <= c && c <= ranges[i].to) {
        hit = &ranges[i];
        break;
      }
    }
    if (!hit) {
      out += c;
    } else if (hit->dest <= 0xFFFF) {
      out += static_cast<char16_t>(hit->dest + (c - hit->from));
    } else {
      // Two units; the code's offset in the range goes onto the second.
      out += static_cast<char16_t>(hit->dest >> 16);
      out += static_cast<char16_t>((hit->dest & 0xFFFF) + (c - hit->from));
    }
  }
  return out;
}

std::u16string ProcessFROMUnicode(const TFontRec& font, std::u16string_view ss) {
  if (!HasToUnicodeRanges(font)) return std::u16string(ss);
  const TDynaArray<TToUnicodeRange>& ranges = *font.tounicode;
  std::u16string out(ss);
  for (char16_t& u : out) {
    for (uint32_t i = 0; i < ranges.Count(); ++i) {
      const TToUnicodeRange& r = ranges[i];
      uint32_t last = r.dest + (uint32_t{r.to} - uint32_t{r.from});
      if (r.dest <= u && u <= last) {
        u = static_cast<char16_t>(r.from + (u - r.dest));
        break;
      }
    }
  }
  return out;
}

}  // namespace vellumor
