// The annotation steps of the opening. Page loading makes one stub per annotation reference;
// the annotation reader fills the records and their appearances when it comes: until then the
// stubs stay as loading left them.
#include "app/MainForm.h"

namespace vellumor {

void TMainForm::ReadAnnotations() {}

void TMainForm::ReadAppearanceStreams() {}

void TMainForm::InterPretComAppearances() {}

}  // namespace vellumor
