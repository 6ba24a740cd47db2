/*
 * Scans three-byte pixels row by row, comparing the number of dark ones with a limit set by the
 * area.
 */
#include "pages/EmptyPages.h"

namespace vellumor {

bool PageLooksEmpty(const uint8_t* rows, int32_t width, int32_t height, int64_t stride) {
  if (!rows || width <= 0 || height <= 0 || stride < int64_t{width} * 3) return false;
  // Rounds down: below 100 pixels, one dark pixel is enough.
  const int64_t limit = int64_t{width} * height / 100;
  int64_t dark = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = rows + y * stride;
    for (int32_t x = 0; x < width; ++x, p += 3)
      if (p[0] < 200 || p[1] < 200 || p[2] < 200) {
        if (++dark > limit) return false;
      }
  }
  return true;
}

}  // namespace vellumor
