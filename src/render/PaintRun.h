// The state of one run of the object painter (PaintFormXObject) and the routines that paint one
// object of its list. Nested form runs have their own.
#pragma once

#include <cmath>
#include <cstdint>

#include "app/MainForm.h"

namespace vellumor {

struct TPaintRun {
  TMainForm& form;
  TDynaArray<ttext>& texte;
  gdi::TCanvas& canvas;
  gdi::TGraphics& graphics;
  TBitmapPart* bit;
  float f;      // pixels per page unit
  int32_t dpi;  // the view's resolution the factor comes from
  float thezoom;
  bool printit;
  float printzoom;
  int32_t width, height;
  float apagefx, apagefy, opfx, opfy;
  int32_t pixfx, pixfy;
  int32_t thepage;
  bool opaque;
  bool textclippending = false;

  // Device pixel of a page point on the canvas, rounded (the GDI calls' coordinates).
  int32_t DevX(double x) const { return Round((x - opfx) * f) - pixfx; }
  int32_t DevY(double y) const { return height + pixfy - Round((y - opfy) * f); }
  static int32_t Round(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(std::nearbyint(v < -1e9 ? -1e9 : v > 1e9 ? 1e9 : v));
  }

  void PaintObject(uint32_t index, bool allowstroke, bool allowfill, uint8_t fillalpha, uint8_t strokealpha);
  void PaintEndOfText(ttext& o);
  void PaintPathEntry(ttext& o, bool allowstroke, bool allowfill, uint8_t fillalpha, uint8_t strokealpha);
  void PaintText(ttext& o);
  void PaintPictureOrForm(uint32_t index);
  void PaintPicture(ttext& o, TBild* pic);
  void PaintForm(uint32_t index, uint32_t picnr);
  // Fills and strokes a path object through the graphics object and narrows its clip by it.
  void PaintPathGdip(const ttext& o, bool allowstroke, bool allowfill, uint8_t fillalpha, uint8_t strokealpha);
  // Draws a picture through its whole matrix (rotated, skewed, mirrored).
  void DrawImageGdip(const ttext& o, TBild* pic, dib& d);
  // Sets the canvas pen: width 1 (or 0) a plain cosmetic pen, wider a geometric one with caps 0
  // flat, 1 round, 2 square and joins 0 miter, 1 round, 2 bevel (others round).
  void GetCachedPen(int32_t widthpx, uint32_t colour, int32_t cap, int32_t join);
  void ExtendGlobalSelection(int32_t x, int32_t y);
  void AddMarkToGlobalSelection(const TTextMarkInt& m);
  // Unites the region of the canvas's last closed path with the gathering text clip.
  void AddPathToTextClip();
};

}  // namespace vellumor
