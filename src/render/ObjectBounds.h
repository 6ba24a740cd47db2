// Bounds of selected paths and forms: a box widened by a cubic Bezier, and the view rectangle
// grown by rectangles as the form bounds gather it. Standalone (no Qt).
#pragma once

#include <cstdint>
#include <initializer_list>

namespace vellumor {

// Widens (minx, miny, maxx, maxy) by eleven samples B(i / 10) of the cubic from (x0, y0) with
// control points (x1, y1), (x2, y2) to (x3, y3), each plus or minus margin. The box is the hull of
// the samples: an extreme between two samples is not covered.
void BezierBounds(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, float& minx,
                  float& miny, float& maxx, float& maxy, float& margin);

// A view rectangle that grows: the first rectangle is taken as it is, every later one widens it
// so both of its corners lie inside.
struct TGrowingRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  void Add(int32_t l, int32_t t, int32_t r, int32_t b) {
    if (!any) {
      left = l;
      top = t;
      right = r;
      bottom = b;
      any = true;
      return;
    }
    for (const int32_t x : {l, r}) {
      if (x < left) left = x;
      if (x > right) right = x;
    }
    for (const int32_t y : {t, b}) {
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
};

}  // namespace vellumor
