// Turning the raw text of a PDF string token into readable text: delimiters and line
// continuations removed, backslash escapes resolved, byte-order-marked UTF-16BE decoded.
// Text is one 16-bit unit per byte or code; U+FFFF stands for a zero byte.
#pragma once

#include <string>
#include <string_view>

namespace vellumor {

// Removes a leading "(" and a final ")" and every backslash-newline continuation. Text that
// does not start with "(" (or has at most one unit) comes back unchanged.
std::u16string StripLiteralParens(std::u16string_view s);
// The same as StripLiteralParens.
std::u16string ohneklammerW(std::u16string_view s);

// Resolves the backslash escapes of a literal string body: \n \r \t \b \f, \\ \( \), one to
// three octal digits (value 0 gives U+FFFF, 256..511 stay as they are), any other escaped unit
// stands for itself.
// With dropLineContinuations a backslash before a line end (CR, LF or CR LF) removes both, as in
// the body of a literal string; otherwise the line end stays.
std::u16string konvertSlash(std::u16string_view s, bool dropLineContinuations = false);

// A text starting with the units FE FF is read as UTF-16BE byte pairs (U+FFFF counting as a zero
// byte, a zero result unit becoming U+FFFF); any other text comes back unchanged.
std::u16string konverttoWide(std::u16string_view s);

}  // namespace vellumor
