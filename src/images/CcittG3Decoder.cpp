// Group 3 one-dimensional decoding (Modified Huffman, ITU-T T.4 4.1) for CCITTFaxDecode with
// /K 0. EOL codes are optional: any number of zero fill bits before one is absorbed, an EOL on
// its own is skipped without moving the pixel position, and six in a row (the return-to-control
// sequence) end decoding. Bits that no code can start with consume the rest of the data. Runs
// that pass the end of a row go on in the next row, which then starts again with white.
#include <algorithm>

#include "images/CcittFaxDecoder.h"
#include "images/FaxBitmap.h"
#include "images/FaxCodes.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor::fax {
namespace {

enum class Code { Run, Eol, End };

// EOL codes add this to a run that they interrupt after a make-up code.
constexpr int32_t kEolRun = 65535;
constexpr int64_t kRunCap = int64_t{1} << 40;

Code ReadCode(BitReader& bits, const RunEntry* table, int32_t& run) {
  int64_t avail = bits.Available();
  if (avail <= 0) return Code::End;
  if (avail >= 11 && bits.Peek(11) == 0) {
    // Eleven zeros can only go on as an EOL; more zeros before its 1 bit are fill.
    bits.Skip(11);
    for (;;) {
      avail = bits.Available();
      if (avail <= 0) return Code::End;
      const uint32_t w = bits.Peek(32);
      if (w == 0) {
        bits.Skip(std::min<int64_t>(32, avail));
        continue;
      }
      bits.Skip(__builtin_clz(w) + 1);
      return Code::Eol;
    }
  }
  const RunEntry e = table[bits.Peek(kRunLookupBits)];
  if (e.length == 0 || e.length > avail) {
    bits.SkipToEnd();
    return Code::End;
  }
  bits.Skip(e.length);
  run = e.run;
  return Code::Run;
}

}  // namespace

void DecodeG3OneDimensional(const uint8_t* data, int64_t length, const BitmapView& out, bool invert,
                            bool byteAlign) {
  const int32_t width = out.width, height = out.height;
  if (width < 1 || height < 1 || !out.poi) return;
  BitReader bits(data, length);
  const RunEntry* tables[2] = {RunTable(false), RunTable(true)};
  const bool whiteBit = !invert;
  int colour = 0;
  int32_t x = 0, y = 0;
  bool done = false;
  int noRun = 0;
  while (bits.Available() > 0 && noRun < 6 && !done) {
    int32_t r = 0;
    Code c = ReadCode(bits, tables[colour], r);
    if (c != Code::Run) {
      ++noRun;
      continue;
    }
    noRun = 0;
    int64_t run = r;
    int32_t last = r;
    while (last >= 64) {
      c = ReadCode(bits, tables[colour], r);
      if (c == Code::End) break;
      last = c == Code::Eol ? kEolRun : r;
      run = std::min(run + last, kRunCap);
    }
    const bool bit = colour == 0 ? whiteBit : !whiteBit;
    colour ^= 1;
    // The bitmap starts with 0 bits, so only 1 bits are written. Once the last row is full the
    // rest of the run would only write its last pixel again: decoding stops after it.
    while (run > 0 && !done) {
      const int64_t k = std::min<int64_t>(run, width - x);
      if (bit) SetBitSpan(out.TopRow(y), x, x + k);
      x += static_cast<int32_t>(k);
      run -= k;
      if (x == width) {
        x = 0;
        if (byteAlign) bits.SkipToByte();
        colour = 0;
        if (++y == height) done = true;
      }
    }
  }
}

}  // namespace vellumor::fax

namespace vellumor {

void CcittG3Decode(const uint8_t* data, int64_t length, int32_t width, int32_t height, dib& result, bool invert,
                   bool byteAlign) {
  newdib(result, width, height, 1);
  if (!result.poi) return;
  fax::DecodeG3OneDimensional(data, length, {result.poi, result.bytew, width, height}, invert, byteAlign);
}

}  // namespace vellumor
