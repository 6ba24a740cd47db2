// What a redaction area catches, in page space: the characters of a text run (each by its own
// box along the run's direction, so turned runs are cut where they meet the area), the pixels of
// a picture, the box of a path. Data in, answers out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "interpret/PageObject.h"

namespace vellumor {

// An area in page space (PDF units, y upwards), corners in order.
struct TRedactArea {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  static TRedactArea Of(double ax, double ay, double bx, double by) {
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  }
};

// Whether the quadrilateral (corners in order around it, a parallelogram or rectangle) and the
// area share more than an edge. Separating axes: the area's two and the quadrilateral's two.
inline bool QuadMeetsArea(const double qx[4], const double qy[4], const TRedactArea& a) {
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(qx[k]) || !std::isfinite(qy[k])) return false;
  auto apart = [](double lo1, double hi1, double lo2, double hi2) { return hi1 <= lo2 || hi2 <= lo1; };
  if (apart(*std::min_element(qx, qx + 4), *std::max_element(qx, qx + 4), a.x1, a.x2)) return false;
  if (apart(*std::min_element(qy, qy + 4), *std::max_element(qy, qy + 4), a.y1, a.y2)) return false;
  const double ax[4] = {a.x1, a.x2, a.x2, a.x1}, ay[4] = {a.y1, a.y1, a.y2, a.y2};
  for (int e = 0; e < 2; ++e) {
    const double nx = -(qy[e + 1] - qy[e]), ny = qx[e + 1] - qx[e];
    if (nx == 0 && ny == 0) continue;
    double qlo = INFINITY, qhi = -INFINITY, alo = INFINITY, ahi = -INFINITY;
    for (int k = 0; k < 4; ++k) {
      const double q = qx[k] * nx + qy[k] * ny, r = ax[k] * nx + ay[k] * ny;
      qlo = std::min(qlo, q), qhi = std::max(qhi, q), alo = std::min(alo, r), ahi = std::max(ahi, r);
    }
    // A tolerance of the products' rounding: edges that only touch do not meet.
    const double eps = 1e-9 * (std::fabs(qlo) + std::fabs(qhi) + std::fabs(alo) + std::fabs(ahi) + 1);
    if (qhi <= alo + eps || ahi <= qlo + eps) return false;
  }
  return true;
}

// The characters of a text run that the area catches: character i spans its glyph's advance
// along the run's baseline (from the run's start, each earlier character's advance and extra
// spacing under the horizontal scaling) and the font's height from its descent, all through the
// run's matrix (text matrix times CTM). `descent` is the font's /Descent in thousandths.
inline std::vector<bool> RedactedCharacters(const ttext& run, const TRedactArea& a, size_t count) {
  std::vector<bool> out(count, false);
  if (!run.textobj || run.wids.size() < count || run.adds.size() < count) return out;
  const TTextObj& t = *run.textobj;
  const TMatrixx& m = run.matrix2;
  const double size = run.fsizeTf;
  double desc = t.descent > -1000 && t.descent < 0 ? t.descent / 1000.0 : -0.2;
  desc = std::max(desc, -0.35);
  const double vlo = t.rise + desc * size, vhi = t.rise + 0.8 * size;
  const double tz = t.hscale / 100.0;
  double u = t.startx;
  for (size_t i = 0; i < count; ++i) {
    const double w = static_cast<double>(run.wids[i]) * tz;
    const double us[4] = {u, u + w, u + w, u}, vs[4] = {vlo, vlo, vhi, vhi};
    double qx[4], qy[4];
    for (int k = 0; k < 4; ++k) {
      qx[k] = m.a * us[k] + m.c * vs[k] + m.e;
      qy[k] = m.b * us[k] + m.d * vs[k] + m.f;
    }
    out[i] = w != 0 && QuadMeetsArea(qx, qy, a);
    u += (static_cast<double>(run.wids[i]) + run.adds[i]) * tz;
  }
  return out;
}

// A run's string after a redaction: the codes kept, the TJ number after each of them and the one
// in front of the first. The removed characters' advance (glyph, spacing and their own numbers)
// is given back as a number where they stood, so every kept character, and whatever the text
// object shows after the run, stays in place.
struct TRedactedRun {
  std::u16string codes;
  std::vector<float> adjust;
  float firstmove = 0;
  bool changed = false;
};

