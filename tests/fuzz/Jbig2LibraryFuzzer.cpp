// Fuzzes the library JBIG2 converter (libjbig2dec in-process with its capped allocator). Byte 0:
// bit 0 makes the input an embedded page with globals (their length in bytes 1 and 2), else a
// JBIG2 file; the picture is said to be 1000 x 1000, which sets the library's allowance.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "images/Jbig2LibraryConverter.h"

// The page bytes are summed into here, so reading them cannot be optimised away.
volatile uint64_t g_pageSum = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::span<const uint8_t> rest(data + 3, size - 3);
  const bool withGlobals = data[0] & 1;
  const size_t globalsLength = withGlobals ? std::min<size_t>(rest.size(), size_t{data[1]} << 8 | data[2]) : 0;
  uint64_t sum = 0;
  vellumor::Jbig2LibraryDecode(withGlobals ? rest.first(globalsLength) : rest, rest.subspan(globalsLength), withGlobals,
                               1000, 1000, [&](int32_t w, int32_t h, int64_t stride, const uint8_t* rows) {
                                 // Every byte of the page the sink is given can be read.
                                 for (int32_t y = 0; y < h; ++y)
                                   for (int32_t x = 0; x < (w + 7) / 8; ++x) sum += rows[y * stride + x];
                               });
  g_pageSum = sum;
  return 0;
}
