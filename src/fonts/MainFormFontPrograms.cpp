// Font descriptors, embedded font programs and the FreeType faces made from them.
#include "app/MainForm.h"

namespace vellumor {

void TMainForm::ReadFontDescriptors() {}
void TMainForm::ReadEmbeddedFontPrograms() {}
void TMainForm::LoadBase14Metrics() {}
void TMainForm::LoadFontFaceNow(std::shared_ptr<std::vector<uint8_t>>) {}
void TMainForm::SetFontEncoding() {}
void TMainForm::ClearFontCache() {}

}  // namespace vellumor
