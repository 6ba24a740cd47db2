// The operators of a new block of text: one text object whose lines each get their own text
// matrix, spaced by the line-spacing factor along the block's angle. Data in, content text out;
// the add-text command splices the two parts around the page's content.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

// x with exactly two decimals and a point; a value that rounds to zero is "0.00".
std::string FixedTwo(double x);

// A text matrix's scale entry: two decimals from 1 up, three significant digits below.
std::string MatrixScaleText(double x);

// The colour operator of an RGB colour (bytes 0..255): "r g b rg", or "RG" for stroking.
std::string RgbColorOperator(uint8_t r, uint8_t g, uint8_t b, bool stroke);

// The string operand of one line: codes of a two-byte font as four hexadecimal digits each
// ("<...>"), else one byte per code in a literal string ("(...)"). U+FFFF stands for code 0;
// a code a simple font cannot hold becomes "?".
std::string TextShowOperand(std::u16string_view codes, bool twobyte);

// Text in a Windows code page (932, 936, 949, 950 ...), one byte per unit of the result; a
// character the code page lacks becomes "?".
std::string TextInCodePage(std::u16string_view text, int32_t codepage);

struct TTextBlock {
  double ppx = 0, ppy = 0;  // start of the first line's baseline, page units
  double size = 12;         // the font size: the text matrix's scale (the font is set at size 1)
  double angle = 0;         // degrees, counter-clockwise
  double linespace = 1;     // distance of baselines in font sizes
  int32_t justify = 0;      // 2 centres each line on ppx by an estimate
  std::string linewidth = "1";
  std::string fillcolor;    // operator texts
  std::string strokecolor;
  int32_t rendermode = 0;
  std::string gstate;       // "/name gs" of the opacities, or empty
  std::string fontname;     // the resource name, with its slash
  bool inback = false;      // in front of the old content (painted underneath)
  // One string operand per line (TextShowOperand) and the line's characters, for centring.
  std::vector<std::string> shows;
  std::vector<size_t> lengths;
};

// What goes in front of and behind the page's old content.
struct TTextBlockParts {
  std::string front;
  std::string back;
};
TTextBlockParts BuildTextBlock(const TTextBlock& block);

}  // namespace vellumor
