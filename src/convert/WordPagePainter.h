// The painting of one page of the import window's document, shared by the screen (pixels on a
// bitmap) and the PDF output (points on the PDF-writing canvas). The rules are the same; what
// differs (units, clipping, margin guides, switched-off borders, frames pushing text aside,
// effect offsets, whole or fractional positions) is in the geometry record and the target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/WordImportModel.h"

namespace vellumor {

// What a page is drawn on. Coordinates are whole units of the target (pixels or points) from its
// top-left corner, except text positions, which may carry fractions.
class TImportPaintTarget {
 public:
  virtual ~TImportPaintTarget() = default;
  // Right and bottom edges excluded.
  virtual void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor32 color) = 0;
  // Outlined with the pen (width 0: none) and filled unless `fill` is false.
  virtual void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor32 pen, int32_t penwidth, bool fill,
                         TColor32 brush) = 0;
  virtual void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor32 pen, int32_t penwidth, bool fill,
                       TColor32 brush) = 0;
  // Width 0: the thinnest line.
  virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor32 color, int32_t width) = 0;
  // Selects a font of `size` (target units for the screen, points for the PDF).
  virtual void SetFont(const std::u16string& name, double size, uint8_t style, uint8_t charset) = 0;
  virtual double TextWidth(std::u16string_view text) = 0;
  virtual double TextHeight(std::u16string_view text) = 0;
  // Text whose cell's top-left corner is at (x, y).
  virtual void Text(double x, double y, std::u16string_view text, TColor32 color) = 0;
  virtual void Picture(int32_t x, int32_t y, int32_t w, int32_t h, const dib& picture) = 0;
  // Clip to a rectangle; ClipOff removes it.
  virtual void ClipRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void ClipOff() = 0;
};

struct TImportPageGeometry {
  bool screen = true;
  double m = 1;   // millimetres per unit
  double p = 1;   // units per point
  int32_t L = 0, T = 0;     // where the paper's top-left corner lies (screen: the page frame)
  int32_t PW = 0, PH = 0;   // paper in units
  int32_t dpi = 96, zoom = 100;
  int32_t pagecount = 1;
};

}  // namespace vellumor
