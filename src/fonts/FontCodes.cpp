// Codes to display text, widths and glyph indices. The glyph lookup tries the ways PDF writers
// actually pair fonts with programs: CIDToGIDMaps and bare CIDs, symbol charmaps that put the
// codes at 0xF000 and up, /Differences names, and for programs without a usable charmap the
// glyph names of the base encoding or the charmap's n-th entry.
#include "fonts/FontCodes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include <freetype/ttnameid.h>

#include "core/CodePage1252.h"
#include "fonts/GlyphTables.h"
#include "fonts/ToUnicode.h"

namespace vellumor {

namespace {

constexpr int32_t kSymbolicFlag = 4;  // /Flags bit 3: the font uses a symbol set

bool IsCourierFace(const std::u16string& facename) {
  return facename == u"Courier" || facename == u"Courier-Bold" || facename == u"Courier-BoldOblique" ||
         facename == u"Courier-Oblique";
}

FT_UInt NameIndex(FT_Face face, const std::string& name) {
  if (!face) return 0;
  return FT_Get_Name_Index(face, const_cast<FT_String*>(name.c_str()));
}

FT_UInt CharIndex(FT_Face face, FT_ULong code) { return face ? FT_Get_Char_Index(face, code) : 0; }

// Selects the face's Mac Roman charmap the way SetFontEncodingMac does: each charmap in turn
// until the Mac Roman one.
void SelectMacRomanCharmap(TFontRec& font) {
  FT_Face face = font.face;
  for (int n = 0; n < face->num_charmaps; ++n) {
    FT_Set_Charmap(face, face->charmaps[n]);
    if (face->charmaps[n]->platform_id == 1 && face->charmaps[n]->encoding_id == 0) {
      font.charmapkind = 2;
      return;
    }
  }
}

// Glyph of `code` in the program's built-in encoding, which FreeType offers as the Adobe charmap
// of a Type 1 or CFF program; 0 when there is none. The selected charmap stays selected.
FT_UInt BuiltinEncodingIndex(FT_Face face, FT_ULong code) {
  if (!face) return 0;
  for (FT_Int n = 0; n < face->num_charmaps; ++n) {
    FT_CharMap cm = face->charmaps[n];
    if (cm->platform_id != TT_PLATFORM_ADOBE) continue;
    FT_CharMap kept = face->charmap;
    if (FT_Set_Charmap(face, cm) != 0) continue;
    const FT_UInt g = FT_Get_Char_Index(face, code);
    if (kept) FT_Set_Charmap(face, kept);
    return g;
  }
  return 0;
}

// The face has the charmap of its program's own encoding.
bool HasBuiltinEncoding(FT_Face face) {
  if (!face) return false;
  for (FT_Int n = 0; n < face->num_charmaps; ++n)
    if (face->charmaps[n]->platform_id == TT_PLATFORM_ADOBE) return true;
  return false;
}

// Glyph index of the entry numbered `count` (from 1) of the selected charmap; 0 when none.
FT_UInt NthCharmapEntry(FT_Face face, uint32_t count) {
  if (!face || count == 0) return 0;
  FT_UInt gindex = 0;
  FT_ULong charcode = FT_Get_First_Char(face, &gindex);
  for (uint32_t n = 1; gindex != 0; ++n) {
    if (n == count) return gindex;
    charcode = FT_Get_Next_Char(face, charcode, &gindex);
  }
  return 0;
}

}  // namespace

bool UsesBuiltinEncoding(const TFontRec& font) {
  return font.fonttype == 1 && (!font.hasencoding || (!font.encodingfixed && font.hasprogramlen));
}

bool BuiltinEncodingCharacters(FT_Face face, std::array<char16_t, 256>& characters) {
  characters.fill(0);
  if (!face || !FT_HAS_GLYPH_NAMES(face)) return false;
  FT_CharMap adobe = nullptr;
  for (FT_Int n = 0; n < face->num_charmaps && !adobe; ++n)
    if (face->charmaps[n]->platform_id == TT_PLATFORM_ADOBE) adobe = face->charmaps[n];
  FT_CharMap kept = face->charmap;
  if (!adobe || FT_Set_Charmap(face, adobe) != 0) return false;
  char name[128];
  for (size_t c = 0; c < 256; ++c) {
    const FT_UInt g = FT_Get_Char_Index(face, c);
    if (g == 0 || FT_Get_Glyph_Name(face, g, name, sizeof name) != 0) continue;
    const char32_t u = UnicodeOfGlyphName(name);
    if (u == 0 || u > 0xFFFF) continue;
    characters[c] = static_cast<char16_t>(u);
  }
  if (kept) FT_Set_Charmap(face, kept);
  return true;
}

std::unordered_map<std::string, int32_t> FaceGlyphNames(FT_Face face) {
  std::unordered_map<std::string, int32_t> names;
  if (!face || !FT_HAS_GLYPH_NAMES(face)) return names;
  char buffer[256];
  for (FT_Long g = 1; g < face->num_glyphs; ++g)
    if (FT_Get_Glyph_Name(face, static_cast<FT_UInt>(g), buffer, sizeof buffer) == 0)
      names.emplace(buffer, static_cast<int32_t>(g));
  return names;
}

void AddBuiltinEncodingText(TFontRec& font) {
  if (!UsesBuiltinEncoding(font) || !font.hasface) return;
  std::array<char16_t, 256> characters{};
  if (font.face) {
    if (!BuiltinEncodingCharacters(font.face, characters)) return;
  } else if (font.loadingfacts && font.loadingfacts->builtin) {
    characters = font.loadingfacts->builtincharacters;
  } else {
    return;
  }
  for (size_t c = 0; c < 256; ++c) {
    if (font.hasdiffunicode[c] || characters[c] == 0) continue;
    font.hasdiffunicode[c] = true;
    font.diffunicode[c] = characters[c];
  }
}

bool WritesVertically(const TFontRec& font) {
  return font.hasdescendant && font.encodingcmap && font.encodingcmap->WMode() == 1;
}

char32_t UnicodeOfGlyphName(std::string_view name) {
  if (const uint16_t u = GlyphNameToUnicode(name)) return u;
  // "uniXXXX" and "uXXXX" to "uXXXXXX" (the Adobe Glyph List specification's forms).
  auto hex = [](std::string_view digits) -> char32_t {
    char32_t v = 0;
    for (char c : digits) {
      const bool digit = c >= '0' && c <= '9', upper = c >= 'A' && c <= 'F';
      if (!digit && !upper) return 0;
      v = v * 16 + static_cast<char32_t>(digit ? c - '0' : c - 'A' + 10);
    }
    return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF) ? v : 0;
  };
  if (name.size() == 7 && name.starts_with("uni")) return hex(name.substr(3));
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') return hex(name.substr(1));
  return 0;
}

