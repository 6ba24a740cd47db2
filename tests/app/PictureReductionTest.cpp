// One-bit pictures reduced from their packed bits: each pixel the palette colours of its box of
// samples weighed by their count, rows top-down, boxes that do not start on a byte boundary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/PictureReduction.h"

using namespace vellumor;

namespace {

// A one-bit picture whose samples are set where on(x, y) (y from the top).
template <typename On>
dib Bilevel(int32_t w, int32_t h, On on) {
  dib d;
  newdib(d, w, h, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (on(x, y)) setpixel(d, x, y, 1);
  return d;
}

int Grey(const QImage& img, int x, int y) { return qRed(img.pixel(x, y)); }

}  // namespace

TEST(PictureReduction, AveragesEachBoxOfSamples) {
  struct Case {
    const char* what;
    int32_t w, h, tw, th;
    bool (*on)(int32_t x, int32_t y);
    int expected[2][2];  // grey of the four corner pixels: [top, bottom][left, right]
  };
  const Case cases[] = {
      // Top half white (1), bottom black: the top row of the reduced picture is the top rows.
      {"rows top-down", 32, 8, 2, 2, [](int32_t, int32_t y) { return y < 4; }, {{255, 255}, {0, 0}}},
      // Left 3 of every 12 samples set: boxes of 12 start inside bytes (12 = 8 + 4).
      {"boxes across bytes", 24, 4, 2, 2, [](int32_t x, int32_t) { return x % 12 < 3; }, {{64, 64}, {64, 64}}},
      // A checker of single samples averages to mid grey.
      {"checker", 40, 40, 4, 4, [](int32_t x, int32_t y) { return (x + y) % 2 == 0; }, {{128, 128}, {128, 128}}},
      // Uneven boxes: 10 samples into 3 columns (3, 3, 4); the last column is set only in its last sample.
      {"uneven boxes", 10, 2, 3, 1, [](int32_t x, int32_t) { return x == 9; }, {{0, 64}, {0, 64}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dib d = Bilevel(c.w, c.h, c.on);
    ASSERT_NE(d.poi, nullptr);
    const QImage r = ReduceBilevel(d, c.tw, c.th);
    ASSERT_EQ(r.width(), c.tw);
    ASSERT_EQ(r.height(), c.th);
    EXPECT_NEAR(Grey(r, 0, 0), c.expected[0][0], 1);
    EXPECT_NEAR(Grey(r, c.tw - 1, 0), c.expected[0][1], 1);
    EXPECT_NEAR(Grey(r, 0, c.th - 1), c.expected[1][0], 1);
    EXPECT_NEAR(Grey(r, c.tw - 1, c.th - 1), c.expected[1][1], 1);
    FreeDib(d);
  }
}

TEST(PictureReduction, PaletteColoursAndLimits) {
  dib d = Bilevel(16, 16, [](int32_t x, int32_t) { return x < 8; });
  ASSERT_NE(d.poi, nullptr);
  // An image mask's palette may run the other way, and in colour.
  SetDibColor(d, 0, 200, 0, 0);
  SetDibColor(d, 1, 0, 0, 100);
  const QImage r = ReduceBilevel(d, 2, 2);
  ASSERT_FALSE(r.isNull());
  EXPECT_EQ(r.pixel(0, 0) & 0xFFFFFF, 0x000064u);
  EXPECT_EQ(r.pixel(1, 1) & 0xFFFFFF, 0xC80000u);
  // Only pictures at least twice the device size both ways are reduced; other depths never.
  EXPECT_TRUE(WorthReducingBilevel(d, 8, 8));
  EXPECT_FALSE(WorthReducingBilevel(d, 9, 8));
  EXPECT_FALSE(WorthReducingBilevel(d, 0.5, 8));
  dib grey;
  newdib(grey, 16, 16, 8);
  EXPECT_FALSE(WorthReducingBilevel(grey, 2, 2));
  EXPECT_TRUE(ReduceBilevel(grey, 2, 2).isNull());
  // A size larger than the picture keeps the picture's size.
  EXPECT_EQ(ReduceBilevel(d, 40, 40).size(), QSize(16, 16));
  FreeDib(d);
  FreeDib(grey);
}

// Boxes many bytes wide, starting and ending anywhere in a byte, over noise: every pixel is the
// exact rounded share of set samples a plain count of its box gives.
TEST(PictureReduction, WideBoxesCountEverySample) {
  struct Case {
    int32_t w, h, tw, th;
  };
  const Case cases[] = {{1000, 40, 7, 3}, {1003, 17, 3, 2}, {517, 9, 5, 9}, {130, 6, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " into " + std::to_string(c.tw));
    uint32_t v = 99;
    std::vector<uint8_t> on(static_cast<size_t>(c.w) * c.h);
    for (uint8_t& o : on) {
      v = v * 1664525u + 1013904223u;
      o = (v >> 28) < 5;
    }
    dib d = Bilevel(c.w, c.h, [&](int32_t x, int32_t y) { return on[static_cast<size_t>(y) * c.w + x] != 0; });
    ASSERT_NE(d.poi, nullptr);
    const QImage r = ReduceBilevel(d, c.tw, c.th);
    ASSERT_EQ(r.size(), QSize(c.tw, c.th));
    for (int32_t ty = 0; ty < c.th; ++ty)
      for (int32_t tx = 0; tx < c.tw; ++tx) {
        const int32_t x0 = tx * c.w / c.tw, x1 = (tx + 1) * c.w / c.tw, y0 = ty * c.h / c.th, y1 = (ty + 1) * c.h / c.th;
        uint64_t k = 0;
        for (int32_t y = y0; y < y1; ++y)
          for (int32_t x = x0; x < x1; ++x) k += on[static_cast<size_t>(y) * c.w + x];
        const uint64_t n = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
        EXPECT_EQ(Grey(r, tx, ty), static_cast<int>((k * 255 + n / 2) / n)) << tx << "," << ty;
      }
    FreeDib(d);
  }
}
