// Field value formatting: one table of value, script and shown text over the number, percent,
// date and time forms, then the grouping and first-line helpers.
#include <gtest/gtest.h>

#include <string>

#include "annotations/FieldFormat.h"

using namespace vellumor;

namespace {

// One row of the table: the text typed into the field, the script attached to it and the text to
// be displayed. what only labels a failure.
struct FormatCase {
  const char* what;
  std::u16string value, script, shown;
};

// Number arguments in order: decimals, separator style, negative style, one that is 0 throughout,
// symbol, symbol in front. Decimals are held to 0..15. A comma in the value is read as a decimal
// point, so "1,234.5" is unreadable: the number form then shows just the symbol, the percent form
// zero. Values pass through 32-bit floats: 12345.678 is stored as about 12345.6777, and times 100
// becomes 1234567.75, hence the ",75%". In the row with two calls the percent form wins although
// it stands second in the script, so the order of the formatter's own checks decides.
const FormatCase kCases[] = {
    {"currency before", u"1234.5", u"AFNumber_Format(2, 0, 0, 0, \"$\", true);", u"$1,234.50"},
    {"negative in brackets", u"-1234.5", u"AFNumber_Format(2, 0, 2, 0, \"$\", true);", u"$(1,234.50)"},
    {"negative style 1 keeps the sign", u"-1234.5", u"AFNumber_Format(2, 0, 1, 0, \"$\", true);", u"$-1,234.50"},
    {"currency after", u"1234.5", u"AFNumber_Format(2, 0, 0, 0, \"$\", false);", u"1,234.50$"},
    {"prepend flag any case", u"1234.5", u"AFNumber_Format(2,0,0,0,\"$\", True )", u"$1,234.50"},
    {"euro escape before", u"1234.5", u"AFNumber_Format(2, 0, 0, 0, \"\\u20AC\", true);", u"\u20AC1,234.50"},
    {"euro escape after", u"1234.5", u"AFNumber_Format(2, 0, 0, 0, \" \\u20ac\", false);", u"1,234.50 \u20AC"},
    {"short escape stays", u"1", u"AFNumber_Format(0, 1, 0, 0, \"\\u20A\", false);", u"1\\u20A"},
    {"style 1 no grouping", u"1234.5", u"AFNumber_Format(2, 1, 0, 0, \"\", false);", u"1234.50"},
    {"style 2 swapped", u"1234.5", u"AFNumber_Format(2, 2, 0, 0, \"\", false);", u"1.234,50"},
    {"style 3 comma only", u"1234.5", u"AFNumber_Format(2, 3, 0, 0, \"\", false);", u"1234,50"},
    {"comma decimal value", u"12,5", u"AFNumber_Format(2, 0, 0, 0, \"\", false);", u"12.50"},
    {"grouped value unreadable", u"1,234.5", u"AFNumber_Format(2, 0, 0, 0, \"$\", true);", u"$"},
    {"value trimmed", u"  7 ", u"AFNumber_Format(1, 0, 0, 0, \"\", false);", u"7.0"},
    {"32-bit float digits", u"1234.56", u"AFNumber_Format(6, 1, 0, 0, \"\", false);", u"1234.560059"},
    {"half rounds away from zero", u"2.5", u"AFNumber_Format(0, 0, 0, 0, \"\", false);", u"3"},
    {"negative half", u"-2.5", u"AFNumber_Format(0, 0, 0, 0, \"\", false);", u"-3"},
    {"carry into a new digit", u"999.999", u"AFNumber_Format(2, 0, 0, 0, \"\", false);", u"1,000.00"},
    {"small value", u"0.0042", u"AFNumber_Format(3, 0, 0, 0, \"\", false);", u"0.004"},
    {"tiny value rounds to zero", u"-0.0001", u"AFNumber_Format(2, 0, 0, 0, \"\", false);", u"0.00"},
    {"decimals clamped high", u"1.5", u"AFNumber_Format(1e9, 1, 0, 0, \"\", false);", u"1.500000000000000"},
    {"decimals clamped low", u"1234.4", u"AFNumber_Format(-7, 0, 0, 0, \"\", false);", u"1,234"},
    {"fractional decimals truncated", u"3.14159", u"AFNumber_Format(2.9, 1, 0, 0, \"\", false);", u"3.14"},
    {"unreadable decimals keep the value", u"3.5", u"AFNumber_Format(x, 1, 0, 0, \"\", false);", u"3.5"},
    {"percent", u"0.256", u"AFPercent_Format(1, 0);", u"25.6%"},
    {"percent of empty", u"", u"AFPercent_Format(1, 0);", u"0.0%"},
    {"percent unreadable", u"abc", u"AFPercent_Format(2, 0);", u"0.00%"},
    {"percent grouped and swapped", u"12345.678", u"AFPercent_Format(2, 2);", u"1.234.567,75%"},
    {"percent decimals clamped", u"1", u"AFPercent_Format(99, 1);", u"100.000000000000000%"},
    {"date pattern shown as typed", u"2015-09-17", u"AFDate_FormatEx(\"yyyy-mm-dd\");", u"2015-09-17"},
    {"date number shown as typed", u"2015-09-17", u"AFDate_Format(2);", u"2015-09-17"},
    {"time shown as typed", u" 12:30 ", u"AFTime_FormatEx(\"HH:MM\");", u" 12:30 "},
    {"first listed name decides", u"0.5", u"AFNumber_Format(1,0,0,0,\"\",false); AFPercent_Format(0, 0);", u"50%"},
    {"no bracket after the name", u"1234.5", u"AFNumber_Format", u"1234.5"},
    {"keystroke script untouched", u"1234.5", u"AFNumber_Keystroke(2, 0, 0, 0, \"$\", true);", u"1234.5"},
    {"no script", u"1234.5", u"", u"1234.5"},
    {"missing arguments are empty", u"5", u"AFNumber_Format(1, 0)", u"5.0"},
};

class FieldFormat : public ::testing::TestWithParam<FormatCase> {};

// Also covers scripts that match no form or lack the bracket: the value must come back unchanged,
// including its outer blanks in the time row.
TEST_P(FieldFormat, ShowsTheFormattedValue) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatFFString(c.value, c.script), c.shown) << c.what;
}

