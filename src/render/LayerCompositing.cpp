// The blend functions follow ISO 32000-1, 11.3.5 (separable: 11.3.5.2, non-separable with Lum,
// SetLum, Sat and SetSat: 11.3.5.3).
//
// The page is a group with a transparent backdrop (11.4.7) shown over white paper. A page pixel
// holds what shows, Cv = (1 - ab) + ab Cb, with the group's alpha ab in its fourth byte
// (LayerCompositing.h). The general formula of 11.3.6, ar = Union(ab, as) and
// Cr = (1 - as / ar) Cb + (as / ar) ((1 - ab) Cs + ab B(Cb, Cs)), shown over the paper, becomes
// Cv' = (1 - as) Cv + as ((1 - ab) Cs + ab B(Cb, Cs)): over an opaque backdrop the familiar
// (1 - as) Cb + as B, over bare paper Normal, and in between the backdrop blends by its alpha.
#include "render/LayerCompositing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vellumor {

namespace {

double Lum(const double c[3]) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

void ClipColor(double c[3]) {
  const double l = Lum(c);
  const double n = std::min({c[0], c[1], c[2]});
  const double x = std::max({c[0], c[1], c[2]});
  for (int i = 0; i < 3; ++i) {
    if (n < 0 && l - n > 0) c[i] = l + (c[i] - l) * l / (l - n);
    if (x > 1 && x - l > 0) c[i] = l + (c[i] - l) * (1 - l) / (x - l);
  }
}

void SetLum(const double c[3], double l, double out[3]) {
  const double d = l - Lum(c);
  for (int i = 0; i < 3; ++i) out[i] = c[i] + d;
  ClipColor(out);
}

double Sat(const double c[3]) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

void SetSat(const double c[3], double s, double out[3]) {
  int mx = 0, mn = 0;
  for (int i = 1; i < 3; ++i) {
    if (c[i] > c[mx]) mx = i;
    if (c[i] < c[mn]) mn = i;
  }
  if (mx == mn) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const int mid = 3 - mx - mn;
  out[mid] = (c[mid] - c[mn]) * s / (c[mx] - c[mn]);
  out[mx] = s;
  out[mn] = 0;
}

uint8_t Trunc255(double v) {
  // A hair above: 255 x (k / 255) must give k, not k - 1.
  const double x = v * 255 + 1e-7;
  return static_cast<uint8_t>(x <= 0 ? 0 : x >= 255 ? 255 : static_cast<int32_t>(x));
}

// The backdrop's alpha in 127ths from a target pixel's fourth byte.
int32_t BackdropAlpha(const TPixelRows& target, const uint8_t* d) {
  return target.premultiplied ? kAlphaSteps : BackdropAlphaOf(d[3]);
}

// The fourth byte of a target pixel after a source of weight w (256ths) went over it: the
// union of the two alphas (255 on an opaque target).
uint8_t UnitedFourthByte(const TPixelRows& target, uint8_t v, int32_t w) {
  if (target.premultiplied) return 255;
  if (v < kPaper) return 255;
  return static_cast<uint8_t>(v + (((255 - v) * w + 128) >> 8));
}

// The source as it meets a backdrop of alpha ab (127ths) and shown colour cv: (1 - ab) Cs +
// ab B(Cb, Cs), Cb the group's own colour under the shown one. Channels 0 .. 1, red, green,
// blue for the non-separable modes, any order for the others.
void BlendedSource(int32_t mode, const double cs[3], const double cv[3], int32_t ab, double out[3]) {
  if (ab <= 0 || mode < bmMultiply) {
    for (int k = 0; k < 3; ++k) out[k] = cs[k];
    return;
  }
  double cb[3];
  const double a = ab / static_cast<double>(kAlphaSteps), ia = kAlphaSteps / static_cast<double>(ab);
  for (int k = 0; k < 3; ++k) cb[k] = ab == kAlphaSteps ? cv[k] : std::clamp((cv[k] - 1 + a) * ia, 0.0, 1.0);
  if (mode >= bmHue) {
    BlendTriple(mode, cb, cs, out);
    for (int k = 0; k < 3; ++k) out[k] = std::clamp(out[k], 0.0, 1.0);
  } else {
    for (int k = 0; k < 3; ++k) out[k] = BlendChannel(mode, cb[k], cs[k]);
  }
  if (ab != kAlphaSteps)
    for (int k = 0; k < 3; ++k) out[k] = (1 - a) * cs[k] + a * out[k];
}

// BlendedSource on pixel bytes (blue, green, red), into out.
void BlendPixel(int32_t mode, const uint8_t* s, const uint8_t* d, int32_t ab, uint8_t* out) {
  if (mode < bmHue && ab > 0) {
    // Separable modes channel by channel.
    const double a = ab / static_cast<double>(kAlphaSteps), ia = kAlphaSteps / static_cast<double>(ab);
    for (int k = 0; k < 3; ++k) {
      const double cv = d[k] / 255.0, cs = s[k] / 255.0;
      out[k] = ab == kAlphaSteps ? Trunc255(BlendChannel(mode, cv, cs))
                                 : Trunc255((1 - a) * cs + a * BlendChannel(mode, std::clamp((cv - 1 + a) * ia, 0.0, 1.0), cs));
    }
    return;
  }
  // Red, green, blue order, for the non-separable modes.
  const double cs[3] = {s[2] / 255.0, s[1] / 255.0, s[0] / 255.0};
  const double cv[3] = {d[2] / 255.0, d[1] / 255.0, d[0] / 255.0};
  double r[3];
  BlendedSource(mode, cs, cv, ab, r);
  for (int k = 0; k < 3; ++k) out[2 - k] = Trunc255(r[k]);
}

}  // namespace

