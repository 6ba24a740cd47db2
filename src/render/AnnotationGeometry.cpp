// Geometry of annotations drawn by the program itself; see AnnotationGeometry.h.
#include "render/AnnotationGeometry.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <limits>
#include <numbers>

namespace vellumor {

namespace {

// Rounds to a whole number, ties to the even one (2.5 gives 2). NaN and infinity become 0 and the
// rest is cut to 1e9 either way, so the cast is defined and the difference of two results still
// fits an int32_t.
int32_t R(double x) {
  if (!std::isfinite(x)) return 0;
  x = std::nearbyint(x);
  return static_cast<int32_t>(std::clamp(x, -1e9, 1e9));
}

std::u16string Trimmed(std::u16string s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\r' || s.front() == u'\n')) s.erase(s.begin());
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\r' || s.back() == u'\n')) s.pop_back();
  return s;
}

// Turns d by 90 minus angle degrees, from x towards y, and scales it to length; a zero d stays
// zero. Ending passes a - 90 and -90 - a, which turn d by 180 - a and 180 + a: for a = 30 the
// wings lie 30 degrees either side of the way back along the line.
TPointF Wing(TPointF d, double angle, double length) {
  const double t = angle * std::numbers::pi / 180;
  TPointF w{d.x * std::sin(t) - d.y * std::cos(t), d.y * std::sin(t) + d.x * std::cos(t)};
  const double l = std::hypot(w.x, w.y);
  if (l > 0) w = {w.x * length / l, w.y * length / l};
  return w;
}

// Only the direction of d matters, and it points away from the line at p. Sizes grow with lw * f:
// at lw 2 and f 1.5 an arrow's wings are 30 long and a diamond's corners lie 9 from p. A name not
// listed here, the empty one included, adds nothing.
void Ending(TLineFigure& fig, const std::u16string& name, TPointF p, TPointF d, double lw, double f) {
  auto wings = [&](double a, double size, bool closed, bool slash) {
    if (d.x == 0 && d.y == 0) return;
    const TPointF w1 = Wing(d, a - 90, size);
    const TPointF t1{p.x + w1.x, p.y + w1.y};
    fig.lines.push_back({t1, p});
    const TPointF tip{static_cast<double>(R(t1.x)), static_cast<double>(R(t1.y))};
    // The first wing, with a = 60, is turned by 120 degrees; 120 turns the second by 300, exactly
    // opposite, so both form one slanted stroke through p.
    if (slash) a = 120;
    const TPointF w2 = Wing(d, -90 - a, size);
    const TPointF t2{p.x + w2.x, p.y + w2.y};
    fig.lines.push_back({t2, p});
    if (closed) fig.lines.push_back({tip, t2});
  };
  if (name == u"/Square") {
    fig.squares.push_back({p, 4 * lw * f});
  } else if (name == u"/Circle") {
    fig.circles.push_back({p, 4 * lw * f});
  } else if (name == u"/Diamond") {
    const double dd = 3 * lw * f;
    fig.diamonds.push_back({{p.x, p.y - dd}, {p.x + dd, p.y}, {p.x, p.y + dd}, {p.x - dd, p.y}, {p.x, p.y - dd}});
  } else if (name == u"/OpenArrow" || name == u"/ClosedArrow") {
    wings(30, 10 * lw * f, name == u"/ClosedArrow", false);
  } else if (name == u"/ROpenArrow" || name == u"/RClosedArrow") {
    // Reversing d makes the wings open beyond the end of the line instead of back along it.
    d = {-d.x, -d.y};
    wings(30, 10 * lw * f, name == u"/RClosedArrow", false);
  } else if (name == u"/Butt") {
    wings(90, 5 * lw * f, false, false);
  } else if (name == u"/Slash") {
    wings(60, 10 * lw * f, false, true);
  }
}

}  // namespace

// Collects names only between brackets and keeps the last two: "[/Butt /Circle]" gives start
// "/Butt" and end "/Circle". A single name goes to end and leaves start empty.
void ParseLineEndings(std::u16string_view le, std::u16string& start, std::u16string& end) {
  start.clear();
  end.clear();
  int state = 0;
  std::u16string previous, current;
  for (char16_t ch : le) {
    if (ch == u'[') {
      state = 1;
    } else if (ch == u']') {
      state = 0;
    } else if (ch == u'/' && (state == 1 || state == 2)) {
      if (!current.empty()) previous = current;
      current = u"/";
      state = 2;
    } else if (state == 2) {
      current += ch;
    }
  }
  // The blank between two names was gathered into the first, and "/Butt " would match nothing in
  // Ending.
  start = Trimmed(previous);
  end = Trimmed(current);
}

TLineFigure LineFigure(int32_t sx, int32_t sy, int32_t ex, int32_t ey, double f, float lw, float ll, float llo,
                       float lle, std::u16string_view le) {
  TLineFigure fig;
  TPointF S{static_cast<double>(sx), static_cast<double>(sy)}, E{static_cast<double>(ex), static_cast<double>(ey)};
  auto rounded = [](TPointF p) { return TPointF{static_cast<double>(R(p.x)), static_cast<double>(R(p.y))}; };
  if (ll != 0) {
    // The sign of ll picks the side, and s keeps llo and lle on that same side. For a line from
    // (0,0) to (100,0) with f 1, ll 10, llo 5 and lle 3, the leaders run from y -5 to -15, the
    // line itself moves to y -15 and the extensions reach -18. With ll 0, llo and lle have no
    // effect.
    const double s = ll > 0 ? 1 : -1;
    const double dx = E.x - S.x, dy = E.y - S.y, len = std::hypot(dx, dy);
    if (len > 0) {
      const TPointF n{-dy / len, dx / len};
      if (llo != 0) {
        S = rounded({S.x - s * llo * f * n.x, S.y - s * llo * f * n.y});
        E = rounded({E.x - s * llo * f * n.x, E.y - s * llo * f * n.y});
      }
      const TPointF v{-ll * f * n.x, -ll * f * n.y};
      fig.lines.push_back({E, {E.x + v.x, E.y + v.y}});
      fig.lines.push_back({S, {S.x + v.x, S.y + v.y}});
      S = rounded({S.x + v.x, S.y + v.y});
      E = rounded({E.x + v.x, E.y + v.y});
      if (lle != 0) {
        const TPointF w{-s * lle * f * n.x, -s * lle * f * n.y};
        fig.lines.push_back({E, {E.x + w.x, E.y + w.y}});
        fig.lines.push_back({S, {S.x + w.x, S.y + w.y}});
      }
    }
  }
  fig.lines.push_back({S, E});
  std::u16string start, end;
  if (!le.empty()) ParseLineEndings(le, start, end);
  const double size = lw == 0 ? 1 : lw;
  // Each ending gets the direction away from the other end. When both ends coincide that direction
  // is zero, and only squares, circles and diamonds are drawn.
  Ending(fig, end, E, {E.x - S.x, E.y - S.y}, size, f);
  Ending(fig, start, S, {S.x - E.x, S.y - E.y}, size, f);
  fig.sx = R(S.x), fig.sy = R(S.y), fig.ex = R(E.x), fig.ey = R(E.y);
  return fig;
}

// For bei 1 at 96 dpi and zoom 100 this is 96 * 50 / 72, rounded to 67; bei 2 gives 33. Other
// values give 0, for which ScallopCentres returns no centres.
int32_t ScallopRadius(int32_t dpi, float zoom, float bei) {
  const double a = bei == 1 ? 50 : bei == 2 ? 25 : 0;
  return R(dpi * a / 72 * zoom / 100);
}

std::vector<TPointF> ScallopCentres(const std::vector<TPointF>& pts, int32_t r) {
  std::vector<TPointF> out;
  if (r <= 0 || pts.size() < 2) return out;
  for (size_t i = 0; i < pts.size(); ++i) {
    const TPointF a = pts[i], b = pts[(i + 1) % pts.size()];
    const int64_t x0 = R(a.x), y0 = R(a.y);
    const int64_t dx = R(b.x) - x0, dy = R(b.y) - y0;
    // R's limit keeps dx and dy within 2e9, so the sum of squares is at most 8e18 and fits an
    // int64_t.
    const int64_t d = R(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    // An edge of 100 with r 30 gets 3 centres, at 0, 33 and 66; its far corner is left to the next
    // edge. An edge shorter than r gets none, and the division by n is then not reached.
    const int64_t n = d / r;
    // A scallop every r pixels: the count is bounded by the edge's length in pixels.
    for (int64_t k = 0; k < n; ++k)
      out.push_back({static_cast<double>(x0 + (dx / n) * k), static_cast<double>(y0 + (dy / n) * k)});
  }
  return out;
}

// Finds the circumcentre. d is four times the signed area of the triangle, so points on one line
// give 0 and return false with centre and radius untouched.
bool CircleFrom3Points(TPointF a, TPointF b, TPointF c, TPointF& centre, double& radius) {
  const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  if (d == 0) return false;
  const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
  centre.x = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
  centre.y = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
  radius = static_cast<float>(std::hypot(a.x - centre.x, a.y - centre.y));
  return std::isfinite(centre.x) && std::isfinite(centre.y);
}

THighlightBox HighlightBox(const int32_t xs[4], const int32_t ys[4]) {
  THighlightBox b;
  b.left = *std::min_element(xs, xs + 4);
  b.right = *std::max_element(xs, xs + 4);
  b.top = *std::min_element(ys, ys + 4);
  b.bottom = *std::max_element(ys, ys + 4);
  b.l0 = b.left;
  b.r0 = b.right;
  // Only when the first two corners span the full width is the box widened, by a fifth of its
  // height on either side: height 20 adds 4.
  if ((xs[0] == b.left && xs[1] == b.right) || (xs[0] == b.right && xs[1] == b.left)) {
    const int32_t grow = (b.bottom - b.top) / 5;
    b.left -= grow;
    b.right += grow;
  }
  const double middle = b.top + (b.bottom - b.top) / 2;
  TPointF c;
  double r = 0;
  // The cap's circle passes through the middle of the widened edge and the two old corners; height
  // 20 and growth 4 give radius 14.5. Without growth the three points share one x, the call
  // returns false and the side stays straight.
  if (CircleFrom3Points({static_cast<double>(b.left), middle}, {static_cast<double>(b.l0), static_cast<double>(b.top)},
                        {static_cast<double>(b.l0), static_cast<double>(b.bottom)}, c, r)) {
    b.leftcap = true;
    b.lc = {static_cast<double>(R(c.x)), static_cast<double>(R(c.y))};
    b.lr = r;
  }
  if (CircleFrom3Points({static_cast<double>(b.right), middle}, {static_cast<double>(b.r0), static_cast<double>(b.top)},
                        {static_cast<double>(b.r0), static_cast<double>(b.bottom)}, c, r)) {
    b.rightcap = true;
    b.rc = {static_cast<double>(R(c.x)), static_cast<double>(R(c.y))};
    b.rr = r;
  }
  return b;
}

// The box's edges count as inside. Only the strips added beyond l0 and r0 are tested against their
// cap's circle.
bool THighlightBox::Marks(int32_t x, int32_t y) const {
  if (x < left || x > right || y < top || y > bottom) return false;
  if (x < l0 && leftcap && std::hypot(x - lc.x, y - lc.y) > lr) return false;
  if (x > r0 && rightcap && std::hypot(x - rc.x, y - rc.y) > rr) return false;
  return true;
}

// Gives the side of the first centre that faces the second: 0 towards larger x, 1 larger y, 2
// smaller x, 3 smaller y. The tests overlap at the diagonals and the later one wins, so 45 degrees
// gives 0 and 135 gives 2. Equal centres give 0.
int32_t ConnectorSide(int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2) {
  double angle = std::atan2(static_cast<double>(cy2) - cy1, static_cast<double>(cx2) - cx1) * 180 / std::numbers::pi;
  if (angle < 0) angle += 360;
  if (angle > 360) angle -= 360;
  int32_t side = 0;
  if (angle >= 45 && angle <= 135) side = 1;
  if (angle >= 135 && angle <= 225) side = 2;
  if (angle >= 225 && angle <= 315) side = 3;
  if ((angle >= 315 && angle <= 360) || (angle >= 0 && angle <= 45)) side = 0;
  return side;
}

std::u16string AnnotationStatusText(float x1, float y1, float w, float h, bool inches, std::u16string_view from,
                                    std::u16string_view widthheight, std::u16string_view mm, char16_t decimal) {
  // to_chars ignores the locale and writes a point, which is swapped for decimal: 1.5 with a comma
  // gives "1,50". It adds no terminating zero, so the loop stops at r.ptr.
  auto fixed = [decimal](double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    std::u16string s;
    for (const char* p = buf; p < r.ptr; ++p) s += *p == '.' ? decimal : static_cast<char16_t>(*p);
    return s;
  };
  std::u16string s(from);
  if (inches) {
    s += u" (" + fixed(x1) + u" inch, " + fixed(y1) + u" inch) - ";
    s += widthheight;
    s += u"(" + fixed(w) + u" inch x " + fixed(h) + u" inch)";
  } else {
    const std::u16string unit(mm);
    s += u" (" + fixed(x1 * kMmPerInch) + u" " + unit + u", " + fixed(y1 * kMmPerInch) + u" " + unit + u") - ";
    s += widthheight;
    s += u"(" + fixed(w * kMmPerInch) + u" " + unit + u" x " + fixed(h * kMmPerInch) + u" " + unit + u")";
  }
  return s;
}

}  // namespace vellumor
