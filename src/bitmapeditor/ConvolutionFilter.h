// The bitmap editor's 5 x 5 convolution: edge, soften, sharpen, emboss, contour and the user's own
// kernels. The picture is read through a copy with a border of two pixels repeating its edges, so
// every output pixel depends on the unfiltered picture only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bitmapeditor/PixelScope.h"

namespace vellumor {

// A kernel with its divisor and bias; element k of fxmatrix weighs window column k div 5 and row
// k mod 5 (column 0 two pixels to the left, row 0 two rows above, element 12 the pixel itself).
struct filtertype {
  int32_t fxdiv = 1;
  int32_t fxbias = 0;
  std::array<int32_t, 25> fxmatrix{};
  std::u16string name;
  std::u16string describtion;
};

enum class TFilterResult { done, stopped, refused, nomemory };

// Applies the kernel to the selected pixels of a 24-bit picture: each channel's sum of 64-bit
// products, divided toward zero by fxdiv, plus fxbias, clamped to 0..255. Other depths are left
// as they are (done). A divisor of 0 is refused and nothing changes; so does a picture whose work
// copy cannot be had (nomemory). Stopped: the progress asked to stop part way (the frame puts its
// undo point back).
TFilterResult DibFilter(dib& di, const TPixelScope& scope, const filtertype& fil);

}  // namespace vellumor
