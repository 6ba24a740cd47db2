// The document's lists of embedded files and scripts, as far as opening a file needs them:
// emptying them. Their list windows come with the page operations.
#include "app/MainForm.h"

namespace vellumor {

void TMainForm::ClearEmbeddedFiles() { EmbeddedFiles.Clear(); }

void TMainForm::ClearJava() { java.Clear(); }

}  // namespace vellumor
