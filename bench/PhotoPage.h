// The bitmap editor benchmarks' picture: 300-dpi A4 RGB (2480 x 3508), smooth colour ramps with a
// little noise, a photo's spread of colours (some hundred thousand).
#pragma once

#include "platform/pixtrel3/Pixtrel3.h"

namespace bench {

constexpr int32_t kFilterPageW = 2480, kFilterPageH = 3508;

vellumor::dib PhotoPage();

}  // namespace bench
