// The window's side of splitting forms: the options, the question asked once per opened file,
// asked after a paint when a paint meets the first form.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTimer>

#include "app/MainForm.h"
#include "app/SplitObjectsForm.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::CreateSplitCommands() {
  SplitObjectsForm = new TSplitObjectsForm(this);
  if (HintToDivideFormXobjects || !OptionsMenu) return;  // the menu table made them
  HintToDivideFormXobjects = OptionsMenu->addAction(QStringLiteral("Ask if form XObjects should be splitted"));
  HintToDivideFormXobjects->setObjectName(QStringLiteral("HintToDivideFormXobjects"));
  HintToDivideFormXobjects->setCheckable(true);
  HintToDivideFormXobjects->setChecked(true);
  SplitGroupedXObjects =
      OptionsMenu->addAction(QStringLiteral("Also split grouped XObjects, even if transparency will be lost"));
  SplitGroupedXObjects->setObjectName(QStringLiteral("SplitGroupedXObjects"));
  SplitGroupedXObjects->setCheckable(true);
  SplitGroupedXObjects->setChecked(false);
}

void TMainForm::AskSplitQuestion() {
  switch (ShowModal(SplitObjectsForm)) {
    case TSplitObjectsForm::mrSplit: DivideThisTime = true; break;
    case TSplitObjectsForm::mrIgnore: HintToDivideFormXobjects->setChecked(false); break;
    case TSplitObjectsForm::mrAll:
      if (DivideFormsCheck) DivideFormsCheck->setChecked(true);
      HintToDivideFormXobjects->setChecked(false);
      break;
    default: break;
  }
}

bool TMainForm::SplitThisForm(const TBild& form) {
  if (SplitFormForRedaction(form)) return true;
  if (!picwasreadedin || !form.isform) return false;
  if (form.isgroupobject && !(SplitGroupedXObjects && SplitGroupedXObjects->isChecked())) return false;
  const bool divide = DivideFormsCheck && DivideFormsCheck->isChecked();
  const bool hint = HintToDivideFormXobjects && HintToDivideFormXobjects->isChecked();
  if (firsthint) DivideThisTime = false;
  if (!divide && firsthint && hint && SplitObjectsForm) {
    if (PageViewPainting()) {
      // A modal question inside a paint event would leave the window unpainted under it: this
      // paint shows the forms as they are, the question follows it, and a "split" answer reads
      // the pages again.
      if (!splitquestionqueued) {
        splitquestionqueued = true;
        QTimer::singleShot(0, this, [this] {
          splitquestionqueued = false;
          // An opening under way (a start-up's whole opening after page 1) asks at its own first
          // painting.
          if (!firsthint || inopenfile) return;
          AskSplitQuestion();
          firsthint = false;
          if (DivideThisTime || (DivideFormsCheck && DivideFormsCheck->isChecked())) {
            deinterpretall();
            if (PaintBox1) PaintBox1->update();
          }
        });
      }
      return false;
    }
    AskSplitQuestion();
  }
  firsthint = false;
  return ((DivideFormsCheck && DivideFormsCheck->isChecked()) || DivideThisTime) && !form.formpoi.empty();
}

}  // namespace vellumor
