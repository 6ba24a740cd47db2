// Numbers of the page view's commands: ruler ticks, key nudges with the page's /Rotate, grid
// snapping and the view rotation steps. Data in, numbers out.
#pragma once

#include <cstdint>
#include <vector>

namespace vellumor {

struct TRulerTick {
  int32_t pos = 0;    // pixel along the ruler
  int32_t kind = 0;   // 0 labelled, 1 long, 2 short
  double label = 0;   // the label's value (units / 10) of a labelled tick
};

// The ticks of a ruler `length` pixels long whose first pixel lies x0 pixels right of (or below)
// the page's edge, with u units per inch (10 for tenths of an inch, 25.39995 for millimetres),
// at dpi and zoom percent. `span` is the length the pixel positions are scaled to (length for the
// horizontal ruler, length - 1 for the vertical one); skipnegative drops ticks left of 0. A ruler
// under 50 pixels, or of no length in units, has no ticks.
std::vector<TRulerTick> RulerTicks(int32_t length, int32_t span, int32_t x0, double u, int32_t dpi, double zoom,
                                   bool skipnegative);

// Moves a rectangle (inches, y downward) by step for an arrow key (37 left, 38 up, 39 right,
// 40 down) on a page with /Rotate rotate, so that it moves that way on the screen. Returns which
// coordinates changed: 0 none, 1 the x values, 2 the y values.
int32_t NudgeRect(int32_t key, int32_t rotate, double step, float& x1, float& y1, float& x2, float& y2);

// v snapped to the grid (nearest multiple, halves to even); a grid of 0 or less leaves v.
float SnapToGrid(float v, double grid);

// The view rotation after "Rotate view -90°" (left) or "Rotate view +90°".
int32_t TurnedViewRotation(int32_t rotation, bool left);

}  // namespace vellumor
