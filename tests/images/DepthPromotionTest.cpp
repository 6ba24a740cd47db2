// Colour-depth promotion: every supported pair keeps each pixel's colour; other pairs do nothing.
#include "images/DepthPromotion.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Random.h"

namespace vellumor {
namespace {

// The colour of pixel (x, y) as red + green x 256 + blue x 65536, through the palette (`pal`,
// red-green-blue) for palette pictures.
uint32_t Colour(const dib& d, int32_t x, int32_t y) {
  const uint32_t v = getpixel(d, x, y);
  if (DibBitCount(d) > 8) return v;
  const PALETTEENTRY& e = d.pal.rgb0[v];
  return e.peRed | e.peGreen << 8 | e.peBlue << 16;
}

// A source picture whose pixels and palette differ everywhere.
dib Source(int32_t bits) {
  dib d;
  newdib(d, 11, 5, bits);
  if (bits <= 8)
    for (int32_t i = 0; i < (1 << bits); ++i)
      SetDibColor(d, i, static_cast<uint8_t>(i * 7 + 1), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 13 + 5));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 11; ++x) {
      const uint32_t v = static_cast<uint32_t>(x * 5 + y * 3);
      if (bits <= 8) setpixel(d, x, y, v % (1u << bits));
      else setpixel(d, x, y, (v * 8) | (v * 3 % 256 * 8 % 256) << 8 | (255 - v) << 16);
    }
  return d;
}

TEST(DepthPromotion, EverySupportedPairKeepsEveryColour) {
  SeedRandom(1);
  const std::pair<int32_t, int32_t> pairs[] = {{4, 1}, {8, 4}, {8, 1}, {24, 1}, {24, 4}, {24, 8}, {24, 16}, {24, 32}};
  for (auto [target, source] : pairs) {
    SCOPED_TRACE(std::to_string(source) + " to " + std::to_string(target));
    dib d = Source(source);
    const dib before = d;  // a copy of the record keeps the old picture alive
    DepthUpTo(d, target);
    ASSERT_NE(d.poi, nullptr);
    EXPECT_EQ(DibBitCount(d), target);
    EXPECT_EQ(DibWidth(d), 11);
    EXPECT_EQ(DibHeight(d), 5);
    EXPECT_NE(d.poi, before.poi);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 11; ++x) ASSERT_EQ(Colour(d, x, y), Colour(before, x, y)) << x << ", " << y;
    if (target == 8)
      for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(d.pal.rgb0[i].peRed, d.pmi->bmiColors[i].rgbRed) << "both palettes agree, entry " << i;
        ASSERT_EQ(d.pal.rgb0[i].peBlue, d.pmi->bmiColors[i].rgbBlue) << "entry " << i;
        const bool filler = source == 4 ? i >= 16 : i >= 1 && i <= 254;
        if (filler) { ASSERT_EQ((d.pal.rgb0[i].peRed | d.pal.rgb0[i].peGreen | d.pal.rgb0[i].peBlue) % 4, 0) << i; }
      }
  }
}

TEST(DepthPromotion, FixedPixelRules) {
  // 4 bits, entry 3 = (10, 20, 30): bytes blue, green, red.
  dib four;
  newdib(four, 2, 1, 4);
  SetDibColor(four, 3, 10, 20, 30);
  setpixel(four, 1, 0, 3);
  DepthUpTo(four, 24);
  EXPECT_EQ(four.poi[3], 30);
  EXPECT_EQ(four.poi[4], 20);
  EXPECT_EQ(four.poi[5], 10);

  // 16 bits: 0x7FFF gives 248 everywhere, 0x001F blue 248 alone.
  dib sixteen;
  newdib(sixteen, 2, 1, 16);
  sixteen.poi[0] = 0xFF, sixteen.poi[1] = 0x7F, sixteen.poi[2] = 0x1F, sixteen.poi[3] = 0x00;
  DepthUpTo(sixteen, 24);
  EXPECT_EQ(std::string(sixteen.poi, sixteen.poi + 6), std::string("\xF8\xF8\xF8\xF8\x00\x00", 6));

  // 32 bits: the fourth byte is dropped.
  dib thirtytwo;
  newdib(thirtytwo, 1, 1, 32);
  thirtytwo.poi[0] = 1, thirtytwo.poi[1] = 2, thirtytwo.poi[2] = 3, thirtytwo.poi[3] = 4;
  DepthUpTo(thirtytwo, 24);
  EXPECT_EQ(std::string(thirtytwo.poi, thirtytwo.poi + 3), "\x01\x02\x03");

  // 1 bit with 0 white and 1 black stays white where the bit is 0, at 24 and at 8 bits.
  for (int32_t target : {24, 8}) {
    dib one;
    newdib(one, 2, 1, 1);
    SetDibColor(one, 0, 255, 255, 255);
    SetDibColor(one, 1, 0, 0, 0);
    setpixel(one, 1, 0, 1);
    DepthUpTo(one, target);
    EXPECT_EQ(Colour(one, 0, 0), 0xFFFFFFu) << target;
    EXPECT_EQ(Colour(one, 1, 0), 0u) << target;
  }
}

TEST(DepthPromotion, OtherPairsChangeNothing) {
  const std::pair<int32_t, int32_t> pairs[] = {{24, 24}, {8, 24}, {8, 8}, {8, 16}, {8, 32}, {16, 8}, {32, 8}, {4, 8}, {4, 24}, {0, 1}};
  for (auto [target, source] : pairs) {
    dib d = Source(source);
    uint8_t* const pixels = d.poi;
    DepthUpTo(d, target);
    EXPECT_EQ(d.poi, pixels) << source << " to " << target;
    EXPECT_EQ(DibBitCount(d), source);
  }
  dib empty;
  DepthUpTo(empty, 24);
  EXPECT_EQ(empty.poi, nullptr);
}

}  // namespace
}  // namespace vellumor
