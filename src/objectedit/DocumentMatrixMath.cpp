/*
 * Builds affine matrices that turn, scale, skew or mirror about a point, and inserts text around
 * ranges of content bytes. Points are row vectors, so the left matrix of a product acts first. The
 * builders set up a plain linear matrix and let AboutPoint place its fixed point, except
 * MakeMatrixPointed, which shifts the matrix it is given. Products and inversion are computed in
 * double and narrowed to float at the end.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "objectedit/ContentOperators.h"
#include "objectedit/MatrixMath.h"

namespace vellumor {

// A point passes through nm first, then cm: with nm moving by 5 and cm doubling, x = 1 goes to 12;
// the other order gives 7.
void multiplicateMatrix(const TMatrixx& nm, const TMatrixx& cm, TMatrixx& im) {
  const TMatrixx A = nm, B = cm;  // im may be either
  auto f = [](double v) { return static_cast<float>(v); };
  im.a = f(double(A.a) * B.a + double(A.b) * B.c);
  im.b = f(double(A.a) * B.b + double(A.b) * B.d);
  im.c = f(double(A.c) * B.a + double(A.d) * B.c);
  im.d = f(double(A.c) * B.b + double(A.d) * B.d);
  im.e = f(double(A.e) * B.a + double(A.f) * B.c + B.e);
  im.f = f(double(A.e) * B.b + double(A.f) * B.d + B.f);
}

bool MatrixFinite(const TMatrixx& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e) &&
         std::isfinite(m.f);
}

// Inverts in place. On false, cm keeps its old value, so a caller may go on using it.
bool invertmatrix(TMatrixx& cm) {
  if (!MatrixFinite(cm)) return false;
  constexpr int n = 3;
  // Laid out for column vectors, the transpose of the row form; the result is read back the same
  // way.
  double m[n][n] = {{cm.a, cm.c, cm.e}, {cm.b, cm.d, cm.f}, {0, 0, 1}};
  int swapped[n];
  // Gauss-Jordan with partial pivoting; of equal pivots the first row wins.
  for (int k = 0; k < n; ++k) {
    int p = -1;
    double best = 0;
    for (int i = k; i < n; ++i)
      if (std::fabs(m[i][k]) > best) best = std::fabs(m[i][k]), p = i;
    // No entry from the diagonal down is larger than zero, so the matrix is singular.
    if (p < 0) return false;
    if (p != k)
      for (int j = 0; j < n; ++j) std::swap(m[k][j], m[p][j]);
    swapped[k] = p;
    const double q = 1 / m[k][k];
    // The inverse grows in the same array: the cleared pivot column takes the identity's column,
    // so it must be set to 1 before the row is scaled.
    m[k][k] = 1;
    for (int j = 0; j < n; ++j) m[k][j] *= q;
    for (int i = 0; i < n; ++i) {
      if (i == k) continue;
      const double f = m[i][k];
      m[i][k] = 0;
      for (int j = 0; j < n; ++j) m[i][j] -= f * m[k][j];
    }
  }
  // Row swaps made on the way down become column swaps of the inverse, undone last first.
  for (int k = n - 1; k >= 0; --k)
    if (swapped[k] != k)
      for (int i = 0; i < n; ++i) std::swap(m[i][k], m[i][swapped[k]]);
  const TMatrixx r{static_cast<float>(m[0][0]), static_cast<float>(m[1][0]), static_cast<float>(m[0][1]),
                   static_cast<float>(m[1][1]), static_cast<float>(m[0][2]), static_cast<float>(m[1][2])};
  // A nearly singular matrix can overflow single precision: no inverse then.
  if (!MatrixFinite(r)) return false;
  cm = r;
  return true;
}

namespace {
// T(-A) x X x T(A).
TMatrixx AboutPoint(const TMatrixx& X, double ax, double ay) {
  return Then(Then(Translation(-ax, -ay), X), Translation(ax, ay));
}
}  // namespace

// The angle is in radians and negated: a quarter turn about the origin sends (1, 0) to (0, -1).
// MakeRotMatrix turns the same way.
TMatrixx Rotieren(float x, float y, float wink) {
  const float co = static_cast<float>(std::cos(-double(wink))), si = static_cast<float>(std::sin(-double(wink)));
  return AboutPoint(TMatrixx{co, si, -si, co, 0, 0}, x, y);
}

TMatrixx Vergroessern(float x, float y, float percent) {
  const float s = static_cast<float>(double(percent) / 100);
  return AboutPoint(TMatrixx{s, 0, 0, s, 0, 0}, x, y);
}

TMatrixx Skew(float x, float y, float wink, float wink2) {
  return AboutPoint(TMatrixx{1, std::tan(wink), std::tan(wink2), 1, 0, 0}, x, y);
}

// x goes to twice the axis less x: about 10, 3 becomes 17. The y of the fixed point has no effect,
// so 0 does.
TMatrixx Mirror(float x) { return AboutPoint(TMatrixx{-1, 0, 0, 1, 0, 0}, x, 0); }

TMatrixx Flip(float y) { return AboutPoint(TMatrixx{1, 0, 0, -1, 0, 0}, 0, y); }

// The shifts run in the opposite order to AboutPoint, so a purely linear rotmatrix ends up fixing
// (-movx, -movy).
void MakeMatrixPointed(TMatrixx& rotmatrix, float movx, float movy) {
  rotmatrix = Then(Then(Translation(movx, movy), rotmatrix), Translation(-double(movx), -double(movy)));
}

TMatrixx MakeSkewMatrix(int32_t code, const TScreenRect& r, int32_t dx, int32_t dy, float zoom, float subx, float suby,
                        bool nosub, int32_t paintheight) {
  const double pi = std::numbers::pi;
  const int32_t top = r.top, bottom = r.bottom, left = r.left, right = r.right;
  // With nosub this flip cancels the one below, so the edge's own y is scaled; otherwise y is
  // counted from paintheight.
  const int32_t top2 = nosub ? paintheight - top : top, bottom2 = nosub ? paintheight - bottom : bottom;
  auto at2 = [](double y, double x) { return static_cast<float>(std::atan2(static_cast<float>(y), static_cast<float>(x))); };
  float b = 0, c = 0;
  double x0 = 0, y0 = 0;
  // Each code holds one edge still: 12 bottom, 13 top, 14 right, 15 left. The first two shear x
  // along y, the others y along x.
  switch (code) {
    case 12:
      // The quarter turn is taken off so that dx = 0 gives no shear when bottom is greater than
      // top.
      c = static_cast<float>(at2(bottom - top, -dx) - pi / 2);
      y0 = double(paintheight - bottom2) * zoom + suby;
      break;
    case 13:
      c = static_cast<float>(at2(top - bottom, -dx) + pi / 2);
      y0 = double(paintheight - top2) * zoom + suby;
      break;
    case 14:
      b = at2(dy, right - left);
      x0 = double(right) * zoom + subx;
      break;
    case 15:
      b = at2(-dy, right - left);
      x0 = double(left) * zoom + subx;
      break;
    default: return IdentityMatrix();
  }
  return AboutPoint(TMatrixx{1, b, c, 1, 0, 0}, x0, y0);
}

TMatrixx MakeRotMatrix(float wink, int32_t x, int32_t y, float zoom, float subx, float suby) {
  const float co = static_cast<float>(std::cos(double(wink))), si = static_cast<float>(std::sin(double(wink)));
  return AboutPoint(TMatrixx{co, -si, si, co, 0, 0}, double(x) * zoom + subx, double(y) * zoom + suby);
}

void TransFormPointInt(int32_t& x, int32_t& y, const TMatrixx& m) {
  // Both results are computed before either is stored, since ny still needs the old x.
  const float nx = static_cast<float>(double(m.a) * x + double(m.c) * y + m.e);
  const float ny = static_cast<float>(double(m.b) * x + double(m.d) * y + m.f);
  // Saturated: a point far off stays far off instead of wrapping round.
  auto r = [](float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(std::nearbyint(std::clamp(double(v), -1073741824.0, 1073741824.0)));
  };
  x = r(nx);
  y = r(ny);
}

void SnapWink(float& wink) {
  for (int k = -4; k <= 4; ++k) {
    const double x = k * std::numbers::pi / 4;
    if (std::fabs(double(wink) - x) < 0.1) wink = static_cast<float>(x);
  }
}

std::string MatrixNumbers(const TMatrixx& m) {
  // Through the kept texts: a command's matrices repeat their numbers (0, 1, the same turn).
  std::string out;
  out.reserve(6 * 20);
  for (const double v : {double{m.a}, double{m.b}, double{m.c}, double{m.d}, double{m.e}, double{m.f}}) {
    if (!out.empty()) out += ' ';
    out += TransformNumberView(v);
  }
  return out;
}

std::vector<uint8_t> WrapSplice(const std::vector<uint8_t>& content, int64_t p1, const std::string& O, int64_t p2,
                                const std::string& C) {
  const int64_t n = static_cast<int64_t>(content.size());
  p1 = std::clamp<int64_t>(p1, 0, n);
  // Bounded below by p1, so C can't land before O; reversed positions wrap an empty range. "abcd"
  // with 1 and 3 gives a, O, bc, C, d.
  p2 = std::clamp<int64_t>(p2, p1, n);
  std::vector<uint8_t> out;
  out.reserve(content.size() + O.size() + C.size());
  out.insert(out.end(), content.begin(), content.begin() + p1);
  out.insert(out.end(), O.begin(), O.end());
  out.insert(out.end(), content.begin() + p1, content.begin() + p2);
  out.insert(out.end(), C.begin(), C.end());
  out.insert(out.end(), content.begin() + p2, content.end());
  return out;
}

// Gives what applying the splices one by one would, each position counted in the bytes the earlier
// splices left.
std::vector<uint8_t> WrapSplices(const std::vector<uint8_t>& content, const std::vector<TWrapSplice>& splices) {
  const int64_t n = static_cast<int64_t>(content.size());
  // One pass gives the same bytes when every later splice's positions, clamped as WrapSplice
  // clamps them, lie at or before the first position of every earlier one and within the
  // original bytes (a later position past them would be clamped to the grown length instead).
  bool ordered = true;
  int64_t front = n;
  size_t extra = 0;
  std::vector<std::pair<int64_t, int64_t>> at;
  at.reserve(splices.size());
  for (size_t i = 0; i < splices.size() && ordered; ++i) {
    const TWrapSplice& s = splices[i];
    const int64_t p1 = std::clamp<int64_t>(s.p1, 0, n), p2 = std::clamp<int64_t>(s.p2, p1, n);
    // The first splice is exempt because it is clamped to the original length either way.
    if (i > 0 && (p2 > front || s.p1 > n || s.p2 > n)) ordered = false;
    front = std::min(front, p1);
    at.emplace_back(p1, p2);
    extra += s.O.size() + s.C.size();
  }
  if (!ordered) {
    std::vector<uint8_t> out = content;
    // Here a position may fall behind text already inserted, so each splice needs the bytes as
    // they then stand.
    for (const TWrapSplice& s : splices) out = WrapSplice(out, s.p1, s.O, s.p2, s.C);
    return out;
  }
  std::vector<uint8_t> out;
  out.reserve(content.size() + extra);
  int64_t copied = 0;
  // Copies original bytes up to p; the positions must not decrease, which the order check ensures.
  auto upto = [&](int64_t p) {
    out.insert(out.end(), content.begin() + copied, content.begin() + p);
    copied = p;
  };
  // From the front: the splice applied last comes first, and at a shared position its text
  // stands in front of what the earlier ones put there.
  for (size_t i = splices.size(); i-- > 0;) {
    upto(at[i].first);
    out.insert(out.end(), splices[i].O.begin(), splices[i].O.end());
    upto(at[i].second);
    out.insert(out.end(), splices[i].C.begin(), splices[i].C.end());
  }
  upto(n);
  return out;
}

}  // namespace vellumor
