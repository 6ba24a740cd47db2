// Fuzzes the bitmap editor's clipboard blocks. Bytes 0 and 1 give the pasted picture's width and
// height for the mask reader, byte 2 the depth of the picture a pasted one is made compatible
// with; the rest is the block, read as a mask and as a packed bitmap. What opens must be
// consistent and convert without reading outside its rows.
#include <cstddef>
#include <cstdint>
#include <span>

#include "bitmapeditor/EditorClipboard.h"
#include "images/BitmapUtilities.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "FuzzCheck.h"

using fuzzcheck::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  if (size < 3) return 0;
  const std::span<const uint8_t> block(data + 3, size - 3);
  const dib mask = MaskFromClipboardBlock(block, data[0], data[1]);
  if (mask.poi) {
    Check(DibWidth(mask) == data[0] && DibHeight(mask) == data[1] && DibBitCount(mask) == 1);
    getpixel(mask, data[0] - 1, data[1] - 1);
  }
  dib pasted = DibFromClipboardBlock(block);
  if (!pasted.poi || pasted.bytew * DibHeight(pasted) > (int64_t{1} << 22)) return 0;
  const int32_t depths[] = {1, 4, 8, 24};
  dib target;
  newdib(target, 2, 2, depths[data[2] % 4]);
  MakeCompatibleDib(target, pasted);
  Check(pasted.poi != nullptr);
  getpixel(pasted, DibWidth(pasted) - 1, DibHeight(pasted) - 1);
  return 0;
}
