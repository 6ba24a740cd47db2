// Byte text in a Windows code page to UTF-16: the program's stand-in for MultiByteToWideChar.
// Windows-1252 goes through the own table; the other code pages (932, 936, 949, 950, 874,
// 1250-1258) through iconv.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumor {

// The bytes as UTF-16. A byte sequence the code page does not define gives one "?" per byte it
// spans; an unknown code page gives the bytes as Windows-1252.
std::u16string MultiByteToWide(int32_t codepage, std::string_view bytes);

}  // namespace vellumor
