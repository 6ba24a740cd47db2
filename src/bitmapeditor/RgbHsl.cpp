/*
 * Places the hue on a ring of 1536 steps to get a full-strength colour, then sends each channel
 * through Mix on its own.
 */
#include "bitmapeditor/RgbHsl.h"

namespace vellumor {

namespace {

int32_t Mix(int32_t c, int32_t S, int32_t L) {
  c = (c * S + 128 * (255 - S)) / 255;
  // At L 255 this adds all of 255 - c, giving white; at L 0 a channel of 255 still keeps 2.
  if (L > 127) c += ((255 - c) * (L - 127)) >> 7;
  if (L < 127) c -= (c * (127 - L)) >> 7;
  return c;
}

}  // namespace

void HslToRgb(int32_t H, int32_t S, int32_t L, int32_t& R, int32_t& G, int32_t& B) {
  // H 85 gives h = 511, the end of the second sector: pure green.
  const int32_t h = H * 1535 / 255;
  int32_t r = 0, g = 0, b = 0;
  if (h < 256) {
    r = 255, g = h, b = 0;
  } else if (h < 512) {
    r = 511 - h, g = 255, b = 0;
  } else if (h < 768) {
    r = 0, g = 255, b = h - 512;
  } else if (h < 1024) {
    r = 0, g = 1023 - h, b = 255;
  } else if (h < 1280) {
    r = h - 1024, g = 0, b = 255;
  } else {
    r = 255, g = 0, b = 1535 - h;
  }
  R = Mix(r, S, L);
  G = Mix(g, S, L);
  B = Mix(b, S, L);
}

}  // namespace vellumor
