// The operators of a page-number, header or footer text: one text object whose lines start one
// font size apart along the text's downward direction, turned by the dialog's angle plus the
// page's own rotation. Data in, content text out.
#pragma once

#include <string>
#include <vector>

#include "tools/ShapeWriter.h"

namespace vellumor {

struct TPageNumberText {
  double ppx = 0, ppy = 0;  // start of the first line's baseline, page units
  double angle = 0;         // degrees, counter-clockwise, the page's /Rotate included
  double size = 10;         // the text matrix's scale (the font is set at size 1)
  std::string fontname;     // the font operand, slash included
  std::string fillcolor;    // operator text
  bool inback = false;
  // One string operand per line ("(...)" or "<...>"); an empty one positions its line only.
  std::vector<std::string> shows;
};

// The text matrix line of line i (0-based).
std::string PageNumberMatrixLine(const TPageNumberText& t, size_t i);

// What goes in front of and behind the page's old content; both empty when a number is not finite.
TSpliceParts BuildPageNumberText(const TPageNumberText& t);

}  // namespace vellumor
