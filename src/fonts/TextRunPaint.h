// What the text painters share: where a run is painted (the target of one call) and the run
// itself as the painters read it, whether it is a page object or field text given by arguments.
#pragma once

#include <QRect>

#include <cstdint>
#include <string_view>

#include "interpret/PageObject.h"
#include "platform/gdi/Canvas.h"

namespace vellumor {

class TBitmapPart;

// The arguments of one paint call: scale s = dpi1 / 72 x thezoom / 100 pixels per page unit, and
// the pixel offsets of the page.
struct TTextTarget {
  gdi::TCanvas* canvas = nullptr;
  float thezoom = 100;
  int32_t height = 0;
  int32_t dpi1 = 72;
  float xpp = 0, ypp = 0;  // the run's reference point: the top of its box
  float apagefx = 0, apagefy = 0;
  uint32_t textcol = 0;
  int32_t markit = -1;  // caret after character markit; 0 before the first; -1 none
  bool bitdraw = false;  // blend FreeType glyphs into `bit` instead of the canvas
  TBitmapPart* bit = nullptr;
  bool addpath = false;  // hand FreeType outlines to the canvas
  int32_t pixfx = 0, pixfy = 0;
  float xppori = 0, yppori = 0;  // the reference point before the caller's page offsets
};

// A run as the painters read it.
struct TTextRunView {
  int32_t fontnr = -1;
  float fsize = 0, hoch = 0, alpha = 0, fsizeTf = 0;
  std::u16string_view ntext;  // codes
  std::u16string_view text;   // display text
  bool fsizeisnegativ = false;
  const float* wids = nullptr;  // one per code, or nullptr: the run has no widths
  const float* adds = nullptr;  // one per code, or nullptr: no extra displacements
  size_t widcount = 0;
  TMatrixx matrix2;
  float tzvalue = 100;
  uint8_t rendermode = 0;
  uint32_t col1 = 0, col2 = 0;
  bool forforms = false;  // field text: no marking, no rendering mode, no spell check
  ttext* run = nullptr;   // the page object, when there is one (its `wid` is written)

  float Wid(size_t i) const { return wids && i < widcount ? wids[i] : 0.0f; }
  float Add(size_t i) const { return adds && i < widcount ? adds[i] : 0.0f; }
};

// The pixels the text painters touched while a caller watches (a faded run painted into a
// layer that is cleared and blended only where its glyphs fall): the union of the glyph
// renderings, outlines and marks drawn, in pixels of the image painted into. A way of painting
// that notes nothing (installed-font text, Type3 procedures, pixels set one by one, spelling
// marks) sets `unknown`.
struct TGlyphReach {
  bool watching = false;
  bool unknown = false;
  QRect box;
  void Add(const QRect& r) {
    if (watching) box |= r;
  }
  void Unknown() {
    if (watching) unknown = true;
  }
};
inline TGlyphReach& GlyphReach() {
  thread_local TGlyphReach reach;
  return reach;
}

}  // namespace vellumor
