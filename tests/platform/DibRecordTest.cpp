// The bitmap record: making pictures, sharing between copies, pixel access and drawing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Limits.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {
namespace {

// Every pixel as getpixel returns it, line by line from the top.
std::vector<uint32_t> Pixels(const dib& d) {
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < DibHeight(d); ++y)
    for (int32_t x = 0; x < DibWidth(d); ++x) v.push_back(getpixel(d, x, y));
  return v;
}

// The picture as text, '#' for set pixels, one line per picture line: readable failures.
std::string Art(const dib& d) {
  std::string s;
  for (int32_t y = 0; y < DibHeight(d); ++y) {
    for (int32_t x = 0; x < DibWidth(d); ++x) s += getpixel(d, x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(DibRecord, NewPicturesHaveTheStrideHeaderAndDefaultPalette) {
  struct Case {
    int32_t width, bits;
    int64_t bytew;
  };
  const Case cases[] = {{1, 1, 4}, {33, 1, 8}, {9, 4, 8}, {5, 8, 8}, {3, 16, 8}, {5, 24, 16}, {3, 32, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.bits));
    dib d;
    newdib(d, c.width, 3, c.bits);
    ASSERT_NE(d.poi, nullptr);
    EXPECT_EQ(DibWidth(d), c.width);
    EXPECT_EQ(DibHeight(d), 3);
    EXPECT_EQ(DibBitCount(d), c.bits);
    EXPECT_EQ(DibRowBytes(d), c.bytew);
    EXPECT_EQ(d.pmi->bmiHeader.biSizeImage, c.bytew * 3);
    for (int64_t i = 0; i < c.bytew * 3; ++i) ASSERT_EQ(d.poi[i], 0) << "new pixels start at 0";
    // Both copies of a palette agree.
    const int32_t entries = c.bits <= 8 ? 1 << c.bits : 0;
    EXPECT_EQ(d.pal.num, entries);
    for (int32_t i = 0; i < entries; ++i) {
      EXPECT_EQ(d.pmi->bmiColors[i].rgbRed, d.pal.rgb0[i].peRed);
      EXPECT_EQ(d.pmi->bmiColors[i].rgbBlue, d.pal.rgb0[i].peBlue);
    }
  }
  dib one, eight;
  newdib(one, 8, 1, 1);
  newdib(eight, 8, 1, 8);
  EXPECT_EQ(one.pal.rgb0[0].peRed, 0) << "0 bits show black";
  EXPECT_EQ(one.pal.rgb0[1].peGreen, 255) << "1 bits show white";
  for (int i = 0; i < 256; ++i) ASSERT_EQ(eight.pmi->bmiColors[i].rgbGreen, i) << "grey ramp";
}

TEST(DibRecord, NewdibCopiesGivenColoursIntoBothPalettes) {
  BITMAPINFO colours;
  colours.bmiColors[0] = RGBQUAD{30, 20, 10, 0};
  colours.bmiColors[1] = RGBQUAD{60, 50, 40, 0};
  dib d;
  newdib(d, 4, 4, 1, &colours, 2);
  ASSERT_NE(d.poi, nullptr);
  EXPECT_EQ(d.pal.rgb0[0].peRed, 10);
  EXPECT_EQ(d.pal.rgb0[0].peBlue, 30);
  EXPECT_EQ(d.pmi->bmiColors[1].rgbRed, 40);
  // Colours taken from the record's own header survive its replacement.
  newdib(d, 2, 2, 1, d.pmi, 2);
  ASSERT_NE(d.poi, nullptr);
  EXPECT_EQ(d.pal.rgb0[1].peRed, 40);
}

TEST(DibRecord, ImpossiblePicturesGiveNoPicture) {
  struct Case {
    const char* what;
    int32_t width, height, bits;
  };
  const Case cases[] = {
      {"zero width", 0, 5, 8},
      {"negative height", 5, -5, 8},
      {"bit count 2", 5, 5, 2},
      {"bit count 7", 5, 5, 7},
      // The stride of INT32_MAX pixels at 32 bits needs more than 32 bits to compute.
      {"stride beyond 32 bits", INT32_MAX, 1, 32},
      {"pixels beyond the decoded-stream cap", 1 << 16, 1 << 15, 24},
  };
  for (const Case& c : cases) {
    dib d;
    d.zoom = 7;
    newdib(d, c.width, c.height, c.bits);
    EXPECT_EQ(d.poi, nullptr) << c.what;
    EXPECT_EQ(d.pmi, nullptr) << c.what;
    EXPECT_EQ(DibWidth(d), 0) << c.what;
  }
}

TEST(DibRecord, ReadersOfAnEmptyRecordAndColourCounts) {
  dib empty;
  EXPECT_EQ(DibWidth(empty), 0);
  EXPECT_EQ(DibHeight(empty), 0);
  EXPECT_EQ(DibBitCount(empty), 0);
  EXPECT_EQ(DibColorCount(empty), 1);
  const std::pair<int32_t, int64_t> counts[] = {{1, 2}, {4, 16}, {8, 256}, {16, 65536}, {24, 16777216}, {32, 4294967296}};
  for (auto [bits, count] : counts) {
    dib d;
    newdib(d, 1, 1, bits);
    EXPECT_EQ(DibColorCount(d), count) << bits << " bits";
  }
}

TEST(DibRecord, CopiesShareThePixelsAndFreeDibDropsOnlyOneHold) {
  dib a;
  newdib(a, 4, 4, 24);
  a.zoom = 3;
  dib b = a;
  setpixel(b, 1, 2, 0x123456);
  EXPECT_EQ(getpixel(a, 1, 2), 0x123456u) << "copies see each other's writes";
  EXPECT_EQ(a.poi, b.poi);

  FreeDib(a);
  EXPECT_EQ(a.poi, nullptr);
  EXPECT_EQ(a.pmi, nullptr);
  EXPECT_EQ(a.zoom, 3) << "FreeDib changes nothing else of the record";
  // The other copy still holds the blocks (the address sanitizer checks this read).
  EXPECT_EQ(getpixel(b, 1, 2), 0x123456u);
  EXPECT_EQ(DibWidth(b), 4);
  FreeDib(a);  // again: nothing
  FreeDib(b);
  EXPECT_EQ(b.poi, nullptr);

  // newdib over a shared record leaves the other copy its picture.
  dib c;
  newdib(c, 2, 2, 8);
  dib d = c;
  newdib(c, 3, 3, 24);
  EXPECT_EQ(DibWidth(d), 2);
  EXPECT_EQ(DibBitCount(d), 8);

  // A moved-from record is left without picture, never with pointers it no longer holds.
  dib e = std::move(d);
  EXPECT_EQ(d.poi, nullptr);
  EXPECT_EQ(d.pmi, nullptr);
  EXPECT_EQ(DibWidth(e), 2);
  c = std::move(e);
  EXPECT_EQ(e.poi, nullptr);
  EXPECT_EQ(DibWidth(c), 2);
  std::vector<dib> many(3, c);
  many.resize(300);  // moves the records
  EXPECT_EQ(getpixel(many[2], 1, 1), 0u);
  EXPECT_EQ(DibWidth(many[0]), 2);
}

TEST(DibRecord, PixelValuesAndOrientation) {
  // y = 0 is the top line: the last row in memory.
  dib d;
  newdib(d, 9, 3, 24);
  setpixel(d, 0, 0, 0x030201);  // red 1, green 2, blue 3
  const uint8_t* top = DibRow(d, 2);
  EXPECT_EQ(top[0], 3);
  EXPECT_EQ(top[1], 2);
  EXPECT_EQ(top[2], 1);
  d.poi[0] = 9;  // blue of the bottom-left pixel
  EXPECT_EQ(getpixel(d, 0, 2), 0x090000u);

  struct Case {
    int32_t bits, x;
    uint32_t value;
    int64_t byte;
    uint8_t expected;
  };
  const Case cases[] = {
      {1, 0, 1, 0, 0x80}, {1, 9, 1, 1, 0x40},  {4, 0, 0xA, 0, 0xA0}, {4, 3, 0x5, 1, 0x05},
      {8, 2, 0x7F, 2, 0x7F}, {16, 0, 0x0000F8, 1, 0x7C},  // red 248 -> bits 10-14
      {32, 1, 0x0000FF, 6, 0xFF},                           // red is the third byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, x " + std::to_string(c.x));
    dib p;
    newdib(p, 10, 2, c.bits);
    setpixel(p, c.x, 1, c.value);  // line 1 from the top is memory row 0
    EXPECT_EQ(p.poi[c.byte], c.expected);
    EXPECT_EQ(getpixel(p, c.x, 1), c.value);
  }
  // Outside the picture nothing is read or written.
  setpixel(d, -1, 0, 0xFFFFFF);
  setpixel(d, 9, 0, 0xFFFFFF);
  setpixel(d, 0, 3, 0xFFFFFF);
  EXPECT_EQ(getpixel(d, 9, 0), 0u);
  EXPECT_EQ(getpixel(d, 0, -1), 0u);
  EXPECT_EQ(getpixel(dib{}, 0, 0), 0u);
}

TEST(DibRecord, DrawingPrimitives) {
  dib d;
  newdib(d, 7, 5, 1);
  line(d, 0, 0, 6, 4, 1);
  EXPECT_EQ(Art(d),
            "#......\n"
            ".##....\n"
            "...#...\n"
            "....##.\n"
            "......#\n");

  newdib(d, 6, 4, 1);
  rechteck(d, 4, 2, 1, 0, 1);  // corners in any order, both included
  EXPECT_EQ(Art(d),
            ".####.\n"
            ".#..#.\n"
            ".####.\n"
            "......\n");
  newdib(d, 6, 4, 1);
  recht_filled(d, 1, 1, 3, 2, 1);
  EXPECT_EQ(Art(d),
            "......\n"
            ".###..\n"
            ".###..\n"
            "......\n");

  newdib(d, 9, 9, 1);
  FilledEllipse(d, 0, 0, 8, 8, 1);
  const std::string filled = Art(d);
  EXPECT_EQ(filled.substr(4 * 10, 10), "#########\n") << filled;
  EXPECT_EQ(filled[0], '.') << "corners stay outside";
  newdib(d, 9, 9, 1);
  ellipse(d, 0, 0, 8, 8, 1);
  const std::string ring = Art(d);
  EXPECT_EQ(getpixel(d, 4, 4), 0u) << ring;
  EXPECT_EQ(getpixel(d, 0, 4), 1u) << ring;
  EXPECT_EQ(getpixel(d, 8, 4), 1u) << ring;
  EXPECT_EQ(getpixel(d, 4, 0), 1u) << ring;
  EXPECT_EQ(getpixel(d, 4, 8), 1u) << ring;
  // The outline is connected: every drawn line touches the drawn pixels of the next.
  for (int32_t y = 0; y + 1 < 9; ++y) {
    bool touches = false;
    for (int32_t x = 0; x < 9; ++x)
      for (int32_t dx = -1; dx <= 1; ++dx) touches |= getpixel(d, x, y) && getpixel(d, x + dx, y + 1);
    EXPECT_TRUE(touches) << "line " << y << "\n" << ring;
  }
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 9; ++x)
      if (getpixel(d, x, y)) { EXPECT_EQ(filled[y * 10 + x], '#') << "outline inside the filled shape"; }

  // Far outside coordinates are clipped before any loop: this returns at once.
  newdib(d, 10, 10, 8);
  line(d, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 5);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(getpixel(d, i, i), 5u);
  EXPECT_EQ(getpixel(d, 1, 0), 0u);
  recht_filled(d, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 7);
  ellipse(d, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 7);
  FilledEllipse(d, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 9);
  for (uint32_t v : Pixels(d)) ASSERT_EQ(v, 9u);
  line(dib{}, 0, 0, 5, 5, 1);  // no picture: nothing

  EXPECT_DOUBLE_EQ(power(2, 10), 1024);
  EXPECT_DOUBLE_EQ(power(9, 0.5), 3);
}

}  // namespace
}  // namespace vellumor
