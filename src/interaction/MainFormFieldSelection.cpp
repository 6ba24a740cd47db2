// Selecting an annotation or form field of the current page and showing it in the property
// window. A pending edit of the window is committed first, so it reaches the record it was typed
// for. A click on a check box or radio button toggles it as its button type says (a radio button
// switches its group's others off); that toggle is an edit with its own undo level.
#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTimer>
#include <cmath>

#include "annotations/AnnotationForm.h"
#include "annotations/AnnotationWindow.h"
#include "app/MainForm.h"
#include "interaction/PointerRelease.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

bool reselecting = false;

// The page view shows the selection as painted into the page's picture.
void RepaintSelection(TMainForm& form) {
  if (form.apage) form.apage->repaintneeded = true;
  RepaintPageView(form.PaintBox1);
}

// Commits the window's pending edit, if one waits; the caller's page stays current.
void CommitPending(TMainForm& form) {
  if (!form.Timer1 || !form.Timer1->isActive()) return;
  TPageRec* page = form.apage;
  Timer1Timer(form);
  if (!page) return;
  for (uint32_t i = 0; i < form.pages.Count(); ++i)
    if (&form.pages[i] == page) form.pages.GetObject(i);
}

// Steps shared by both kinds of selection: the record becomes current and selected (others
// unselected unless Ctrl is held or it was selected already) and, with the field-order option,
// moves to the end of the list. Returns its index afterwards.
uint32_t MarkSelected(TMainForm& form, uint32_t xx, Qt::KeyboardModifiers shift) {
  TDynaArray<TComment>& coms = *form.apage->annots;
  coms.GetObject(xx);
  if (!(shift & Qt::ControlModifier) && !coms[xx].selected) {
    for (uint32_t i = coms.Count(); i-- > 0;) coms[i].selected = false;
    coms.GetObject(xx);
  }
  form.apage->selcomment = static_cast<int32_t>(xx) + 1;
  if (!reselecting && TMainForm::Checked(form.Act(QStringLiteral("AnnotationsFormsClickchangesorderofthefields1")), false)) {
    TComment moved = std::move(coms[xx]);
    for (uint32_t i = xx; i + 1 < coms.Count(); ++i) coms[i] = std::move(coms[i + 1]);
    coms[coms.Count() - 1] = std::move(moved);
    form.apage->selcomment = static_cast<int32_t>(coms.Count());
  }
  const auto index = static_cast<uint32_t>(form.apage->selcomment - 1);
  coms.GetObject(index);
  return index;
}

void ShowSelected(TMainForm& form) {
  TComment& c = *form.acom;
  c.selected = true;
  if (AnnotationForm) AnnotationForm->dontchangenow = true;
  FillAnnotationWindow(form, true);
  if (AnnotationForm) AnnotationForm->dontchangenow = false;
}

bool ValidIndex(const TMainForm& form, int32_t xx) {
  return form.apage && form.apage->annots && xx >= 0 && static_cast<uint32_t>(xx) < form.apage->annots->Count();
}

}  // namespace

void TMainForm::SelectFieldnr(int32_t xx, bool nocheckcheckbox) {
  if (!ValidIndex(*this, xx)) return;
  TComment* com = apage->annots->GetObject(static_cast<uint32_t>(xx));
  if (com->kind >= 4 && com->kind <= 6) {
    SelectAnnot(xx, Qt::NoModifier);
  } else {
    SelectComment(xx, -10000000, -1000000, Qt::NoModifier, nocheckcheckbox);
  }
}

void TMainForm::SelectComment(int32_t xx, int32_t x, int32_t y, Qt::KeyboardModifiers shift, bool nocheckcheckbox) {
  if (!ValidIndex(*this, xx)) return;
  const int32_t dpi = ViewDpi();
  CommitPending(*this);
  if (!ValidIndex(*this, xx)) return;
  MarkSelected(*this, static_cast<uint32_t>(xx), shift);
  TComment& c = *acom;
  if (c.kind == 17) {
    // The close box in the pop-up's top right corner opens or closes it, nothing else.
    const double f = dpi * (zoomed ? zoomed->value() : 100) / 100;
    const double m = apage->pagebox.x1 / 72;
    const double right = std::nearbyint((c.x2 - m) * f), top = std::nearbyint(c.y1 * f);
    if (x >= right - 15 && x <= right - 4 && y >= top + 4 && y <= top + 15) {
      if (AnnotationForm) AnnotationForm->OpenUpCheck->setChecked(!AnnotationForm->OpenUpCheck->isChecked());
      return;
    }
  }
  ShowSelected(*this);
  if (!nocheckcheckbox && !reselecting) {
    const int32_t btn = GetBtnType(*apage->annots);
    if (btn == 1 || btn == 3 || btn == 4) {
      if (btn == 1) {
        acom->ischecked = !acom->ischecked;
      } else {
        UncheckOptionssiblings(*apage->annots);
        acom->ischecked = btn == 3 ? true : !acom->ischecked;
      }
      // A toggle is an edit: closing must ask, and Undo takes it back.
      SaveForUndo(static_cast<int32_t>(apage - pages.Data()) + 1);
      SetStateToModified();
    }
  }
  commentchanged(*this);
  RepaintSelection(*this);
}

void TMainForm::SelectAnnot(int32_t xx, Qt::KeyboardModifiers shift) {
  if (!ValidIndex(*this, xx)) return;
  CommitPending(*this);
  if (!ValidIndex(*this, xx)) return;
  MarkSelected(*this, static_cast<uint32_t>(xx), shift);
  ShowSelected(*this);
  commentchanged(*this);
  RepaintSelection(*this);
}

void ReselectField(TMainForm& form, int32_t xx) {
  reselecting = true;
  form.SelectFieldnr(xx, true);
  reselecting = false;
}

void TMainForm::ReselectAfterRun() {
  needtorepainttoreselect = false;
  RenderSelectionFrames(*this);
  if (needtorepainttoreselect && PaintBox1) PaintBox1->update();
  RenderSelectionFrames(*this);
}

}  // namespace vellumor
