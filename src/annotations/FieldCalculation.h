// Calculated form fields. No script runs: the one standard calculation, AFSimple_Calculate (sum,
// product, average, minimum or maximum of named fields), is found in the script text and done
// here, in 32-bit floats as a form script engine would.
#pragma once

#include <string>

namespace vellumor {

class TDocument;

// Recalculates every field with a simple calculation script and a place in the calculation
// order, in (order, page, list) order, each once, then repaints; clears needtocalcformfields.
// Does nothing at all while calculateon (the window's "Calculate form fields") is off.
void CalculateFormFields(TDocument& form, bool calculateon, bool& needtocalcformfields);
// The result of a calculation script over the current values of all records; empty when the
// script gives no number.
std::u16string InterPretScript(TDocument& form, const std::u16string& s);
// The value of the first record, in page and list order, whose trimmed name is s.
std::u16string GetTextOfField(TDocument& form, const std::u16string& s);

}  // namespace vellumor
