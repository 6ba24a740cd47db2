// The window's side of page upkeep: the page box, the cached page paintings and the view.
#include <QDoubleSpinBox>
#include <QTabWidget>

#include "app/MainForm.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"

namespace vellumor {

int32_t TMainForm::PageEdValue() {
  return pageed ? static_cast<int32_t>(std::nearbyint(pageed->value())) : 0;
}

void TMainForm::DelAllPageBits() {
  for (uint32_t i = 0; i < pages.Count(); ++i)
    if (pages[i].cachebit) pages[i].cachebit->SetWidth(0);
}

void TMainForm::RepaintView() {
  if (PaintBox1) PaintBox1->update();
}

}  // namespace vellumor
