// The main window's colour converters: chosen once when the window is made, from the CMYK profile
// in the program folder or the settings folder, and released with the window.
#include "app/MainForm.h"
#include "app/Texts.h"

namespace vellumor {

void TMainForm::StartColorConversion() {
  const std::vector<std::filesystem::path> folders = {std::filesystem::path(progpath.toStdU16String()),
                                                      std::filesystem::path(SettingsFolder().toStdU16String())};
  const TColorConverters chosen = StartColorManagement(folders);
  CMYKTORGB = chosen.CMYKTORGB;
  RGBTOCMYK = chosen.RGBTOCMYK;
  uselcms = chosen.uselcms;
}

void TMainForm::StopColorConversion() {
  StopColorManagement();
  CMYKTORGB = CmykToRgbPlain;
  RGBTOCMYK = RgbToCmykPlain;
  uselcms = false;
}

}  // namespace vellumor
