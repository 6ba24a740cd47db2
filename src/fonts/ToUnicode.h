// Codes to Unicode and back through a font's ToUnicode ranges.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/FontRec.h"

namespace vellumor {
class TEncodingCMap;
}

namespace vellumor {

// Each code (one unit) becomes the destination of the first range holding it, every unit of it
// (a ligature gives all its letters); a zero unit adds nothing. Codes outside every range, and
// fonts without ranges, stay as they are.
std::u16string ProcessToUnicode(const TFontRec& font, std::u16string_view ss);

// Each unit becomes the code of the first range whose destinations hold it; ranges with
// destinations of two or more units never match. Other units stay as they are.
std::u16string ProcessFROMUnicode(const TFontRec& font, std::u16string_view ss);

// The ranges of a decoded ToUnicode CMap's bfchar and bfrange sections, in stream order. A
// source keeps its low 16 bits, a destination's dest its last eight hexadecimal digits; a longer
// destination is kept whole in destext. A bfrange whose destination is an array maps its codes
// one by one onto the array's values and the reading goes on after it. `stop` is asked between tokens; when it answers true the ranges read so far
// are returned. At most limits::kMaxToUnicodeRanges ranges are read. With `codes` (the font's
// encoding CMap) a source of three or four bytes becomes the unit that CMap sets aside for it,
// code by code.
std::vector<TToUnicodeRange> ParseToUnicodeCMap(std::span<const uint8_t> cmap,
                                                const std::function<bool()>& stop = {},
                                                const TEncodingCMap* codes = nullptr);

}  // namespace vellumor
