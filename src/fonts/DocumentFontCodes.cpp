// The main window's code conversions: display text, Unicode through ToUnicode ranges, advance
// widths of a text run and glyph indices, all for the current font record. The work is done by
// the standalone code in FontCodes, FontTextEncoding and ToUnicode; this adds the main window's
// state (the current font and run, the measuring font, the charmap switches).
#include <cmath>

#include "document/Document.h"
#include "fonts/FontCodes.h"
#include "fonts/FontTextEncoding.h"
#include "fonts/ToUnicode.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {


std::u16string TDocument::getstrincharset0(const std::u16string& s, int32_t cod, bool) {
  return vellumor::getstrincharset0(s, cod, afont);
}

std::u16string TDocument::GetTextFromNtextW(const std::u16string& ss) { return vellumor::GetTextFromNtextW(ss, afont); }

std::string TDocument::GetTextFromNtext(const std::string& ss) { return vellumor::GetTextFromNtext(ss, afont); }

std::u16string TDocument::ProcessToUnicode(const std::u16string& ss) {
  return afont ? vellumor::ProcessToUnicode(*afont, ss) : ss;
}

std::u16string TDocument::ProcessFROMUnicode(const std::u16string& ss) {
  return afont ? vellumor::ProcessFROMUnicode(*afont, ss) : ss;
}

std::u16string TDocument::MakeUpStr2tt2W(const std::u16string& codes) {
  if (!atext) return codes;
  return vellumor::MakeUpStr2tt2W(codes, FontForNumber(fonts, atext->fontnr));
}

std::u16string TDocument::MakeUpStr2tt2(const std::u16string& body, int32_t mode) {
  if (!atext) return mode == 2 ? body : vellumor::MakeUpStr2tt2(body, mode, nullptr);
  return vellumor::MakeUpStr2tt2(body, mode, FontForNumber(fonts, atext->fontnr));
}

std::u16string TDocument::DeMakeUpStrtt2tt2(const std::u16string& text, int32_t fontnr, bool escape) {
  return vellumor::DeMakeUpStrtt2tt2(text, FontForNumber(fonts, fontnr), escape);
}

void TDocument::GetType1GlyphCodeForCharCode(int32_t& i, bool retten) {
  if (!afont) {
    i = 0;
    return;
  }
  FontFace(*afont);
  TCharmapSwitch charmaps;
  charmaps.context = this;
  charmaps.restore = [](void* form) { static_cast<TDocument*>(form)->SetFontEncoding(); };
  vellumor::GetType1GlyphCodeForCharCode(*afont, i, retten, charmaps);
}

}  // namespace vellumor
