// The installed-font resource builder behind every "Add new font..." button and the program's
// own default font: a font record for an installed face, measured by the GDI font layer at a
// height of 1000 pixels so that every metric is in thousandths of an em. The font lives only in
// its record until a save writes it.
#include <algorithm>
#include <cstdint>

#include "core/Random.h"
#include "document/Document.h"
#include "fonts/InstalledFontText.h"
#include "platform/gdi/GdiFonts.h"
#include "writer/FontPrograms.h"

namespace vellumor {

namespace {

constexpr uint32_t kUnicodeUnits = 65536;

}  // namespace

std::u16string TDocument::AddInstalledFont(const std::u16string& facename, bool bold, bool italic, int32_t codepage,
                                           bool embed, bool unicode, const std::u16string& resname) {
  // 1. The measuring font: em 1000 pixels high.
  const uint32_t charset = codepage == 932 ? gdi::SHIFTJIS_CHARSET : gdi::ANSI_CHARSET;
  MeasuringContext measuring(gdi::CreateFontW(-1000, 0, 0, 0, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, italic, 0, 0,
                                              charset, gdi::OUT_TT_ONLY_PRECIS, gdi::CLIP_DEFAULT_PRECIS,
                                              gdi::PROOF_QUALITY, 0, facename));
  // 2.-4. Names; a resource name already in use gets random digits until it is unique.
  std::u16string name = resname.empty() ? InstalledFontResourceName(facename) : resname;
  const std::u16string basefont = InstalledFontBaseFontName(facename, bold, italic);
  // Every name a page knows a font by counts: a page holding the name for another font would
  // get a second /Font entry of that key.
  auto taken = [&](const TFontRec& f) {
    if (f.resname == name) return true;
    for (uint32_t k = 0; f.resnames && k < f.resnames->Count(); ++k)
      if ((*f.resnames)[k] == name) return true;
    return false;
  };
  for (uint32_t i = 0; i < fonts.Count();) {
    if (taken(fonts[i])) {
      name += static_cast<char16_t>(u'0' + RandomBelow(10));
      i = 0;
    } else {
      ++i;
    }
  }
  TFontRec* font = fonts.Add();
  if (!font) return {};
  font->resname = name;
  font->basefont = basefont;
  font->facename = facename;
  font->resnames = std::make_unique<TDynaArray<std::u16string>>(&aname);
  font->usepages = std::make_unique<TDynaArray<int32_t>>(&afpage);
  if (int32_t* page = font->usepages->Add()) *page = 0;
  font->glyphprocs = std::make_unique<TDynaArray<TGlyphProc>>(&achar);
  font->tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>(&aunicode);
  font->allpages = true;
  font->hasencoding = true;
  font->encodingindex = 2;
  font->bboxwidth = font->bboxheight = 1;
  font->codepage = codepage == 932 ? 932 : 0;
  font->embedded = font->hasprogramlen = embed;
  font->hasdescendant = font->cmapencoded = unicode;
  font->fonttype = unicode ? 4 : 2;
  font->bold = bold;
  font->italic = italic;
  // Nothing of it is in the file: the loader has nothing to read.
  font->loaded = true;
  if (font->codepage == 932) {
    font->cidwidths = std::make_unique<TCIDWidths>();
    font->cidwidths->dw = 1000;
    font->hascidwidths = true;
  }

  // 5. The font program: the installed font's whole file, opened as the record's face.
  if (font->codepage == 0) {
    if (auto bytes = measuring.FontFile()) {
      font->programlen = font->programstreamlen = static_cast<int32_t>(bytes->size());
      font->program = bytes;
      font->frominstalled = true;
      LoadFontFaceNow(bytes);
    }
  }
  // A save embeds TrueType outlines only (/FontFile2): with CFF outlines the font is written
  // without its program, and the font list says it is not embedded.
  if (!font->program || !IsTrueTypeOutlineFont(*font->program)) font->embedded = font->hasprogramlen = false;

  // 6. Unicode: every unit's glyph and width, measured in one call.
  if (unicode) {
    font->cidtogidlen = static_cast<int32_t>(2 * kUnicodeUnits);
    font->cidtogid.assign(static_cast<size_t>(font->cidtogidlen), 0);
    font->cidwidths = std::make_unique<TCIDWidths>();
    font->cidwidths->dw = 0;
    font->hascidwidths = true;
    std::vector<gdi::ABC> abc(kUnicodeUnits);
    if (!gdi::GetCharABCWidthsW(measuring.dc(), 0, kUnicodeUnits - 1, abc.data())) abc.assign(kUnicodeUnits, {});
    for (uint32_t u = 0; u < kUnicodeUnits; ++u) {
      const uint32_t g = font->hasface && font->face ? FT_Get_Char_Index(font->face, u) : 0;
      font->cidtogid[2 * u] = static_cast<uint8_t>((g >> 8) & 0xFF);
      font->cidtogid[2 * u + 1] = static_cast<uint8_t>(g & 0xFF);
      const int64_t width = int64_t{abc[u].abcA} + abc[u].abcB + abc[u].abcC;
      font->cidwidths->Set(u, static_cast<int16_t>(std::clamp<int64_t>(width, INT16_MIN, INT16_MAX)));
    }
    font->hascidtogid = true;
  }

  // 7.-9. The dictionary text.
  InstalledFontText text;
  gdi::OUTLINETEXTMETRICW otm;
  if (gdi::GetOutlineTextMetricsW(measuring.dc(), sizeof otm, &otm) >= 1) {
    const gdi::TEXTMETRICW& tm = otm.otmTextMetrics;
    std::vector<gdi::ABC> abc;
    if (!unicode) {
      for (int32_t c = tm.tmFirstChar; c <= std::min<int32_t>(tm.tmLastChar, 255); ++c) {
        const char16_t unit = InstalledFontCodeUnit(c);
        gdi::ABC widths;
        gdi::GetCharABCWidthsW(measuring.dc(), unit, unit, &widths);
        abc.push_back(widths);
      }
    }
    text = BuildOutlineFontText(otm, abc, basefont, unicode, font->codepage == 932);
  } else {
    gdi::TEXTMETRICW tm;
    std::vector<int32_t> widths;
    if (gdi::GetTextMetricsW(measuring.dc(), &tm)) {
      for (int32_t c = tm.tmFirstChar & 0xFF; c <= (tm.tmLastChar & 0xFF); ++c) {
        gdi::SIZE extent;
        const std::u16string unit(1, InstalledFontCodeUnit(c));
        widths.push_back(gdi::GetTextExtentPoint32W(measuring.dc(), unit, &extent) ? extent.cx : 0);
      }
    }
    text = BuildTextMetricFontText(tm, widths, basefont);
  }
  font->dicttext = text.dicttext;
  font->descent = text.descent;
  for (size_t c = 0; c < 256; ++c) {
    if (!text.haswidth[c]) continue;
    font->widths[c] = text.widths[c];
    font->haswidth[c] = true;
  }
  return font->resname;
}

}  // namespace vellumor
