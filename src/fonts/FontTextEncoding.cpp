// Conversions between a text run's codes and readable text. Showing, copying, searching and
// exporting text go one way; typing and editing text go the other. A font with ToUnicode
// ranges is converted through them alone; a simple font through its /Differences and its base
// encoding's glyph names.
#include "fonts/FontTextEncoding.h"

#include "fonts/GlyphTables.h"
#include "fonts/LiteralStrings.h"
#include "fonts/ToUnicode.h"

namespace vellumor {

namespace {

constexpr char16_t kCodeZero = 0xFFFF;  // code 0 inside a code string

std::u16string ResolveHashEscapes(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  bool inEscape = false;
  int digits = 0;
  uint32_t value = 0;
  for (char16_t u : text) {
    if (u == u'#') {
      value = 0;
      digits = 0;
      if (inEscape) out += u'#';
      inEscape = !inEscape;
      continue;
    }
    if (!inEscape) {
      out += u;
      continue;
    }
    // Any unit counts as one of the three; only digits change the value.
    if (u >= u'0' && u <= u'9') value = value * 8 + (u - u'0');
    if (++digits == 3) {
      out += value == 0 ? kCodeZero : static_cast<char16_t>(value);
      inEscape = false;
    }
  }
  return out;
}

}  // namespace

TFontRec* FontForNumber(TDynaArray<TFontRec>& fonts, int32_t fontnr) {
  if (fontnr < 0 || static_cast<uint32_t>(fontnr) >= fonts.Count()) return nullptr;
  return fonts.GetObject(static_cast<uint32_t>(fontnr));
}

std::u16string MakeUpStr2tt2W(std::u16string_view codes, const TFontRec* font) {
  if (!font) return std::u16string(codes);
  if (HasToUnicodeRanges(*font)) return ProcessToUnicode(*font, codes);
  std::u16string out;
  out.reserve(codes.size());
  for (char16_t u : codes) {
    uint32_t c = u == kCodeZero ? 0 : u;
    if (c < 256 && font->hasdiffunicode[c]) {
      out += static_cast<char16_t>(font->diffunicode[c]);
    } else if (u >= 256 || font->fonttype == 1) {
      // A Type 1 font's other codes stay as they are: only its /Differences name their glyphs
      // (pdfLaTeX puts its ligatures there, at codes that are control characters otherwise).
      out += u;
    } else {
      uint16_t unicode = GlyphNameToUnicode(CharCodeToGlyphName(u, font->encodingindex));
      out += unicode != 0 ? static_cast<char16_t>(unicode) : u;
    }
  }
  return out;
}

std::u16string MakeUpStr2tt2(std::u16string_view body, int mode, const TFontRec* font) {
  if (mode == 2) return MakeUpStr2tt2W(body, font);
  return MakeUpStr2tt2W(konvertSlash(body), font);
}

std::u16string DeMakeUpStrtt2tt2(std::u16string_view text, const TFontRec* font, bool escape) {
  std::u16string s = escape ? ResolveHashEscapes(text) : std::u16string(text);
  if (!font) return s;
  if (HasToUnicodeRanges(*font)) return ProcessFROMUnicode(*font, s);
  if (font->hasdescendant && font->cmapencoded) return s;
  for (char16_t& u : s) {
    // The typed character is matched against the Unicode value of each code's /Differences
    // glyph: such a code is what shows that character on the page, whatever the base encoding
    // puts there, so it wins (the lowest one). Only when no /Differences glyph shows the
    // character does the base encoding's code for it count.
    bool found = false;
    for (int j = 0; j < 256; ++j) {
      if (font->hasdiffunicode[j] && font->diffunicode[j] == u) {
        u = j == 0 ? kCodeZero : static_cast<char16_t>(j);  // code strings hold 0 as U+FFFF
        found = true;
        break;
      }
    }
    if (found || font->fonttype == 1) continue;
    // The Latin table first: a character with two glyph names (U+00B7 is both middot and
    // periodcentered) must find the name the encoding really uses.
    const int32_t latin = RecodeCharCode(u, kUnicodeColumn, font->encodingindex);
    if (latin != u) {
      u = static_cast<char16_t>(latin);
      continue;
    }
    std::string name = UnicodeToGlyphName(u);
    if (name.empty()) continue;
    uint16_t code = GlyphNameToCharCode(name, font->encodingindex);
    if (code != 0) u = code;
  }
  return s;
}

}  // namespace vellumor
