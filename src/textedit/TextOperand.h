// The string operand of one text run written anew from its codes, and the text position put
// around a run that moves: byte splices of a page's decoded content. Data in, bytes out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interpret/PageObject.h"

namespace vellumor {

struct TFontRec;
class TEncodingCMap;

enum class TOperandError {
  none,
  range,       // the run's bytes do not lie inside the content
  toolarge,    // the new content would pass the stream size limit
  codewidth,   // a code does not fit the bytes its string gives it
  nooperand,   // no string, hex string or array in the run's bytes
};

// What goes into the run's operand.
struct TOperandText {
  std::u16string_view codes;             // one unit per code; U+FFFF stands for code 0
  const std::vector<float>* adjust = nullptr;  // TJ number after each code (0: none)
  float firstmove = 0;                   // TJ number before the first code (0: none)
  uint8_t smode = 1;                     // 1 literal, 2 hex, 3 hex of two bytes, 4 literal of two
  // Bytes of each code where the font's codespace decides (mixed one- and two-byte CMaps); empty:
  // one byte for modes 1 and 2, two for 3 and 4.
  std::vector<uint8_t> codebytes;
  // The font's encoding CMap: a unit standing for a code of three or four bytes is written as
  // that code. Null: each unit is its code.
  const TEncodingCMap* cmap = nullptr;
};

// The content with the first operand in bytes from..too (too included) replaced; bytes before
// and behind stay. A TJ array keeps the numbers in front of its first string. `delta` takes the
// change in length. On an error `out` is left empty.
TOperandError RewriteTextOperand(std::span<const uint8_t> content, int64_t from, int64_t too,
                                 const TOperandText& text, std::vector<uint8_t>& out, int64_t& delta);

// The codes as a TJ array operand ("[...]"); false when a code does not fit its bytes.
bool TextArrayOperand(const TOperandText& text, std::string& out);

// The string mode codes of `font` are written in by a run that has none (an array of numbers
// only): two bytes a code for fonts read through a CMap, else one.
uint8_t StringModeOfFont(const TFontRec* font);

// Bytes of each code as the font's encoding CMap splits strings (1 to 4); empty without one.
std::vector<uint8_t> CodeBytesOf(std::u16string_view codes, const TFontRec* font);
// The codes' bytes and the CMap that writes them, for a run of two-byte string mode.
void SetCodeBytes(TOperandText& t, std::u16string_view codes, const TFontRec* font);

// Where the text-showing operation of a run starts: its string operand, or for the double-quote
// operator the word and character spacing numbers in front of it.
int64_t RunOperationStart(std::span<const uint8_t> content, const ttext& run);

// The text matrix written in front of a run that moves and the text state given back behind
// it. The advance given back is the run's real one: its widths scaled by Tz, over Tf with its
// sign, along y for vertical writing.
struct TRunMove {
  int64_t from = 0, too = 0;  // where the two texts go (too: behind the run's operator)
  std::string prefix, suffix;
};
// False when no sound text can be written (no text record, Tz or Tf 0, values not finite).
bool MakeRunMove(std::span<const uint8_t> content, const ttext& run, const TMatrixx& matrixnew,
                 const TMatrixx& matrixold, bool vertical, bool setcharspace, float charspace, TRunMove& move);

// The content with the prefix at `from` and the suffix at `too`.
std::vector<uint8_t> ApplyRunMove(std::span<const uint8_t> content, const TRunMove& move);

}  // namespace vellumor
