// Pieces of "Save PDF file and convert content into images" that need no window.
#pragma once

#include <cstdint>

#include "convert/PDFWriterCanvas.h"

namespace vellumor {

// Complements the blue, green and red bytes of every pixel; a pixel's fourth byte and the bytes
// that pad a row are left alone.
void InvertOutputBitmap(const TCanvasRows& rows);

// The pages a range asks for, cut to 1 .. count; first > last when none is left.
struct TImagePdfRange {
  int32_t first = 1, last = 0;
};
TImagePdfRange ClampedPageRange(int32_t from, int32_t to, int32_t count);

}  // namespace vellumor
