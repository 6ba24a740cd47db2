// Numbers of font dictionaries as the font loader reads them: a value that is no number leaves
// its field unchanged, so parsing answers whether it succeeded instead of throwing.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "core/Helpers.h"

namespace vellumor {

// A number with a point ("500", "-0.5", ".25"); false for anything else.
inline bool ParseFontNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const char c = text[0];
  // Names, keywords, strings and delimiters never parse: skip the exception for them.
  if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) return false;
  try {
    value = StrToFloatChecked(text, 0);
  } catch (const std::runtime_error&) {
    return false;
  }
  return std::isfinite(value);
}

// The value truncated toward zero, held within 32 bits.
inline int32_t TruncateToInt32(double value) {
  if (!(value > INT32_MIN)) return INT32_MIN;
  if (!(value < INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// The value rounded to the nearest integer, halves to the even neighbour, held within 32 bits.
inline int32_t RoundToInt32(double value) { return TruncateToInt32(std::nearbyint(value)); }

// The progress of a pass over the font list at record `index` of `count`, in percent (integer
// division, as every pass reports it).
inline int32_t FontPassPercent(int64_t index, uint32_t count) {
  return count == 0 || index < 0 ? 0 : static_cast<int32_t>(index * 100 / count);
}

}  // namespace vellumor