// Makes one test per row, so a failing row does not hide the others. The generated names carry
// just the row number, which is why the check prints what.
INSTANTIATE_TEST_SUITE_P(Table, FieldFormat, ::testing::ValuesIn(kCases));

TEST(FieldFormatHelpers, GroupsThousandsOfTheIntegerPart) {
  // The sign must not count as a digit, or "-123.45" would become "-,123.45". Digits after the
  // point are never grouped, as "0.123456" shows, and empty text stays empty.
  const std::pair<std::string, std::string> cases[] = {
      {"1234567", "1,234,567"}, {"-1234.5", "-1,234.5"}, {"-123.45", "-123.45"}, {"123", "123"},
      {"1234", "1,234"},        {"-1234", "-1,234"},     {"", ""},               {"0.123456", "0.123456"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(AddThousandSeparators(in), out) << in;
}

TEST(FieldFormatHelpers, FirstLineEndsAtCrOrLf) {
  EXPECT_EQ(GetFirstLine(u"whole text"), u"whole text");
  // A break at the very start gives an empty first line; it is not skipped in search of text.
  EXPECT_EQ(GetFirstLine(u"\rrest"), u"");
  // Whichever break comes first ends the line, here the LF before the CR.
  EXPECT_EQ(GetFirstLine(u"one\ntwo\rthree"), u"one");
  // For a CR LF pair the cut falls before the CR, so no stray control character stays at the end.
  EXPECT_EQ(GetFirstLine(u"one\r\ntwo"), u"one");
}

}  // namespace
