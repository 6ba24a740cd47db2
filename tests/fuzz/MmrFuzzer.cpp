// Fuzzes the group 4 decoder as JBIG2's MMR coding uses it, held to the literal decoder of
// FaxReference.h; the bytes used stay within the data.
#include <vector>

#include "FaxFuzzInput.h"
#include "images/CcittFaxDecoder.h"
#include "support/FaxReference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  faxfuzz::Input in;
  if (!faxfuzz::Parse(data, size, in)) return 0;
  std::vector<uint8_t> rows;
  int64_t len = 0, used = 0;
  const int32_t counter = vellumor::MmrDecode(in.data, in.length, rows, len, in.width, in.height, in.align, used);
  fuzzcheck::Check(len == static_cast<int64_t>(rows.size()));
  fuzzcheck::Check(used >= 3 && used <= in.length + 3);
  const faxref::G4Result ref = faxref::DecodeG4(in.data, in.length, in.width, in.height, in.align, true);
  fuzzcheck::Check(counter == ref.rowCounter && rows == ref.buffer && used == ref.bytesUsed);
  return 0;
}
