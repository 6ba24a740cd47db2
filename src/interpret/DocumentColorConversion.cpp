// The document's colour converters: chosen once when the window is made, from the CMYK profile
// in the program folder or the settings folder, and released with the window.
#include "document/Document.h"

namespace vellumor {

void TDocument::StartColorConversion() {
  const TColorConverters chosen = StartColorManagement(ColorProfileFolders());
  CMYKTORGB = chosen.CMYKTORGB;
  RGBTOCMYK = chosen.RGBTOCMYK;
  uselcms = chosen.uselcms;
}

void TDocument::StopColorConversion() {
  StopColorManagement();
  CMYKTORGB = CmykToRgbPlain;
  RGBTOCMYK = RgbToCmykPlain;
  uselcms = false;
}

}  // namespace vellumor
