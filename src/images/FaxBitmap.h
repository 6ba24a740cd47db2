// The part of a 1-bit bitmap the fax decoders write into: bottom-up rows of `bytew` bytes, as a
// `dib` holds them. Keeping the decoders on this view lets them fill a `dib` in place and lets the
// tests and fuzzers give them a plain block.
#pragma once

#include <cstdint>

namespace vellumor::fax {

struct BitmapView {
  uint8_t* poi = nullptr;  // first byte of the bottom row
  int64_t bytew = 0;
  int32_t width = 0, height = 0;
  // Row y counted from the top.
  uint8_t* TopRow(int32_t y) const { return poi + static_cast<int64_t>(height - 1 - y) * bytew; }
};

// Group 3 one-dimensional decoding into a bitmap whose bits are all 0 (CcittG3Decode).
void DecodeG3OneDimensional(const uint8_t* data, int64_t length, const BitmapView& out, bool invert,
                            bool byteAlign);

// Group 4 decoding into a bitmap whose bits are all 0 (CcittToDib after newdib).
void DecodeG4ToBitmap(const uint8_t* data, int64_t length, const BitmapView& out, bool invert,
                      bool byteAlign);

}  // namespace vellumor::fax
