// Image sample conversion: one case per rule, the buffer bounds, 16-bit samples.
#include "images/ImageSamples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumor {
namespace {

using Bytes = std::vector<uint8_t>;

// A converter that shows what it was given: red = C, green = M, blue = Y + K (the tests keep
// one of Y and K at 0 where it matters).
void ShowInks(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = c, g = m, b = static_cast<uint8_t>(y + k);
}

// Memory bytes of picture line y (from the top), `n` of them.
Bytes Line(const dib& d, int32_t y, size_t n) {
  const uint8_t* row = DibRow(d, DibHeight(d) - 1 - y);
  return Bytes(row, row + n);
}

struct Rule {
  const char* what;
  int32_t comps, bpp, width, height;
  bool readcolorspace;
  Bytes samples;
  int32_t bits;        // bit count of the picture made
  Bytes top, bottom;   // memory bytes of the first and last picture lines
};

TEST(ImageSamples, EachRuleMakesItsPicture) {
  const Rule rules[] = {
      {"4 components, 2 bits: v x 85 through the converter", 4, 2, 2, 1, false, {0b11000001, 0b00100000}, 24,
       {85, 0, 255, 0, 170, 0}, {85, 0, 255, 0, 170, 0}},
      {"3 components, 2 bits: v x 85", 3, 2, 2, 1, false, {0b11011000, 0b01110000}, 24,
       {170, 85, 255, 255, 85, 0}, {170, 85, 255, 255, 85, 0}},
      // Three pixels at 4 bits each: rows of 2 bytes, the last pixel in the high nibble.
      {"4 components, 1 bit: 255 per set bit", 4, 1, 3, 2, false, {0b10000100, 0b00010000, 0b00000000, 0b10000000}, 24,
       {0, 0, 255, 0, 255, 0, 255, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 255}},
      // Pixel 2 of eight is bits 6, 7 and 8: it spans two bytes.
      {"3 components, 1 bit, across a byte boundary", 3, 1, 3, 1, false, {0b00000011, 0b00000000}, 24,
       {0, 0, 0, 0, 0, 0, 0, 255, 255}, {0, 0, 0, 0, 0, 0, 0, 255, 255}},
      {"4 components, 8 bits: C, M, Y, K through the converter", 4, 8, 1, 1, false, {10, 20, 30, 40}, 24,
       {70, 20, 10}, {70, 20, 10}},
      {"3 components, 8 bits: blue, green, red in memory", 3, 8, 2, 1, false, {10, 20, 30, 40, 50, 60}, 24,
       {30, 20, 10, 60, 50, 40}, {30, 20, 10, 60, 50, 40}},
      {"a buffer of width x height x 3 bytes is RGB whatever it says", 1, 8, 2, 2, false,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 24, {3, 2, 1, 6, 5, 4}, {9, 8, 7, 12, 11, 10}},
      {"1 bit: rows copied, bottom-up", 1, 1, 10, 2, false, {0xA5, 0xC0, 0x0F, 0x40}, 1, {0xA5, 0xC0}, {0x0F, 0x40}},
      {"1 component, 2 bits: v x 85", 1, 2, 4, 1, false, {0b00011011}, 8, {0, 85, 170, 255}, {0, 85, 170, 255}},
      {"1 component, 2 bits, for a colour space: the index", 1, 2, 4, 1, true, {0b00011011}, 8, {0, 1, 2, 3}, {0, 1, 2, 3}},
      {"1 component, 4 bits: v x 17", 1, 4, 3, 1, false, {0x0F, 0x80}, 8, {0, 255, 136}, {0, 255, 136}},
      {"1 component, 4 bits, for a colour space: the index", 1, 4, 3, 1, true, {0x0F, 0x80}, 8, {0, 15, 8}, {0, 15, 8}},
      {"3 components, 4 bits: v x 17", 3, 4, 1, 1, false, {0x1F, 0x80}, 24, {136, 255, 17}, {136, 255, 17}},
      {"4 components, 4 bits: v x 17 through the converter", 4, 4, 1, 1, false, {0x12, 0x30}, 24, {51, 34, 17},
       {51, 34, 17}},
      {"1 component, 8 bits: rows copied", 1, 8, 3, 2, false, {1, 2, 3, 4, 5, 6}, 8, {1, 2, 3}, {4, 5, 6}},
      {"an indexed picture at 8 bits keeps its indexes", 1, 8, 2, 1, true, {200, 7}, 8, {200, 7}, {200, 7}},
      {"16-bit grey: the high bytes", 1, 16, 2, 1, false, {0x12, 0x34, 0xAB, 0xCD}, 8, {0x12, 0xAB}, {0x12, 0xAB}},
      {"16-bit RGB: the high bytes", 3, 16, 1, 1, false, {1, 99, 2, 99, 3, 99}, 24, {3, 2, 1}, {3, 2, 1}},
      {"16-bit CMYK: the high bytes", 4, 16, 1, 1, false, {10, 1, 20, 1, 30, 1, 0, 1}, 24, {30, 20, 10}, {30, 20, 10}},
  };
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.what);
    Bytes buf = r.samples;
    dib d;
    InterPretPicData(buf.data(), static_cast<int64_t>(buf.size()), r.comps, r.bpp, r.width, r.height, d,
                     r.readcolorspace, false, ShowInks);
    ASSERT_NE(d.poi, nullptr);
    EXPECT_EQ(DibWidth(d), r.width);
    EXPECT_EQ(DibHeight(d), r.height);
    EXPECT_EQ(DibBitCount(d), r.bits);
    EXPECT_EQ(Line(d, 0, r.top.size()), r.top);
    EXPECT_EQ(Line(d, r.height - 1, r.bottom.size()), r.bottom);
    EXPECT_EQ(buf, r.samples) << "the caller's buffer is left alone";
    if (r.bits == 8) { EXPECT_EQ(d.pal.rgb0[255].peRed, 255) << "grey ramp: the largest sample is white"; }
  }
}

