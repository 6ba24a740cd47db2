// Fuzzes the group 3 one-dimensional decoder (K = 0) and, on inputs small enough for it, holds
// it to the literal decoder of FaxReference.h.
#include <vector>

#include "FaxFuzzInput.h"
#include "images/FaxBitmap.h"
#include "support/FaxReference.h"

// Decodes into a zeroed bitmap sized from the parsed dimensions, then, for data of at most 512
// bytes, compares it with the reference's packed rows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  faxfuzz::Input in;
  if (!faxfuzz::Parse(data, size, in)) return 0;
  const int64_t bytew = (in.width + 31) / 32 * 4, rowBytes = (in.width + 7) / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(bytew * in.height), 0);
  vellumor::fax::DecodeG3OneDimensional(in.data, in.length, {bits.data(), bytew, in.width, in.height}, in.invert,
                                        in.align);
  if (in.length > 512) return 0;
  const std::vector<uint8_t> ref = faxref::DecodeG3(in.data, in.length, in.width, in.height, in.invert, in.align);
  // Padding bits past the width are not compared: width 10 takes 2 row bytes, and 0xFF << 6 cut to
  // a byte leaves 0xC0.
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << (rowBytes * 8 - in.width));
  for (int32_t y = 0; y < in.height; ++y) {
    // The bitmap stores its rows bottom up, the reference top down.
    const uint8_t* row = bits.data() + (in.height - 1 - y) * bytew;
    for (int64_t i = 0; i < rowBytes; ++i)
      fuzzcheck::Check(((row[i] ^ ref[y * rowBytes + i]) & (i + 1 == rowBytes ? lastMask : 0xFF)) == 0);
  }
  return 0;
}
