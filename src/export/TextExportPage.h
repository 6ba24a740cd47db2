// One page as the text, CSV and RTF exports see it: copies of its text runs, paths and pictures,
// taken from the page's interpreted objects, so that the exports sort, drop and move their own
// records and never the document's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interpret/PageObject.h"

namespace vellumor {

// A picture already turned into its box: 24-bit pixels, rows top to bottom, blue green red.
struct TExportPicture {
  // Whole points: the box's left edge, its top edge (y upwards), its width and height.
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t pixwidth = 0, pixheight = 0;
  std::vector<uint8_t> bgr;  // pixwidth x pixheight x 3, no padding
};

struct TExportObject {
  uint8_t objtyp = kObjText;
  // Text runs.
  std::u16string text;   // readable text through the run's font
  int32_t ncodes = 0;    // number of character codes, or of characters once a code showed several (`adds` and `wids` have one entry each)
  std::vector<float> adds, wids;
  float xp = 0, yp = 0, hoch = 0;
  float fsize = 0, fsizeTf = 0;
  float hscale = 1;          // the first entry of the run's text matrix
  uint8_t rendermode = 0;    // 3 is invisible
  bool bold = false, italic = false;
  bool selected = false;
  TScreenRect screenrre;     // view pixels from the last paint; left > right when not painted
  int32_t linenr = 0;
  bool joined = false;       // the CSV cell goes on into the next run
  float lineshift = 0;       // how far the RTF alignment moved the run down
  // Paths.
  std::vector<TPathPoint> path;
  bool stroke = false;
  uint8_t fill = 0;
  bool saveclip = false, restoreclip = false;
  uint32_t col1 = 0, col2 = 0;  // stroke and fill colour (0x00BBGGRR)
  // Pictures: the picture turned into its box; none when it had no pixels.
  bool haspicture = false;
  TExportPicture picture;
};

struct TExportPage {
  int32_t number = 0;     // 1-based
  float x0 = 0, y0 = 0, x1 = 595, y1 = 842;  // the shown box: left, bottom, right, top
  double zoom = 100;      // view zoom in percent at which screenrre was measured
  int32_t resolution = 96;
  std::vector<TExportObject> objects;  // in the page's object order
};

}  // namespace vellumor
