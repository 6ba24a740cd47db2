// The search rules case by case: the replace inside a run's joined text (both passes), the
// price rule, the two wildcard matchers, the page-source byte replace and the field-value replace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textedit/SearchReplace.h"

using namespace vellumor;

namespace {

// Runs tables of inputs through the search functions and checks both what is left in the text and
// what is returned. The text and price tables go through one entry point, SuchundErsetz, which
// edits its string in place and reports whether it wrote; a rule with prices set asks for the
// price treatment. The wildcard matchers only answer questions about a text, while ReplaceBytes
// and ReplaceExact edit in place and return a count. Rows start from a fresh string and rule, so
// nothing carries over between them.
struct RuleCase {
  const char16_t* text;
  const char16_t* search;
  const char16_t* replacement;
  const char16_t* expected;
  // The expected return value, checked apart from the text: a rule that finds nothing must return
  // false as well as leave the text alone.
  bool written;
};

TEST(SearchRule, ReplacesInsideAndAcrossOperands) {
  const RuleCase cases[] = {
      {u"abab", u"ab", u"cd", u"cdcd", true},
      {u"aaaa", u"aa", u"b", u"bb", true},
      // The replacement is never searched again.
      {u"0", u"0", u"000", u"000", true},
      {u"abc", u"ABC", u"x", u"x", true},
      {u"aBc", u"abc", u"x", u"x", true},
      {u"\u00e9", u"\u00c9", u"x", u"\u00e9", false},
      {u"bad BED", u"b?d", u"_", u"_ _", true},
      // "?" replaces every character, separators included.
      {u"ab\u2194c", u"?", u"x", u"xxxx", true},
      // No match inside one operand: the second pass crosses the separator and keeps it.
      {u"ab\u2194cd", u"bc", u"XY", u"aXY\u2194d", true},
      {u"He\u2194llo\u2194 World", u"hello w", u"Bye w", u"Bye w\u2194\u2194orld", true},
      {u"nothing", u"xyz", u"q", u"nothing", false},
      // An empty search text changes nothing and writes nothing back.
      {u"text", u"", u"q", u"text", false},
  };
  for (const RuleCase& c : cases) {
    std::u16string s = c.text;
    TSearchRule rule;
    rule.search = c.search;
    rule.replacement = c.replacement;
    // Subtracting the array gives the row's index for the failure message. It works because c is a
    // reference into the array; a copy would make it meaningless.
    EXPECT_EQ(SuchundErsetz(s, rule), c.written) << &c - cases;
    EXPECT_EQ(s, std::u16string(c.expected)) << &c - cases;
  }
}

TEST(SearchRule, PricesKeepTwoDecimalsInDoublePrecision) {
  struct PriceCase {
    const char16_t* text;
    bool comma;
    double factor;
    const char16_t* expected;  // nullptr: no price, unchanged
  };
  // 19,99 times 1.1 is 21,989 and comes out as 21,99, so the product is rounded, not cut. Spaces
  // around the price stay, a separator inside it goes, and ",50" counts as 0,50.
  const PriceCase cases[] = {
      {u"19,99", true, 1.1, u"21,99"},
      {u"5,-", true, 1.1, u"5,50"},
      {u" 19,00 ", true, 1.1, u" 20,90 "},
      {u"1234567,89", true, 1, u"1234567,89"},
      {u"19\u2194,99", true, 1, u"19,99"},
      {u",50", true, 2, u"1,00"},
      {u"19.99", false, 2, u"39.98"},
      {u"1.234,56", true, 1.1, nullptr},
      {u"19,9", true, 1.1, nullptr},
      {u"-19,00", true, 1.1, nullptr},
      {u"19,00", false, 1.1, nullptr},
      {u"   ", true, 1.1, nullptr},
      {u",-", true, 1.1, nullptr},
      {u"12", true, 1.1, nullptr},
  };
  for (const PriceCase& c : cases) {
    std::u16string s = c.text;
    TSearchRule rule;
    rule.prices = true;
    rule.usecomma = c.comma;
    rule.multiplier = c.factor;
    const bool written = SuchundErsetz(s, rule);
    EXPECT_EQ(written, c.expected != nullptr);
    // The null test must come first: building a std::u16string from a null pointer is undefined.
    EXPECT_EQ(s, std::u16string(c.expected ? c.expected : c.text));
  }
}

TEST(SearchRule, WildcardMatchers) {
  // The pattern may match anywhere inside the text: here from the second letter to the fourth.
  EXPECT_TRUE(CompareWildString(u"A*B", u"XAYBZ"));
  EXPECT_FALSE(CompareWildString(u"A*B", u"BA"));
  EXPECT_TRUE(CompareWildString(u"", u"anything"));
  EXPECT_TRUE(CompareWildString(u"", u""));
  EXPECT_TRUE(CompareWildString(u"B?D", u"ABCDE"));
  EXPECT_FALSE(CompareWildString(u"B?D", u"BD"));
  EXPECT_FALSE(CompareWildString(u"abc", u"ABC"));  // exact: callers upper-case both sides
  EXPECT_TRUE(CompareWildString(u"A*B*C*D*E*F", u"xAxBxCxDxExFx"));
  // Seven stars: the ninth star of the pattern is reached once the first six matched.
  EXPECT_THROW(CompareWildString(u"A*B*C*D*E*F*G*H", u"ABCDEFGH"), TWildcardError);
  try {
    CompareWildString(u"*******", u"x");
    // Reached when nothing was thrown; without it a missing exception would pass unnoticed.
    FAIL();
  } catch (const TWildcardError& e) {
    EXPECT_EQ(std::string(e.what()), "CompareWildString(*******, x)\r\ntoo many levels of '*'");
  }

  // Positions count from one, which leaves 0 for "no match". An empty pattern is found at 1 if
  // there is text, but gives 0 in an empty one.
  EXPECT_EQ(poswildcard(u"B?D", u"ABCDE"), 2);
  EXPECT_EQ(poswildcard(u"XY", u"X"), 0);
  EXPECT_EQ(poswildcard(u"", u"A"), 1);
  EXPECT_EQ(poswildcard(u"", u""), 0);
  EXPECT_EQ(poswildcard(u"DE", u"ABCDE"), 4);
  EXPECT_EQ(poswildcard(u"de", u"ABCDE"), 0);
}

TEST(SearchRule, SourceBytesAndFieldValues) {
  struct ByteCase {
    std::string content;
    std::u16string search, replacement;
    std::string expected;
    // Hits are counted even if the bytes stay the same: Tf for Tf gives 1.
    size_t count;
  };
  const ByteCase cases[] = {
      {"a\nb\nc", u"\n", u"\r\n", "a\r\nb\r\nc", 2},
      {"aa", u"a", u"ba", "baba", 2},
      {"/F1 12 Tf", u"Tf", u"Tf", "/F1 12 Tf", 1},
      {"(\xe9) Tj", u"\u00e9", u"e", "(e) Tj", 1},
      {"(x) Tj", u"\u0100", u"y", "(x) Tj", 0},     // above 255: never matches
      {"(x) Tj", u"x", u"\u0141", "(A) Tj", 1},      // written as its low byte (0x41)
      {"(x) Tj", u"", u"y", "(x) Tj", 0},
  };
  for (const ByteCase& c : cases) {
    std::vector<uint8_t> bytes(c.content.begin(), c.content.end());
    EXPECT_EQ(ReplaceBytes(bytes, c.search, c.replacement), c.count) << c.content;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected);
  }

