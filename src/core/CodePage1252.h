// Windows-1252, the ANSI code page of the program, as an own table both ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumor {

// The byte of a UTF-16 unit in Windows-1252, or '?' when the code page has none. The five bytes
// the code page leaves undefined (81, 8D, 8F, 90, 9D) stand for the C1 controls of that value.
uint8_t UnicodeToCp1252(char16_t c);
// The text in Windows-1252; a surrogate pair (one character) gives one '?'.
std::string ToCp1252(std::u16string_view text);

char16_t Cp1252ToUnicode(uint8_t byte);
std::u16string FromCp1252(std::string_view bytes);

}  // namespace vellumor
