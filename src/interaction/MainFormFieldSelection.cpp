// Selecting an annotation or form field of the current page. The property window shows it
// once the annotation editor exists; until then only the selection is recorded.
#include "app/MainForm.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::SelectFieldnr(int32_t xx, bool nocheckcheckbox) {
  if (!apage || !apage->annots || xx < 0 || static_cast<uint32_t>(xx) >= apage->annots->Count()) return;
  TComment* com = apage->annots->GetObject(static_cast<uint32_t>(xx));
  if (com->kind >= 4 && com->kind <= 6) {
    SelectAnnot(xx, Qt::NoModifier);
  } else {
    SelectComment(xx, -10000000, -1000000, Qt::NoModifier, nocheckcheckbox);
  }
}

// Until the property window exists a selection only marks the record.
void TMainForm::SelectComment(int32_t xx, int32_t, int32_t, Qt::KeyboardModifiers shift, bool) {
  SelectAnnot(xx, shift);
}

void TMainForm::SelectAnnot(int32_t xx, Qt::KeyboardModifiers shift) {
  if (!apage || !apage->annots || xx < 0 || static_cast<uint32_t>(xx) >= apage->annots->Count()) return;
  TDynaArray<TComment>& coms = *apage->annots;
  if (!(shift & Qt::ControlModifier) && !coms[static_cast<uint32_t>(xx)].selected) {
    for (uint32_t i = coms.Count(); i-- > 0;) coms[i].selected = false;
  }
  apage->selcomment = xx + 1;
  coms[static_cast<uint32_t>(xx)].selected = true;
  if (PaintBox1) PaintBox1->update();
}

void TMainForm::ReselectAfterRun() {
  needtorepainttoreselect = false;
  ReRenderSelectionHrect();
  if (needtorepainttoreselect && PaintBox1) PaintBox1->update();
  ReRenderSelectionHrect();
}

}  // namespace vellumor
