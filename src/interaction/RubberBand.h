// Rectangle tests of the rubber band: the band (x1, y1)-(x2, y2) against an object's box
// (ox1, oy1)-(ox2, oy2), each pair of corners in any order, edges included.
#pragma once

#include <cstdint>

namespace vellumor {

// surround: the box must lie inside the band; otherwise touching is enough.
bool RectSelectsRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ox1, int32_t oy1, int32_t ox2,
                     int32_t oy2, bool surround);
bool RectSelectsRectF(float x1, float y1, float x2, float y2, float ox1, float oy1, float ox2, float oy2,
                      bool surround);
bool RectsOverlapF(float x1, float y1, float x2, float y2, float ox1, float oy1, float ox2, float oy2);

}  // namespace vellumor
