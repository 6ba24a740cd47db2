// What the bitmap editor's picture operations are given besides the picture: the selection mask
// and the progress bar with its stop. The editor frame fills it; tests and the probe pass their
// own.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// A channel value limited to 0..255.
inline int32_t ClampByte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

struct TPixelScope {
  // The selection (pixel value 1 = selected) when one is active; nullptr: the whole picture.
  const dib* mask = nullptr;
  // Called with 0..100 as rows are done; false stops the operation at that row (Escape).
  std::function<bool(int32_t)> progress;

  bool Report(int32_t percent) const { return !progress || progress(percent); }
  // Row y's percentage as the operations report it: y x 100 div (height - 1), none for one row.
  bool ReportRow(int32_t y, int32_t height) const { return height <= 1 || Report(static_cast<int32_t>(int64_t{y} * 100 / (height - 1))); }
  // Whether pixel (x, y from the top) is taken: no selection, or its mask pixel is 1.
  bool Selected(int32_t x, int32_t y) const { return !mask || getpixel(*mask, x, y) == 1; }
};

}  // namespace vellumor