TLayerRect ClampRect(const TLayerRect& r, const TPixelRows& rows) {
  TLayerRect c{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, rows.width - 1),
               std::min(r.Bottom, rows.height - 1)};
  return c;
}

double UnionAlpha(double x, double y) { return x + y - x * y; }

double SoftLightD(double x) { return x <= 0.25 ? ((16 * x - 12) * x + 4) * x : std::sqrt(x); }

double BlendChannel(int32_t mode, double cb, double cs) {
  switch (mode) {
    case bmMultiply: return cb * cs;
    case bmScreen: return UnionAlpha(cb, cs);
    case bmOverlay: return BlendChannel(bmHardLight, cs, cb);
    case bmDarken: return std::min(cb, cs);
    case bmLighten: return std::max(cb, cs);
    case bmColorDodge:
      if (cb <= 0) return 0;
      return cs >= 1 ? 1 : std::min(1.0, cb / (1 - cs));
    case bmColorBurn:
      if (cb >= 1) return 1;
      return cs <= 0 ? 0 : 1 - std::min(1.0, (1 - cb) / cs);
    case bmHardLight: return cs <= 0.5 ? cb * 2 * cs : UnionAlpha(cb, 2 * cs - 1);
    case bmSoftLight:
      return cs <= 0.5 ? cb - (1 - 2 * cs) * cb * (1 - cb) : cb + (2 * cs - 1) * (SoftLightD(cb) - cb);
    case bmDifference: return std::fabs(cb - cs);
    case bmExclusion: return cb + cs - 2 * cb * cs;
    default: return cs;
  }
}

void BlendTriple(int32_t mode, const double cb[3], const double cs[3], double out[3]) {
  double t[3];
  switch (mode) {
    case bmHue:
      SetSat(cs, Sat(cb), t);
      SetLum(t, Lum(cb), out);
      return;
    case bmSaturation:
      SetSat(cb, Sat(cs), t);
      SetLum(t, Lum(cb), out);
      return;
    case bmColor: SetLum(cs, Lum(cb), out); return;
    case bmLuminosity: SetLum(cb, Lum(cs), out); return;
    default:
      for (int i = 0; i < 3; ++i) out[i] = BlendChannel(mode, cb[i], cs[i]);
      return;
  }
}

