// Where a point edit changed its page, for a view that repaints just there: the document tells
// one listener (the window's) after the edit asked for its repaint.
#pragma once

#include <cstdint>

namespace vellumor {

class TDocument;

// Path `index` of page `page` (from 1) changed only inside the box x1, y1, x2, y2 (page units)
// and kept its frame.
struct TPathChange {
  int32_t page = 0;
  uint32_t index = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

using TPathChangeListener = void (*)(TDocument& d, const TPathChange& change);

// The listener of every document; nullptr for none.
void SetPathChangeListener(TPathChangeListener listener);

}  // namespace vellumor
