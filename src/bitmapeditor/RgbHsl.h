// Hue, saturation and lightness (each 0..255) to red, green and blue: the colour fields of the
// main window's colour panel and of the bitmap editor's palette are drawn with it.
#pragma once

#include <cstdint>

namespace vellumor {

// Pure hue in six sectors, mixed with mid grey 128 by the saturation, then lightened above L = 127
// or darkened below it. H outside 0..255 is outside the contract.
void HslToRgb(int32_t H, int32_t S, int32_t L, int32_t& R, int32_t& G, int32_t& B);

}  // namespace vellumor
