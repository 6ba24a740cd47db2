// Fuzzes the group 4 decoder (K < 0), held to the literal decoder of FaxReference.h, and its
// filling of a bitmap in both polarities.
#include <vector>

#include "FaxFuzzInput.h"
#include "images/CcittFaxDecoder.h"
#include "images/FaxBitmap.h"
#include "support/FaxReference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  faxfuzz::Input in;
  if (!faxfuzz::Parse(data, size, in)) return 0;
  std::vector<uint8_t> rows;
  int64_t len = 0;
  const int32_t counter = vellumor::CcittG4Decode(in.data, in.length, rows, len, in.width, in.height, in.align);
  fuzzcheck::Check(len == static_cast<int64_t>(rows.size()));
  fuzzcheck::Check(len <= int64_t{in.height} * ((in.width + 7) / 8));
  const faxref::G4Result ref = faxref::DecodeG4(in.data, in.length, in.width, in.height, in.align, false);
  fuzzcheck::Check(counter == ref.rowCounter && rows == ref.buffer);

  const int64_t bytew = (in.width + 31) / 32 * 4;
  std::vector<uint8_t> bits(static_cast<size_t>(bytew * in.height), 0);
  vellumor::fax::DecodeG4ToBitmap(in.data, in.length, {bits.data(), bytew, in.width, in.height}, in.invert, in.align);
  return 0;
}