namespace {

// The straight colour (blue, green, red) and coverage of a layer pixel; false for one nothing
// was drawn on.
bool SourcePixel(const TPixelRows& layer, const uint8_t* s, uint8_t out[3], int32_t& coverage) {
  if (!layer.premultiplied) {
    if (s[3] == kUntouched) return false;
    out[0] = s[0];
    out[1] = s[1];
    out[2] = s[2];
    coverage = 255;
    return true;
  }
  coverage = s[3];
  if (coverage == 0) return false;
  for (int k = 0; k < 3; ++k)
    out[k] = coverage == 255 ? s[k] : static_cast<uint8_t>(std::min(255, (s[k] * 255 + coverage / 2) / coverage));
  return true;
}

// An alpha in 256ths weighed by a coverage in 255ths.
int32_t Weigh(int32_t a, int32_t coverage) { return coverage == 255 ? a : (a * coverage + 127) / 255; }

// Over a transparent part of a premultiplied target: source over at a 256ths.
bool OverTransparent(const TPixelRows& target, uint8_t* d, const uint8_t sc[3], int32_t a) {
  if (!target.premultiplied || d[3] == 255) return false;
  for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((sc[k] * a + d[k] * (256 - a)) >> 8);
  d[3] = static_cast<uint8_t>((255 * a + d[3] * (256 - a)) >> 8);
  return true;
}

// Walks the rectangle's pixels and calls blend(s, d, m) for every layer pixel s with its target
// pixel d (and mask pixel m, or nullptr), which blend changes in place. A rule's result depends on
// nothing but these pixels, so a pixel whose inputs equal its left neighbour's takes that
// neighbour's result: flat layers over flat backdrops, the usual case, blend once per run.
template <typename Blend>
void CompositeRows(const TPixelRows& layer, const TPixelRows& target, const TPixelRows* mask, const TLayerRect& rect,
                   Blend blend) {
  TLayerRect r = ClampRect(ClampRect(rect, layer), target);
  if (mask) r = ClampRect(r, *mask);
  for (int32_t y = r.Top; y <= r.Bottom; ++y) {
    const uint8_t* s = layer.Row(y) + 4 * r.Left;
    uint8_t* d = target.Row(y) + 4 * r.Left;
    const uint8_t* m = mask ? mask->Row(y) + 4 * r.Left : nullptr;
    uint32_t lastsrc = 0, lastdst = 0, lastmask = 0, lastout = 0;
    bool have = false;
    for (int32_t x = r.Left; x <= r.Right; ++x, s += 4, d += 4) {
      uint32_t sp, dp, mp = 0;
      std::memcpy(&sp, s, 4);
      std::memcpy(&dp, d, 4);
      if (m) std::memcpy(&mp, m, 4);
      if (have && sp == lastsrc && dp == lastdst && mp == lastmask) {
        std::memcpy(d, &lastout, 4);
      } else {
        blend(s, d, m);
        lastsrc = sp;
        lastdst = dp;
        lastmask = mp;
        std::memcpy(&lastout, d, 4);
        have = true;
      }
      if (m) m += 4;
    }
  }
}

void AlphaPixel(const TPixelRows& layer, const TPixelRows& target, const uint8_t* s, uint8_t* d, int32_t a) {
  uint8_t sc[3];
  int32_t cov = 0;
  if (!SourcePixel(layer, s, sc, cov)) return;
  const int32_t w = Weigh(a, cov);
  if (OverTransparent(target, d, sc, w)) return;
  for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(((sc[k] * w) >> 8) + ((d[k] * (256 - w)) >> 8));
  d[3] = UnitedFourthByte(target, d[3], w);
}

void ModePixel(const TPixelRows& layer, const TPixelRows& target, const uint8_t* s, uint8_t* d, int32_t a,
               int32_t mode) {
  uint8_t sc[3];
  int32_t cov = 0;
  if (!SourcePixel(layer, s, sc, cov)) return;
  const int32_t w = Weigh(a, cov);
  if (OverTransparent(target, d, sc, w)) return;
  const double e = w / 256.0, f = 1 - e;
  const int32_t ab = BackdropAlpha(target, d);
  if (ab == 0) {
    // Over bare paper the source meets nothing: Normal.
    for (int k = 0; k < 3; ++k) d[k] = Trunc255(f * (d[k] / 255.0) + e * (sc[k] / 255.0));
  } else if (ab == kAlphaSteps && mode < bmHue) {
    // The usual case, an opaque backdrop and a separable mode, channel by channel.
    for (int k = 0; k < 3; ++k) {
      const double cb = d[k] / 255.0;
      d[k] = Trunc255(f * cb + e * BlendChannel(mode, cb, sc[k] / 255.0));
    }
  } else if (mode < bmHue) {
    // A separable mode over a backdrop of alpha ba: the backdrop's own colour from what shows.
    const double ba = ab / static_cast<double>(kAlphaSteps), iba = kAlphaSteps / static_cast<double>(ab);
    constexpr double kByte = 1.0 / 255;
    for (int k = 0; k < 3; ++k) {
      const double cv = d[k] * kByte, cs = sc[k] * kByte;
      const double blended = BlendChannel(mode, std::clamp((cv - 1 + ba) * iba, 0.0, 1.0), cs);
      d[k] = Trunc255(f * cv + e * ((1 - ba) * cs + ba * blended));
    }
  } else {
    const double cs[3] = {sc[2] / 255.0, sc[1] / 255.0, sc[0] / 255.0};
    const double cv[3] = {d[2] / 255.0, d[1] / 255.0, d[0] / 255.0};
    double b[3];
    BlendedSource(mode, cs, cv, ab, b);
    for (int k = 0; k < 3; ++k) d[2 - k] = Trunc255(f * cv[k] + e * b[k]);
  }
  d[3] = UnitedFourthByte(target, d[3], w);
}

void MaskPixel(const TPixelRows& layer, const TPixelRows& target, const uint8_t* s, uint8_t* d, const uint8_t* mp,
               int32_t a, bool invert, int32_t mode) {
  uint8_t sc[3];
  int32_t cov = 0;
  if (!SourcePixel(layer, s, sc, cov)) return;
  const int32_t l = PixelLuminosity(mp);
  const int32_t m = ((l + (l >> 7)) * a) >> 8;  // 255 reads as 256: a white mask shows all
  const int32_t ws = Weigh(invert ? 256 - m : m, cov);
  const int32_t wd = 256 - ws;
  if (OverTransparent(target, d, sc, ws)) return;
  uint8_t src[3] = {sc[0], sc[1], sc[2]};
  // Over bare paper the source meets nothing.
  if (const int32_t ab = BackdropAlpha(target, d); mode >= bmMultiply && ab > 0) BlendPixel(mode, sc, d, ab, src);
  for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(((src[k] * ws) >> 8) + ((d[k] * wd) >> 8));
  d[3] = UnitedFourthByte(target, d[3], ws);
}

}  // namespace

