// The ToUnicode range walk, in both directions. Ranges are searched in stream order and the
// first match wins, as CMap files that overlap expect. A destination may hold several
// characters (ligatures, decomposed accents); one code then gives all of them.
#include "fonts/ToUnicode.h"

#include <algorithm>
#include <climits>

#include "core/Limits.h"
#include "core/PdfFile.h"
#include "fonts/EncodingCMap.h"

namespace vellumor {

std::u16string ProcessToUnicode(const TFontRec& font, std::u16string_view ss) {
  if (!HasToUnicodeRanges(font)) return std::u16string(ss);
  const TDynaArray<TToUnicodeRange>& ranges = *font.tounicode;
  std::u16string out;
  out.reserve(ss.size());
  // A zero unit is no character, and display text ends at one: an empty destination ("<>", as
  // the Arabic test file 015 of the py-pdf corpus has) shows nothing.
  auto put = [&out](uint32_t unit) {
    if ((unit & 0xFFFF) != 0) out += static_cast<char16_t>(unit);
  };
  for (char16_t c : ss) {
    const TToUnicodeRange* hit = nullptr;
    for (uint32_t i = 0; i < ranges.Count(); ++i) {
      if (ranges[i].from <= c && c <= ranges[i].to) {
        hit = &ranges[i];
        break;
      }
    }
    const uint32_t offset = hit ? uint32_t{c} - hit->from : 0;
    if (!hit) {
      out += c;
    } else if (!hit->destext.empty()) {
      // The last unit steps through a bfrange (ISO 32000-1, 9.10.3), as with two units.
      for (size_t i = 0; i + 1 < hit->destext.size(); ++i) put(hit->destext[i]);
      put(hit->destext.back() + offset);
    } else if (hit->dest <= 0xFFFF) {
      put(hit->dest + offset);
    } else {
      // Two units; the code's offset in the range goes onto the second.
      put(hit->dest >> 16);
      put((hit->dest & 0xFFFF) + offset);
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
      if (!r.destext.empty()) continue;  // one unit cannot stand for several
      uint32_t last = r.dest + (uint32_t{r.to} - uint32_t{r.from});
      if (r.dest <= u && u <= last) {
        u = static_cast<char16_t>(r.from + (u - r.dest));
        break;
      }
    }
  }
  return out;
}

namespace {

// A hexadecimal CMap token "<...>": every hex digit after the "<", in 32-bit arithmetic, so a
// longer value keeps its last eight digits; other characters (the ">") are skipped.
uint32_t HexTokenValue(std::string_view token) {
  uint32_t v = 0;
  for (size_t i = 1; i < token.size(); ++i) {
    char c = token[i];
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9')
      v = (v << 4) | static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      v = (v << 4) | static_cast<uint32_t>(c - 'A' + 10);
  }
  return v;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The units of a destination of more than eight hexadecimal digits, which HexTokenValue cuts:
// groups of four digits counted from the end, as HexTokenValue reads them, so the last two units
// are the ones dest keeps. Leading zero units are dropped as the number drops them. Empty when
// the destination has two units or fewer: dest holds it whole.
std::u16string LongDestination(std::string_view token) {
  size_t digits = 0;
  for (size_t i = 1; i < token.size(); ++i) digits += HexDigit(token[i]) >= 0 ? 1 : 0;
  if (digits <= 8) return {};
  std::u16string units((digits + 3) / 4, u'\0');
  size_t left = digits;  // digits from this one to the end
  for (size_t i = 1; i < token.size(); ++i) {
    const int d = HexDigit(token[i]);
    if (d < 0) continue;
    --left;
    units[units.size() - 1 - left / 4] |= static_cast<char16_t>(d << (left % 4 * 4));
  }
  units.erase(0, std::min(units.find_first_not_of(u'\0'), units.size()));
  if (units.size() <= 2) return {};
  return units;
}

bool IsHexToken(const std::string& token) { return token.size() > 1 && token[0] == '<'; }

}  // namespace

std::vector<TToUnicodeRange> ParseToUnicodeCMap(std::span<const uint8_t> cmap, const std::function<bool()>& stop,
                                                const TEncodingCMap* codes) {
  std::vector<TToUnicodeRange> ranges;
  if (cmap.empty() || cmap.size() > static_cast<size_t>(INT32_MAX - 1)) return ranges;
  TPdfFile f;
  f.fi = cmap.data();
  f.flen = static_cast<int32_t>(cmap.size());

  // s: 0 outside a section, 1 bfchar, 2 bfrange, 10 inside an array destination. k counts the
  // values of the entry being read; p1 is the last value, p2 the one before it.
  enum : int { kOutside = 0, kChar = 1, kRange = 2, kArray = 10 };
  int s = kOutside;
  int k = 0;
  uint32_t p1 = 0, p2 = 0;
  // An array destination: the section it stands in, and the codes it maps onto its values.
  int arraysection = kOutside;
  bool arraymaps = false;
  uint32_t arraynext = 0, arraylast = 0;

  // `token` is the destination, kept whole when dest cannot hold it.
  auto add = [&ranges, codes](uint32_t from, uint32_t to, uint32_t dest, std::string_view token) {
    if (codes && to > 0xFFFF && from <= to) {
      // Units of wide codes are not consecutive: one entry a code (a range steps only through
      // its last byte, so few).
      constexpr uint32_t kMostCodes = 256;
      const std::u16string whole = LongDestination(token);
      for (uint32_t c = from; c <= to && c - from < kMostCodes; ++c) {
        const uint32_t unit = codes->Unit(c);
        const uint32_t offset = c - from;
        std::u16string text = whole;
        if (!text.empty()) text.back() = static_cast<char16_t>(text.back() + offset);
        ranges.push_back({static_cast<uint16_t>(unit), static_cast<uint16_t>(unit), dest + offset, std::move(text)});
        if (ranges.size() >= limits::kMaxToUnicodeRanges) break;
      }
    } else {
      ranges.push_back({static_cast<uint16_t>(from), static_cast<uint16_t>(to), dest, LongDestination(token)});
    }
    if (ranges.size() < limits::kMaxToUnicodeRanges) return true;
    limits::Tripped("MaxToUnicodeRanges");
    return false;
  };

  while (f.fpos <= f.flen) {
    if (stop && stop()) break;
    const std::string token = f.ReadToken();
    if (token.empty()) continue;
    // A section starts its entries afresh, so one broken entry (or an array left open) costs
    // only its own section.
    if (token == "beginbfchar") {
      s = kChar;
      k = 0;
    } else if (token == "beginbfrange") {
      s = kRange;
      k = 0;
    } else if (token == "endbfchar" || token == "endbfrange") {
      s = kOutside;
    } else if (s == kOutside) {
      continue;
    } else if (token == "[") {
      if (s != kArray) {
        // <from> <to> [<d0> <d1> ...]: code from + i maps to the i-th value.
        arraysection = s;
        arraymaps = s == kRange && k == 2;
        arraynext = p2 & 0xFFFF;
        arraylast = p1 & 0xFFFF;
        s = kArray;
      }
    } else if (token == "]") {
      if (s == kArray) {
        s = arraysection;
        k = 0;
      }
    } else if (IsHexToken(token)) {
      const uint32_t v = HexTokenValue(token);
      if (s == kArray) {
        if (arraymaps && arraynext <= arraylast) {
          if (!add(arraynext, arraynext, v, token)) break;
          ++arraynext;
        }
        continue;
      }
      ++k;
      if (k == 2 && s == kChar) {
        if (!add(p1, p1, v, token)) break;
        k = 0;
      } else if (k == 3 && s == kRange) {
        if (!add(p2, p1, v, token)) break;
        k = 0;
      }
      p2 = p1;
      p1 = v;
    }
  }
  return ranges;
}

}  // namespace vellumor
