// A glyph outline as straight chords: FreeType's contours walked one at a time in 16.16 fixed
// point, each curve piece (quadratic or cubic) halved a fixed number of times, each contour
// closed back to its start. The stamps' stroked words and vector text both draw glyphs so.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <functional>

namespace vellumor {

// A point in 16.16 fixed point, 64 bits wide so that a line of text many ems long still fits.
struct TFixedPoint {
  int64_t x = 0, y = 0;
};

// The integer part of a 16.16 number (rounded down, as a fixed number's integer half is).
inline int64_t FixedWhole(int64_t v) { return v >> 16; }

class TGlyphOutlineWalk {
 public:
  // Each curve piece becomes 2^halvings chords.
  explicit TGlyphOutlineWalk(int halvings) : halvings_(halvings) {}
  // Called for every chord, in drawing order; `first` is set on a contour's first chord.
  std::function<void(const TFixedPoint& from, const TFixedPoint& to, bool first)> chord;
  // Walks an outline whose points are 26.6 numbers; false when FreeType refuses it.
  bool Walk(const FT_Outline& outline);

 private:
  static int MoveTo(const FT_Vector* to, void* user);
  static int LineTo(const FT_Vector* to, void* user);
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user);
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user);
  void Chord(const TFixedPoint& to);
  void Quadratic(TFixedPoint a, TFixedPoint c, TFixedPoint b, int depth);
  void Cubic(TFixedPoint a, TFixedPoint c1, TFixedPoint c2, TFixedPoint b, int depth);
  int halvings_;
  TFixedPoint current_, start_;
  bool first_ = true;
};

}  // namespace vellumor
