// Codes to Unicode and back through a font's ToUnicode ranges.
#pragma once

#include <string>
#include <string_view>

#include "fonts/FontRec.h"

namespace vellumor {

// Each code (one unit) becomes the destination of the first range holding it; a two-unit
// destination yields two units. Codes outside every range, and fonts without ranges, stay as
// they are.
std::u16string ProcessToUnicode(const TFontRec& font, std::u16string_view ss);

// Each unit becomes the code of the first range whose destinations hold it; ranges with
// two-unit destinations never match. Other units stay as they are.
std::u16string ProcessFROMUnicode(const TFontRec& font, std::u16string_view ss);

}  // namespace vellumor