inline TRedactedRun RedactRunCodes(const std::u16string& codes, const std::vector<float>& wids,
                                   const std::vector<float>& adds, const std::vector<float>& gwids, float size,
                                   const std::vector<bool>& removed) {
  TRedactedRun r;
  const size_t n = codes.size();
  double gap = 0;  // advance of the removed characters since the last kept one
  for (size_t i = 0; i < n; ++i) {
    const bool gone = i < removed.size() && removed[i];
    if (gone) {
      r.changed = true;
      gap += (i < wids.size() ? wids[i] : 0.0f) + (i < adds.size() ? adds[i] : 0.0f);
      continue;
    }
    if (gap != 0) {
      const auto number = static_cast<float>(-gap * 1000 / size);
      if (r.codes.empty())
        r.firstmove += number;
      else
        r.adjust.back() += number;
      gap = 0;
    }
    r.codes.push_back(codes[i]);
    r.adjust.push_back(i < gwids.size() ? gwids[i] : 0.0f);
  }
  if (gap != 0) {
    const auto number = static_cast<float>(-gap * 1000 / size);
    if (r.codes.empty())
      r.firstmove += number;
    else
      r.adjust.back() += number;
  }
  return r;
}

// The pixels of a w x h picture (rows from the top) under the area: the picture's unit square is
// mapped by m onto the page; every pixel whose square meets the area's box in the unit square is
// in. False when m has no inverse or nothing of the picture lies under the area.
struct TPixelBox {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // both corners included
};

inline bool PicturePixelBox(const TMatrixx& m, int32_t w, int32_t h, const TRedactArea& a, TPixelBox& out) {
  const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
  if (w <= 0 || h <= 0 || !std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
  const double ie = -(m.e * ia + m.f * ic), iff = -(m.e * ib + m.f * id);
  const double xs[4] = {a.x1, a.x2, a.x2, a.x1}, ys[4] = {a.y1, a.y1, a.y2, a.y2};
  double ulo = INFINITY, uhi = -INFINITY, vlo = INFINITY, vhi = -INFINITY;
  for (int k = 0; k < 4; ++k) {
    const double u = xs[k] * ia + ys[k] * ic + ie, v = xs[k] * ib + ys[k] * id + iff;
    ulo = std::min(ulo, u), uhi = std::max(uhi, u), vlo = std::min(vlo, v), vhi = std::max(vhi, v);
  }
  if (!std::isfinite(ulo) || !std::isfinite(uhi) || !std::isfinite(vlo) || !std::isfinite(vhi)) return false;
  if (uhi <= 0 || ulo >= 1 || vhi <= 0 || vlo >= 1) return false;
  const double eps = 1e-9;
  const auto c1 = static_cast<int64_t>(std::floor(std::max(ulo, 0.0) * w + eps));
  const auto c2 = static_cast<int64_t>(std::ceil(std::min(uhi, 1.0) * w - eps)) - 1;
  // Unit y grows upwards, rows downwards: row r covers v from (h - 1 - r) / h to (h - r) / h.
  const auto r1 = h - static_cast<int64_t>(std::ceil(std::min(vhi, 1.0) * h - eps));
  const auto r2 = h - 1 - static_cast<int64_t>(std::floor(std::max(vlo, 0.0) * h + eps));
  out.x1 = static_cast<int32_t>(std::clamp<int64_t>(c1, 0, w - 1));
  out.x2 = static_cast<int32_t>(std::clamp<int64_t>(c2, 0, w - 1));
  out.y1 = static_cast<int32_t>(std::clamp<int64_t>(r1, 0, h - 1));
  out.y2 = static_cast<int32_t>(std::clamp<int64_t>(r2, 0, h - 1));
  return out.x1 <= out.x2 && out.y1 <= out.y2;
}

// The box of a path's drawn segments in page units, each widened by half its line width; curves
// by their eleven points at t = 0, 0.1 ... 1. False for a path that draws nothing.
inline bool DrawnPathBox(const TPathList& path, double& x1, double& y1, double& x2, double& y2) {
  bool any = false;
  auto add = [&](double x, double y, double margin) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!any) {
      x1 = x - margin, x2 = x + margin, y1 = y - margin, y2 = y + margin;
      any = true;
      return;
    }
    x1 = std::min(x1, x - margin), x2 = std::max(x2, x + margin);
    y1 = std::min(y1, y - margin), y2 = std::max(y2, y + margin);
  };
  for (uint32_t k = 0; k < path.Count(); ++k) {
    const TPathPoint& p = path[k];
    if (!p.drawn && !p.closep) continue;
    const double margin = std::isfinite(p.slw) ? std::fabs(p.slw) / 2 : 0;
    if (p.iscurve) {
      for (int s = 0; s <= 10; ++s) {
        const double t = s / 10.0, r = 1 - t;
        const double x = r * r * r * p.x1 + 3 * t * r * r * p.cx1 + 3 * t * t * r * p.cx2 + t * t * t * p.x2;
        const double y = r * r * r * p.y1 + 3 * t * r * r * p.cy1 + 3 * t * t * r * p.cy2 + t * t * t * p.y2;
        add(x, y, margin);
      }
    } else {
      add(p.x1, p.y1, margin);
      add(p.x2, p.y2, margin);
    }
  }
  if (!any) return false;
  if (x1 == x2) x1 -= 1, x2 += 1;
  if (y1 == y2) y1 -= 1, y2 += 1;
  return true;
}

}  // namespace vellumor
