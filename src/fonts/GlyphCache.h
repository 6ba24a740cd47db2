// Rendering one glyph of a font's FreeType face into a coverage bitmap, with the per-font cache
// that makes a repeated character a list search, and the pieces the outline callbacks share.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <string>

#include "fonts/FontCodes.h"
#include "fonts/FontRec.h"

namespace vellumor {

namespace gdi {
class TCanvas;
}

// Renderings whose bitmap takes this many bytes or more are handed to the caller and not cached:
// large glyphs are few and would fill the cache quickly.
inline constexpr uint32_t kUncachedGlyphBytes = 30000;

// What the outline callbacks place points with: (x, y) in 26.6 goes to pixel column
// left + x / 64 and row base + top - shift - y / 64.
struct TOutlineTarget {
  int32_t top = 0;
  int32_t left = 0;
  int32_t base = 0;
  int32_t shift = 0;
  gdi::TCanvas* canvas = nullptr;
};

// How a glyph is asked for; the first four values are the cache key besides the code.
struct TGlyphRequest {
  float charsize = 0;     // 26.6 size the face is set to
  FT_Matrix matrix{};     // transformation, 16.16
  float wid = 0;          // PDF advance of the character (text space x font size), or 0
  float mulit = 1;        // the enlargement of the character size by the caller
  bool addpath = false;   // the caller decomposes the outline: always load
  bool nolookup = false;  // text turned into paths: always load
  bool usedingbats = false;  // glyphs of the program's own ZapfDingbats: never fitted
  bool runhaswidths = false;  // the run has a width block: fit glyphs to their PDF widths
};

// Renders code `gly` (0..65535, U+FFFF for code 0) of `font` through `face`, whose character
// size the caller has set. Result 0 with `fontres` filled, else FreeType's error. `fontres`'s
// bitmap points into the cache, or, with `needtofreeit` set, into `fontres.pixels`, which the
// caller may release when done. A cache hit copies no pixels and allocates nothing. New cache
// lists take `acache` as their current-element field.
int32_t GetCachedGlyph(TFontRec& font, FT_Face face, int32_t gly, const TGlyphRequest& request,
                       Tfontresult& fontres, bool& needtofreeit, Tfontresult** acache,
                       const TCharmapSwitch& charmaps = {});

// The control points of the cubic that draws the quadratic segment p-c-e, in 26.6 integers.
void ConicToCubic(const FT_Vector& p, const FT_Vector& c, const FT_Vector& e, FT_Vector& c1, FT_Vector& c2);

// A point of an outline as PDF path coordinates: zoom x (left + x/64), and zoom x (viewheight -
// (base + top - (y/64 + shift))), each rounded to a float and written as plain text.
std::string PdfPathPoint(const TOutlineTarget& target, float zoom, float viewheight, double x, double y);

}  // namespace vellumor
