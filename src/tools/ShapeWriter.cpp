/*
 * Writes vector shapes and dimensions as PDF content lines. The style lines come first, then the
 * path lines of the shape, all gathered in one TLines; a failed shape or a number that is not
 * finite drops the whole list, so no half-written object gets out. The finished body is then
 * joined and placed before or after the page's old content. Ellipses, dimensions and the
 * dimension's text share one signed distance, which tells how far and to which side of the line
 * P1-P2 the third point lies.
 */
#include "tools/ShapeWriter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/Helpers.h"

namespace vellumor {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

// Collects body lines; a number that is not finite spoils the whole object.
class TLines {
 public:
  std::vector<std::string> lines;
  // Set by Op only; a number that goes in through Raw has to be checked by the caller, as
  // StyleLines does for the width.
  bool bad = false;

  void Raw(std::string line) { lines.push_back(std::move(line)); }
  // Operands, each followed by one blank, then the operator.
  void Op(std::initializer_list<double> operands, const char* op) {
    std::string line;
    for (double v : operands) {
      // Narrowing comes before the test, so a finite double beyond the float range also counts as
      // not finite.
      const auto f = static_cast<float>(v);
      if (!std::isfinite(f)) bad = true;
      line += CommaToPoint(FloatToPlainText(f));
      line += ' ';
    }
    line += op;
    lines.push_back(std::move(line));
  }
};

std::string Num(float v) { return FloatToPlainText(v); }

// Signed distance of (px, py) from the line through the two points, positive on the left.
// Nothing when the points coincide.
std::optional<double> SignedDistance(double x1, double y1, double x2, double y2, double px, double py) {
  // (nx, ny) is the direction turned 90 degrees to the left. For the line (0,0)-(10,0) and the
  // point (3,4) it is (0,10), and the distance is 4 * 10 / 10 = 4.
  const double nx = y1 - y2, ny = x2 - x1;
  const auto len = static_cast<float>(std::hypot(nx, ny));
  if (!(len > 0) || !std::isfinite(len)) return std::nullopt;
  return ((px - x1) * nx + (py - y1) * ny) / static_cast<double>(len);
}

// The shorter side wins and P1 stays put; P2 moves but keeps its side of P1. A box from (0,0) to
// (10,-4) ends at (4,-4).
void SquareCorners(TShapeInput& in) {
  const float w = std::fabs(in.picright - in.picleft), h = std::fabs(in.picbottom - in.pictop);
  if (w < h)
    in.picbottom = in.picbottom < in.pictop ? in.pictop - w : in.pictop + w;
  else
    in.picright = in.picright > in.picleft ? in.picleft + h : in.picleft - h;
}

void StyleLines(const TShapeStyle& st, TLines& out) {
  out.Raw(st.gstate + " gs");
  // Dashes grow with the line width: at width 2 the lengths are 6 and 18, and style 4 writes [18 6
  // 6 6]0 d.
  const std::string a = Num(st.width * 3), b = Num(st.width * 9);
  switch (std::clamp(st.dash, 0, 4)) {
    case 1: out.Raw("[" + a + "]0 d"); break;
    case 2: out.Raw("[" + b + "]0 d"); break;
    case 3: out.Raw("[" + b + " " + a + "]0 d"); break;
    case 4: out.Raw("[" + b + " " + a + " " + a + " " + a + "]0 d"); break;
    default: out.Raw("[]0 d"); break;
  }
  out.Raw(std::to_string(st.join) + " j " + std::to_string(st.cap) + " J " + st.strokecolor);
  out.Raw(st.fillcolor);
  if (!std::isfinite(st.width)) out.bad = true;
  out.Raw(CommaToPoint(Num(st.width)) + " w");
}

bool PointList(const TShapeInput& in, TLines& out) {
  if (in.points.size() < 2) return false;
  for (size_t i = 0; i < in.points.size(); ++i) out.Op({in.points[i].first, in.points[i].second}, i ? "l" : "m");
  return true;
}

// Three sides are drawn; the painting operator closes the path and so supplies the fourth.
void Rectangle(const TShapeInput& in, const TShapeStyle& st, TLines& out) {
  out.Op({in.picleft, in.pictop}, "m");
  out.Op({in.picright, in.pictop}, "l");
  out.Op({in.picright, in.picbottom}, "l");
  out.Op({in.picleft, in.picbottom}, "l");
  out.Raw(std::string(1, st.paint));
}

// The first two points are the ends of one axis, and the third point's distance from that axis is
// the other half axis. A circle uses the horizontal middle line of its squared box and the
// midpoint of its P1 side, which makes both half axes equal in length.
bool Ellipse(const TShapeInput& in, const TShapeStyle& st, TLines& out) {
  double ax, ay, bx, by, px, py;
  if (in.shape == TShape::circle) {
    const double c = (static_cast<double>(in.picbottom) - in.pictop) / 2 + in.pictop;
    ax = in.picleft, ay = c, bx = in.picright, by = c;
    px = (static_cast<double>(in.picright) - in.picleft) / 2 + in.picleft, py = in.pictop;
  } else {
    ax = in.picleft, ay = in.pictop, bx = in.picright, by = in.picbottom;
    px = in.pictempx, py = in.pictempy;
  }
  const double cx = (ax + bx) / 2, cy = (ay + by) / 2;
  const double ra = std::hypot(cx - ax, cy - ay);
  const std::optional<double> rb = SignedDistance(ax, ay, bx, by, px, py);
  // Only a missing distance fails here. A third point on the axis gives distance 0 and a flat
  // ellipse, which is still written.
  if (!(ra > 0) || !rb) return false;
  const double phi = std::atan2(cx - ax, cy - ay);
  const double sp = std::sin(phi), cp = std::cos(phi);
  // Point at angle t, its distance from the centre scaled by k. (sp, cp) is the unit vector along
  // the axis and (-cp, sp) its left normal, so t = 0 lies on the third point's side, whatever the
  // sign of rb.
  auto at = [&](double t, double k) {
    const double sn = std::sin(t), cs = std::cos(t);
    return std::pair{cx + k * ra * sn * sp - k * *rb * cs * cp, cy + k * ra * sn * cp + k * *rb * cs * sp};
  };
  std::pair<double, double> prev = at(0, 1);
  out.Op({prev.first, prev.second}, "m");
  for (int i = 1; i <= 16; ++i) {
    const double t = i * 22.5 * kDegree;
    // The end tangents of a 22.5 degree arc meet at 1 / cos(11.25 degrees), about 1.02 times the
    // radius. That meeting point is the control point of a quadratic curve, and the thirds below
    // raise it to the cubic one the c operator needs.
    const auto q = at(t, 1), k = at(t - 11.25 * kDegree, 1.02);
    const double c1x = prev.first + 2.0 / 3 * (k.first - prev.first), c1y = prev.second + 2.0 / 3 * (k.second - prev.second);
    const double c2x = k.first + 1.0 / 3 * (q.first - k.first), c2y = k.second + 1.0 / 3 * (q.second - k.second);
    out.Op({c1x, c1y, c2x, c2y, q.first, q.second}, "c");
    prev = q;
  }
  out.Raw(std::string(1, st.paint));
  return true;
}

bool Dimension(const TShapeInput& in, TLines& out) {
  const double p1x = in.picleft, p1y = in.pictop, p2x = in.picright, p2y = in.picbottom;
  const double dx = p2x - p1x, dy = p2y - p1y;
  const double len = std::hypot(dx, dy);
  const std::optional<double> dist = SignedDistance(p1x, p1y, p2x, p2y, in.pictempx, in.pictempy);
  if (!(len > 0) || !dist) return false;
  const double mx = (p1y - p2y) / len, my = (p2x - p1x) / len;
  // Offset from the measured points to the dimension line. For P1 (0,0), P2 (100,0) and a third
  // point at y = -20 it is (0,-20).
  const double ox = mx * *dist, oy = my * *dist;
  double ex = 5 * mx, ey = 5 * my;
  // The extension lines run 5 units past the dimension line, so the overshoot takes the sign of
  // the offset: in the example above they end at y = -25. With offset 0 it stays on the left side.
  if (ox != 0) ex = std::copysign(std::fabs(ex), ox);
  if (oy != 0) ey = std::copysign(std::fabs(ey), oy);
  out.Op({p1x, p1y}, "m");
  out.Op({p1x + ox + ex, p1y + oy + ey}, "l");
  out.Raw("S");
  out.Op({p2x, p2y}, "m");
  out.Op({p2x + ox + ex, p2y + oy + ey}, "l");
  out.Raw("S");
  out.Op({p1x + ox, p1y + oy}, "m");
  out.Op({p2x + ox, p2y + oy}, "l");
  out.Raw("S");
  auto head = [&](double x, double y, double ddx, double ddy) {
    const auto legs = ArrowLegs(ddx, ddy);
    if (!legs) return;
    out.Op({x, y}, "m");
    out.Op({x + legs->first.first, y + legs->first.second}, "l");
    out.Op({x, y}, "m");
    out.Op({x + legs->second.first, y + legs->second.second}, "l");
    out.Raw("S");
  };
  // The second head gets the reversed direction, so both tips point outwards.
  head(p2x + ox, p2y + oy, dx, dy);
  head(p1x + ox, p1y + oy, -dx, -dy);
  return true;
}

}  // namespace

