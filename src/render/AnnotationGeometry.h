// The geometry of annotations drawn without an appearance: line endings and the dimension-line
// construction, scallops of a cloudy polygon, the rounded caps of a highlight, connector sides and
// the status text of a selected annotation. Data in, numbers out: no drawing here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/ProgramOptions.h"

namespace vellumor {

struct TPointF {
  double x = 0, y = 0;
};

struct TSegment {
  TPointF a, b;
};

// What one line annotation draws, in pixels: segments (leaders, extensions, the line, arrow wings,
// butts, slashes), outlined squares (centre, half side) and circles (centre, radius).
struct TLineFigure {
  std::vector<TSegment> lines;
  struct Box {
    TPointF c;
    double d = 0;
  };
  std::vector<Box> squares, circles;
  std::vector<std::vector<TPointF>> diamonds;
  int32_t sx = 0, sy = 0, ex = 0, ey = 0;  // the final line ends
};

// The start and end ending names of a /LE value as written ("[/None /OpenArrow]"); a value
// without brackets gives none.
void ParseLineEndings(std::u16string_view le, std::u16string& start, std::u16string& end);

// The whole figure of a line from (sx, sy) to (ex, ey) pixels at f pixels per page unit, with the
// leader length ll, offset llo, extension lle and width lw in page units and the /LE value le.
TLineFigure LineFigure(int32_t sx, int32_t sy, int32_t ex, int32_t ey, double f, float lw, float ll, float llo,
                       float lle, std::u16string_view le);

// Scallop radius of a cloudy border of intensity bei: 0 when nothing is drawn.
int32_t ScallopRadius(int32_t dpi, float zoom, float bei);
// Centres of the scallops along the closed polygon through pts; none when r is not above 0.
std::vector<TPointF> ScallopCentres(const std::vector<TPointF>& pts, int32_t r);

// Circle through three points; false when they lie on one line.
bool CircleFrom3Points(TPointF a, TPointF b, TPointF c, TPointF& centre, double& radius);

// The box of a highlight quadrilateral (pixel corners in the order upper left, upper right, lower
// left, lower right) and its caps: left..right may be wider than l0..r0 by the caps.
struct THighlightBox {
  int32_t left = 0, top = 0, right = 0, bottom = 0, l0 = 0, r0 = 0;
  bool leftcap = false, rightcap = false;
  TPointF lc, rc;
  double lr = 0, rr = 0;
  // Whether the pixel (x, y) of the box is marked.
  bool Marks(int32_t x, int32_t y) const;
};
THighlightBox HighlightBox(const int32_t xs[4], const int32_t ys[4]);

// Side of the second rectangle's centre seen from the first's: 0 right, 1 below, 2 left, 3 above.
int32_t ConnectorSide(int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2);

// The status-bar text of a selected annotation at (x1, y1) inches, w x h inches. With inches the
// words are fixed; otherwise `from`, `widthheight` and `mm` are the translated words and
// `decimal` the decimal separator.
std::u16string AnnotationStatusText(float x1, float y1, float w, float h, bool inches, std::u16string_view from,
                                    std::u16string_view widthheight, std::u16string_view mm, char16_t decimal);

}  // namespace vellumor
