#include "bitmapeditor/ConvolutionFilter.h"

#include <algorithm>
#include <cstring>

namespace vellumor {

TFilterResult DibFilter(dib& di, const TPixelScope& scope, const filtertype& fil) {
  if (fil.fxdiv == 0) return TFilterResult::refused;
  const int32_t width = DibWidth(di), height = DibHeight(di);
  if (!di.poi || width <= 0 || height <= 0 || DibBitCount(di) != 24) return TFilterResult::done;
  if (!scope.Report(0)) return TFilterResult::stopped;
  // The work copy, two pixels wider on every side, its margins repeating the nearest picture pixel.
  dib work;
  newdib(work, width + 4, height + 4, 24);
  if (!work.poi) return TFilterResult::nomemory;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = DibRow(work, y + 2);
    std::memcpy(row + 6, DibRow(di, y), static_cast<size_t>(width) * 3);
  }
  for (int32_t m = 0; m < 2; ++m) {
    std::memcpy(DibRow(work, m) + 6, DibRow(work, 2) + 6, static_cast<size_t>(width) * 3);
    std::memcpy(DibRow(work, height + 2 + m) + 6, DibRow(work, height + 1) + 6, static_cast<size_t>(width) * 3);
  }
  for (int32_t y = 0; y < height + 4; ++y) {
    uint8_t* row = DibRow(work, y);
    for (int32_t m = 0; m < 2; ++m) {
      std::memcpy(row + m * 3, row + 6, 3);
      std::memcpy(row + (width + 2 + m) * 3, row + (width + 1) * 3, 3);
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    if (!scope.ReportRow(y, height)) return TFilterResult::stopped;
    // Window row r (0 = two rows above the pixel) of picture row y is the work copy's memory row
    // memoryrow + 4 - r: rows are stored bottom up, and the copy sits two rows up.
    const int32_t memoryrow = height - 1 - y;
    uint8_t* out = DibRow(di, memoryrow);
    const uint8_t* window[5];
    for (int32_t r = 0; r < 5; ++r) window[r] = DibRow(work, memoryrow + 4 - r);
    for (int32_t x = 0; x < width; ++x) {
      if (scope.mask && !scope.Selected(x, y)) continue;
      for (int32_t channel = 0; channel < 3; ++channel) {
        int64_t sum = 0;
        for (int32_t c = 0; c < 5; ++c)
          for (int32_t r = 0; r < 5; ++r) sum += int64_t{fil.fxmatrix[static_cast<size_t>(5 * c + r)]} * window[r][(x + c) * 3 + channel];
        const int64_t value = sum / fil.fxdiv + fil.fxbias;
        out[x * 3 + channel] = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
      }
    }
  }
  scope.Report(0);
  return TFilterResult::done;
}

}  // namespace vellumor
