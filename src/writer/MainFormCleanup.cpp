// The window's clean-up commands. The file to write is named before any work, so a cancelled
// dialog leaves the document untouched; the status panel shows the scans and the walk, and
// Escape stops them.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "writer/CleanupCommands.h"
#include "writer/FontProgramPlan.h"
#include "writer/UnusedObjects.h"

namespace vellumor {

namespace {

// The file a removal writes: the document's own with donotaskinshrink, else the save dialog's
// choice (empty when cancelled).
std::filesystem::path CleanupTarget(TMainForm& form, bool donotaskinshrink) {
  if (donotaskinshrink && !form.afilename.empty()) return form.afilename;
  if (form.inautosavemode && !form.SaveDialog1FileName.isEmpty()) return form.SaveDialog1FileName.toStdString();
  QFileDialog dialog(&form, QStringLiteral("Save as"));
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  if (!form.afilename.empty()) dialog.selectFile(QString::fromStdString(form.afilename.string()));
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

TCleanupHooks WindowHooks(TMainForm& form) {
  TCleanupHooks hooks;
  hooks.status = [&form](const std::u16string& text) {
    if (form.StatusPanel0) form.StatusPanel0->setText(QString::fromStdU16String(text));
  };
  hooks.stopped = [&form] {
    QCoreApplication::processEvents();
    return form.escapepressed;
  };
  // Saved as "Save as" saves, with the tabs' choices, without asking again.
  hooks.save = [&form](const std::filesystem::path& target) -> int32_t {
    const bool autosave = form.inautosavemode;
    const QString name = form.SaveDialog1FileName;
    form.inautosavemode = true;
    form.SaveDialog1FileName = QString::fromStdString(target.string());
    form.SaveBtnClick();
    form.insavedocument = true;  // until the result is read back
    form.inautosavemode = autosave;
    form.SaveDialog1FileName = name;
    // The writer empties its filters whenever it ran; a save that wrote leaves no message.
    return form.parsed.empty() && form.saveerror.empty() && form.afilename == target ? 1 : 0;
  };
  return hooks;
}

enum class TCleanupKind { names, objects, fonts };

void RunCleanup(TMainForm& form, TCleanupKind kind, bool donotaskinshrink, bool donotshowstat) {
  if (form.pages.Count() == 0) return;
  const std::filesystem::path target = CleanupTarget(form, donotaskinshrink);
  if (target.empty()) return;
  form.escapepressed = false;
  const TCleanupHooks hooks = WindowHooks(form);
  const bool saving = form.insavedocument;
  form.insavedocument = true;  // closing the window is refused meanwhile
  const int32_t done = kind == TCleanupKind::names     ? ReduceFileSizeTo(form, target, hooks)
                       : kind == TCleanupKind::fonts ? RemoveEmbeddedFontsTo(form, target, hooks)
                                                     : RemoveUnusedObjectsTo(form, target, hooks);
  form.insavedocument = saving;
  hooks.status({});
  form.RepaintView();
  if (done == 1 && !donotshowstat)
    ShowMessage(Text(174) + QStringLiteral(" ") + QString::number(form.removedobjects), Text(175),
                QMessageBox::Information);
}

}  // namespace

void FileReducefilesize1Click(TMainForm& form, bool donotaskinshrink, bool donotshowstat) {
  RunCleanup(form, TCleanupKind::names, donotaskinshrink, donotshowstat);
}

void RemoveUnusedObjects(TMainForm& form, bool donotaskinshrink, bool donotshowstat) {
  RunCleanup(form, TCleanupKind::objects, donotaskinshrink, donotshowstat);
}

void ReduceExtractedFile(TMainForm& form, const std::filesystem::path& target) {
  QAction* never = form.Act(QStringLiteral("DonotShrinkWhenExtractChecked"));
  if (never && never->isChecked()) return;
  const bool always = form.AlwaysShrinkWhenExtract && form.AlwaysShrinkWhenExtract->isChecked();
  if (!always && ShowMessage(Text(176), Text(177), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Yes) != QMessageBox::Yes)
    return;
  // The extracted file becomes the document; its pages carry no marks of the old one.
  if (!form.openthePDFnow(target) || form.pages.Count() == 0) return;
  FileReducefilesize1Click(form, true, always);
}

void BindCleanupCommands(TMainForm& form, QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { form.BindAction(bound, name, handler); };
  bind("FileReducefilesize1", [&form] { FileReducefilesize1Click(form); });
  bind("AnalysePDFBtn", [&form] { RemoveUnusedObjects(form); });
  bind("RemoveAllEmbeddedFontsBtn", [&form] { RunCleanup(form, TCleanupKind::fonts, false, false); });
}

}  // namespace vellumor
