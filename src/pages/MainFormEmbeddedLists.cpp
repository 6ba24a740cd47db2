// The two commands that show the document's embedded files and scripts.
#include <QTreeWidget>
#include "app/MainForm.h"
#include "pages/EmbeddedForm.h"
#include "platform/ModalHook.h"

namespace vellumor {

void TMainForm::EmbeddedActionExecute() {
  EmbeddedForm->Fill(&EmbeddedFiles);
  ShowModal(EmbeddedForm);
}

void TMainForm::JavaScriptActionExecute() {
  JavaScriptForm->modified = [this] { SetStateToModified(); };
  JavaScriptForm->Fill(&java);
  ShowModal(JavaScriptForm);
}

}  // namespace vellumor
