// The Forms menu's layout and copy commands: the document does the work on the records of one
// page, the window picks the page, asks for positions and copies and repaints.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <cmath>

#include "annotations/AnnotationForm.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/ProgramOptions.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

// Runs the form field commands for layout, drawing order, position and copying. A layout handler
// passes a page number to one document call and repaints only when that call returns true.
// Aligning, sizing, spacing, rotating and copying take their page from FieldLayoutPage, while
// selecting all, changing the order and setting the position use the current page. The copy
// commands all end in MakeAnnotationCopies, which reads its offsets from the duplicate dialog.
// BindFieldLayoutCommands ties the handlers to the actions by name.
int32_t TMainForm::FieldLayoutPage() {
  // The page of the record the annotation window showed last; before any, the current page.
  const int32_t shown = AnnotationForm ? AnnotationForm->lastatvicecommentpage : 0;
  // A remembered page can lie beyond the end of the document: with 5 pages, a remembered 9 gives
  // way to the current page, as does 0. The fallback value is not checked here.
  return shown >= 1 && static_cast<uint32_t>(shown) <= pages.Count() ? shown : PageEdValue();
}

void TMainForm::AnnotationsFormsAlignallselectedfieldstotheleft1Click() {
  if (AlignSelectedFieldsLeft(FieldLayoutPage())) RepaintView();
}

void TMainForm::AnnotationsFormsAlignallselectedfieldstothetop1Click() {
  if (AlignSelectedFieldsTop(FieldLayoutPage())) RepaintView();
}

void TMainForm::AnnotationsFormsMakeheightofallselectedfieldsthesame1Click() {
  if (MakeSelectedFieldsSameHeight(FieldLayoutPage())) RepaintView();
}

void TMainForm::AnnotationsFormsMakespacebetweenallselectedfieldsthesame1Click() {
  if (MakeSelectedFieldsSameSpacing(FieldLayoutPage())) RepaintView();
}

void TMainForm::AnnotationsFormsSelectallfields1Click() {
  if (SelectAllFieldsOfPage(PageEdValue())) RepaintView();
}

void TMainForm::AnnotationsFormsRotateselectedfields90totheleft1Click() {
  // The flag is the direction: true turns to the left, false, as in the next handler, to the
  // right.
  if (RotateSelectedFields(FieldLayoutPage(), true)) RepaintView();
}

void TMainForm::AnnotationsFormsRotatefields90totheright1Click() {
  if (RotateSelectedFields(FieldLayoutPage(), false)) RepaintView();
}

void TMainForm::BringFormFieldToTheBackExecute() {
  if (BringFieldToTheBack(PageEdValue())) RepaintView();
}

void TMainForm::BringFormFieldToTheTopExecute() {
  if (BringFieldToTheTop(PageEdValue())) RepaintView();
}

// Fills the dialog from the selected record, then converts the accepted values back and hands them
// to SetFieldPosition. Without a valid page or a selected record it returns before the dialog
// opens.
void TMainForm::FormFieldPositionExecute() {
  const int32_t pagenr = PageEdValue();
  if (pagenr < 1 || static_cast<uint32_t>(pagenr) > pages.Count()) return;
  const TPageRec& page = pages[static_cast<uint32_t>(pagenr - 1)];
  // selcomment counts from 1, so 3 means the record at index 2, and a value below 1 selects
  // nothing. The list pointer is tested first because a page may have no list.
  if (!page.annots || page.selcomment < 1 || static_cast<uint32_t>(page.selcomment) > page.annots->Count()) return;
  // This reference points into the page's own list, so it is read only to fill the dialog and not
  // used after ShowModal.
  const TComment& c = (*page.annots)[static_cast<uint32_t>(page.selcomment - 1)];
  TFormFieldPositionForm* form = FormFieldPositionForm;
  const bool inch = InchUnits();
  const QString unit = inch ? QStringLiteral("inch") : Text(47);
  form->Label1->setText(unit);
  form->Label2->setText(unit);
  // The millimetre factor is the program's single-precision one, so 1 inch shows 25.39995.
  const float f = inch ? 1.0f : kMmPerInch;
  // Records hold inches: x1 = 2 is shown as 2 in inch mode and as about 50.8 in millimetres.
  form->LeftEd->SetValue(static_cast<double>(c.x1 * f));
  form->TopEd->SetValue(static_cast<double>(c.y1 * f));
  if (ShowModal(form) != QDialog::Accepted) return;
  // Dividing by the same f that scaled the shown value brings the entry back to inches, so both
  // directions must keep using one factor.
  const auto left = static_cast<float>(form->LeftEd->Value()) / f;
  const auto top = static_cast<float>(form->TopEd->Value()) / f;
  if (SetFieldPosition(pagenr, left, top)) RepaintView();
}

