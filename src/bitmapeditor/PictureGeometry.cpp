/*
 * Moves the pixels of a picture to new places. The mirrors and turns share Remap, which walks the
 * new picture and asks a small rule which source pixel belongs at each place, so a turn is a
 * formula plus a swapped size. Perspektive and Woelben write into di but read from a second
 * picture, because a pixel already overwritten may still be needed. They ask the scope row by row
 * whether to go on. A copy that fails comes back without pixels, while the in-place functions
 * return false only when stopped.
 */
#include "bitmapeditor/PictureGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "images/PictureResize.h"

namespace vellumor {

namespace {

// Pixels copied as whole values: palette indexes or colours alike.
template <class SourceOf>
dib Remap(const dib& di, int32_t width, int32_t height, SourceOf source) {
  // A missing header or a size of 0 or less ends here with an empty picture, so `source` is never
  // asked about it.
  dib out = NewPictureLike(di, width, height);
  if (!out.poi) return out;
  const int32_t bits = DibBitCount(di);
  if (bits == 8 || bits == 24) {
    // Whole bytes: rows addressed once, no per-pixel bit arithmetic.
    const auto bpp = static_cast<size_t>(bits / 8);
    const int32_t sh = DibHeight(di);
    for (int32_t y = 0; y < height; ++y) {
      // Rows are stored bottom up: in a picture 200 high, top row 0 lies in stored row 199.
      uint8_t* o = DibRow(out, height - 1 - y);
      for (int32_t x = 0; x < width; ++x, o += bpp) {
        const auto [sx, sy] = source(x, y);
        const uint8_t* p = DibRow(di, sh - 1 - sy) + static_cast<size_t>(sx) * bpp;
        for (size_t k = 0; k < bpp; ++k) o[k] = p[k];
      }
    }
    return out;
  }
  // At 1 and 4 bits several pixels share a byte, so these go through getpixel and setpixel, which
  // count y from the top.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const auto [sx, sy] = source(x, y);
      setpixel(out, x, y, getpixel(di, sx, sy));
    }
  return out;
}

}  // namespace

dib NewPictureLike(const dib& di, int32_t width, int32_t height) {
  dib out;
  if (!di.pmi || width <= 0 || height <= 0) return out;
  const int32_t bits = DibBitCount(di);
  // An 8-bit picture takes 256 table entries from di's header and a 1-bit one takes 2; deeper
  // pictures have no table.
  const int32_t colours = bits <= 8 ? (1 << bits) : 0;
  newdib(out, width, height, bits, colours ? di.pmi : nullptr, colours);
  out.pal = di.pal;
  return out;
}

dib FlipDibH(const dib& di) {
  const int32_t w = DibWidth(di);
  return Remap(di, w, DibHeight(di), [w](int32_t x, int32_t y) { return std::pair{w - 1 - x, y}; });
}

dib FlipDibV(const dib& di) {
  const int32_t h = DibHeight(di);
  return Remap(di, DibWidth(di), h, [h](int32_t x, int32_t y) { return std::pair{x, h - 1 - y}; });
}

dib RotLeft(const dib& di) {
  // New (y, w - 1 - x) takes source (x, y): new (X, Y) reads source (w - 1 - Y, X).
  const int32_t w = DibWidth(di), h = DibHeight(di);
  // A 3 x 2 picture becomes 2 x 3, and its new top left pixel (0, 0) reads source (2, 0), the old
  // top right.
  return Remap(di, h, w, [w](int32_t X, int32_t Y) { return std::pair{w - 1 - Y, X}; });
}

dib RotRight(const dib& di) {
  // New (h - 1 - y, x) takes source (x, y): new (X, Y) reads source (Y, h - 1 - X).
  const int32_t w = DibWidth(di), h = DibHeight(di);
  return Remap(di, h, w, [h](int32_t X, int32_t Y) { return std::pair{Y, h - 1 - X}; });
}

dib Rot180(const dib& di) {
  const int32_t w = DibWidth(di), h = DibHeight(di);
  return Remap(di, w, h, [w, h](int32_t x, int32_t y) { return std::pair{w - 1 - x, h - 1 - y}; });
}

