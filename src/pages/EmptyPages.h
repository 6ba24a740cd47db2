// Whether a rendered page is empty: at most one pixel in a hundred is dark, a pixel being dark
// when its blue, green or red byte is below 200 (light grey scans stay empty).
#pragma once

#include <cstdint>

namespace vellumor {

// rows: bottom-up or top-down rows of width blue-green-red triples, stride bytes apart.
// Counting stops as soon as the dark pixels pass the limit. A picture without pixels is not empty.
bool PageLooksEmpty(const uint8_t* rows, int32_t width, int32_t height, int64_t stride);

}  // namespace vellumor
