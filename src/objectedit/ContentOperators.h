// Operator text that regenerated page content is made of: numbers in the two formats content
// takes, colour operators, and the string operand of a text run. Data in, text out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpret/ColorConversion.h"

namespace vellumor {

struct TFontRec;
class TPathList;
struct ttext;

// The segments of a path as operators in page units, line by line (each with its width, the
// first move with the cap, join and dash), without colours and painting operator.
std::string PathSegmentsText(const TPathList& path);

// An inline image (o's own bitmap) as an uncompressed 8-bit RGB inline image under its matrix,
// inside " q" ... " Q", appended to out; false, and nothing appended, without pixels.
bool AppendInlineImageText(std::string& out, const ttext& o);

// Matrices of regenerated and transformed objects: fixed point with exactly 17 digits after the
// point, at most 17 of them significant (1 -> "1.00000000000000000").
std::string TransformNumberText(double value);

// The two number texts above for writers that repeat numbers (a book's pages: the same sizes,
// scales and positions thousands of times): each is formatted once per thread and then looked up.
// The view lasts until the next call of the same function on the thread.
std::string_view PlainNumberText(float value);      // FloatToPlainText
std::string_view TransformNumberView(double value);  // TransformNumberText

// The colour modes the colour operators follow; the first that is set decides.
struct TColorModes {
  bool tocalrgb = false, toblack = false, toyellow = false, tomagenta = false, tocyan = false;
  bool toblackwhite = false, tograyscale = false, usecmyk = false;
  int32_t toblackwhitetreshold = 0;
};

// The colour operator of colour (0x00BBGGRR) for stroking (gross) or filling: operands, a blank,
// the operator; no line end.
std::string ColorOperatorText(uint32_t color, bool gross, const TColorModes& modes, TRGBTOCMYK rgbtocmyk);

// Where the name operand in front of the operator at pos starts (the shading of "sh"); -1 when
// the token before it is not a name. end, when given, takes where the name ends.
int64_t NameOperandStart(const std::vector<uint8_t>& content, int64_t pos, int64_t* end = nullptr);

// How a text run's codes are written for its font.
enum class TCodeForm {
  literal,   // one byte a code in a literal string
  hex4,      // four hex digits a code
  codepage,  // the codes' text in the font's code page, two hex digits a byte, no adjustments
};
TCodeForm CodeFormOf(const TFontRec& font);

// The elements of a TJ array (without its brackets) for the codes (code 0 held as U+FFFF) with
// the adjustment after each code (0: none; may be shorter than the codes). Codes of a font with
// an encoding CMap take as many bytes as its codespace gives them.
std::string TextArrayElements(std::u16string_view codes, const std::vector<float>& adjust, TCodeForm form,
                              const TFontRec* font);

}  // namespace vellumor
