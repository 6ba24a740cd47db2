// The ToUnicode CMap reader and the encoding CMap reader on arbitrary bytes: they end, stay inside
// the buffer, keep to the range bounds, and what they read maps codes without going astray.
#include <algorithm>
#include <cstdint>
#include <span>

#include "core/Limits.h"
#include "fonts/EncodingCMap.h"
#include "fonts/ToUnicode.h"

using namespace vellumor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::span<const uint8_t> cmap(data, size);
  std::vector<TToUnicodeRange> ranges = ParseToUnicodeCMap(cmap);
  if (ranges.size() > limits::kMaxToUnicodeRanges) __builtin_trap();
  // Every code the encoding CMap splits off takes one to four bytes, and the split ends.
  const std::shared_ptr<TEncodingCMap> encoding = TEncodingCMap::Parse(cmap);
  for (size_t pos = 0; pos < size;) {
    uint32_t code = 0;
    const size_t n = encoding->NextCode(cmap, pos, code);
    if (n < 1 || n > 4 || pos + n > size) __builtin_trap();
    encoding->CID(code);
    // A unit set aside for a wide code selects that code's CID; the way back takes one to four
    // bytes.
    const uint32_t unit = encoding->Unit(code);
    if (unit > 0xFFFF) __builtin_trap();
    int bytes = 0;
    const uint32_t back = encoding->CodeOfUnit(unit, bytes);
    if (bytes < 1 || bytes > 4) __builtin_trap();
    if (back > 0xFFFF && encoding->CID(unit) != encoding->CID(back)) __builtin_trap();
    pos += n;
  }
  // Sources of three and four bytes read through the encoding CMap: at most the range limit.
  if (ParseToUnicodeCMap(cmap, {}, encoding.get()).size() > limits::kMaxToUnicodeRanges) __builtin_trap();

  // Stopping part way keeps a prefix of the full reading.
  size_t polls = 0;
  std::vector<TToUnicodeRange> part = ParseToUnicodeCMap(cmap, [&] { return ++polls > size / 2; });
  if (part.size() > ranges.size()) __builtin_trap();
  for (size_t i = 0; i < part.size(); ++i)
    if (part[i].from != ranges[i].from || part[i].to != ranges[i].to || part[i].dest != ranges[i].dest ||
        part[i].destext != ranges[i].destext)
      __builtin_trap();

  TFontRec font;
  font.tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>();
  size_t longest = 2;  // units one code may give
  for (size_t i = 0; i < ranges.size() && i < 4096; ++i) {
    *font.tounicode->Add() = ranges[i];
    longest = std::max(longest, ranges[i].destext.size());
  }
  std::u16string codes;
  for (size_t i = 0; i < size && i < 512; ++i) codes += static_cast<char16_t>(data[i] * 257);
  std::u16string text = ProcessToUnicode(font, codes);
  if (text.size() > longest * codes.size()) __builtin_trap();
  ProcessFROMUnicode(font, text);
  return 0;
}
