// Font records and text units the font conversion tests build their cases from.
#pragma once

#include <initializer_list>
#include <string>

#include "fonts/FontRec.h"

namespace testsupport {

// The unit a zero byte of text becomes.
inline constexpr char16_t kZero = 0xFFFF;

inline std::u16string Units(std::initializer_list<char16_t> units) { return std::u16string(units); }

// A simple non-Type1 font in one of the Latin encodings, converted through its tables.
inline vellumor::TFontRec SimpleFont(int encodingindex) {
  vellumor::TFontRec font;
  font.fonttype = 2;
  font.encodingindex = encodingindex;
  return font;
}

}  // namespace testsupport
