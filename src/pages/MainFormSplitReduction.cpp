// The size reduction offered after "Split into separate files by bookmark level...": each part
// becomes the document in turn and loses the objects it does not use, written under its own name
// as the clean-up command writes. Nobody is asked when no part was written: there would be
// nothing to reduce.
#include <QMessageBox>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "pages/PageSplitLevels.h"
#include "platform/ModalHook.h"
#include "writer/CleanupCommands.h"

namespace vellumor {

void ReduceSplitParts(TMainForm& form, const std::vector<std::filesystem::path>& parts) {
  if (parts.empty()) return;
  if (ShowMessage(Text(176), Text(177), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Yes) != QMessageBox::Yes)
    return;
  const bool showing = form.donotopeninadobenow;
  form.donotopeninadobenow = true;
  for (const std::filesystem::path& part : parts) {
    if (!form.openthePDFnow(part) || form.pages.Count() == 0) continue;
    // Rewritten with the window's security choices, an encrypted part could lose its protection.
    if (form.encryptsetted) continue;
    RemoveUnusedObjects(form, true, true);
  }
  form.donotopeninadobenow = showing;
}

}  // namespace vellumor
