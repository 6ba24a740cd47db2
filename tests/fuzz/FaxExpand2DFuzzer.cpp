// Fuzzes the mixed one- and two-dimensional decoder (K > 0): every row of the image has its room
// in the buffer, whatever the data.
#include <vector>

#include "FaxFuzzInput.h"
#include "images/CcittFaxDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  faxfuzz::Input in;
  if (!faxfuzz::Parse(data, size, in)) return 0;
  std::vector<uint8_t> buffer;
  int32_t rowBytes = 0;
  vellumor::FaxDecode(in.data, in.length, in.width, in.height, !in.invert, buffer, rowBytes);
  fuzzcheck::Check(rowBytes == (in.width + 31) / 32 * 4);
  fuzzcheck::Check(buffer.size() == static_cast<size_t>(rowBytes) * in.height);
  return 0;
}