  std::u16string value = u"ABC abc abcabc";
  // Case matters, so ABC stays; the lone abc and the adjacent pair make three.
  EXPECT_EQ(ReplaceExact(value, u"abc", u"x"), 3u);
  EXPECT_EQ(value, u"ABC x xx");
  std::u16string grow = u"aa";
  // The inserted text holds the search text again, so the search must go on behind it or it would
  // not end.
  EXPECT_EQ(ReplaceExact(grow, u"a", u"aa"), 2u);
  EXPECT_EQ(grow, u"aaaa");
  std::u16string empty = u"abc";
  EXPECT_EQ(ReplaceExact(empty, u"", u"x"), 0u);
  EXPECT_EQ(empty, u"abc");
}

TEST(SearchRule, SpellCheckWordsAndNumbers) {
  EXPECT_EQ(SpellCheckWords(u"Don't (stop), \u201Enow\u201C 12.50!"),
            (std::vector<std::u16string>{u"Don't", u"stop", u"now", u"12", u"50"}));
  EXPECT_EQ(SpellCheckWords(u"well-known\uFFFFword"), (std::vector<std::u16string>{u"well-known", u"word"}));
  EXPECT_TRUE(IsNumberLikeWord(u"(12)"));
  EXPECT_TRUE(IsNumberLikeWord(u"19.99"));
  EXPECT_TRUE(IsNumberLikeWord(u""));
  EXPECT_FALSE(IsNumberLikeWord(u"12a"));
}

}  // namespace
