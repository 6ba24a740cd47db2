/*
 * Decides whether a pointer position or a pixel rectangle touches rectangles, quadrilaterals, path
 * outlines, filled paths or annotation pens. Annotation inches become page pixels through
 * InchToPixelX and InchToPixelY, which saturate in SatRound so that extreme values cannot wrap.
 * Outline tests come down to ClickOnline or SegmentsIntersect on straight pieces, with
 * AnyCurveChord cutting curves into them, while filled areas are left to a QPainterPath.
 * Quadrilaterals are split into two triangles and tested in integers. Nothing is kept between
 * calls, so the order of calls does not matter.
 */
#include "interaction/HitTests.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "render/ObjectBounds.h"

namespace vellumor {

namespace {
constexpr double kFar = 1073741824.0;  // 2^30: room left for offsets added afterwards
}  // namespace

int32_t SatRound(double v) {
  // NaN would pass through clamp, and converting it to an integer is undefined, so it becomes 0
  // first.
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp(v, -kFar, kFar)));
}

bool PointInRect(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return left <= x && x <= right && top <= y && y <= bottom;
}

namespace {
bool Between(int32_t v, int32_t a, int32_t b) { return (a <= b && a <= v && v <= b) || (b <= a && b <= v && v <= a); }
}  // namespace

bool PointInCornerRect(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return Between(x, x1, x2) && Between(y, y1, y2);
}

bool PointBetweenCorners(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return PointInCornerRect(x, y, x1, y1, x2, y2);
}

bool PointInRectF(float x, float y, float left, float bottom, float right, float top) {
  const double dx = x, dy = y;
  return static_cast<double>(left) <= dx && dx <= static_cast<double>(right) && static_cast<double>(bottom) <= dy &&
         dy <= static_cast<double>(top);
}

bool PointNearHandle(int32_t hx, int32_t hy, int32_t px, int32_t py) {
  return PointBetweenCorners(px, py, hx - 3, hy - 3, hx + 3, hy + 3);
}

