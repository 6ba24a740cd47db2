// The operators of a new vector object: style lines, then the path of one shape or a dimension,
// as whole content lines. Points and a style in, lines out; the shape tools, the print marks and
// the stamps read their controls into these records and splice the result into the page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellumor {

// The shape buttons of the graphics tool bar; at most one is down.
enum class TShape : int32_t {
  none,
  brush,
  circle,
  ellipse,
  square,
  rectangle,
  table,
  polyline,
  polygon,
  bezier,
  arrow,
  linehorizontal,
  linevertical,
  line,
  doubleline,
};

struct TShapeStyle {
  std::string gstate = "/ExtG0";  // the graphics state's resource name
  int32_t dash = 0;               // 0..4
  int32_t join = 1;               // 0 miter, 1 round, 2 bevel
  int32_t cap = 1;                // 0 butt, 1 round, 2 projecting
  float width = 1;
  std::string strokecolor = "0 0 0 RG";
  std::string fillcolor = "1 1 0 rg";
  char paint = 'b';               // painting operator of closed shapes: f, s or b
};

struct TShapeInput {
  TShape shape = TShape::none;
  bool dimension = false;  // "Draw Dimension": the dimension block instead of the point lists
  // P1, P2, the third point T and a Bezier curve's first control point; absolute page units.
  float picleft = 0, pictop = 0, picright = 0, picbottom = 0;
  float pictempx = 0, pictempy = 0, picstartx = 0, picstarty = 0;
  // Polyline, polygon and brush points, already in page units.
  std::vector<std::pair<float, float>> points;
  int32_t rotate = 0;  // the page's /Rotate
  int32_t columns = 3, rows = 3;
};

// The body lines of one object, or nothing when there is nothing sound to write: an axis or a
// dimension of length 0, a point list of fewer than two points, a number that is not finite.
// Square and Circle square the corners first: the corrected picright or picbottom is written
// back into `in`.
std::optional<std::vector<std::string>> ShapeBodyLines(const TShapeStyle& style, TShapeInput& in);

// What goes in front of and behind the page's old content for a body: in front of the content
// (inback false) the old content gets its own q ... Q and the body follows; behind it the body is
// wrapped and the old content follows.
struct TSpliceParts {
  std::string front;
  std::string back;
};
TSpliceParts ShapeSplice(const std::vector<std::string>& body, bool inback);

// The leg vectors of an arrowhead for the direction (dx, dy): 10 units long, turned back 155
// degrees either way. Empty when the direction has no length.
std::optional<std::pair<std::pair<double, double>, std::pair<double, double>>> ArrowLegs(double dx, double dy);

// Where the measurement text of a dimension goes: view pixels from the page's top-left corner
// and the text angle in degrees, turned so that it never reads upside down.
struct TDimensionText {
  int32_t x = 0, y = 0;
  double angle = 0;
};
// s is view pixels per page unit, (x0, y0, x1, y1) the visible box, height the page's height in
// view pixels. Empty when the two points coincide.
std::optional<TDimensionText> DimensionTextPlace(const TShapeInput& in, double s, float x0, float y0, float x1,
                                                 float y1, int32_t height);

}  // namespace vellumor