dib Resize(const dib& di, int32_t breit, int32_t hoch, bool interpol) {
  // A copy of its own: ResizeDIB replaces the picture it is given.
  dib out = NewPictureLike(di, DibWidth(di), DibHeight(di));
  if (!out.poi) return out;
  // Whole rows with their padding can be copied in one go because both pictures have the same
  // width and depth.
  std::copy(di.poi, di.poi + di.bytew * DibHeight(di), out.poi);
  ResizeDIB(out, std::clamp(breit, 1, 32767), std::clamp(hoch, 1, 32767), interpol);
  // ResizeDIB's outcome is judged by the size it leaves: a picture of another size is freed, so
  // the caller gets an empty one.
  if (DibWidth(out) != std::clamp(breit, 1, 32767) || DibHeight(out) != std::clamp(hoch, 1, 32767)) FreeDib(out);
  return out;
}

bool Perspektive(dib& di, const dib& from, const TPixelScope& scope, uint32_t col2, int32_t stark, bool Horz, bool Persp) {
  const int32_t w = DibWidth(di), h = DibHeight(di);
  if (!di.poi || !from.poi || DibBitCount(di) != 24 || DibWidth(from) != w || DibHeight(from) != h || w < 2 || h < 2)
    return true;
  if (!scope.Report(0)) return false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (scope.Selected(x, y)) setpixel(di, x, y, col2);
  for (int32_t y = 0; y < h; ++y) {
    if (!scope.ReportRow(y, h)) return false;
    for (int32_t x = 0; x < w; ++x) {
      int32_t dx = x, dy = y;
      if (Persp && Horz) {
        // The squeeze grows from 0 at one edge to |stark| at the other; the sign picks the edge.
        // With stark 50, w 101 and h 100, the last column has s = 50 and its top pixel lands on
        // row (0 - 50) * 50 / 100 + 50 = 25.
        const int32_t s = stark >= 0 ? stark * x / (w - 1) : -stark * (w - 1 - x) / (w - 1);
        dy = (y - h / 2) * (100 - s) / 100 + h / 2;
      } else if (Persp) {
        const int32_t s = stark >= 0 ? stark * y / (h - 1) : -stark * (h - 1 - y) / (h - 1);
        dx = (x - w / 2) * (100 - s) / 100 + w / 2;
      } else if (Horz) {
        const int32_t d = stark * w / 100;
        // Half of d is added first so the skew pivots on the middle: with d = 40 and h = 100, row
        // 0 moves 20 right and row 99 moves 19 left.
        dx = d / 2 + x - d * y / h;
        if (dx < 0 || dx >= w) continue;
      } else {
        const int32_t d = stark * w / 100;
        dy = d / 2 + y - d * x / w;
        if (dy < 0 || dy >= h) continue;
      }
      if (scope.Selected(dx, dy)) setpixel(di, dx, dy, getpixel(from, x, y));
    }
  }
  // Puts the bar back to 0; a stop asked for at this last call still counts.
  return scope.Report(0);
}

bool Woelben(dib& di, const dib& from, const TPixelScope& scope, double wert, bool horz, bool vert) {
  const int32_t w = DibWidth(di), h = DibHeight(di);
  if (!di.poi || !from.poi || DibBitCount(di) != 24 || DibWidth(from) != w || DibHeight(from) != h) return true;
  // An axis one pixel long has no half to bulge (the rule divides by it).
  horz = horz && w >= 2;
  vert = vert && h >= 2;
  // Finds the source coordinate for v on an axis of n pixels. With n 100 and wert 2, v 75 is 25
  // from the middle, (25 / 50)^2 * 50 is cut to 12, and pixel 62 is read; v 0 still reads 0.
  auto bulge = [wert](int32_t v, int32_t n) {
    const int32_t half = n >> 1, d = std::abs(v - n / 2);
    const auto e = static_cast<int32_t>(std::trunc(power(static_cast<double>(d) / half, wert) * half));
    return std::clamp(v < n / 2 ? n / 2 - e : n / 2 + e, 0, n - 1);
  };
  if (!scope.Report(0)) return false;
  for (int32_t y = 0; y < h; ++y) {
    if (!scope.ReportRow(y, h)) return false;
    const int32_t sy = vert ? bulge(y, h) : y;
    for (int32_t x = 0; x < w; ++x) {
      if (scope.mask && !scope.Selected(x, y)) continue;
      setpixel(di, x, y, getpixel(from, horz ? bulge(x, w) : x, sy));
    }
  }
  return scope.Report(0);
}

}  // namespace vellumor
