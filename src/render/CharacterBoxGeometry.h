// The pixel boxes of a text run's characters, made one at a time: a caller that wants only their
// bounds keeps no list of them (a run may hold hundreds of thousands of characters).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "interpret/PageObject.h"

namespace vellumor {

// fn(left, top, right, bottom, index) for each character of the run `o` on a page h pixels high
// at f pixels per unit, whose box starts at x1, y1; index counts from 1.
template <typename Fn>
void ForEachCharacterBox(const ttext& o, double f, int32_t h, float x1, float y1, Fn&& fn) {
  if (o.objtyp != kObjText || !o.textobj) return;
  auto px = [](double x) { return static_cast<int32_t>(std::clamp(std::nearbyint(x), -1e8, 1e8)); };
  const double a = o.alpha * std::numbers::pi / 180;
  const float hscale = o.textobj->hscale;
  const size_t count = o.wids.size();
  double dx = 0, dy = -o.hoch;
  for (size_t i = 0; i < count; ++i) {
    int32_t left = px((dx + o.xp - x1) * f);
    int32_t top = h - px((o.yp - y1 + dy) * f);
    double advance = o.wids[i] * hscale / 100;
    if (i + 1 < count && i < o.adds.size()) advance = (o.wids[i] + o.adds[i]) * hscale / 100;
    dx += advance * o.matrix2.a;
    dy += advance * o.matrix2.b;
    int32_t right = px((dx + o.xp - o.hoch * std::sin(a) - x1) * f);
    int32_t bottom = h - px((o.yp + o.hoch * std::cos(a) - y1 + dy) * f);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    fn(left, top, right, bottom, static_cast<int32_t>(i) + 1);
  }
}

}  // namespace vellumor