std::u16string getstrincharset0(std::u16string_view s, int cod, const TFontRec* font) {
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (c >= 256 && c != kCodeZeroUnit) {
      out += c;
      continue;
    }
    const int k = c == kCodeZeroUnit ? 0 : c;
    if (font && font->hasdiffunicode[k]) {
      out += font->diffunicode[k] != 0 ? static_cast<char16_t>(font->diffunicode[k]) : u' ';
      continue;
    }
    // The unit itself: U+FFFF is in no row and stays.
    out += static_cast<char16_t>(RecodeCharCode(c, cod, kUnicodeColumn));
  }
  return out;
}

std::u16string GetTextFromNtextW(std::u16string_view ss, const TFontRec* font) {
  return getstrincharset0(ss, font ? font->encodingindex : kWinAnsiColumn, font);
}

std::string GetTextFromNtext(std::string_view ss, const TFontRec* font) {
  std::u16string codes;  // one code per byte
  codes.reserve(ss.size());
  for (char b : ss) codes += static_cast<char16_t>(static_cast<uint8_t>(b));
  return ToCp1252(GetTextFromNtextW(codes, font));
}

void ComputeTextWidths(TFontRec& font, std::u16string_view codes, std::u16string_view display, float fsizeTf,
                       float fsize, int32_t dpi, const TMeasureChar& measure, float* wids) {
  const bool courier = IsCourierFace(font.facename);
  for (std::size_t p = 0; p < codes.size(); ++p) {
    const int32_t c = codes[p] == kCodeZeroUnit ? 0 : codes[p];
    wids[p] = 0;
    if (font.hascidwidths && font.cidwidths) {
      const TCIDWidths& cw = *font.cidwidths;
      const int32_t k = static_cast<int32_t>(CodeToCID(font, static_cast<uint32_t>(c))) - font.cidwidthoffset;
      const float w = k >= 0 && cw.Has(static_cast<uint32_t>(k)) ? cw.Width(static_cast<uint32_t>(k)) : static_cast<float>(cw.dw);
      wids[p] = w / 1000 * std::fabs(fsizeTf);
      continue;
    }
    const int32_t k = c - font.firstchar;
    if (k >= 0 && k <= 255 && font.haswidth[k]) {
      if (font.istype3) {
        if (!font.hasfontmatrix) font.fontmatrix[0] = 0.001f;
        wids[p] = font.widths[k] * font.fontmatrix[0] * fsizeTf;
      } else {
        wids[p] = font.widths[k] / 1000 * fsizeTf;
      }
      continue;
    }
    if (courier) {
      wids[p] = fsizeTf * 0.6f;
      continue;
    }
    const char16_t shown = p < display.size() ? display[p] : codes[p];
    const double pixels = measure ? measure(shown) : 0;
    if (fsize != 0 && dpi > 0) wids[p] = static_cast<float>(pixels * 72 / dpi * fsizeTf / fsize);
  }
}

