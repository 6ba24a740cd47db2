// Only the reduction to two colours is ever asked for. 16- and 32-bit pictures have no palette
// for the dithering to read, so they pass through 24 bits.
#include "convert/DepthReduction.h"

#include "images/DepthPromotion.h"
#include "images/Dithering.h"

namespace vellumor {

void ReduceDibDepth(dib& di, int32_t bits) {
  if (bits != 1 || !di.poi) return;
  const int32_t depth = DibBitCount(di);
  if (depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return;
  dib source = di;
  if (depth == 16 || depth == 32) {
    DepthUpTo(source, 24);
    if (DibBitCount(source) != 24) return;
  }
  dib reduced;
  newdib(reduced, DibWidth(source), DibHeight(source), 1);
  if (!reduced.poi) return;
  DitherToPalette(source, reduced);
  FreeDib(di);
  di = reduced;
}

}  // namespace vellumor
