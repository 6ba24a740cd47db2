// Conversions between the program's text (UTF-16 units) and the bodies of PDF strings.
// Encoders return only the body; the caller writes "(" ")" or "<" ">" around it. Results are
// 16-bit units; writers put them into the file one byte per unit (WideToByteString).
#pragma once

#include <string>
#include <string_view>

namespace vellumor {

// "\376\377" and then each unit's high and low byte as three-digit octal escapes.
std::u16string EncodePdfUtf16Octal(std::u16string_view text);
std::u16string EncodePdfUtf16OctalW(std::u16string_view text);
// EncodePdfUtf16Octal of the text without its line feeds.
std::u16string EncodePdfUtf16OctalStripLF(std::u16string_view text);
// FE FF, then high and low byte of each unit, one unit per byte; escape before writing.
std::u16string EncodePdfUtf16Bytes(std::u16string_view text);
// Four upper-case hexadecimal digits per unit, no byte-order mark.
std::u16string EncodePdfUtf16Hex(std::u16string_view text);

// The body of a literal string: \ ( ) and control characters escaped; units from 32 up,
// including those above 255, unchanged.
std::u16string EscapePdfLiteral(std::u16string_view text);
std::u16string EscapePdfLiteralAnsi(std::string_view bytes);

// A string token with its delimiters ("(...)" or "<...>") as text: hexadecimal digits decoded,
// escapes resolved, delimiters dropped, and the bytes read as a text string (DecodePdfTextString).
// A zero byte becomes U+FFFF. Never fails: invalid hexadecimal digits count as 0. A token without
// string delimiters only has its escapes resolved.
std::u16string InterPretString(std::u16string_view token);

// The text of a text string's bytes (ISO 32000-2, 7.9.2.2): after the byte-order mark FE FF
// UTF-16BE (an odd last byte dropped), after EF BB BF UTF-8, otherwise PDFDocEncoding (Annex D).
// The codes PDFDocEncoding leaves undefined (0x7F, 0x9F, 0xAD and the control codes but tab, line
// feed and carriage return) keep their Latin-1 value, so no byte is lost.
std::u16string DecodePdfTextString(std::string_view bytes);
// The bytes of a text string for the text: PDFDocEncoding when every character has a code there,
// otherwise FE FF and UTF-16BE. A text whose encoding would begin like a byte-order mark goes to
// UTF-16BE too. The result is the string's content; escape it before writing.
std::string EncodePdfTextString(std::u16string_view text);

// UTF-8 of UTF-16 text (for the system's libraries and tools); a surrogate without its partner
// becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-16 of UTF-8 text from the system's libraries and tools. Not a validator: continuation
// bytes are taken as they come, and a sequence cut short at the end gives what it has.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace vellumor
