// A bitmap stores its rows bottom-up: the top row is the last in memory, and a negative stride
// walks the rest without copying.
#include "images/BilevelPictures.h"

#include <new>

#include "platform/codecs/CcittG4Encoder.h"
#include "platform/codecs/Jbig2Encoder.h"

namespace vellumor {

namespace {

bool IsBilevel(const dib& di) { return di.poi && di.pmi && DibBitCount(di) == 1 && DibWidth(di) > 0 && DibHeight(di) > 0; }

const uint8_t* TopRow(const dib& di) { return DibRow(di, DibHeight(di) - 1); }

}  // namespace

bool SetBitIsBlack(const dib& di) { return di.pal.rgb0[0].peRed != 0; }

bool EncodeDibCcittG4(const dib& di, std::vector<uint8_t>& out) {
  out.clear();
  if (!IsBilevel(di)) return false;
  try {
    out = CcittG4EncodeImage(TopRow(di), -di.bytew, DibWidth(di), DibHeight(di), SetBitIsBlack(di));
  } catch (const std::bad_alloc&) {
    out.clear();
  }
  return !out.empty();
}

bool EncodeDibJbig2(const dib& di, std::vector<uint8_t>& page, std::vector<uint8_t>& globals) {
  page.clear();
  globals.clear();
  if (!IsBilevel(di)) return false;
  try {
    return Jbig2EncodeGenericPage(TopRow(di), -di.bytew, DibWidth(di), DibHeight(di), SetBitIsBlack(di), page);
  } catch (const std::bad_alloc&) {
    page.clear();
    return false;
  }
}

}  // namespace vellumor
