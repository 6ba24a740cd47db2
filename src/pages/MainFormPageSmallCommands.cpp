// The page list's selection commands, "Remove page open actions...", the rebuild of every
// annotation's appearance, the removal of the options file, the jump to the Pages tab and what a
// change of tab does. "Create multiple duplicates..." and the three "Delete area on all pages"
// tools belong to the annotation and area tools and stay disabled until those land.
#include <QAction>
#include <QDoubleSpinBox>
#include <QFile>
#include <QTabWidget>
#include <QTreeWidget>

#include "annotations/AnnotationForm.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "pages/PageSmallCommands.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

constexpr int kSmallPagesTab = 2;
constexpr int kBookmarksTab = 3;

// Selects the rows from first on in steps of step; clears the others first when asked.
void SelectEvery(TMainForm& form, int first, int step, bool clear) {
  QTreeWidget* list = form.ListView1;
  const bool quiet = form.inopenfile;
  form.inopenfile = true;
  if (clear) list->clearSelection();
  for (int i = first; i < list->topLevelItemCount(); i += step) list->topLevelItem(i)->setSelected(true);
  form.inopenfile = quiet;
  form.ListView1Change();
}

void RemovePageActionsExecute(TMainForm& form, const std::function<bool(TDocument::TRebuild, bool)>& finish) {
  if (form.pages.Count() == 0) return;
  const bool wasmodified = form.modifieddocument;
  // The document is written without the pages' /AA and opened again from that copy, through the
  // removal step (marked pages go as in every rebuild).
  form.removeopenaction = true;
  const TDocument::TRebuild r = form.RemoveMarkedPages();
  // Refused before any write, the option would reach the next save.
  form.removeopenaction = false;
  // The user's file still holds the actions and any earlier edit: only Save puts the change
  // there, so the document stays modified (the finish marks it).
  if (!finish(r, wasmodified)) return;
  form.DelAllPageBits();
  form.PaintBox1->update();
}

void RecreateAppearanceExecute(TMainForm& form) {
  for (uint32_t p = 0; p < form.pages.Count(); ++p) {
    TDynaArray<TComment>* list = form.pages[p].annots.get();
    for (uint32_t k = 0; list && k < list->Count(); ++k) (*list)[k].comchanged = true;
  }
  form.PaintBox1->update();
}

void DeleteConfigBtnExecute(TMainForm& form) {
  if (ShowMessage(Text(183), Text(55), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) !=
      QMessageBox::Yes)
    return;
  // Unsaved changes are asked about first; a Cancel there keeps the file and the program.
  if (!form.FormCloseQuery()) return;
  const QString options = form.GetProgramDir(true) + QStringLiteral("veloptions.dat");
  QFile::remove(options);
  // The question was answered: closing must not ask again.
  form.SetStateToNotModified();
  form.close();
  // Closing stores the options; the file goes again so that the next start has the defaults.
  QFile::remove(options);
}

}  // namespace

void PageControl2Change(TMainForm& form, int index) {
  if (AnnotationForm) AnnotationForm->hide();
  if (index == kBookmarksTab && form.PageEd3) form.PageEd3->setValue(form.PageEdValue());
}

void BindPageSmallCommands(TMainForm& form, QSet<QString>& bound,
                           const std::function<bool(TDocument::TRebuild, bool)>& finish) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { form.BindAction(bound, name, handler); };
  TMainForm* f = &form;
  bind("Action14", [f] { SelectEvery(*f, 0, 2, true); });
  bind("Action15", [f] { SelectEvery(*f, 1, 2, true); });
  bind("Action16", [f] { SelectEvery(*f, 0, 1, false); });
  bind("RemovePageActions", [f, finish] { RemovePageActionsExecute(*f, finish); });
  bind("RecreateAppearance", [f] { RecreateAppearanceExecute(*f); });
  bind("DeleteConfigBtn", [f] { DeleteConfigBtnExecute(*f); });
  bind("PageMoretoolsjumptotabsheetpages1", [f] { f->PageControl2->setCurrentIndex(kSmallPagesTab); });
}

}  // namespace vellumor
