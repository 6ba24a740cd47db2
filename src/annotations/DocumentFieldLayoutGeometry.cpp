// Geometry of line, polyline, polygon and ink annotations, whose points are kept relative to the
// rectangle's top left: the segment hit test, scaling the points with a resized rectangle, and
// the rectangle that follows a dragged vertex.
#include <cmath>
#include <limits>

#include "document/Document.h"

namespace vellumor {

namespace {

// Distance of (px, py) from the line through the two ends; 1000 when the ends coincide.
double PointLineDistance(double x1, double y1, double x2, double y2, double px, double py) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double len = std::hypot(dx, dy);
  if (len == 0) return 1000;
  return (dy * px - dx * py + x2 * y1 - y2 * x1) / len;
}

}  // namespace

bool TDocument::ClickOnline(float x1, float y1, float x2, float y2, float minxx, float minyy, float penw) {
  const double d = std::fabs(PointLineDistance(x1, y1, x2, y2, minxx, minyy));
  const double length = std::hypot(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
  const double tofirst = std::hypot(static_cast<double>(minxx) - x1, static_cast<double>(minyy) - y1);
  const double tolast = std::hypot(static_cast<double>(minxx) - x2, static_cast<double>(minyy) - y2);
  // Non-finite input (an arithmetic error) is no hit: every comparison with NaN is false.
  return d < penw && length + penw >= tofirst && length + penw >= tolast;
}

void TDocument::StreckeInk(float stretchx, float stretchy) {
  TComment* c = acom;
  if (!c) return;
  // A factor from an extent of 0 (a horizontal or vertical line) is not a number: that axis
  // keeps its points.
  const bool usex = std::isfinite(stretchx), usey = std::isfinite(stretchy);
  if (usex) {
    c->lline[0] *= stretchx;
    c->lline[2] *= stretchx;
  }
  if (usey) {
    c->lline[1] *= stretchy;
    c->lline[3] *= stretchy;
  }
  for (uint32_t i = 0; c->ink && i < c->ink->Count(); ++i) {
    TInkPoint& p = (*c->ink)[i];
    if (usex) p.x *= stretchx;
    if (usey) p.y *= stretchy;
  }
}

void TDocument::RenderRectforInk() {
  TComment* c = acom;
  if (!c || !c->ink || c->ink->Count() == 0) return;
  float minx = (*c->ink)[0].x, maxx = minx, miny = (*c->ink)[0].y, maxy = miny;
  for (uint32_t i = 1; i < c->ink->Count(); ++i) {
    const TInkPoint& p = (*c->ink)[i];
    minx = std::fmin(minx, p.x);
    maxx = std::fmax(maxx, p.x);
    miny = std::fmin(miny, p.y);
    maxy = std::fmax(maxy, p.y);
  }
  // The points were relative to the rectangle before the drag.
  c->x1 = minx + c->ox1;
  c->x2 = maxx + c->ox1;
  c->y1 = miny + c->oy1;
  c->y2 = maxy + c->oy1;
  for (uint32_t i = 0; i < c->ink->Count(); ++i) {
    (*c->ink)[i].x -= minx;
    (*c->ink)[i].y -= miny;
  }
}

}  // namespace vellumor
