// Fuzzes image sample conversion. Bytes 0 to 5 give the components (0 to 5), bits per sample
// (the eight values 1, 2, 4, 8, 16, 3, 5, 32 by their low bits), width and height (1 to 256
// each) and the two flags; the rest are the samples, in a block of exactly their size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "images/ImageSamples.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  if (size < 6) return 0;
  const int32_t comps = data[0] % 6;
  const int32_t depths[] = {1, 2, 4, 8, 16, 3, 5, 32};
  const int32_t bpp = depths[data[1] % 8];
  const int32_t width = 1 + data[2];
  const int32_t height = 1 + data[3];
  const bool readcolorspace = data[4] & 1;
  const bool invert = data[5] & 1;
  std::vector<uint8_t> samples(data + 6, data + size);
  dib d;
  InterPretPicData(samples.data(), static_cast<int64_t>(samples.size()), comps, bpp, width, height, d, readcolorspace,
                   invert, CmykToRgbPlain);
  if (d.poi) {
    if (DibWidth(d) != width || DibHeight(d) != height) __builtin_trap();
    getpixel(d, width - 1, 0);
  }
  return 0;
}
