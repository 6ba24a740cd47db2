// Reducing a picture to one bit per pixel before it is written as a black-and-white picture.
#pragma once

#include <cstdint>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// With bits 1: replaces a 4-, 8-, 16-, 24- or 32-bit picture by a 1-bit picture of the same size
// (colour 0 black, 1 white) dithered from it; 16- and 32-bit pictures are made 24-bit first. A
// 1-bit picture, any other bits value, and a picture whose new bitmap cannot be allocated stay as
// they were: the caller checks the depth before writing it as 1 bit.
void ReduceDibDepth(dib& di, int32_t bits);

}  // namespace vellumor