void GetType1GlyphCodeForCharCode(TFontRec& font, int32_t& i, bool retten, const TCharmapSwitch& charmaps) {
  if (font.hasdescendant && font.hascidset) {
    // The glyphs of a subset are numbered by the set bits of /CIDSet, high bit of each byte first.
    const std::size_t bytes = std::min<std::size_t>(font.cidset.size(), font.cidsetlen > 0 ? font.cidsetlen : 0);
    if (i >= 0 && static_cast<std::size_t>(i) < bytes * 8) {
      int32_t before = 0;
      const std::size_t whole = static_cast<std::size_t>(i) / 8;
      for (std::size_t b = 0; b < whole; ++b) before += std::popcount(font.cidset[b]);
      const int bit = i % 8;
      if (bit > 0) before += std::popcount(static_cast<uint8_t>(font.cidset[whole] >> (8 - bit)));
      i = before;
    }
    return;
  }
  const int32_t c = i == kCodeZeroUnit ? 0 : i;
  FT_Face face = font.face;
  if (!font.charmapset) {
    i = static_cast<int32_t>(NameIndex(face, "G" + std::to_string(c)));
    return;
  }
  // Without /Encoding a Type 1 font's codes go through the program's built-in encoding
  // (ISO 32000-1 9.6.6.2): the Unicode charmap would turn CMSY's intersection (92) into a backslash.
  // So do the codes an embedded program's /Differences leave out when no base encoding is named
  // (ISO 32000-1 9.6.6.1), or an encoding name that is none.
  if (UsesBuiltinEncoding(font)) {
    i = static_cast<int32_t>(BuiltinEncodingIndex(face, static_cast<FT_ULong>(c)));
    if (i != 0) return;
    // A code the file's own program leaves out of its built-in encoding is .notdef, as other
    // readers draw it: read by WinAnsi names, 0xC2 and 0xE4 would add a Â and an ä.
    if (font.hasprogramlen && !font.standin && HasBuiltinEncoding(face)) return;
  }
  if (font.fonttype == 1 && font.hasprogramlen && !(font.flags & kSymbolicFlag))
    i = static_cast<int32_t>(NameIndex(face, CharCodeToGlyphName(c, font.encodingindex)));
  else
    i = static_cast<int32_t>(CharIndex(face, static_cast<FT_ULong>(c)));
  if (i != 0 || !retten || !face) return;

  i = static_cast<int32_t>(NameIndex(face, CharCodeToGlyphName(c, font.encodingindex)));
  if (i != 0) return;

  FT_CharMap kept = face->charmap;
  const int32_t keptkind = font.charmapkind;
  if (charmaps.selectmac) charmaps.selectmac(charmaps.context);
  else SelectMacRomanCharmap(font);
  i = static_cast<int32_t>(CharIndex(face, static_cast<FT_ULong>(RecodeCharCode(c, font.encodingindex, kMacRomanColumn))));
  if (charmaps.restore) {
    charmaps.restore(charmaps.context);
  } else {
    if (kept) FT_Set_Charmap(face, kept);
    font.charmapkind = keptkind;
  }
  if (i != 0) return;

  // The charmap's n-th entry stands in only where the codes cannot be characters: with a Unicode
  // charmap it would draw code 1 as the space, code 2 as the exclamation mark and so on.
  if (font.charmapkind == 1) return;
  i = static_cast<int32_t>(NthCharmapEntry(face, static_cast<uint32_t>(c)));
}