std::optional<std::pair<std::pair<double, double>, std::pair<double, double>>> ArrowLegs(double dx, double dy) {
  auto leg = [&](double degrees) -> std::optional<std::pair<double, double>> {
    const double a = degrees * kDegree;
    // This turns the direction by 90 - degrees, that is by 155 and 205. For (1,0) the legs are
    // about (-9.06, 4.23) and (-9.06, -4.23), however long the line is.
    const double vx = dx * std::sin(a) - dy * std::cos(a), vy = dy * std::sin(a) + dx * std::cos(a);
    const double len = std::hypot(vx, vy);
    if (!(len > 0) || !std::isfinite(len)) return std::nullopt;
    return std::pair{vx / len * 10, vy / len * 10};
  };
  const auto u1 = leg(-65), u2 = leg(-115);
  if (!u1 || !u2) return std::nullopt;
  return std::pair{*u1, *u2};
}

std::optional<std::vector<std::string>> ShapeBodyLines(const TShapeStyle& style, TShapeInput& in) {
  TLines out;
  StyleLines(style, out);
  bool ok = true;
  // A dimension does not end the work: the switch below still runs and adds the path of whatever
  // shape is set, which is nothing for none.
  if (in.dimension) {
    ok = Dimension(in, out);
  } else if (in.shape == TShape::polyline || in.shape == TShape::polygon) {
    ok = PointList(in, out);
    out.Raw(in.shape == TShape::polyline ? "S" : std::string(1, style.paint));
  }
  if (ok && in.shape == TShape::brush) {
    ok = PointList(in, out);
    out.Raw("S");
  }
  const bool turned = in.rotate == 90 || in.rotate == 270;
  if (!ok) return std::nullopt;
  switch (in.shape) {
    case TShape::linehorizontal:
    case TShape::linevertical: {
      out.Op({in.picleft, in.pictop}, "m");
      // On a page turned by 90 or 270 degrees a line that looks horizontal runs along the page's y
      // axis, so the two cases swap.
      if ((in.shape == TShape::linehorizontal) != turned)
        out.Op({in.picright, in.pictop}, "l");
      else
        out.Op({in.picleft, in.picbottom}, "l");
      out.Raw("S");
      break;
    }
    case TShape::arrow: {
      out.Op({in.picleft, in.pictop}, "m");
      out.Op({in.picright, in.picbottom}, "l");
      const auto legs = ArrowLegs(static_cast<double>(in.picright) - in.picleft,
                                  static_cast<double>(in.picbottom) - in.pictop);
      if (legs) {
        out.Op({in.picright + legs->first.first, in.picbottom + legs->first.second}, "l");
        out.Op({in.picright, in.picbottom}, "m");
        out.Op({in.picright + legs->second.first, in.picbottom + legs->second.second}, "l");
      }
      out.Raw("S");
      break;
    }
    case TShape::bezier:
      out.Op({in.picleft, in.pictop}, "m");
      // The second control point is T mirrored in P2: with P2 at x = 10 and T at x = 14 it lies at
      // x = 6.
      out.Op({in.picstartx, in.picstarty, 2.0 * in.picright - in.pictempx, 2.0 * in.picbottom - in.pictempy,
              in.picright, in.picbottom},
             "c");
      out.Raw("S");
      break;
    case TShape::line:
    case TShape::doubleline: {
      out.Op({in.picleft, in.pictop}, "m");
      out.Op({in.picright, in.picbottom}, "l");
      out.Raw("S");
      if (in.shape == TShape::line) break;
      const double nx = static_cast<double>(in.pictop) - in.picbottom, ny = static_cast<double>(in.picright) - in.picleft;
      const double len = std::hypot(nx, ny);
      if (!(len > 0)) break;  // coinciding points: the parallel line is left out
      // The parallel line lies two widths to the left of P1-P2, centre to centre, which leaves a
      // gap of one width between the strokes.
      const double ox = nx / len * 2 * style.width, oy = ny / len * 2 * style.width;
      out.Op({in.picleft + ox, in.pictop + oy}, "m");
      out.Op({in.picright + ox, in.picbottom + oy}, "l");
      out.Raw("S");
      break;
    }
    case TShape::square:
    case TShape::rectangle:
    case TShape::table: {
      if (in.shape == TShape::square) SquareCorners(in);
      Rectangle(in, style, out);
      if (in.shape != TShape::table) break;
      // One column or row needs no inner line. Three columns from x = 10 to x = 100 put lines at
      // 40 and 70.
      const int32_t n = std::clamp(in.columns, 1, 1000), m = std::clamp(in.rows, 1, 1000);
      for (int32_t j = 1; j < n; ++j) {
        const double x = j * (static_cast<double>(in.picright) - in.picleft) / n + in.picleft;
        out.Op({x, in.pictop}, "m");
        out.Op({x, in.picbottom}, "l");
        out.Raw("s");
      }
      for (int32_t j = 1; j < m; ++j) {
        const double y = j * (static_cast<double>(in.picbottom) - in.pictop) / m + in.pictop;
        out.Op({in.picleft, y}, "m");
        out.Op({in.picright, y}, "l");
        out.Raw("s");
      }
      break;
    }
    case TShape::circle:
    case TShape::ellipse:
      if (in.shape == TShape::circle) SquareCorners(in);
      if (!Ellipse(in, style, out)) return std::nullopt;
      break;
    default: break;
  }
  // Tested after all shapes have written, since Op keeps adding lines once a bad number has turned
  // up.
  if (out.bad) return std::nullopt;
  return std::move(out.lines);
}

