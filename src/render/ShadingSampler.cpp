// Axial: the parameter of a point is its projection on the axis (8.7.4.5.3). Radial: the largest
// s whose circle passes through the point with a radius of at least 0 (8.7.4.5.4). Outside
// 0 .. 1 a value counts only with the matching /Extend flag.
#include "render/ShadingSampler.h"

#include <algorithm>
#include <cmath>

#include "interpret/ColorSpaces.h"
#include "interpret/Functions.h"

namespace vellumor {

namespace {

uint8_t Byte(double v) { return static_cast<uint8_t>(std::nearbyint(std::clamp(v, 0.0, 1.0) * 255)); }

// Red goes into the low byte: (255, 128, 0) gives 0x0080FF.
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

}  // namespace

// Returns false and leaves out untouched when the determinant is not finite or nearly zero. The
// results are written while the members are still being read, so out must be another object.
bool TAffine::Invert(TAffine& out) const {
  const double det = a * d - b * c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  out.a = d / det;
  out.b = -b / det;
  out.c = -c / det;
  out.d = a / det;
  out.e = (c * f - d * e) / det;
  out.f = (b * e - a * f) / det;
  return true;
}

TAffine TAffine::Then(const TAffine& n) const {
  return TAffine{a * n.a + b * n.c,       a * n.b + b * n.d,       c * n.a + d * n.c,
                 c * n.b + d * n.d,       e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
}

// Settles once whether ColourAt can work. Type 1 needs an invertible matrix because points are
// mapped back into its domain. Other types than 1 to 3 are unusable for ColourAt only:
// ColourOfParameter does not ask usable_.
TShadingSampler::TShadingSampler(const TShadingRec& sh, TCMYKTORGB cmyktorgb) : sh_(sh), cmyk_(cmyktorgb) {
  const bool hasfunc = sh.func || !sh.funcs.empty();
  switch (sh.shadingtype) {
    case 1: {
      const TMatrixx& m = sh.matrix;
      const TAffine fm{m.a, m.b, m.c, m.d, m.e, m.f};
      usable_ = hasfunc && fm.Invert(inverse1_);
      break;
    }
    case 2:
    case 3: usable_ = hasfunc && std::isfinite(sh.domain[0]) && std::isfinite(sh.domain[1]); break;
    default: usable_ = false;
  }
}

// A single function may give several outputs, whereas an array gives the first output of each of
// its functions. The caller's out needs room for four floats, since the single function's branch
// copies all four whatever the count.
bool TShadingSampler::Evaluate(const float* inputs, int32_t nin, float* out, int32_t& nout) const {
  nout = 0;
  if (sh_.func) {
    float o[4] = {0, 0, 0, 0};
    const bool ok = GetFunctionValue(sh_.func.get(), nin, inputs[0], nin > 1 ? inputs[1] : 0, 0, 0, nout, o[0], o[1],
                                     o[2], o[3]);
    nout = std::clamp(nout, 0, 4);
    std::copy(o, o + 4, out);
    return ok && nout > 0;
  }
  // An array of functions: one output each, in order (ISO 32000-1, 8.7.4.5.1).
  for (const auto& fn : sh_.funcs) {
    if (nout >= 4) break;
    float o[4] = {0, 0, 0, 0};
    int32_t n = 0;
    if (!GetFunctionValue(fn.get(), nin, inputs[0], nin > 1 ? inputs[1] : 0, 0, 0, n, o[0], o[1], o[2], o[3]))
      return false;
    out[nout++] = o[0];
  }
  return nout > 0;
}

// Without a tint or indexed space the number of outputs also decides: fewer than three are painted
// as grey from the first, even when ikind is 4.
bool TShadingSampler::ColourOfOutputs(const float* o, int32_t n, uint32_t& colour) const {
  const TTColor& cs = sh_.color;
  if (cs.kind == 1 || cs.kind == 2) return TintColor(cs, o, std::min(n, std::max(cs.n, 1)), cmyk_, colour);
  if (cs.kind == 3) return IndexedColor(cs, o[0], cmyk_, colour);
  if (cs.ikind == 4 && n >= 4) {
    uint8_t r, g, b;
    cmyk_(Byte(o[0]), Byte(o[1]), Byte(o[2]), Byte(o[3]), r, g, b);
    colour = Rgb(r, g, b);
  } else if (cs.ikind == 1 || n < 3) {
    const uint8_t v = Byte(o[0]);
    colour = Rgb(v, v, v);
  } else {
    colour = Rgb(Byte(o[0]), Byte(o[1]), Byte(o[2]));
  }
  return true;
}

// Parameters falling into one slot share the colour of whichever was evaluated first, so the
// number of slots bounds how finely colours are told apart. The cache is filled without a lock.
bool TShadingSampler::ColourOfParameter(double s, uint32_t& colour) {
  const double t0 = sh_.domain[0], t1 = sh_.domain[1];
  int32_t slot = -1;
  // A reversed domain works too: from 1 to 0, s = 0.75 lies a quarter of the way along the slots.
  // An empty domain has no slot and is evaluated at every call.
  if (t1 != t0) {
    const double k = (s - t0) * (kSlots - 1) / (t1 - t0);
    // Values beyond the domain (a mesh's parameters follow its /Decode) are not cached.
    if (std::isfinite(k) && k >= 0 && k <= kSlots - 1) slot = static_cast<int32_t>(k);
  }
  if (slot >= 0 && filled_[static_cast<size_t>(slot)]) {
    colour = cache_[static_cast<size_t>(slot)];
    return true;
  }
  const float in[1] = {static_cast<float>(s)};
  float out[4];
  int32_t n = 0;
  // A failure is not cached, so the same parameter is tried again next time.
  if (!Evaluate(in, 1, out, n) || !ColourOfOutputs(out, n, colour)) return false;
  if (slot >= 0) {
    filled_[static_cast<size_t>(slot)] = true;
    cache_[static_cast<size_t>(slot)] = colour;
  }
  return true;
}

// The point is in shading space; false means that the shading has no colour there.
bool TShadingSampler::ColourAt(double x, double y, uint32_t& colour) {
  if (!usable_) return false;
  const double t0 = sh_.domain[0], t1 = sh_.domain[1];
  const float* c = sh_.coords;
  switch (sh_.shadingtype) {
    case 1: {
      const double u = x * inverse1_.a + y * inverse1_.c + inverse1_.e;
      const double v = x * inverse1_.b + y * inverse1_.d + inverse1_.f;
      const float* dm = sh_.domain4;
      // The domain's ends may come in either order. This type has no extension, so points outside
      // get no colour.
      if (u < std::min(dm[0], dm[1]) || u > std::max(dm[0], dm[1]) || v < std::min(dm[2], dm[3]) ||
          v > std::max(dm[2], dm[3]))
        return false;
      const float in[2] = {static_cast<float>(u), static_cast<float>(v)};
      float out[4];
      int32_t n = 0;
      return Evaluate(in, 2, out, n) && ColourOfOutputs(out, n, colour);
    }
    case 2: {
      const double dx = c[2] - c[0], dy = c[3] - c[1];
      const double den = dx * dx + dy * dy;
      // For an axis from (0, 0) to (10, 0), the point (4, 7) gives 40 / 100 = 0.4. An axis of no
      // length gives 0 everywhere.
      double t = den == 0 ? 0 : (dx * (x - c[0]) + dy * (y - c[1])) / den;
      if (t < 0) {
        if (!sh_.extend0) return false;
        t = 0;
      } else if (t > 1) {
        if (!sh_.extend1) return false;
        t = 1;
      }
      return ColourOfParameter(t0 + (t1 - t0) * t, colour);
    }
    case 3: {
      const double cdx = c[3] - c[0], cdy = c[4] - c[1], dr = c[5] - c[2];
      const double pdx = x - c[0], pdy = y - c[1], r0 = c[2];
      // The circle condition written as A s² - 2 B s + C = 0. For concentric circles of radius 0
      // and 10 and a point 5 from the centre, A = -100, B = 0 and C = 25, giving s = -0.5 and 0.5.
      const double A = cdx * cdx + cdy * cdy - dr * dr;
      const double B = pdx * cdx + pdy * cdy + r0 * dr;
      const double C = pdx * pdx + pdy * pdy - r0 * r0;
      double cand[2];
      int nc = 0;
      // With A near zero the equation is linear and has one root, or none when B is 0 too.
      if (std::fabs(A) < 1e-9) {
        if (B != 0) cand[nc++] = C / (2 * B);
      } else {
        const double disc = B * B - A * C;
        if (disc < 0) return false;
        const double q = std::sqrt(disc);
        cand[nc++] = (B + q) / A;
        cand[nc++] = (B - q) / A;
        // A negative A reverses the order of the roots; the larger must be tried first.
        if (cand[1] > cand[0]) std::swap(cand[0], cand[1]);
      }
      for (int i = 0; i < nc; ++i) {
        double s = cand[i];
        // The radius is tested at the unclamped s, before an extension moves it to 0 or 1.
        if (!std::isfinite(s) || r0 + s * dr < 0) continue;
        if (s > 1) {
          // The smaller root still gets its turn: with roots 1.4 and 0.3 and no extension at the
          // end, 0.3 gives the colour.
          if (!sh_.extend1) continue;
          s = 1;
        } else if (s < 0) {
          if (!sh_.extend0) continue;
          s = 0;
        }
        return ColourOfParameter(t0 + (t1 - t0) * s, colour);
      }
      return false;
    }
    default: return false;
  }
}

}  // namespace vellumor
