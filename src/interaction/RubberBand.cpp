/*
 * Sorts the corners of both rectangles so that any two opposite corners will do, then tests
 * containment or overlap in one template shared by the integer and float entry points.
 */
#include "interaction/RubberBand.h"

#include <algorithm>

namespace vellumor {

namespace {
template <class T>
bool Selects(T x1, T y1, T x2, T y2, T ox1, T oy1, T ox2, T oy2, bool surround) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (ox1 > ox2) std::swap(ox1, ox2);
  if (oy1 > oy2) std::swap(oy1, oy2);
  if (surround) return x1 <= ox1 && ox2 <= x2 && y1 <= oy1 && oy2 <= y2;
  // The boxes touch unless one ends before the other begins on some axis. Sides 0..10 and 10..20
  // share the edge 10 and count.
  return x2 >= ox1 && x1 <= ox2 && y2 >= oy1 && y1 <= oy2;
}
}  // namespace

bool RectSelectsRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ox1, int32_t oy1, int32_t ox2,
                     int32_t oy2, bool surround) {
  return Selects(x1, y1, x2, y2, ox1, oy1, ox2, oy2, surround);
}

bool RectSelectsRectF(float x1, float y1, float x2, float y2, float ox1, float oy1, float ox2, float oy2,
                      bool surround) {
  return Selects<double>(x1, y1, x2, y2, ox1, oy1, ox2, oy2, surround);
}

bool RectsOverlapF(float x1, float y1, float x2, float y2, float ox1, float oy1, float ox2, float oy2) {
  return Selects<double>(x1, y1, x2, y2, ox1, oy1, ox2, oy2, false);
}

}  // namespace vellumor