TSpliceParts ShapeSplice(const std::vector<std::string>& body, bool inback) {
  std::string text;
  for (const std::string& line : body) text += line + "\r\n";
  text += "\r\n";  // the body is one entry of the list: one more line end
  TSpliceParts parts;
  // The q ... Q pair goes round whichever part is painted first, so its colours, widths and matrix
  // do not carry over into the part after it.
  if (inback) {
    parts.front = "\rq\r\n" + text + "\rQ\r\n";
  } else {
    parts.front = "\rq\r\n";
    parts.back = "\rQ\r\n" + text;
  }
  return parts;
}

std::optional<TDimensionText> DimensionTextPlace(const TShapeInput& in, double s, float x0, float y0, float x1,
                                                 float y1, int32_t height) {
  const double p1x = in.picleft, p1y = in.pictop, p2x = in.picright, p2y = in.picbottom;
  const double len = std::hypot(p2x - p1x, p2y - p1y);
  const std::optional<double> dist = SignedDistance(p1x, p1y, p2x, p2y, in.pictempx, in.pictempy);
  if (!(len > 0) || !dist) return std::nullopt;
  const double ox = (p1y - p2y) / len * *dist, oy = (p2x - p1x) / len * *dist;
  // Middle of the shifted dimension line, not of P1-P2 itself.
  const double mx = (p1x + p2x) / 2 + ox, my = (p1y + p2y) / 2 + oy;
  TDimensionText t;
  t.x = static_cast<int32_t>(std::lround((mx - x0) * s));
  // Page y grows upwards and view y downwards: with height 800, s = 1 and y0 = 0, my = 100 becomes
  // 699.
  t.y = static_cast<int32_t>(std::lround(height - 1 - (my - y0) * s));
  t.angle = std::atan2(p2y - p1y, p2x - p1x) / kDegree;
  if (in.rotate == 90 || in.rotate == 270) {
    t.y = static_cast<int32_t>(std::lround(t.y - (static_cast<double>(x1) - y1) * s));
    // The quarter turn wraps to stay within -180 to 180: 0 becomes -90, and -120 becomes 150.
    t.angle = t.angle >= -90 ? t.angle - 90 : t.angle + 270;
  }
  // One half turn is enough to bring the angle into -75 to 105: 170 becomes -10, and -90 becomes
  // 90.
  if (t.angle < -75) t.angle += 180;
  if (t.angle > 105) t.angle -= 180;
  return t;
}

}  // namespace vellumor
