// Literal-string helpers: delimiters and continuations, escapes, byte-order-marked UTF-16BE.
#include "fonts/LiteralStrings.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <string>

using namespace std::string_literals;

namespace vellumor {
namespace {

std::string Show(const std::u16string& s) { return testsupport::ShowUtf16(s); }

struct Case {
  std::u16string in;
  std::u16string out;
};

TEST(LiteralStrings, StripLiteralParens) {
  const Case cases[] = {
      {u"(ab\\\r\n\ncd)", u"abcd"},
      {u"ab)", u"ab)"},               // no leading parenthesis: unchanged
      {u"(", u"("},                   // a lone parenthesis: unchanged
      {u"()", u""},
      {u"(ab", u"ab"},
      {u"", u""},
      {u"(a\\b\\)", u"a\\b\\"},       // other backslashes stay
      {u"(a\\\rb\\\nc)", u"abc"},
      {u"(a\\)", u"a\\"},
      {u"(a\\", u"a\\"},              // final backslash is copied
      {u"(a\r\nb)", u"a\r\nb"},       // line ends without backslash stay
      {u"((x))", u"(x)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(StripLiteralParens(c.in)), Show(c.out)) << Show(c.in);
    EXPECT_EQ(Show(ohneklammerW(c.in)), Show(c.out)) << Show(c.in);
  }
}

TEST(LiteralStrings, KonvertSlashResolvesEscapes) {
  const Case cases[] = {
      {u"\\(", u"("},
      {u"a\\)b", u"a)b"},
      {u"\\101\\102", u"AB"},
      {u"\\0\\0", u"\uFFFF\uFFFF"},
      {u"\\53x", u"+x"},
      {u"\\7", u"\u0007"},
      {u"\\q", u"q"},
      {u"\\\\", u"\\"},
      {u"\\777", u"\u01FF"},
      {u"\\n\\r\\t\\b\\f", u"\n\r\t\b\f"},
      {u"\\1234", u"S4"},                // three digits at most
      {u"\\12\\101", u"\nA"},            // a backslash ends an octal escape and starts another
      {u"\\000", u"\uFFFF"},
      {u"ab\\", u"ab"},                  // lone backslash at the end
      {u"\\\n", u"\n"},                  // line end after backslash is kept
      {u"\\8", u"8"},
      {u"\\18", u"\u00018"},
      {u"plain \u20AC", u"plain \u20AC"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(konvertSlash(c.in)), Show(c.out)) << Show(c.in);
}

TEST(LiteralStrings, KonverttoWideReadsByteOrderMarkedPairs) {
  const Case cases[] = {
      {u"\u00FE\u00FF\u0000\u0041\u0000\u0042"s, u"AB"},
      {u"\u00FE\u00FF\u0000\u0041\u0000"s, u"A"},          // last unpaired unit ignored
      {u"\u00FE\u00FF\u0000\u0000"s, u"\uFFFF"},
      {u"\u00FE\u00FF\uFFFF\u0041", u"A"},                // U+FFFF counts as a zero byte
      {u"\u00FE\u00FF\u00D8\u003D\u00DE\u0000"s, u"\U0001F600"},
      {u"\u00FE\u00FF\u0120\u00AC", u"\u20AC"},           // only the high unit's low byte counts
      {u"\u00FE\u00FF", u""},
      {u"\u00FE", u"\u00FE"},
      {u"\u00FF\u00FE\u0041\u0000"s, u"\u00FF\u00FE\u0041\u0000"s},  // little-endian mark: unchanged
      {u"AB", u"AB"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(konverttoWide(c.in)), Show(c.out)) << Show(c.in);
}

}  // namespace
}  // namespace vellumor
