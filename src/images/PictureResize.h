// Resizing a bitmap in place by sampling with 10-bit fixed-point steps, and the shrinking the
// picture writers apply to pictures while a document is shrunk.
#pragma once

#include <cstdint>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// Replaces di by a picture of breit x hoch pixels (each raised to 1 when below 1) with the same
// depth and colour table. Each target pixel takes the nearest source pixel above and left of its
// position; a 24-bit picture that grows in both directions is interpolated bilinearly when
// interpol is set. A picture without pixels, or one whose new size cannot be allocated, stays
// as it was.
void ResizeDIB(dib& di, int32_t breit, int32_t hoch, bool interpol);

// What shrinking asks of a picture: scaling to reducerate percent (when below 100), then, with
// limitpicwidth, the width and after it the height limited to maxpicwidth (at least 1), the
// other side in proportion. Each step resizes di with ResizeDIB, interpolation requested.
struct TShrinkSettings {
  int32_t reducerate = 100;
  bool limitpicwidth = false;
  int32_t maxpicwidth = 0;
};
void ShrinkDIB(dib& di, const TShrinkSettings& s);

}  // namespace vellumor
