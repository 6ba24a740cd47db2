// The save variants of the main window: PDF/A-1b, pictures in CMYK, and the save that repairs
// stream lengths. Each runs Save as with its writer switches, which hold for that one save.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>

#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "writer/SaveVariants.h"

namespace vellumor {

void TMainForm::BindSaveVariantCommands(QSet<QString>& bound) {
  BindAction(bound, "MarkAsPDFAcompilantBtn", [this] { MarkAsPDFAcompilantBtnExecute(); });
  BindAction(bound, "Action19", [this] { Action19Execute(); });
  BindAction(bound, "Action12", [this] { Action12Execute(); });
}

void TMainForm::MarkAsPDFAcompilantBtnExecute() {
  if (pages.Count() == 0) return;
  TryToLoadAllFonts();
  if (FirstUnembeddableFont() >= 0) {
    DocumentError(MessageText(185));
    FontListActionExecute();
    return;
  }
  insavedocument = true;
  const QString target = AskSaveAsName();
  if (!target.isEmpty()) {
    // The tabs' choices but the version: a PDF/A-1b file says 1.4, whatever the box shows.
    pagemodeindex = PageModeCombo ? PageModeCombo->currentIndex() : 6;
    createbackupcopy = CreateBackupCopyCheck && CreateBackupCopyCheck->isChecked();
    if (SaveAsPdfA(std::filesystem::path(target.toStdU16String())) != 0) AfterSuccessfulSave();
    RepaintView();
  }
  insavedocument = false;
}

void TMainForm::Action19Execute() {
  if (pages.Count() == 0) return;
  const TVariantQualities qualities;
  SetCmykPictureSwitches(*this);
  SaveBtnClick();
  saveascmykpictures = false;
  shrinkpdfnow = false;
}

void TMainForm::Action12Execute() {
  if (pages.Count() == 0) return;
  // What the save did decides, not the modified mark: an unmodified document stays unmodified
  // when Save as is cancelled.
  SaveWasSuccessful = false;
  RewriteStreamLength = true;
  SaveBtnClick();
  RewriteStreamLength = false;
  if (!SaveWasSuccessful) return;
  const std::filesystem::path saved = afilename;
  if (!openthePDFnow(saved) || pages.Count() == 0) DocumentError(MessageText(5) + saved.u16string());
  RepaintView();
}

bool TMainForm::SavePdfAForVerb(const QString& output) {
  TryToLoadAllFonts();
  pagemodeindex = 6;
  createbackupcopy = false;
  const int32_t result = SaveAsPdfA(std::filesystem::path(output.toStdU16String()));
  if (result == 2) {
    ShowErrorMessage(QStringLiteral("vellumor: ") + output +
                     QStringLiteral(" was written without the PDF/A-1b identification."));
  } else if (result == 0) {
    ShowErrorMessage(QStringLiteral("vellumor: could not write ") + output);
  }
  return result == 1;
}

}  // namespace vellumor
