// Keeping a page's three forms consistent: its decoded content (the master copy), the object
// list the interpreter makes from it, and its cached bitmap.
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <cmath>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "core/Helpers.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::InterpretPageAgain(int32_t apag) {
  if (apag < 0 || static_cast<uint32_t>(apag) >= pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(apag));
  if (!page.contentdecoded) return;
  InterPretPage(page.content, page.contentlen, apag + 1, false, false, nullptr, texte, Ltexte, false, false, 0, 0);
}

void TMainForm::DelAllPageBits() {
  for (uint32_t i = 0; i < pages.Count(); ++i)
    if (pages[i].cachebit) pages[i].cachebit->SetWidth(0);
}

void TMainForm::deinterpretall() {
  texte.Clear();
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    pages[i].interpreted = false;
    if (pages[i].cachebit) pages[i].cachebit->SetWidth(0);
  }
  ClearFontCache();
  // Pictures the user inserted or changed keep their bitmaps: they cannot be decoded again.
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    TBild& b = bilder[i];
    if (!b.toinclude && !b.changed && b.di.poi) FreeDib(b.di);
  }
}

int32_t TMainForm::PageEdValue() {
  return pageed ? static_cast<int32_t>(std::nearbyint(pageed->value())) : 0;
}

bool TMainForm::SpliceAroundPageContent(const std::u16string& first, const std::u16string& last) {
  const int32_t n = PageEdValue();
  if (n < 1 || static_cast<uint32_t>(n) > pages.Count()) return false;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(n - 1));
  if (!page.contentdecoded) {
    ShowErrorMessage(Text(53));
    return false;
  }
  const std::string before = WideToByteString(first);
  const std::string after = WideToByteString(last);
  std::vector<uint8_t> joined;
  joined.reserve(before.size() + static_cast<size_t>(page.contentlen) + after.size());
  joined.insert(joined.end(), before.begin(), before.end());
  joined.insert(joined.end(), page.content.begin(), page.content.begin() + page.contentlen);
  joined.insert(joined.end(), after.begin(), after.end());
  page.content = std::move(joined);
  page.contentlen = static_cast<int32_t>(page.content.size());
  page.changed = true;
  return true;
}

void TMainForm::AddToPageSourceCode(const std::u16string& first, const std::u16string& last) {
  if (!SpliceAroundPageContent(first, last)) return;
  TPageRec& page = *apage;
  InterPretPage(page.content, page.contentlen, PageEdValue(), false, false, nullptr, texte, Ltexte, false, false, 0,
                0);
  if (PaintBox1) PaintBox1->update();
  SetStateToModified();
}

void TMainForm::AddToPageSourceCodeWithoutInterpret(const std::u16string& first, const std::u16string& last) {
  if (!SpliceAroundPageContent(first, last)) return;
  SetStateToModified();
}

}  // namespace vellumor
