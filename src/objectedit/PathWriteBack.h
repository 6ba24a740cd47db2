// A path object written back as content operators in the user space where it stands: the
// interpreter keeps a path's points in page units, so every point goes back through the inverse
// of the matrix it was painted under. On the way the path can be cut into separately painted
// parts, or lose or gain one point. Data in, text out.
#pragma once

#include <string>

#include "interpret/PageObject.h"

namespace vellumor {

// What the write-back does on the way; callers set at most one.
struct TVektorWriteBack {
  bool ungroup = false;         // every subpath painted on its own
  bool breakpath = false;       // cut after the selected point (the object's linenr)
  bool splitintolines = false;  // every segment a stroked line of its own
  bool deletepoint = false;     // the selected point left out
  bool insertpoint = false;     // a point added in the middle of the selected segment
};

// The operators of path o, one a line, each ending in CR LF: cap, join and dash before every
// move, the construction, the painting operator (no width, colour, state or matrix). Empty, and
// nothing to write back, when o has no segment list or its matrix has no inverse (its points
// could not be carried back). A clipping path is never cut: its parts would clip as their
// intersection, so ungroup, break and split leave it whole.
std::string VektorWriteBackText(const ttext& o, const TVektorWriteBack& options);

// The segment holding point number `point` of a path (its move, line and curve points counted in
// order, closing segments left out) and which of its points it is (0 the end point of a move or
// line; 0, 1, 2 the controls and end of a curve); -1 when none.
int32_t SegmentOfPoint(const TPathList& path, int32_t point, int32_t& which);

}  // namespace vellumor