uint32_t ResolveGlyphIndex(TFontRec& font, int32_t g, const TCharmapSwitch& charmaps) {
  if (font.hasdescendant) {
    // Code 0 is CID 0, which a CIDToGIDMap or a program may give a real glyph.
    const uint32_t cid = CodeToCID(font, g == kCodeZeroUnit || g < 0 ? 0u : static_cast<uint32_t>(g));
    const std::size_t at = static_cast<std::size_t>(cid) * 2;
    if (!font.standin && font.hascidtogid && font.cidtogidlen >= 0 &&
        static_cast<std::size_t>(font.cidtogidlen) >= at + 2 && font.cidtogid.size() >= at + 2)
      return static_cast<uint32_t>(font.cidtogid[at] << 8 | font.cidtogid[at + 1]);
    if (!font.standin && (font.codesareglyphs || (font.embedded && font.programlen > 0))) return cid;
    // An installed face stands in for the missing program: its glyph numbers are not the CIDs,
    // so the character the ToUnicode map gives is looked up.
    if ((!font.embedded || font.standin) && HasToUnicodeRanges(font)) {
      const std::u16string code(1, g == kCodeZeroUnit || g < 0 ? kCodeZeroUnit : static_cast<char16_t>(g));
      const std::u16string text = ProcessToUnicode(font, code);
      if (!text.empty() && text != code) {
        char32_t u = text[0];
        if (text.size() > 1 && u >= 0xD800 && u < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
          u = 0x10000 + ((u - 0xD800) << 10) + (text[1] - 0xDC00);
        if (const FT_UInt found = CharIndex(font.face, u)) return found;
      }
    }
    // A stand-in never shows a CID as the character of that number. The codes of a Unicode CMap
    // are characters, and so are those of a code page's CMap (90ms-RKSJ-H), which the reading of
    // the text has turned into characters.
    if (font.standin) return font.unicodecodes || font.codepage != 0 ? CharIndex(font.face, cid) : 0;
    return CharIndex(font.face, static_cast<FT_ULong>(cid));
  }
  int32_t index = g;
  // A stand-in face for a font under StandardEncoding or MacRomanEncoding (named, or a standard
  // font's own): the code's glyph name in that encoding, found by its character, whatever the
  // symbolic flag says (0xF1 is "ae" there, not the Latin-1 n tilde).
  if (!font.hasprogramlen && font.encodingfixed && font.face && g >= 0 && g <= 255 &&
      (font.encodingindex == kStandardColumn || font.encodingindex == kMacRomanColumn))
    if (const char32_t u = UnicodeOfGlyphName(CharCodeToGlyphName(g, font.encodingindex)))
      if (const FT_UInt found = CharIndex(font.face, u)) return found;
  if ((!font.hasencoding || (font.flags & kSymbolicFlag)) && font.fonttype != 1) {
    // Symbol charmaps put the codes at 0xF000 and above; the charmap's first code tells where.
    FT_UInt first = 0;
    const FT_ULong firstcode = font.face ? FT_Get_First_Char(font.face, &first) : 0;
    const FT_UInt found = CharIndex(font.face, (firstcode & 0xFF00) | static_cast<FT_ULong>(g));
    if (found != 0) return found;
    GetType1GlyphCodeForCharCode(font, index, true, charmaps);
    return static_cast<uint32_t>(index);
  }
  index = g == kCodeZeroUnit ? 0 : g;
  // An installed face stands in for the program: a /Differences glyph is found by its name, else
  // by its character.
  if (!font.embedded && index >= 0 && index <= 255 && font.hasdiffname[index]) {
    const std::string& name = font.diffnames[index];
    if (font.face && FT_HAS_GLYPH_NAMES(font.face))
      if (const FT_UInt found = NameIndex(font.face, name)) return found;
    if (const char32_t u = UnicodeOfGlyphName(name))
      if (const FT_UInt found = CharIndex(font.face, u)) return found;
  }
  if (font.hasprogramlen && index >= 0 && index <= 255 && font.hasdiffname[index]) {
    const std::string& name = font.diffnames[index];
    if (!font.istruetype) return NameIndex(font.face, name);
    // A TrueType glyph is found by the character its name stands for (uniXXXX included), then by
    // its name in the program; a name that finds nothing leaves the code to the encoding, as
    // other readers do.
    if (const char32_t u = UnicodeOfGlyphName(name))
      if (const FT_UInt found = CharIndex(font.face, u)) return found;
    if (font.face && FT_HAS_GLYPH_NAMES(font.face))
      if (const FT_UInt found = NameIndex(font.face, name)) return found;
  }
  GetType1GlyphCodeForCharCode(font, index, true, charmaps);
  return static_cast<uint32_t>(index);
}

}  // namespace vellumor
