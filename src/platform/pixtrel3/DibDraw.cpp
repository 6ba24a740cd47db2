// Drawing primitives of the imaging library: lines, rectangles and ellipses in one colour value.
// Everything is clipped to the picture before any loop runs, so coordinates far outside it (a
// drag beyond the window) cost no more than the visible part.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

namespace {

// Sets the pixels x0..x1 of line y (from the top), clipped.
void Span(const dib& d, int64_t x0, int64_t x1, int64_t y, uint32_t colour) {
  const int64_t w = DibWidth(d), h = DibHeight(d);
  if (y < 0 || y >= h) return;
  if (x0 > x1) std::swap(x0, x1);
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min<int64_t>(x1, w - 1);
  for (int64_t x = x0; x <= x1; ++x) setpixel(d, static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
}

// Liang-Barsky: clips the segment to [lo, hi] in both axes; false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double xhi, double yhi) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 + 0.5, xhi + 0.5 - x0, y0 + 0.5, yhi + 0.5 - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
  x0 = x0 + t0 * dx, y0 = y0 + t0 * dy;
  return true;
}

// Left and right pixel of the ellipse inside the rectangle on line y; false when y misses it.
bool EllipseSpan(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t y, int64_t& left, int64_t& right) {
  if (y < y1 || y > y2) return false;
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  const double rx = (x2 - x1) / 2.0, ry = (y2 - y1) / 2.0;
  double hw = rx;
  if (ry > 0) {
    const double t = (y - cy) / ry;
    hw = rx * std::sqrt(std::max(0.0, 1 - t * t));
  }
  left = std::llround(cx - hw);
  right = std::llround(cx + hw);
  return true;
}

void Normalise(int64_t& a, int64_t& b) {
  if (a > b) std::swap(a, b);
}

}  // namespace

void line(const dib& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (!d.poi) return;
  double fx0 = x1, fy0 = y1, fx1 = x2, fy1 = y2;
  if (!ClipSegment(fx0, fy0, fx1, fy1, DibWidth(d) - 1, DibHeight(d) - 1)) return;
  // Bresenham between the clipped ends; the clip keeps both inside (or at the rim of) the picture.
  int64_t x = std::llround(fx0), y = std::llround(fy0);
  const int64_t ex = std::llround(fx1), ey = std::llround(fy1);
  const int64_t dx = std::llabs(ex - x), dy = -std::llabs(ey - y);
  const int64_t sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    setpixel(d, static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
    if (x == ex && y == ey) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

void rechteck(const dib& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (!d.poi) return;
  int64_t l = x1, r = x2, t = y1, b = y2;
  Normalise(l, r);
  Normalise(t, b);
  Span(d, l, r, t, colour);
  Span(d, l, r, b, colour);
  const int64_t from = std::max<int64_t>(t + 1, 0), to = std::min<int64_t>(b - 1, DibHeight(d) - 1);
  for (int64_t y = from; y <= to; ++y) {
    Span(d, l, l, y, colour);
    Span(d, r, r, y, colour);
  }
}

void recht_filled(const dib& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (!d.poi) return;
  int64_t l = x1, r = x2, t = y1, b = y2;
  Normalise(l, r);
  Normalise(t, b);
  const int64_t from = std::max<int64_t>(t, 0), to = std::min<int64_t>(b, DibHeight(d) - 1);
  for (int64_t y = from; y <= to; ++y) Span(d, l, r, y, colour);
}

void ellipse(const dib& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (!d.poi) return;
  int64_t l = x1, r = x2, t = y1, b = y2;
  Normalise(l, r);
  Normalise(t, b);
  const double cy = (t + b) / 2.0;
  const int64_t from = std::max<int64_t>(t, 0), to = std::min<int64_t>(b, DibHeight(d) - 1);
  for (int64_t y = from; y <= to; ++y) {
    int64_t left = 0, right = 0, fl = 0, fr = 0;
    EllipseSpan(l, t, r, b, y, left, right);
    // The line one step farther from the centre is narrower; the outline on this line covers
    // the gap to it, so steep parts stay connected. The first and last lines are drawn whole.
    const int64_t farther = y < cy ? y - 1 : y + 1;
    if (!EllipseSpan(l, t, r, b, farther, fl, fr) || fl > fr) {
      Span(d, left, right, y, colour);
      continue;
    }
    Span(d, left, std::max(left, fl - 1), y, colour);
    Span(d, std::min(right, fr + 1), right, y, colour);
  }
}

void FilledEllipse(const dib& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (!d.poi) return;
  int64_t l = x1, r = x2, t = y1, b = y2;
  Normalise(l, r);
  Normalise(t, b);
  const int64_t from = std::max<int64_t>(t, 0), to = std::min<int64_t>(b, DibHeight(d) - 1);
  for (int64_t y = from; y <= to; ++y) {
    int64_t left = 0, right = 0;
    if (EllipseSpan(l, t, r, b, y, left, right)) Span(d, left, right, y, colour);
  }
}

}  // namespace vellumor
