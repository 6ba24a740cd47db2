// Reduction to one bit: every depth but 1 is dithered into a black-and-white picture of the same
// size; 16- and 32-bit pictures go through 24 bits.
#include "convert/DepthReduction.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumor {
namespace {

int64_t WhitePixels(const dib& d) {
  int64_t n = 0;
  for (int32_t y = 0; y < DibHeight(d); ++y)
    for (int32_t x = 0; x < DibWidth(d); ++x) n += getpixel(d, x, y);
  return n;
}

TEST(DepthReduction, EveryDepthBecomesBlackAndWhite) {
  // A mid grey comes back as a mixed pattern of about as many white pixels as black ones; a white
  // picture stays all white, at every depth.
  for (int32_t bits : {4, 8, 16, 24, 32}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    for (uint8_t level : {uint8_t{128}, uint8_t{255}}) {
      dib d;
      newdib(d, 40, 30, bits);
      if (bits <= 8) SetDibColor(d, 0, level, level, level);
      else if (bits == 16) {
        // 5 bits a channel: 0x7FFF is the lightest (248), 0x4210 a mid grey (128).
        const uint16_t v = level == 255 ? 0x7FFF : 0x4210;
        for (int64_t i = 0; i + 1 < d.bytew * 30; i += 2) d.poi[i] = static_cast<uint8_t>(v), d.poi[i + 1] = static_cast<uint8_t>(v >> 8);
      } else {
        std::fill(d.poi, d.poi + d.bytew * 30, level);
      }
      ReduceDibDepth(d, 1);
      ASSERT_EQ(DibBitCount(d), 1);
      ASSERT_EQ(DibWidth(d), 40);
      ASSERT_EQ(DibHeight(d), 30);
      EXPECT_EQ(d.pal.rgb0[0].peRed, 0) << "entry 0 black";
      EXPECT_EQ(d.pal.rgb0[1].peRed, 255) << "entry 1 white";
      const int64_t white = WhitePixels(d);
      if (level == 255 && bits != 16) EXPECT_EQ(white, 1200);
      else if (level == 255) EXPECT_GT(white, 1100) << "248 is nearly white";
      else EXPECT_NEAR(static_cast<double>(white), 600.0, 30.0);
    }
  }
}

TEST(DepthReduction, OneBitAndOtherTargetsStayAsTheyWere) {
  dib one;
  newdib(one, 5, 5, 1);
  uint8_t* const pixels = one.poi;
  ReduceDibDepth(one, 1);
  EXPECT_EQ(one.poi, pixels);
  dib eight;
  newdib(eight, 5, 5, 8);
  for (int32_t bits : {0, -1, 4, 8}) {
    uint8_t* const before = eight.poi;
    ReduceDibDepth(eight, bits);
    EXPECT_EQ(eight.poi, before) << bits;
    EXPECT_EQ(DibBitCount(eight), 8);
  }
  dib empty;
  ReduceDibDepth(empty, 1);
  EXPECT_EQ(empty.poi, nullptr);
}

}  // namespace
}  // namespace vellumor
