// How a page painted with converttobit leaves the painting.
#pragma once

namespace vellumor {

// While set, a page painted with converttobit is not turned into the conversion picture: the
// caller wants only what painting records on the page's objects (their screen rectangles).
bool& PaintRectanglesOnly();

}  // namespace vellumor
