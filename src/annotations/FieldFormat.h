// How a form field shows its value: the calls of the standard form-script format functions are
// recognised in the field's format script and applied here, without a script engine. The value
// itself never changes; this is display text for the screen and the saved appearance alike.
#pragma once

#include <string>

namespace vellumor {

// The value as its format script shows it. Number and percent formats are applied; date and time
// formats are recognised and leave the value as it is, as does a script that names none of them.
// Never fails: a step that cannot be done leaves the result as far as it was built.
std::u16string FormatFFString(const std::u16string& value, const std::u16string& script);

// The text up to, not including, its first CR or LF.
std::u16string GetFirstLine(const std::u16string& text);

// A number text with a comma between every three digits of its integer part.
std::string AddThousandSeparators(std::string number);

}  // namespace vellumor