float PointLineDistance(float x1, float y1, float x2, float y2, float px, float py) {
  const double len = std::hypot(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
  if (!(len > 0) || !std::isfinite(len)) return 1000;
  // Cross product over length; the sign tells the side. For (0,0)-(10,0) and the point (3,4) it is
  // (3*0 + 4*10) / 10 = 4. The line is endless here, so ClickOnline checks the ends itself.
  const double d = ((static_cast<double>(px) - x1) * (static_cast<double>(y1) - y2) +
                    (static_cast<double>(py) - y1) * (static_cast<double>(x2) - x1)) / len;
  return std::isfinite(d) ? static_cast<float>(d) : 1000.0f;
}

bool SegmentsIntersectInt(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h) {
  // 64-bit products: pixel coordinates of a zoomed page pass 46,341, where 32 bits overflow.
  const int64_t den = (int64_t{a} - c) * (int64_t{h} - f) - (int64_t{b} - d) * (int64_t{g} - e);
  // Also taken by collinear segments that overlap; SchnittRectTextMark finds those through its
  // corner tests.
  if (den == 0) return false;
  const int64_t tn = (int64_t{a} - e) * (int64_t{h} - f) - (int64_t{b} - f) * (int64_t{g} - e);
  const int64_t un = (int64_t{a} - e) * (int64_t{d} - b) + (int64_t{b} - f) * (int64_t{a} - c);
  // Positions of the crossing along the first and second segment, 0 at the start and 1 at the end.
  // For (0,0)-(10,10) and (0,10)-(10,0) den is 200, tn and un are 100, so both come to 0.5 and the
  // segments meet.
  const double t = static_cast<double>(tn) / static_cast<double>(den);
  const double u = static_cast<double>(un) / static_cast<double>(den);
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

bool SegmentsIntersect(float a, float b, float c, float d, float e, float f, float g, float h) {
  const double A = a, B = b, C = c, D = d, E = e, F = f, G = g, H = h;
  const double den = (A - C) * (H - F) - (B - D) * (G - E);
  if (den == 0 || !std::isfinite(den)) return false;
  const double t = ((A - E) * (H - F) - (B - F) * (G - E)) / den;
  const double u = ((A - E) * (D - B) + (B - F) * (A - C)) / den;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

bool ClickOnline(float x1, float y1, float x2, float y2, float px, float py, float penw) {
  const double d = std::fabs(PointLineDistance(x1, y1, x2, y2, px, py));
  // The negated comparison also rejects a NaN distance. A segment of zero length has distance
  // 1000, so it is hit only with a larger penw.
  if (!(d < penw)) return false;
  const double len = std::hypot(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1) + penw;
  const double da = std::hypot(static_cast<double>(px) - x1, static_cast<double>(py) - y1);
  const double db = std::hypot(static_cast<double>(px) - x2, static_cast<double>(py) - y2);
  // Keeps the endless line from matching far beyond the ends. For (0,0)-(10,0) and penw 2 the
  // limit is 12: (11,1) is about 11.05 from the far end and hits, (13,0) is 13 away and misses.
  return len >= da && len >= db;
}

namespace {
// Twice the signed area of (a, b, p): which side of a-b the point lies on.
int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Inside or on the triangle, exact in integers (64 bits).
bool InTriangle(int64_t px, int64_t py, int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
  const int64_t d1 = Cross(ax, ay, bx, by, px, py), d2 = Cross(bx, by, cx, cy, px, py),
                d3 = Cross(cx, cy, ax, ay, px, py);
  // Equal signs mean inside whichever way the corners run; a zero lies on an edge's line. The
  // three values add up to twice the triangle's signed area, so for a flat triangle a point off
  // its line gives mixed signs and is rejected.
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  if (!(neg && pos)) {
    // A degenerate triangle is a segment: only its points count.
    if (d1 == 0 && d2 == 0 && d3 == 0)
      return std::min({ax, bx, cx}) <= px && px <= std::max({ax, bx, cx}) && std::min({ay, by, cy}) <= py &&
             py <= std::max({ay, by, cy});
    return true;
  }
  return false;
}
}  // namespace

bool PointInTextMark(int32_t x, int32_t y, const TTextMarkInt& m) {
  int32_t l, t, r, b;
  calcMinMaxTextMark(l, t, r, b, m);
  if (x < l || x > r || y < t || y > b) return false;
  // The outline 1, 3, 2, 4 cut along the diagonal 3-4 into two triangles; the diagonal belongs
  // to both, so a point on it is inside.
  return InTriangle(x, y, m.x3, m.y3, m.x2, m.y2, m.x4, m.y4) || InTriangle(x, y, m.x4, m.y4, m.x1, m.y1, m.x3, m.y3);
}

TTextMarkInt RectToTextmark(const TScreenRect& r) {
  // Corners 1 and 2 share the top edge here, so this is not the outline order PointInTextMark
  // reads; RectToTextmark2 gives that one.
  return TTextMarkInt{r.left, r.top, r.right, r.top, r.right, r.bottom, r.left, r.bottom};
}

TTextMarkInt RectToTextmark2(const TScreenRect& r) {
  return TTextMarkInt{r.left, r.top, r.right, r.bottom, r.right, r.top, r.left, r.bottom};
}

void calcMinMaxTextMark(int32_t& minx, int32_t& miny, int32_t& maxx, int32_t& maxy, const TTextMarkInt& m) {
  minx = std::min({m.x1, m.x2, m.x3, m.x4});
  maxx = std::max({m.x1, m.x2, m.x3, m.x4});
  miny = std::min({m.y1, m.y2, m.y3, m.y4});
  maxy = std::max({m.y1, m.y2, m.y3, m.y4});
}

bool SchnittRectTextMark(const TScreenRect& r, const TTextMarkInt& m) {
  const int32_t cx[4] = {r.left, r.right, r.left, r.right}, cy[4] = {r.top, r.top, r.bottom, r.bottom};
  // The two corner loops find every overlap with a corner of one shape in the other, containment
  // included. The edge test below is for shapes that cross like a plus sign, where no corner lies
  // inside.
  for (int i = 0; i < 4; ++i)
    if (PointInTextMark(cx[i], cy[i], m)) return true;
  const int32_t qx[4] = {m.x1, m.x2, m.x3, m.x4}, qy[4] = {m.y1, m.y2, m.y3, m.y4};
  for (int i = 0; i < 4; ++i)
    if (PointBetweenCorners(qx[i], qy[i], r.left, r.top, r.right, r.bottom)) return true;
  const int32_t re[4][4] = {{r.left, r.top, r.right, r.top},
                            {r.right, r.top, r.right, r.bottom},
                            {r.left, r.bottom, r.right, r.bottom},
                            {r.left, r.top, r.left, r.bottom}};
  const int32_t qe[4][4] = {
      {m.x1, m.y1, m.x3, m.y3}, {m.x3, m.y3, m.x2, m.y2}, {m.x2, m.y2, m.x4, m.y4}, {m.x4, m.y4, m.x1, m.y1}};
  for (const auto& a : re)
    for (const auto& q : qe)
      if (SegmentsIntersectInt(a[0], a[1], a[2], a[3], q[0], q[1], q[2], q[3])) return true;
  return false;
}

// Page units are 1/72 inch. With a = 2, mleft = 36 and f = 96 the pixel is (2 - 0.5) * 96 = 144.
int32_t InchToPixelX(double a, float mleft, double f) { return SatRound((a - mleft / 72.0) * f); }
int32_t InchToPixelY(double b, double f) { return SatRound(b * f); }

void CalcRectFormTextMark(TScreenRect& rect, bool init, const TTextMark& q, double f, float mleft) {
  // An inside-out box, so that the first corner replaces its sides. Without init the box keeps
  // growing over successive marks.
  if (init) rect = TScreenRect{99999999, 99999999, -99999999, -99999999};
  for (const auto& [x, y] : {std::pair{q.x1, q.y1}, {q.x2, q.y2}, {q.x3, q.y3}, {q.x4, q.y4}}) {
    const int32_t px = InchToPixelX(x, mleft, f), py = InchToPixelY(y, f);
    rect.left = std::min(rect.left, px);
    rect.right = std::max(rect.right, px);
    rect.top = std::min(rect.top, py);
    rect.bottom = std::max(rect.bottom, py);
  }
}

namespace {
// Whether hit holds for one of the ten chords that stand for curve segment p.
template <class Hit>
bool AnyCurveChord(const TPathPoint& p, Hit&& hit) {
  float px = p.x1, py = p.y1;
  for (int k = 1; k <= 10; ++k) {
    // Cubic Bezier weights: at k = 5 they are 1/8, 3/8, 3/8 and 1/8. At k = 10 s is 0, so the last
    // chord ends on the curve's own end point.
    const float t = static_cast<float>(k) / 10, s = 1 - t;
    const float qx = s * s * s * p.x1 + 3 * t * s * s * p.cx1 + 3 * t * t * s * p.cx2 + t * t * t * p.x2;
    const float qy = s * s * s * p.y1 + 3 * t * s * s * p.cy1 + 3 * t * t * s * p.cy2 + t * t * t * p.y2;
    if (hit(px, py, qx, qy)) return true;
    px = qx;
    py = qy;
  }
  return false;
}
}  // namespace

bool ClickOnBorderLine(const TPathList* path, float x, float y, float abstand) {
  if (!path) return false;
  for (uint32_t i = 0; i < path->Count(); ++i) {
    const TPathPoint& p = (*path)[i];
    // A plain move leaves no line to hit; a closing segment counts even when it is not marked as
    // drawn.
    if (!p.drawn && !p.closep) continue;
    // With a line width of 2 and abstand 0.5 the point must be nearer than 1 + 1.5 = 2.5 units.
    const float tol = p.slw / 2 + 3 * abstand;
    if (!p.iscurve) {
      if (ClickOnline(p.x1, p.y1, p.x2, p.y2, x, y, tol)) return true;
      continue;
    }
    auto online = [&](float ax, float ay, float bx, float by) { return ClickOnline(ax, ay, bx, by, x, y, tol); };
    if (AnyCurveChord(p, online)) return true;
  }
  return false;
}

bool ClickInFilledPath(const TPathList* path, uint8_t fill, int32_t x, int32_t y, float s, float mx, float my,
                       int32_t h) {
  if (!path || path->Count() == 0) return false;
  // Pixels in double: a point at 1e30 units must not wrap round into the page.
  auto px = [&](float u) { return std::clamp((static_cast<double>(u) - mx) * s, -kFar, kFar); };
  // Turns the y axis round: with h = 1000, s = 2 and my = 0, v = 100 lands at 800.
  auto py = [&](float v) { return h - std::clamp((static_cast<double>(v) - my) * s, -kFar, kFar); };
  QPainterPath qp;
  // Any value other than 2 gets the non-zero rule, so a caller has to leave out unfilled paths
  // itself.
  qp.setFillRule(fill == 2 ? Qt::OddEvenFill : Qt::WindingFill);
  bool started = false;
  for (uint32_t i = 0; i < path->Count(); ++i) {
    const TPathPoint& p = (*path)[i];
    // Tested before the move case, which would otherwise take this entry for a move and begin a
    // new subpath.
    if (p.closep && !p.drawn) {
      qp.closeSubpath();
      continue;
    }
    if (!p.drawn) {
      qp.moveTo(px(p.x2), py(p.y2));
      started = true;
      continue;
    }
    // Without this a path that opens with a drawn segment would begin at (0, 0), where an empty
    // QPainterPath starts.
    if (!started) {
      qp.moveTo(px(p.x1), py(p.y1));
      started = true;
    }
    if (p.iscurve)
      qp.cubicTo(px(p.cx1), py(p.cy1), px(p.cx2), py(p.cy2), px(p.x2), py(p.y2));
    else
      qp.lineTo(px(p.x2), py(p.y2));
    if (p.closep) qp.closeSubpath();
  }
  return qp.contains(QPointF(x, y));
}

bool PathCrossesRect(const TPathList* path, float x1, float y1, float x2, float y2) {
  if (!path) return false;
  // Top, right, bottom, left.
  const float edges[4][4] = {{x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
  auto crosses = [&](float ax, float ay, float bx, float by) {
    for (const auto& e : edges)
      if (SegmentsIntersect(ax, ay, bx, by, e[0], e[1], e[2], e[3])) return true;
    return false;
  };
  for (uint32_t i = 0; i < path->Count(); ++i) {
    const TPathPoint& p = (*path)[i];
    if (!p.iscurve || !p.drawn) {
      // Nothing comes before the first move, so it has no line to test.
      if (i == 0 && !p.drawn && !p.closep) continue;
      if (crosses(p.x1, p.y1, p.x2, p.y2)) return true;
      continue;
    }
    if (AnyCurveChord(p, crosses)) return true;
  }
  return false;
}

bool RectCornerInFilledPath(const TPathList* path, uint8_t fill, const TScreenRect& r, float s, float mx, float my,
                            int32_t h) {
  // Only corners are looked at: a filled area wholly inside the rectangle gives false.
  const int32_t cx[4] = {r.left, r.right, r.left, r.right}, cy[4] = {r.top, r.top, r.bottom, r.bottom};
  for (int i = 0; i < 4; ++i)
    if (ClickInFilledPath(path, fill, cx[i], cy[i], s, mx, my, h)) return true;
  return false;
}

bool PathBox(const TPathList* path, float mx, float my, float& minx, float& miny, float& maxx, float& maxy,
             float* maxwidth) {
  // These sentinels stay in the outputs when false is returned, so the box must not be used then.
  minx = miny = 1e9f;
  maxx = maxy = -1e9f;
  bool any = false;
  if (maxwidth) *maxwidth = 0;
  if (!path) return false;
  for (uint32_t i = 0; i < path->Count(); ++i) {
    const TPathPoint& p = (*path)[i];
    if (!p.drawn) continue;
    any = true;
    float half = p.slw / 2;
    if (maxwidth && p.slw > *maxwidth) *maxwidth = p.slw;
    if (p.iscurve) {
      // The end points alone would miss the bulge of a curve.
      BezierBounds(p.x1, p.y1, p.cx1, p.cy1, p.cx2, p.cy2, p.x2, p.y2, minx, miny, maxx, maxy, half);
    } else {
      minx = std::min({minx, p.x1 - half, p.x2 - half});
      maxx = std::max({maxx, p.x1 + half, p.x2 + half});
      miny = std::min({miny, p.y1 - half, p.y2 - half});
      maxy = std::max({maxy, p.y1 + half, p.y2 + half});
    }
  }
  if (!any) return false;
  minx -= mx;
  maxx -= mx;
  miny -= my;
  maxy -= my;
  return true;
}

TScreenRect AnnotationPixelRect(const TComment& c, double f, float mleft) {
  return TScreenRect{InchToPixelX(c.x1, mleft, f), InchToPixelY(c.y1, f), InchToPixelX(c.x2, mleft, f),
                     InchToPixelY(c.y2, f)};
}

int32_t HitAnnotationPen(const TComment& c, int32_t x, int32_t y, double f, float mleft, float penw) {
  auto at = [&](float u, float v, float& px, float& py) {
    // Line and ink points are stored relative to the record's corner x1, y1; adding it gives page
    // inches.
    px = static_cast<float>(InchToPixelX(static_cast<double>(u) + c.x1, mleft, f));
    py = static_cast<float>(InchToPixelY(static_cast<double>(v) + c.y1, f));
  };
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (c.kind == 9) {
    float ax, ay, bx, by;
    at(c.lline[0], c.lline[1], ax, ay);
    at(c.lline[2], c.lline[3], bx, by);
    return ClickOnline(ax, ay, bx, by, fx, fy, penw) ? 0 : -1;
  }
  // Without points there is no pen: the closing segment would read before the list.
  if (!c.ink || c.ink->Count() == 0) return -1;
  const TDynaArray<TInkPoint>& ink = *c.ink;
  const uint32_t n = ink.Count();
  auto stroke_start = [&](uint32_t i) {
    if (c.kind != 16) return false;
    return std::find(c.inkstarts.begin(), c.inkstarts.end(), i) != c.inkstarts.end();
  };
  // Segment i ends at point i. Kind 12 starts at 0 to include its closing side: with three points,
  // a hit between last and first returns 0, one between first and second returns 1. The other
  // kinds start at 1, so a lone point is not hit.
  for (uint32_t i = c.kind == 12 ? 0 : 1; i < n; ++i) {
    const uint32_t prev = i == 0 ? n - 1 : i - 1;
    // An ink stroke begins afresh: it is not joined to the end of the stroke before it.
    if (i > 0 && stroke_start(i)) continue;
    float ax, ay, bx, by;
    at(ink[prev].x, ink[prev].y, ax, ay);
    at(ink[i].x, ink[i].y, bx, by);
    if (ClickOnline(ax, ay, bx, by, fx, fy, penw)) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace vellumor
