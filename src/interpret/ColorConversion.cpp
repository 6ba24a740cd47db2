#include "interpret/ColorConversion.h"

namespace vellumor {

void CmykToRgbPlain(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = c + k < 255 ? static_cast<uint8_t>(255 - c - k) : 0;
  g = m + k < 255 ? static_cast<uint8_t>(255 - m - k) : 0;
  b = y + k < 255 ? static_cast<uint8_t>(255 - y - k) : 0;
}

}  // namespace vellumor
