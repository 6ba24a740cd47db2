// One stamp of the stamp library: a picture stamp (a bitmap placed at a size) or a text stamp
// (its text drawn at a font size and angle, optionally with the date).
#pragma once

#include <cstdint>
#include <string>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

struct TStamp {
  dib picture;              // the stamp's picture; a text stamp's small placeholder
  float width = 0, height = 0;  // inches
  std::u16string name;      // the name, or a text stamp's text
  bool onallpages = false;
  bool transparent = false;
  bool istext = false;
  bool adddate = false;
  float fontsize = 0, angle = 0;
  int32_t tolerance = 0;
  uint32_t transcolor = 0;  // colour values: red in the low byte
  uint32_t textcolor = 0;
};

}  // namespace vellumor