void BlendLayerAlpha(const TPixelRows& layer, const TPixelRows& target, int32_t a, const TLayerRect& rect) {
  a = std::clamp(a, 0, 256);
  CompositeRows(layer, target, nullptr, rect,
                [&](const uint8_t* s, uint8_t* d, const uint8_t*) { AlphaPixel(layer, target, s, d, a); });
}

void BlendLayerMode(const TPixelRows& layer, const TPixelRows& target, int32_t a, int32_t mode,
                    const TLayerRect& rect) {
  a = std::clamp(a, 0, 256);
  CompositeRows(layer, target, nullptr, rect,
                [&](const uint8_t* s, uint8_t* d, const uint8_t*) { ModePixel(layer, target, s, d, a, mode); });
}

void BlendLayerMask(const TPixelRows& layer, const TPixelRows& target, const TPixelRows& mask, int32_t a,
                    bool invert, int32_t mode, const TLayerRect& rect) {
  a = std::clamp(a, 0, 256);
  CompositeRows(layer, target, &mask, rect, [&](const uint8_t* s, uint8_t* d, const uint8_t* m) {
    MaskPixel(layer, target, s, d, m, a, invert, mode);
  });
}

void FillLayerRect(const TPixelRows& rows, const TLayerRect& rect, uint8_t v) {
  const TLayerRect r = ClampRect(rect, rows);
  if (r.Empty()) return;
  for (int32_t y = r.Top; y <= r.Bottom; ++y)
    std::memset(rows.Row(y) + 4 * r.Left, v, static_cast<size_t>(r.Right - r.Left + 1) * 4);
}

void SetFourthBytes(const TPixelRows& rows, uint8_t v) {
  const uint64_t mask = 0xFF000000FF000000u;
  const uint64_t want = (static_cast<uint64_t>(v) << 56) | (static_cast<uint64_t>(v) << 24);
  const auto width = static_cast<size_t>(std::max(rows.width, 0));
  for (int32_t y = 0; y < rows.height; ++y) {
    uint8_t* row = rows.Row(y);
    // Two pixels (blue, green, red, marker) to a word; a word already right is not written, so
    // a page that is mostly right stays mostly unwritten. Sixteen pixels are looked at together
    // first (a loop the compiler widens), as nearly all of them are right.
    size_t x = 0;
    for (; x + 16 <= width; x += 16) {
      uint64_t p[8];
      std::memcpy(p, row + 4 * x, sizeof p);
      uint64_t wrong = 0;
      for (const uint64_t w : p) wrong |= (w & mask) ^ want;
      if (wrong == 0) continue;
      for (uint64_t& w : p) w = (w & ~mask) | want;
      std::memcpy(row + 4 * x, p, sizeof p);
    }
    for (; x + 2 <= width; x += 2) {
      uint64_t p;
      std::memcpy(&p, row + 4 * x, 8);
      if ((p & mask) == want) continue;
      p = (p & ~mask) | want;
      std::memcpy(row + 4 * x, &p, 8);
    }
    if (x < width) row[4 * x + 3] = v;
  }
}

void CoverageFromPair(const TPixelRows& onblack, const TPixelRows& onwhite, const TLayerRect& rect) {
  const TLayerRect r = ClampRect(ClampRect(rect, onblack), onwhite);
  for (int32_t y = r.Top; y <= r.Bottom; ++y) {
    uint8_t* b = onblack.Row(y) + 4 * r.Left;
    const uint8_t* w = onwhite.Row(y) + 4 * r.Left;
    for (int32_t x = r.Left; x <= r.Right; ++x, b += 4, w += 4) {
      const int32_t diff = std::max({w[0] - b[0], w[1] - b[1], w[2] - b[2], 0});
      const uint8_t c = static_cast<uint8_t>(255 - std::min(diff, 255));
      b[0] = b[1] = b[2] = c;
      b[3] = 255;
    }
  }
}

}  // namespace vellumor
