// The font list of the document. Page loading makes the records; the font loader fills them and
// the glyph renderer caches glyphs when they come: until then a record is only marked as read.
#include "app/MainForm.h"

namespace vellumor {

void TMainForm::ReadFonts() {
  for (uint32_t i = 0; i < fonts.Count(); ++i) fonts[i].loaded = true;
}

void TMainForm::ClearFontCache() {}

}  // namespace vellumor
