// The part of a picture between two corners as a picture of its own, with the same bit count and
// colour table.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// Pixels left..right, top..bottom (both included, rows from the top) of source; the corners are
// expected ordered and inside. Empty when source has no picture or the copy gets no memory.
inline dib CropDib(const dib& source, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  dib out;
  if (!source.poi || right < left || bottom < top) return out;
  const int64_t colours = DibColorCount(source);
  newdib(out, right - left + 1, bottom - top + 1, DibBitCount(source), colours <= 256 ? source.pmi : nullptr,
         colours <= 256 ? static_cast<int32_t>(colours) : 0);
  if (!out.poi) return out;
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) setpixel(out, x - left, y - top, getpixel(source, x, y));
  return out;
}

}  // namespace vellumor
