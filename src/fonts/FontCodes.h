// Character codes of a text run turned into display text, advance widths and glyph indices of
// the font's FreeType face. Code strings hold one unit per code; U+FFFF stands for code 0.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "fonts/FontRec.h"

namespace vellumor {

inline constexpr char16_t kCodeZeroUnit = 0xFFFF;  // code 0 inside a code string

// Display text of a code string in the simple encoding `cod` (a Latin-table column 0..4): a
// code's /Differences glyph when `font` has one, else the code recoded to Unicode.
std::u16string getstrincharset0(std::u16string_view s, int cod, const TFontRec* font);
// The same in the font's own encoding; WinAnsi without a font.
std::u16string GetTextFromNtextW(std::u16string_view ss, const TFontRec* font);
// The byte-string form: one code per byte; the result in Windows-1252.
std::string GetTextFromNtext(std::string_view ss, const TFontRec* font);

// Pixel width of one character in the measuring font (at fsize points, screen resolution).
using TMeasureChar = std::function<double(char16_t)>;

// Advance of each code in text-space units times the font size: the font's CID or simple
// widths, a Type3 font's through its font matrix (0.001 is written into a record without one),
// else the measured width of the display character (the code when the display text is shorter),
// 0.6 em for the Courier faces. `wids` has one slot per code.
void ComputeTextWidths(TFontRec& font, std::u16string_view codes, std::u16string_view display, float fsizeTf,
                       float fsize, int32_t dpi, const TMeasureChar& measure, float* wids);

// How the glyph lookup switches the face to its Mac Roman charmap and back (the main window's
// SetFontEncodingMac and SetFontEncoding). Without it the lookup selects and restores the charmap
// itself.
struct TCharmapSwitch {
  void (*selectmac)(void* context) = nullptr;
  void (*restore)(void* context) = nullptr;
  void* context = nullptr;
};

// True for a Type 1 font whose codes (those its /Differences leave out) go through its program's
// built-in encoding: it names no encoding, or an embedded program comes with an encoding name
// that is none (ISO 32000-1 9.6.6.1, 9.6.6.2).
bool UsesBuiltinEncoding(const TFontRec& font);

// Gives such a font's codes that /Differences leave out the characters of their glyphs in the
// program's built-in encoding, so the text reads as it shows (TeX's math and ligature codes sit
// below 32 there). Reads the open face, else what the loading kept of the closed one.
void AddBuiltinEncodingText(TFontRec& font);
// The character of each code's glyph in a face's built-in encoding (0 where it has none); false
// when the face has no glyph names or no such encoding. The selected charmap stays selected.
bool BuiltinEncodingCharacters(FT_Face face, std::array<char16_t, 256>& characters);
// The first glyph of each glyph name of the face; empty without glyph names.
std::unordered_map<std::string, int32_t> FaceGlyphNames(FT_Face face);

// True for a CID-keyed font whose CMap writes vertically (Identity-V, /WMode 1): its glyphs stand
// one below the other, advancing by the vertical metrics.
bool WritesVertically(const TFontRec& font);

// The character a glyph name stands for: the Adobe Glyph List, then the "uniXXXX" and "uXXXX"
// forms; 0 when none.
char32_t UnicodeOfGlyphName(std::string_view name);

// Replaces the code `i` with a glyph index of the font's face (0 when none was found); `retten`
// tries the glyph name, the Mac Roman charmap and the charmap's n-th entry in turn.
void GetType1GlyphCodeForCharCode(TFontRec& font, int32_t& i, bool retten, const TCharmapSwitch& charmaps = {});

// Glyph index of the code `g` (one unit of a run's code string) by the font's kind: CIDToGIDMap
// or CID for CID-keyed fonts, symbol charmaps, /Differences names, the code itself.
uint32_t ResolveGlyphIndex(TFontRec& font, int32_t g, const TCharmapSwitch& charmaps = {});

}  // namespace vellumor
