// The bookkeeping that stops Type3 glyphs drawing themselves: a glyph met again inside itself,
// directly or through other fonts, and nesting past the limit are refused.
#include <gtest/gtest.h>

#include "core/Limits.h"
#include "fonts/Type3Nesting.h"

using namespace vellumor;

TEST(Type3Nesting, GlyphInsideItselfIsRefused) {
  TType3Nesting n;
  TType3Scope outer(n, 2, 0);
  ASSERT_TRUE(outer);
  // Another glyph of the same font is fine, the same glyph again is not.
  {
    TType3Scope other(n, 2, 1);
    EXPECT_TRUE(other);
    TType3Scope again(n, 2, 0);
    EXPECT_FALSE(again);
    EXPECT_EQ(n.Depth(), 2);
  }
  EXPECT_EQ(n.Depth(), 1);
}

TEST(Type3Nesting, LoopThroughOtherFontsIsRefused) {
  TType3Nesting n;
  TType3Scope a(n, 0, 5);
  TType3Scope b(n, 1, 5);
  TType3Scope a2(n, 0, 5);  // font 1's glyph shows font 0's glyph again
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  EXPECT_FALSE(a2);
}

TEST(Type3Nesting, DepthIsLimitedAndRecovers) {
  TType3Nesting n;
  for (int32_t i = 0; i < limits::kMaxType3Depth; ++i) ASSERT_TRUE(n.Enter(i, 0)) << i;
  EXPECT_FALSE(n.Enter(100, 0));
  EXPECT_EQ(n.Depth(), limits::kMaxType3Depth);
  n.Leave();
  EXPECT_TRUE(n.Enter(100, 0));
  for (int32_t i = 0; i <= limits::kMaxType3Depth + 2; ++i) n.Leave();
  EXPECT_EQ(n.Depth(), 0);
  EXPECT_TRUE(n.Enter(0, 0));
}
