// The texts of document scripts: how a script's stored bytes read in the editor and back, and the
// two ready-made scripts (a message at opening, an expiration date).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/NameTrees.h"

namespace vellumor {

// The whole script as text. A script read from a string holds UTF-16 units (its zero unit ends
// it); one read from a stream, added or edited holds a PDF text string (UTF-16BE after FE FF,
// UTF-8 after EF BB BF, else PDFDocEncoding). Zero characters inside stay.
std::u16string ScriptEditText(const TNamedStream& entry);
// The bytes an edited script is stored with: a PDF text string, so no character is lost.
std::vector<uint8_t> ScriptBytes(std::u16string_view text);

// The body of a JavaScript string literal for text: backslash and double quote escaped, every
// line end (CR LF, LF or CR) as \n, control characters and characters that Windows-1252 lacks as
// \uXXXX.
std::u16string JavaScriptStringBody(std::u16string_view text);
// this.app.alert("message",3,0); for the lines of a message.
std::u16string MessageScript(std::u16string_view message);
// The English name of month 1 to 12; empty for other numbers.
std::u16string EnglishMonthName(int month);
// The script that shows the message and closes the document once the day has passed.
std::u16string ExpirationScript(std::u16string_view message, int year, int month, int day);

}  // namespace vellumor
