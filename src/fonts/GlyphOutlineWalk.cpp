/*
 * Flattens a glyph outline into straight chords, passed one by one to the `chord` callback. Walk
 * hands FreeType one contour at a time, and the static callbacks get the walker back through
 * `user`. Lines go straight to Chord, while curves are halved recursively first. They all share
 * the pen position, the contour's start and the first-chord flag.
 */
#include "fonts/GlyphOutlineWalk.h"

namespace vellumor {

namespace {

// 26.6 to 16.16 is a factor of 1024: 64 (one pixel) becomes 65536. Widening comes first so the
// product cannot overflow a 32-bit FT_Pos.
TFixedPoint Fixed(const FT_Vector* v) { return {static_cast<int64_t>(v->x) * 1024, static_cast<int64_t>(v->y) * 1024}; }

TFixedPoint Mid(const TFixedPoint& a, const TFixedPoint& b) { return {(a.x + b.x) >> 1, (a.y + b.y) >> 1}; }

bool Same(const TFixedPoint& a, const TFixedPoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

void TGlyphOutlineWalk::Chord(const TFixedPoint& to) {
  if (chord) chord(current_, to, first_);
  first_ = false;
  current_ = to;
}

// De Casteljau halving: m lies on the curve and ends the first half. A leaf draws from current_,
// not from a, so the first half must be walked before the second.
void TGlyphOutlineWalk::Quadratic(TFixedPoint a, TFixedPoint c, TFixedPoint b, int depth) {
  if (depth >= halvings_) {
    Chord(b);
    return;
  }
  const TFixedPoint m1 = Mid(a, c), m2 = Mid(c, b), m = Mid(m1, m2);
  Quadratic(a, m1, m, depth + 1);
  Quadratic(m, m2, b, depth + 1);
}

void TGlyphOutlineWalk::Cubic(TFixedPoint a, TFixedPoint c1, TFixedPoint c2, TFixedPoint b, int depth) {
  if (depth >= halvings_) {
    Chord(b);
    return;
  }
  const TFixedPoint ab = Mid(a, c1), bc = Mid(c1, c2), cd = Mid(c2, b), abc = Mid(ab, bc), bcd = Mid(bc, cd),
                    m = Mid(abc, bcd);
  Cubic(a, ab, abc, m, depth + 1);
  Cubic(m, bcd, cd, b, depth + 1);
}

int TGlyphOutlineWalk::MoveTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<TGlyphOutlineWalk*>(user);
  w->current_ = w->start_ = Fixed(to);
  w->first_ = true;
  return 0;
}

int TGlyphOutlineWalk::LineTo(const FT_Vector* to, void* user) {
  static_cast<TGlyphOutlineWalk*>(user)->Chord(Fixed(to));
  return 0;
}

int TGlyphOutlineWalk::ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* w = static_cast<TGlyphOutlineWalk*>(user);
  w->Quadratic(w->current_, Fixed(control), Fixed(to), 0);
  return 0;
}

int TGlyphOutlineWalk::CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<TGlyphOutlineWalk*>(user);
  w->Cubic(w->current_, Fixed(c1), Fixed(c2), Fixed(to), 0);
  return 0;
}

// On false, chords of earlier contours have already been delivered.
bool TGlyphOutlineWalk::Walk(const FT_Outline& outline) {
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  // One contour at a time, so that each is closed back to its start before the next begins.
  int first = 0;
  for (int k = 0; k < outline.n_contours; ++k) {
    const int last = outline.contours[k];
    if (last < first || last >= outline.n_points) return false;
    FT_Outline one = outline;
    one.n_contours = 1;
    one.points = outline.points + first;
    one.tags = outline.tags + first;
    // The end index counts from the contour's own first point: points 4 to 9 give end 5 and 6
    // points.
    short end = static_cast<short>(last - first);
    one.contours = &end;
    one.n_points = static_cast<short>(last - first + 1);
    if (FT_Outline_Decompose(&one, &funcs, this) != 0) return false;
    // Skipped when the pen is already back at the start, which avoids a zero-length chord.
    if (!Same(current_, start_)) Chord(start_);
    current_ = start_;
    first = last + 1;
  }
  return true;
}

}  // namespace vellumor