TEST(ImageSamples, OneBitDataInvertedInTheCallersBuffer) {
  Bytes buf = {0xF0, 0x0F};
  dib d;
  InterPretPicData(buf.data(), 2, 1, 1, 8, 2, d, false, true, ShowInks);
  ASSERT_EQ(DibBitCount(d), 1);
  EXPECT_EQ(buf, (Bytes{0x0F, 0xF0})) << "inverted in place";
  EXPECT_EQ(Line(d, 0, 1), Bytes{0x0F});
  EXPECT_EQ(d.pal.rgb0[0].peRed, 0) << "0 bits black";
  EXPECT_EQ(d.pal.rgb0[1].peRed, 255) << "1 bits white";
}

// Each layout with a buffer one row short (and half a row): the missing rows stay 0 and nothing
// past the buffer is read. The buffers are exactly sized heap blocks, so the address sanitizer
// sees any read beyond them.
TEST(ImageSamples, RowsAreReadOnlyAsFarAsTheBufferHolds) {
  struct Layout {
    int32_t comps, bpp;
    int64_t rowBytes;  // for a width of 5
  };
  const Layout layouts[] = {{4, 2, 5}, {3, 2, 4}, {4, 1, 3}, {3, 1, 2}, {4, 8, 20}, {3, 8, 15}, {1, 1, 1},
                            {1, 2, 2}, {1, 4, 3}, {3, 4, 8}, {4, 4, 10}, {3, 16, 30}, {1, 16, 10}};
  for (const Layout& l : layouts) {
    for (int64_t extra : {int64_t{0}, l.rowBytes / 2}) {
      SCOPED_TRACE(std::to_string(l.comps) + " x " + std::to_string(l.bpp) + " bits, " + std::to_string(extra) +
                   " bytes of a third row");
      Bytes buf(static_cast<size_t>(2 * l.rowBytes + extra), 0xFF);
      dib d;
      InterPretPicData(buf.data(), static_cast<int64_t>(buf.size()), l.comps, l.bpp, 5, 3, d, false, false,
                       CmykToRgbPlain);
      ASSERT_NE(d.poi, nullptr);
      // Line 2 (the bottom one, memory row 0) was not in the buffer.
      for (int64_t i = 0; i < d.bytew; ++i) ASSERT_EQ(d.poi[i], 0) << "byte " << i;
    }
  }
  // The copying rule refuses a buffer smaller than one byte per pixel.
  Bytes twelve(12, 9);
  dib d;
  InterPretPicData(twelve.data(), 12, 1, 8, 4, 4, d, false, false, CmykToRgbPlain);
  ASSERT_NE(d.poi, nullptr);
  EXPECT_EQ(DibBitCount(d), 8);
  for (int64_t i = 0; i < d.bytew * 4; ++i) ASSERT_EQ(d.poi[i], 0);
}

TEST(ImageSamples, PicturesThatCannotBeMade) {
  Bytes buf(64, 1);
  struct Case {
    const char* what;
    int32_t comps, bpp, width, height;
    int64_t len;
  };
  const Case cases[] = {
      {"no width", 1, 8, 0, 4, 64},
      {"negative height", 1, 8, 4, -4, 64},
      {"5 bits per sample", 1, 5, 4, 4, 64},
      {"beyond the decoded-stream cap", 3, 8, 1 << 20, 1 << 20, 64},
  };
  for (const Case& c : cases) {
    dib d;
    InterPretPicData(buf.data(), c.len, c.comps, c.bpp, c.width, c.height, d, false, false, CmykToRgbPlain);
    EXPECT_EQ(d.poi, nullptr) << c.what;
  }
  // No buffer at all: an empty picture, never a read.
  dib d;
  InterPretPicData(nullptr, 100, 3, 8, 2, 2, d, false, false, CmykToRgbPlain);
  ASSERT_NE(d.poi, nullptr);
  EXPECT_EQ(getpixel(d, 0, 0), 0u);
}

}  // namespace
}  // namespace vellumor
