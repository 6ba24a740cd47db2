// The document's lists of embedded files and scripts: emptying them when a document closes, and
// the two commands that show them.
#include "app/MainForm.h"
#include "platform/ModalHook.h"

namespace vellumor {

void TMainForm::ClearEmbeddedFiles() { EmbeddedFiles.Clear(); }

void TMainForm::ClearJava() { java.Clear(); }

void TMainForm::EmbeddedActionExecute() {
  EmbeddedForm->Fill(&EmbeddedFiles);
  ShowModal(EmbeddedForm);
}

void TMainForm::JavaScriptActionExecute() {
  FillNamedStreamRows(JavaScriptForm->ListView1, java);
  ShowModal(JavaScriptForm);
}

}  // namespace vellumor
