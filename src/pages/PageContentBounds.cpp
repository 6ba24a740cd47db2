/*
 * Scans 24-bit pictures for the rectangle their content fills and computes the shifts that centre
 * content. Both scans return no value for unusable input or a picture without content, so test the
 * result before use. The shift functions are pure arithmetic, and no state is kept between calls.
 */
#include "pages/PageContentBounds.h"

#include <vector>

namespace vellumor {

std::optional<TPixelBounds> NonWhiteBounds(const uint8_t* rows, int32_t width, int32_t height, int64_t stride) {
  if (!rows || width <= 0 || height <= 0 || stride < int64_t{width} * 3) return std::nullopt;
  // The bounds start crossed, so the first content pixel sets all four: at x 5 of width 10, minx
  // drops from 9 and maxx rises from 0.
  TPixelBounds b{width - 1, 0, height - 1, 0};
  bool any = false;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = rows + y * stride;
    for (int32_t x = 0; x < width; ++x, p += 3) {
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
      any = true;
      if (x < b.minx) b.minx = x;
      if (x > b.maxx) b.maxx = x;
      if (y < b.miny) b.miny = y;
      if (y > b.maxy) b.maxy = y;
    }
  }
  if (!any) return std::nullopt;
  return b;
}

std::optional<TPixelBounds> DarkBounds(const uint8_t* rows, int32_t width, int32_t height, int64_t stride,
                                       int32_t threshold, bool ignorethin) {
  if (!rows || width <= 0 || height <= 0 || stride < int64_t{width} * 3) return std::nullopt;
  std::vector<int32_t> dark(static_cast<size_t>(width), 0);
  int32_t miny = height, maxy = -1;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = rows + y * stride;
    for (int32_t x = 0; x < width; ++x, p += 3) {
      const int32_t lum = (p[2] * 30 + p[1] * 59 + p[0] * 11) / 100;
      if (lum >= threshold) continue;
      ++dark[static_cast<size_t>(x)];
      // Rows count every dark pixel, even in columns later dropped as thin.
      if (y < miny) miny = y;
      if (y > maxy) maxy = y;
    }
  }
  if (maxy < 0) return std::nullopt;
  // At height 100 a column needs 6 dark pixels; below height 20 one is enough.
  const int32_t least = ignorethin ? height / 20 : 0;
  int32_t minx = width, maxx = -1;
  for (int32_t x = 0; x < width; ++x)
    if (dark[static_cast<size_t>(x)] > least) {
      if (x < minx) minx = x;
      maxx = x;
    }
  if (maxx < 0) return std::nullopt;
  return TPixelBounds{minx, maxx, miny, maxy};
}

TViewShift ScannedPictureShift(const TPixelBounds& b, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                               int32_t y1, int32_t pagew, int32_t pageh, bool novertical) {
  if (w <= 0 || h <= 0) return {};
  const int64_t left = x0 + int64_t{x1 - x0} * b.minx / w;
  const int64_t right = x0 + int64_t{x1 - x0} * b.maxx / w;
  // Picture rows count from the bottom, so they are measured up from y1: y0 0, y1 200, h 100, miny
  // 10 gives 180.
  const int64_t low = y1 + int64_t{y0 - y1} * b.miny / h;
  const int64_t high = y1 + int64_t{y0 - y1} * b.maxy / h;
  TViewShift s;
  s.dx = static_cast<int32_t>(pagew / 2 - (left + (right - left) / 2));
  s.dy = novertical ? 0 : static_cast<int32_t>(pageh / 2 - (low + (high - low) / 2));
  return s;
}

// A 100 x 200 selection at left 50, top 100 in a 600 x 800 box gives tx 200, ty -200; ty is
// positive upwards, against top.
TPageShift CentringShift(double boxw, double boxh, double left, double top, double width, double height) {
  // The visible box's own size, not its far corner: a box from 72 is no wider.
  return TPageShift{(boxw - width) / 2 - left, top - (boxh - height) / 2};
}

}  // namespace vellumor
