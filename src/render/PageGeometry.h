// The arithmetic of page painting: shown box, page pixel size, painting state, the window of a
// very large page that the view shows, and the cut of the shown box to the visible rectangle
// while typing. Pure functions, so the tables can be tested without painting.
#pragma once

#include <cstdint>

#include "document/PageRec.h"

namespace vellumor {

// Nearest integer, halves to even; beyond the integer range the value stops at its ends.
int32_t RoundEven(double x);

// The shown box: the crop box cut to the media box on all four sides, or the media box.
TPageBox ShownBox(const TPageRec& page);

// w = ceil((x2 - x1) x dpi / 72 x zoom / 100), h likewise, in double precision in that order
// (a page edge inside a pixel keeps that pixel; lengths within 0.001 above a whole number take
// that number); never negative.
void PagePixelSize(const TPageBox& box, int32_t dpi, double zoom, int32_t& w, int32_t& h);

// The painting state `start` (0 upright, 1 a quarter left, 2 a quarter right, 3 half a turn)
// turned by the page's /Rotate; values other than 90, 180 and 270 leave it.
int32_t TurnedState(int32_t start, int32_t rotate);

// The window of the unturned page (start sx, sy; size ww x wh) that lands in a view of vw x vh
// when the turned page's top left lies at (px, py).
struct TSurfaceWindow {
  int32_t sx = 0, sy = 0, ww = 0, wh = 0;
};
TSurfaceWindow PartialSurfaceWindow(int32_t state, int32_t w, int32_t h, int32_t px, int32_t py, int32_t vw,
                                    int32_t vh);

// The shown box cut to the rectangle startx..endx, starty..endy (inclusive, pixels of the page as
// shown in its state, from the shown page's top left); pixfx, pixfy the pixels cut off on the
// left and at the bottom of the unturned page; divx, divy minus the offsets of the cut box's left
// and top edges.
struct TVisibleCut {
  TPageBox box;
  int32_t w = 0, h = 0;
  int32_t pixfx = 0, pixfy = 0;
  int32_t divx = 0, divy = 0;
};
TVisibleCut CutToVisibleRect(const TPageBox& shown, int32_t state, int32_t dpi, double zoom, int32_t startx,
                             int32_t starty, int32_t endx, int32_t endy);

}  // namespace vellumor
