// Fuzzes the stream decoders and predictors. The first bytes choose the decoder and its
// parameters, the rest is the stream: byte 0 the decoder, bytes 1 to 6 the predictor,
// BitsPerComponent, Colors, Columns (two bytes) and /EarlyChange, all signed so that broken
// values come up as often as good ones.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Filters.h"
#include "FuzzCheck.h"

using fuzzcheck::Check;

namespace {

// Small enough to keep runs fast, large enough for bombs to hit it.
constexpr int64_t kCap = int64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  if (size < 7) return 0;
  const int which = data[0] % 8;
  const int predictor = static_cast<int8_t>(data[1]);
  const int bits = static_cast<int8_t>(data[2]);
  const int colors = static_cast<int8_t>(data[3]);
  const int columns = static_cast<int16_t>(static_cast<uint16_t>(data[4] << 8 | data[5]));
  const int early = static_cast<int8_t>(data[6]);
  std::vector<uint8_t> buf(data + 7, data + size);
  const size_t in = buf.size();

  switch (which) {
    case 0:
      AsciiHEXdecode(buf);
      Check(buf.size() <= in / 2);
      break;
    case 1:
      RunLengthdecode(buf, kCap);
      Check(buf.size() <= static_cast<size_t>(kCap));
      break;
    case 2:
      Ascii85decode(buf, kCap);
      Check(buf.size() <= static_cast<size_t>(kCap));
      break;
    case 3:
      FlateDecode(buf, kCap);
      Check(buf.size() <= std::max(in, static_cast<size_t>(kCap)));
      break;
    case 4: {
      const std::vector<uint8_t> before = buf;
      if (!InflateFallback(buf, kCap)) Check(buf == before);
      break;
    }
    case 5:
      LZWDecode(buf, early, kCap);
      Check(buf.size() <= static_cast<size_t>(kCap));
      break;
    case 6:
      depredict(buf, predictor, bits, columns, colors);
      Check(buf.size() == in);
      break;
    default: {
      // The way image and cross-reference streams arrive: inflated, then a predictor.
      FlateDecode(buf, kCap);
      const size_t inflated = buf.size();
      depredict(buf, predictor, bits, columns, colors);
      Check(buf.size() == inflated);
      break;
    }
  }
  return 0;
}
