// Byte text in Windows code pages to UTF-16.
#include <gtest/gtest.h>

#include "core/CodePages.h"

using namespace vellumor;

TEST(CodePages, BytesBecomeUnicode) {
  struct Case {
    int32_t codepage;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {1252, "a\x80\x9f", u"a\u20AC\u0178"},
      {932, "\x82\xa0" "A", u"\u3042A"},
      {936, "\xc4\xe3", u"\u4F60"},
      {950, "\xa4\x40", u"\u4E00"},
      {949, "\xb0\xa1", u"\uAC00"},
      {1251, "\xc0", u"\u0410"},
      {932, "\x82", u"?"},         // a lead byte without its trail
      {4711, "\x80", u"\u20AC"},   // an unknown code page reads as Windows-1252
      {932, "", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(MultiByteToWide(c.codepage, c.bytes), c.text) << c.codepage;
}
