// Colour conversion the interpreter and the painters share.
#pragma once

#include <cstdint>

namespace vellumor {

// C, M, Y, K bytes to R, G, B bytes: the form of the main window's CMYK converter.
using TCMYKTORGB = void (*)(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b);

// The plain formula: each channel is 255 - ink - black, 0 when they reach 255.
void CmykToRgbPlain(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b);

}  // namespace vellumor
