/*
 * Widens a caller's box to take in points sampled along a cubic curve, never shrinking it.
 */
#include "render/ObjectBounds.h"

#include <algorithm>

namespace vellumor {

void BezierBounds(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, float& minx,
                  float& miny, float& maxx, float& maxy, float& margin) {
  // Counting in integers makes t exactly 0 and 1 at the ends, so both end points are included. At
  // i = 5 the weights are 0.125, 0.375, 0.375 and 0.125.
  for (int i = 0; i <= 10; ++i) {
    const double t = i / 10.0, u = 1 - t;
    const float x = static_cast<float>(u * u * u * x0 + 3 * t * u * u * x1 + 3 * t * t * u * x2 + t * t * t * x3);
    const float y = static_cast<float>(u * u * u * y0 + 3 * t * u * u * y1 + 3 * t * t * u * y2 + t * t * t * y3);
    minx = std::min(minx, x - margin);
    maxx = std::max(maxx, x + margin);
    miny = std::min(miny, y - margin);
    maxy = std::max(maxy, y + margin);
  }
}

}  // namespace vellumor
