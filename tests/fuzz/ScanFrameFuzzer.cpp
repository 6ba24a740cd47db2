// Fuzzes the scanned-frame reader: up to four frames, each with parameters straight from the
// input (any format, depth, line bytes, pixels and lines) and its data in pieces of any size.
// A finished picture must have the size the reader reports.
#include <cstring>

#include "FuzzCheck.h"
#include "platform/scan/ScanFrames.h"

namespace {

struct ScanFuzzInput {
  const uint8_t* p;
  size_t left;
  int32_t Int() {
    int32_t v = 0;
    const size_t n = left < 4 ? left : 4;
    std::memcpy(&v, p, n);
    p += n;
    left -= n;
    return v;
  }
  uint16_t Short() { return static_cast<uint16_t>(Int() & 0xFFFF); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScanFuzzInput in{data, size};
  vellumor::scan::TScanFrameReader reader(int64_t{1} << 20);
  for (int frame = 0; frame < 4 && in.left > 0; ++frame) {
    vellumor::scan::TScanParameters p;
    p.format = in.Int() % 6;
    p.lastframe = (in.Int() & 1) != 0;
    p.bytesperline = in.Int();
    p.pixelsperline = in.Int();
    p.lines = in.Int();
    p.depth = in.Int() % 20;
    if (!reader.BeginFrame(p)) break;
    const int pieces = in.Short() % 64;
    for (int i = 0; i < pieces && in.left > 0; ++i) {
      const size_t n = std::min<size_t>(in.Short(), in.left);
      if (!reader.Add({in.p, n})) break;
      in.p += n;
      in.left -= n;
    }
    if (!reader.EndFrame()) break;
  }
  const bool complete = reader.Complete();
  vellumor::dib picture = reader.TakePicture();
  fuzzcheck::Check(complete || !picture.poi);
  if (picture.poi) {
    fuzzcheck::Check(vellumor::DibWidth(picture) == reader.Width());
    fuzzcheck::Check(vellumor::DibHeight(picture) == reader.Lines());
    fuzzcheck::Check(int64_t{reader.Width()} * reader.Lines() <= int64_t{1} << 20);
  }
  vellumor::FreeDib(picture);
  return 0;
}
