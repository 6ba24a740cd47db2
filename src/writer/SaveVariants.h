// Pieces the save variants share between the document and the window: the imaging library's
// qualities held for one command, and the switches of the CMYK-picture save.
#pragma once

#include <cstdint>

namespace vellumor {

class TDocument;

// The JPEG quality and JPEG 2000 rate as they were before a save variant set its own, set back
// however the command ends (a variant's 75 and 500 must not reach later saves).
class TVariantQualities {
 public:
  TVariantQualities();
  ~TVariantQualities();
  TVariantQualities(const TVariantQualities&) = delete;
  TVariantQualities& operator=(const TVariantQualities&) = delete;

 private:
  int32_t jpeg_ = 0, jpeg2000_ = 0;
};

// Every picture written anew as CMYK for the next save; the caller saves and then clears
// saveascmykpictures and shrinkpdfnow. The shrink dialog's choices it sets stay.
void SetCmykPictureSwitches(TDocument& d);

}  // namespace vellumor
