// Lining up and joining text runs by their rectangles on screen: which selected runs form one
// line, how far each line moves (or stretches) to the selection's edges, and whether two runs
// that stand next to each other can become one run without any character changing its look or
// place. Data in, data out; the window measures the rectangles and the document writes.
#pragma once

#include <cstdint>
#include <vector>

#include "interpret/PageObject.h"

namespace vellumor {

struct TFontRec;

enum class TJustifyMode : int32_t { left = 0, right = 1, centre = 2, bothsides = 3 };

// Groups runs (their screen rectangles, in list order) into lines: each run not yet placed
// starts a line and takes every later-or-earlier unplaced run that lies on it. By the middle
// third of the candidate (left, right, centre) or by any vertical overlap (both sides). Each
// line holds indexes into `rects`, its first run first.
std::vector<std::vector<size_t>> FormJustifyLines(const std::vector<TScreenRect>& rects, bool bothsides);

// The shift in pixels of a line spanning lmin..lmax in the selection l0..r0. While added text is
// justified (addedtext), the right edge is l0: the line ends at, or centres on, the click.
int32_t JustifyLineShift(TJustifyMode mode, int32_t l0, int32_t r0, int32_t lmin, int32_t lmax, bool addedtext);

// Both sides: the shift of one run (screen l..r) of a line lmin..lmax stretched to l0..r0, and
// the character spacing it gains in text space (`a2`: the first entry of the inverse of its
// combined matrix; `hscale`: its Tz in percent; `units`: page units per pixel). False when the
// line has no width (it stays as it is) or nothing finite comes out.
struct TStretch {
  int32_t shift = 0;
  float increment = 0;
};
bool StretchRun(int32_t l, int32_t r, int32_t lmin, int32_t lmax, int32_t l0, int32_t r0, size_t codes, double a2,
                double hscale, double units, TStretch& out);

// Whether run m may be appended to run k, whose reading direction is `angle` degrees: one
// font, size and baseline, and every state that shapes a glyph the same (colours, render mode,
// spacing, scaling, rise, graphics state, the combined matrix's a to d), both matrices
// invertible, horizontal writing, a font whose strings carry adjustments. `font` is k's.
bool CanJoinRuns(const ttext& k, const ttext& m, float angle, const TFontRec* font);

// The TJ adjustment (thousandths of text space, as written after k's last code) that takes the
// text position from the end of k to where m starts, from both runs' text-space positions.
// False when it is not finite.
bool JoinAdjustment(const ttext& k, const ttext& m, float& adjustment);

// Appends m's codes, texts and per-code arrays to k with `adjustment` added after k's last code,
// and empties m's texts.
void AppendRun(ttext& k, ttext& m, float adjustment);

}  // namespace vellumor
