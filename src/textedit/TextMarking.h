// The marked text between the caret and its anchor: which characters of which runs it covers,
// and the pixel rectangles that show it. Data in, marks out; the window inverts the rectangles.
#pragma once

#include <cstdint>
#include <vector>

#include "interpret/PageObject.h"

namespace vellumor {

class TDocument;

// One end of the marking: its run (index in texte), the character left of it (-1 before the
// first) and its x in page pixels.
struct TMarkEnd {
  int32_t run = -1;
  int32_t pos = -1;
  int32_t x = 0;
};

struct TMarkingResult {
  bool oneline = false;
  bool exchanged = false;  // the caret is the marking's start
  std::vector<TScreenRect> inverted;
};

// Clears the marks of every run of the list, then marks the characters between caret and anchor
// on page `page` (from 1) as the window shows them: the start run from its end character on, the
// end run up to it, runs of the lines between whole. Runs between the lines count only inside
// the flow frame's left (xl, exclusive) and right (xr) pixel bounds.
TMarkingResult MarkText(TDynaArray<ttext>& texte, int32_t page, const TMarkEnd& caret, const TMarkEnd& anchor,
                        int32_t xl, int32_t xr);

// Empties the marks of every run.
void ClearTextMarks(TDynaArray<ttext>& texte);

}  // namespace vellumor
