// Fuzzes reading picture files from memory. Byte 0 chooses the format number (recognised from
// the data, BMP, JPEG, PNG, JPEG 2000) and whether CMYK JPEG and JPEG 2000 pictures stay CMYK;
// the rest is the file. A picture that opens must be consistent, and a small one must write
// back as BMP.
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
  const int32_t formats[] = {kDibOpenAuto, kDibOpenBmp, kDibOpenJpeg, kDibOpenPng, kDibOpenJpeg2000};
  const int32_t format = formats[data[0] % 5];
  SetJPEGWantCMYK((data[0] >> 3) & 1);
  if (data[0] & 0x10) SetJPEG2000GetBackCMYK();
  const dib d = OpenDib(std::span<const uint8_t>(data + 1, size - 1), format);
  if (!d.poi) return 0;
  const int64_t w = DibWidth(d), h = DibHeight(d), bits = DibBitCount(d);
  Check(w > 0 && h > 0 && d.pmi);
  Check(d.bytew == (w * bits + 31) / 32 * 4);
  // Touch the first and the last pixel: both must lie in the block.
  getpixel(d, 0, 0);
  getpixel(d, static_cast<int32_t>(w - 1), static_cast<int32_t>(h - 1));
  // Small files may announce pictures up to the decoded-stream cap; writing those back would only
  // slow the runs down.
  if (d.bytew * h > (int64_t{1} << 24)) return 0;
  std::vector<uint8_t> bmp;
  Check(SaveDib(d, bmp, kDibSaveBmp) == 1);
  return 0;
}
