// Source-over blending of premultiplied 32-bit pixels in QPainter's own integer arithmetic, for
// code that writes a surface's pixels itself instead of through a painter and must leave the
// very pixels the painter would.
#pragma once

#include <cstdint>

namespace vellumor {

// x times a / 255 per byte, rounded as QPainter's blending rounds.
inline uint32_t PixelByteMul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0xff00ffu) * a;
  t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return x | t;
}

// The premultiplied pixel v over the surface pixel d.
inline uint32_t PixelOver(uint32_t v, uint32_t d) {
  return v >= 0xff000000u ? v : v + PixelByteMul(d, 255 - (v >> 24));
}

}  // namespace vellumor
