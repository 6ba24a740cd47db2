// The font loader: one pass per step over the document's font records.
#include "app/MainForm.h"

namespace vellumor {

void TMainForm::ReadFonts() {
  for (uint32_t i = 0; i < fonts.Count(); ++i) fonts[i].loaded = true;
}

bool TMainForm::ReadFontStream(std::vector<std::string>&, bool&, int32_t&, bool&, const QString&) { return false; }

}  // namespace vellumor
