// Resizing keeps depth and palette and samples the nearest pixel above and left; enlarging a
// 24-bit picture interpolates; shrinking follows the percentage and then the width and height
// limits, with sizes worked out in 64 bits.
#include "images/PictureResize.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumor {
namespace {

// Distinct values everywhere: palette pictures cycle through their indexes, others through colours.
dib Pattern(int32_t w, int32_t h, int32_t bits) {
  dib d;
  newdib(d, w, h, bits);
  if (bits <= 8)
    for (int32_t i = 0; i < (1 << bits); ++i) SetDibColor(d, i, static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), 7);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = static_cast<uint32_t>(x * 31 + y * 17);
      setpixel(d, x, y, bits <= 8 ? v % (1u << bits) : (v & 0xF8) | (v * 7 & 0xF8) << 8 | (x & 0xF8) << 16);
    }
  return d;
}

TEST(PictureResize, NearestSamplingAtEveryDepth) {
  for (int32_t bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    const dib source = Pattern(37, 23, bits);
    // The same size copies every pixel; halving takes every second pixel of every second row,
    // starting with the first; 16 and 32 bits keep their pixels too.
    for (auto [w, h] : {std::pair{37, 23}, std::pair{18, 11}, std::pair{5, 40}}) {
      dib d = source;
      ResizeDIB(d, w, h, false);
      ASSERT_NE(d.poi, nullptr);
      EXPECT_NE(d.poi, source.poi);
      EXPECT_EQ(DibBitCount(d), bits);
      ASSERT_EQ(DibWidth(d), w);
      ASSERT_EQ(DibHeight(d), h);
      const int64_t sx = 37 * 1024 / w, sy = 23 * 1024 / h;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          ASSERT_EQ(getpixel(d, x, y), getpixel(source, static_cast<int32_t>(x * sx >> 10), static_cast<int32_t>(y * sy >> 10)))
              << x << ", " << y;
      if (bits <= 8)
        for (int32_t i = 0; i < (1 << bits); ++i) {
          ASSERT_EQ(d.pal.rgb0[i].peRed, source.pal.rgb0[i].peRed) << "palette entry " << i;
          ASSERT_EQ(d.pmi->bmiColors[i].rgbGreen, source.pmi->bmiColors[i].rgbGreen) << "colour table entry " << i;
        }
    }
  }
}

TEST(PictureResize, SizesBelowOneBecomeOneAndEmptyPicturesStayEmpty) {
  dib d = Pattern(10, 10, 24);
  ResizeDIB(d, 0, -5, true);
  EXPECT_EQ(DibWidth(d), 1);
  EXPECT_EQ(DibHeight(d), 1);
  dib empty;
  ResizeDIB(empty, 10, 10, true);
  EXPECT_EQ(empty.poi, nullptr);
}

TEST(PictureResize, EnlargingTrueColourInterpolates) {
  // A plain white area stays white; a ramp from 0 to 200 gets values in between; the last row and
  // column read no further than the picture (the sanitizer watches).
  dib white;
  newdib(white, 3, 3, 24);
  std::fill(white.poi, white.poi + white.bytew * 3, uint8_t{255});
  ResizeDIB(white, 10, 7, true);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(getpixel(white, x, y), 0xFFFFFFu) << x << ", " << y;

  dib ramp;
  newdib(ramp, 2, 1, 24);
  setpixel(ramp, 1, 0, 200 | 200 << 8 | 200 << 16);
  dib nearest = ramp;
  ResizeDIB(ramp, 4, 1, true);
  EXPECT_EQ(getpixel(ramp, 0, 0) & 255, 0u);
  EXPECT_EQ(getpixel(ramp, 1, 0) & 255, 100u);  // halfway: 200 x 512 / 1024
  EXPECT_EQ(getpixel(ramp, 2, 0) & 255, 200u);
  EXPECT_EQ(getpixel(ramp, 3, 0) & 255, 200u);  // the last column repeats
  ResizeDIB(nearest, 4, 1, false);
  EXPECT_EQ(getpixel(nearest, 1, 0), 0u) << "without interpolation the nearest pixel";
  // Growing in one direction only samples.
  dib wide = Pattern(4, 4, 24);
  const dib before = wide;
  ResizeDIB(wide, 8, 2, true);
  EXPECT_EQ(getpixel(wide, 3, 1), getpixel(before, 1, 2));
}

TEST(PictureResize, WidePicturesSampleBeyondThirtyTwoBits) {
  // 3,000,000 columns halved: the source position of column k is k x 2048 / 1024, past 2^32 for
  // the right half.
  constexpr int32_t kWidth = 3'000'000;
  dib d;
  newdib(d, kWidth, 2, 1);
  ASSERT_NE(d.poi, nullptr);
  for (int32_t x = 2'800'000; x < kWidth; x += 3) setpixel(d, x, 0, 1);
  const dib source = d;
  ResizeDIB(d, kWidth / 2, 1, true);
  ASSERT_EQ(DibWidth(d), kWidth / 2);
  for (int32_t k = 1'400'000; k < kWidth / 2; ++k) ASSERT_EQ(getpixel(d, k, 0), getpixel(source, 2 * k, 0)) << k;
}

TEST(PictureResize, ShrinkingTakesThePercentageThenTheLimits) {
  struct Case {
    int32_t w, h;
    TShrinkSettings s;
    int32_t ew, eh;
  } cases[] = {
      {8000, 2000, {50, false, 0}, 4000, 1000},
      {8000, 2000, {50, true, 3500}, 3500, 875},
      {2000, 8000, {50, true, 3500}, 875, 3500},
      {8000, 8000, {100, true, 3500}, 3500, 3500},
      {300, 200, {100, false, 10}, 300, 200},   // nothing asked
      {300, 200, {100, true, 400}, 300, 200},   // within the limit
      {300, 200, {0, false, 0}, 1, 1},          // nothing left of either side
      {300, 200, {-70, false, 0}, 1, 1},
      {300, 200, {100, true, 0}, 1, 1},         // a limit below 1 counts as 1
      {3, 5000, {100, true, 2000}, 1, 2000},    // the narrow side keeps at least a pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at " + std::to_string(c.s.reducerate) + " %");
    dib d;
    newdib(d, c.w, c.h, 8);
    ShrinkDIB(d, c.s);
    EXPECT_EQ(DibWidth(d), c.ew);
    EXPECT_EQ(DibHeight(d), c.eh);
    EXPECT_EQ(DibBitCount(d), 8);
  }
}

}  // namespace
}  // namespace vellumor
