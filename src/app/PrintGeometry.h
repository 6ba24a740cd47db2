// Where a printed page lands on the paper, and how the page setup preview draws paper, margins
// and page: plain arithmetic on the print settings, kept apart from the printer so that every
// case can be checked without one. Millimetres convert with 25.39995 per inch.
#pragma once

#include <cstdint>

namespace vellumor {

struct TPrintSettings {
  float dpi = 150;          // printDPI: the reference resolution
  bool physicalres = false;  // printusephysicalres: the printer's own resolution instead
  float zoom = 100;         // printzoom, percent
  int32_t scalemode = 0;    // 0 percent, 1 fit every page, 2 fit pages larger than the paper
  float marginx = 0, marginy = 0;  // millimetres on both sides
  float movex = 0, movey = 0;      // millimetres
};

struct TPrintPlacement {
  // Nothing to print on this sheet: an empty page box, or margins that leave no paper.
  bool blank = false;
  int32_t zoom = 0;       // the rendering zoom (percent of the view's resolution), rounded
  float ratio = 1;        // printer pixels per rendered pixel
  int32_t paintx = 0, painty = 0;  // top-left corner in printer pixels
  int32_t clipleft = 0, cliptop = 0, clipright = 0, clipbottom = 0;
  int32_t pw = 0, ph = 0;  // the page at 100 % in printer pixels, turned by /Rotate
};

// printerdpi: the printer's LOGPIXELSX; viewdpi: the page view's; paperw, paperh: the printable
// page in printer pixels; boxw, boxh: the page's shown box in PDF units.
TPrintPlacement PlacePrintedPage(const TPrintSettings& s, int32_t printerdpi, int32_t viewdpi, int32_t paperw,
                                 int32_t paperh, double boxw, double boxh, int32_t rotate);

struct TPreviewGeometry {
  bool empty = true;  // nothing to draw but the background
  int32_t paperleft = 0, papertop = 0, paperw = 0, paperh = 0;  // f, g, e, c
  int32_t marginx = 0, marginy = 0;                               // m, o
  int32_t clipleft = 0, cliptop = 0, clipright = 0, clipbottom = 0;
  int32_t picx = 0, picy = 0, picw = 0, pich = 0;  // where the page picture is stretched to
};

// The page setup preview in a box of boxw x boxh: printer page pagew x pageh pixels at
// printerdpi; the page pwi x phi inches (turned); zoom, mode, margins and moves as the dialog's
// controls hold them.
TPreviewGeometry PreviewGeometry(int32_t boxw, int32_t boxh, int32_t pagew, int32_t pageh, int32_t printerdpi,
                                 double pw, double ph, double zoom, int32_t scalemode, double marginx,
                                 double marginy, double movex, double movey);

}  // namespace vellumor
