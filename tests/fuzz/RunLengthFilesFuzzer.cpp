// Fuzzes the Targa, Paintbrush and Amiga readers. Byte 0 chooses the format (0: Targa,
// 1: Paintbrush, 2: Amiga, modulo 3); the rest is the file. A picture that opens must be consistent, and a small one
// must write back in the same format and open again with the same pixels.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"
#include "FuzzCheck.h"

using fuzzcheck::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  if (size < 1) return 0;
  const int32_t formats[] = {12, 10, 6};
  const int32_t format = formats[data[0] % 3];
  const dib d = OpenDib(std::span<const uint8_t>(data + 1, size - 1), format);
  if (!d.poi) return 0;
  const int32_t w = DibWidth(d), h = DibHeight(d);
  Check(w > 0 && h > 0 && d.pmi);
  getpixel(d, w - 1, h - 1);
  if (d.bytew * h > (int64_t{1} << 22)) return 0;
  std::vector<uint8_t> again;
  Check(SaveDib(d, again, format) == 1);
  const dib back = OpenDib(std::span<const uint8_t>(again), format);
  Check(back.poi && DibWidth(back) == w && DibHeight(back) == h);
  for (int32_t y = 0; y < h; y += 7)
    for (int32_t x = 0; x < w; x += 5) Check(getpixel(back, x, y) == getpixel(d, x, y));
  return 0;
}
