// Selecting an annotation or form field of the current page. The property window shows it
// once the annotation editor exists; until then only the selection is recorded.
#include "app/MainForm.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::SelectFieldnr(int32_t xx, bool nocheckcheckbox) {
  if (!apage || !apage->annots || xx < 0 || static_cast<uint32_t>(xx) >= apage->annots->Count()) return;
  apage->annots->GetObject(static_cast<uint32_t>(xx));
  apage->selcomment = xx + 1;
}

void TMainForm::ReselectAfterRun() {
  needtorepainttoreselect = false;
  ReRenderSelectionHrect();
  if (needtorepainttoreselect && PaintBox1) PaintBox1->update();
  ReRenderSelectionHrect();
}

}  // namespace vellumor
