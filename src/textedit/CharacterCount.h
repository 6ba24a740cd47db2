// The characters "Count characters..." counts in a run's shown text.
#pragma once

#include <cstdint>
#include <string_view>

namespace vellumor {

// The characters of `shown`: a surrogate pair is one, and a ligature presentation form (U+FB00 to
// U+FB06, one glyph for "ff", "fi", "fl", "ffi", "ffl", "st") counts the letters it is made of.
// With `blank`, also how many of them are white space (space, tab, CR, LF, no-break space).
inline int64_t CountShownCharacters(std::u16string_view shown, int64_t* blank = nullptr) {
  static constexpr int8_t kLigatureLetters[] = {2, 2, 2, 3, 3, 2, 2};  // U+FB00..U+FB06
  int64_t count = 0, blanks = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    const char16_t c = shown[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < shown.size() && shown[i + 1] >= 0xDC00 && shown[i + 1] <= 0xDFFF) ++i;
    if (c >= 0xFB00 && c <= 0xFB06)
      count += kLigatureLetters[c - 0xFB00];
    else
      ++count;
    blanks += c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0;
  }
  if (blank) *blank = blanks;
  return count;
}

}  // namespace vellumor
