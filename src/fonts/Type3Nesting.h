// The Type3 glyphs being drawn right now, outermost first.
//
// Drawing a Type3 glyph interprets its procedure into the glyph's `objects` list and paints
// them; a text run among them may be in the same font, or in one whose glyphs come back to it.
// The painter enters a glyph before it fills the glyph's list and leaves it after painting:
// entering fails for a glyph already being drawn (its list is in use further out, so refilling it
// would pull the objects from under the outer painter) and once limits::kMaxType3Depth glyphs are
// open, so such text ends instead of recursing.
#pragma once

#include <array>
#include <cstdint>

#include "core/Limits.h"

namespace vellumor {

class TType3Nesting {
 public:
  // Glyphs are named by the font's index in `fonts` and the glyph's index in its `glyphprocs`.
  bool Enter(int32_t fontnr, int32_t glyphnr) {
    if (depth_ >= limits::kMaxType3Depth) {
      limits::Tripped("MaxType3Depth");
      return false;
    }
    for (int32_t i = 0; i < depth_; ++i)
      if (open_[static_cast<size_t>(i)].font == fontnr && open_[static_cast<size_t>(i)].glyph == glyphnr) return false;
    open_[static_cast<size_t>(depth_++)] = {fontnr, glyphnr};
    return true;
  }
  void Leave() {
    if (depth_ > 0) --depth_;
  }
  int32_t Depth() const { return depth_; }

 private:
  struct TOpenGlyph {
    int32_t font = 0;
    int32_t glyph = 0;
  };
  std::array<TOpenGlyph, limits::kMaxType3Depth> open_{};
  int32_t depth_ = 0;
};

// Enters a glyph for the lifetime of the scope; test it before drawing.
class TType3Scope {
 public:
  TType3Scope(TType3Nesting& nesting, int32_t fontnr, int32_t glyphnr)
      : nesting_(nesting), entered_(nesting.Enter(fontnr, glyphnr)) {}
  ~TType3Scope() {
    if (entered_) nesting_.Leave();
  }
  TType3Scope(const TType3Scope&) = delete;
  TType3Scope& operator=(const TType3Scope&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  TType3Nesting& nesting_;
  bool entered_;
};

}  // namespace vellumor
