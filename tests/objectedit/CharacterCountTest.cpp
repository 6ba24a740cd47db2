// The characters "Count characters..." counts in a run's shown text: what a reader of the page
// counts (pdftotext spells ligatures out and reads a character outside the first plane as one).
#include <gtest/gtest.h>

#include "textedit/CharacterCount.h"

using vellumor::CountShownCharacters;

TEST(CharacterCount, LigaturesSurrogatesAndBlanks) {
  struct Case {
    std::u16string shown;
    int64_t count, blank;
  } cases[] = {
      {u"", 0, 0},
      {u"plain text", 10, 1},
      {u"\uFB01nd \uFB04ow", 10, 1},             // fi, ffl
      {u"\uFB00\uFB02\uFB03\uFB05\uFB06", 11, 0},  // ff fl ffi ſt st
      {u"\uFB07", 1, 0},                          // past the ligatures: one character
      {u"\U0001F1EE\U0001F1E9 ok", 5, 1},         // two regional indicators, each a pair
      {u"\xD83D", 1, 0},                          // a lone high surrogate is a unit of its own
      {u"\xD83D x", 3, 1},
      {u"a\tb\r\nc\u00A0d", 8, 4},
  };
  for (const Case& c : cases) {
    int64_t blank = -1;
    EXPECT_EQ(CountShownCharacters(c.shown, &blank), c.count) << c.shown.size();
    EXPECT_EQ(blank, c.blank) << c.shown.size();
    EXPECT_EQ(CountShownCharacters(c.shown), c.count);
  }
}
