// Numbers of the page view's commands; see ViewGeometry.h.
#include "render/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace vellumor {

// Turns view settings into numbers and keeps no state: each function works from its arguments
// alone, and NudgeRect also writes back through its references. Input out of range gives a neutral
// result instead of an error: no ticks, an unmoved rectangle, an unsnapped value, or rotation 0 as
// the start.
std::vector<TRulerTick> RulerTicks(int32_t length, int32_t span, int32_t x0, double u, int32_t dpi, double zoom,
                                   bool skipnegative) {
  std::vector<TRulerTick> ticks;
  const int32_t pieces = span / 50;
  if (pieces <= 0 || dpi <= 0 || !(zoom > 0)) return ticks;
  const double e = static_cast<float>(x0 * u / dpi * 100 / zoom);
  const double d = static_cast<float>((static_cast<double>(x0) + length) * u / dpi * 100 / zoom);
  if (!(d > e)) return ticks;
  const double f = (d - e) / pieces;
  // g is the labelled step in units, picked from f, the units in 50 pixels. With length and span
  // 960, x0 0, u 10, 96 dpi and 100 percent, d is 100, f about 5.26 and g 5, so labels lie 48
  // pixels apart.
  const double g = f < 2.5 ? 1 : f < 7.5 ? 5 : f < 15 ? 10 : f < 30 ? 20 : f < 70 ? 40 : 100;
  const int64_t from = static_cast<int64_t>(std::trunc(e / g - 1)) * 10;
  const int64_t to = static_cast<int64_t>(std::trunc(d / g + 1)) * 10;
  for (int64_t k = from; k <= to; ++k) {
    const double l = std::trunc(k * g / 10);
    const double x = std::trunc(span * (l - e) / (d - e));
    if (skipnegative && x < 0) continue;
    TRulerTick t;
    t.pos = static_cast<int32_t>(std::clamp(x, -1e9, 1e9));
    t.kind = k % 10 == 0 ? 0 : (k % 2 != 0 ? 1 : 2);
    t.label = l / 10;
    ticks.push_back(t);
  }
  return ticks;
}

int32_t NudgeRect(int32_t key, int32_t rotate, double step, float& x1, float& y1, float& x2, float& y2) {
  if (rotate != 90 && rotate != 180 && rotate != 270) rotate = 0;
  // Per key and rotation: which values move (x or y) and in which direction.
  struct Move {
    bool x;
    int sign;
  };
  // Indexed by rotate / 90: Up (38) at 90 takes kUp[1], so both x values fall by step.
  static const Move kUp[4] = {{false, -1}, {true, -1}, {false, 1}, {true, 1}};
  static const Move kDown[4] = {{false, 1}, {true, 1}, {false, -1}, {true, -1}};
  static const Move kLeft[4] = {{true, -1}, {false, 1}, {true, 1}, {false, -1}};
  static const Move kRight[4] = {{true, 1}, {false, -1}, {true, -1}, {false, 1}};
  auto table = [&](int32_t k) -> Move {
    const int r = rotate / 90;
    return k == 38 ? kUp[r] : k == 40 ? kDown[r] : k == 37 ? kLeft[r] : kRight[r];
  };
  if (key < 37 || key > 40) return 0;
  const Move m = table(key);
  const float delta = static_cast<float>(m.sign * step);
  if (m.x) {
    x1 += delta;
    x2 += delta;
    return 1;
  }
  y1 += delta;
  y2 += delta;
  return 2;
}

float SnapToGrid(float v, double grid) {
  if (!(grid > 0)) return v;
  return static_cast<float>(std::nearbyint(v / grid) * grid);
}

int32_t TurnedViewRotation(int32_t rotation, bool left) {
  // The codes are not in turning order: left goes 0, 1, 3, 2 and back to 0, right the reverse.
  static const int32_t kLeft[4] = {1, 3, 0, 2}, kRight[4] = {2, 0, 3, 1};
  if (rotation < 0 || rotation > 3) rotation = 0;
  return left ? kLeft[rotation] : kRight[rotation];
}

}  // namespace vellumor
