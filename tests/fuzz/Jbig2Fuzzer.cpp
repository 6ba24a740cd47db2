// Fuzzes the program's own JBIG2 decoder. Byte 0: bit 0 splits off globals (their length in
// bytes 1 and 2), bits 1 and 2 choose the page asked for; the rest is the stream. The picture
// is said to be 1000 x 1000, as the library converter's fuzz target says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "images/Jbig2Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::span<const uint8_t> rest(data + 3, size - 3);
  size_t globalsLength = 0;
  if (data[0] & 1) globalsLength = std::min<size_t>(rest.size(), size_t{data[1]} << 8 | data[2]);
  const int32_t page = 1 + ((data[0] >> 1) & 3);
  vellumor::jbig2::Bitmap page1;
  int32_t completed = 0;
  const bool ok = vellumor::JBIG2Decode(rest.subspan(globalsLength), rest.first(globalsLength), page, completed, page1,
                                        int64_t{125} * 1000);
  if (ok) {
    // A page has pixels, and the bits past its width stay 0 in every row.
    if (page1.empty() || completed < page) __builtin_trap();
    const int32_t full = page1.width() / 8;
    for (int32_t y = 0; y < page1.height(); ++y) {
      const uint8_t* row = page1.Row(y);
      if ((page1.width() & 7) && (row[full] & (0xFFu >> (page1.width() & 7)))) __builtin_trap();
      for (int32_t x = full + ((page1.width() & 7) ? 1 : 0); x < page1.stride(); ++x)
        if (row[x]) __builtin_trap();
    }
  }
  return 0;
}