// Makes nr copies of the selected annotations and repaints if at least one was made.
void TMainForm::MakeAnnotationCopies(int32_t nr) {
  TDuplicateForm* form = DuplicateForm;
  // The offsets come from the dialog's fields even when the dialog was not opened, as for the
  // single copy command, so that command uses whatever values the fields hold.
  const auto dx = static_cast<float>(form->XabstEd->Value());
  const auto dy = static_cast<float>(form->YAbstEd->Value());
  if (CopySelectedAnnotations(FieldLayoutPage(), nr, dx, dy) > 0) RepaintView();
}

void TMainForm::AnnotationsFormsDuplicateselectedfields1Click() { MakeAnnotationCopies(1); }

void TMainForm::Duplicateselectedfields1Click() { AnnotationsFormsDuplicateselectedfields1Click(); }

void TMainForm::CreateMultipleDupsActionExecute() {
  TDuplicateForm* form = DuplicateForm;
  if (ShowModal(form) != QDialog::Accepted) return;
  // The fraction is dropped, not rounded: 3.9 makes 3 copies.
  MakeAnnotationCopies(static_cast<int32_t>(std::trunc(form->NumEd->Value())));
}

void TMainForm::Createmultipleduplicates1Click() { CreateMultipleDupsActionExecute(); }

void TMainForm::AnnotationsFormsClickchangesorderofthefields1Click() {
  // The selection of the page view reads the check mark; the action toggles it itself.
}

void TMainForm::AnnotationsFormsKreuzanstattHakenfrdieAnkreufelderverwenden1Click() {
  const QMessageBox::StandardButton answer =
      ShowMessage(Text(151), Text(152), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                  QMessageBox::Yes);
  // The reset runs only on Yes, and the document is marked as modified only if the reset returns
  // true. No and Cancel both go straight to the repaint.
  if (answer == QMessageBox::Yes && ResetCheckBoxAppearances()) SetStateToModified();
  RepaintView();
}

void TMainForm::BindFieldLayoutCommands(QSet<QString>& bound) {
  // The handlers capture this and are kept by name, so the window must outlive any call to them.
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("AnnotationsFormsAlignallselectedfieldstotheleft1", [this] { AnnotationsFormsAlignallselectedfieldstotheleft1Click(); });
  bind("AnnotationsFormsAlignallselectedfieldstothetop1", [this] { AnnotationsFormsAlignallselectedfieldstothetop1Click(); });
  bind("AnnotationsFormsMakeheightofallselectedfieldsthesame1",
       [this] { AnnotationsFormsMakeheightofallselectedfieldsthesame1Click(); });
  bind("AnnotationsFormsMakespacebetweenallselectedfieldsthesame1",
       [this] { AnnotationsFormsMakespacebetweenallselectedfieldsthesame1Click(); });
  bind("AnnotationsFormsSelectallfields1", [this] { AnnotationsFormsSelectallfields1Click(); });
  bind("AnnotationsFormsRotateselectedfields90totheleft1",
       [this] { AnnotationsFormsRotateselectedfields90totheleft1Click(); });
  bind("AnnotationsFormsRotatefields90totheright1", [this] { AnnotationsFormsRotatefields90totheright1Click(); });
  bind("FormFieldPosition", [this] { FormFieldPositionExecute(); });
  bind("AnnotationsFormsDuplicateselectedfields1", [this] { AnnotationsFormsDuplicateselectedfields1Click(); });
  bind("CreateMultipleDupsAction", [this] { CreateMultipleDupsActionExecute(); });
  // A checkable action flips its own mark when triggered, so the handlers must not toggle it
  // again. A name without an action is skipped.
  for (const char* option :
       {"AnnotationsFormsClickchangesorderofthefields1", "AnnotationsFormsKreuzanstattHakenfrdieAnkreufelderverwenden1"})
    if (QAction* a = Act(QString::fromLatin1(option))) a->setCheckable(true);
  bind("AnnotationsFormsClickchangesorderofthefields1", [this] { AnnotationsFormsClickchangesorderofthefields1Click(); });
  bind("AnnotationsFormsKreuzanstattHakenfrdieAnkreufelderverwenden1",
       [this] { AnnotationsFormsKreuzanstattHakenfrdieAnkreufelderverwenden1Click(); });
  bind("EditHighlightkeywords2", [this] { EditHighlightkeywords2Click(); });
  bind("EditDeleteallhighlightannotations1", [this] { EditDeleteallhighlightannotations1Click(); });
  bind("Action9", [this] { Action9Execute(); });
  // The action may be absent. It has to be checkable because its handler reads isChecked, which
  // stays false on an action that is not.
  if (streifenbilder) {
    streifenbilder->setCheckable(true);
    bind("streifenbilder", [this] { streifenbilderExecute(); });
  }
}

}  // namespace vellumor
