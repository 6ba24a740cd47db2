// Packed pixels run from the top row down, without row padding, in the order an image stream
// holds them; Deflate gives zlib data that /FlateDecode reads back.
#include "images/PicturePacking.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <string>

#include "core/Filters.h"

namespace vellumor {
namespace {

TEST(PicturePacking, RowsFromTheTopWithoutPadding) {
  // 3 x 2 pixels: rows of 9 bytes stored 12 apart, the top row last in memory.
  dib rgb;
  newdib(rgb, 3, 2, 24);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) setpixel(rgb, x, y, static_cast<uint32_t>(10 * (3 * y + x) + 1) | 7u << 8 | 200u << 16);
  std::vector<uint8_t> out;
  ASSERT_TRUE(PackRgb(rgb, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 7, 200, 11, 7, 200, 21, 7, 200, 31, 7, 200, 41, 7, 200, 51, 7, 200}));
  ASSERT_TRUE(PackCmyk(rgb, RgbToCmykPlain, out));
  ASSERT_EQ(out.size(), 24u);
  uint8_t c, m, y, k;
  RgbToCmykPlain(1, 7, 200, c, m, y, k);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{c, m, y, k}));

  dib indexed;
  newdib(indexed, 5, 2, 8);
  for (int32_t x = 0; x < 5; ++x) setpixel(indexed, x, 0, static_cast<uint32_t>(x)), setpixel(indexed, x, 1, 9);
  ASSERT_TRUE(PackIndices(indexed, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 2, 3, 4, 9, 9, 9, 9, 9}));

  // Each packer takes its own depth only.
  EXPECT_FALSE(PackRgb(indexed, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(PackIndices(rgb, out));
  EXPECT_FALSE(PackCmyk(indexed, RgbToCmykPlain, out));
  EXPECT_FALSE(PackRgb(dib{}, out));
}

TEST(PicturePacking, DeflateRoundTrips) {
  std::vector<uint8_t> data(100000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * i % 251);
  for (const std::vector<uint8_t>& input : {data, std::vector<uint8_t>{}}) {
    std::vector<uint8_t> z;
    ASSERT_TRUE(Deflate(input, z));
    EXPECT_EQ(z[0], 0x78) << "a zlib header";
    FlateDecode(z);
    EXPECT_EQ(z, input);
  }
}

TEST(PicturePacking, DeflateGivesZlibsBytesWhateverItsOutputGrowsBy) {
  // The output grows while zlib fills it; the stream must stay byte for byte compress2's, also
  // where it outgrows its first room several times (random bytes) or ends far inside it.
  std::mt19937 random(37);
  const auto noise = [&](size_t n) {
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(random());
    return v;
  };
  std::vector<uint8_t> text;
  while (text.size() < (size_t{6} << 20)) text.insert(text.end(), {'B', 'T', ' ', '1', '2', ' ', 'T', 'f', '\n'});
  const struct {
    const char* name;
    std::vector<uint8_t> input;
  } cases[] = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"incompressible, at the one-step limit", noise(size_t{64} << 10)},
      {"incompressible, past it", noise((size_t{64} << 10) + 1)},
      {"incompressible, large", noise(size_t{3} << 20)},
      {"compressible, large", text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uLongf size = compressBound(static_cast<uLong>(c.input.size()));
    std::vector<uint8_t> zlib(size);
    ASSERT_EQ(compress2(zlib.data(), &size, c.input.data(), static_cast<uLong>(c.input.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    zlib.resize(size);
    std::vector<uint8_t> ours = {1, 2, 3};
    ASSERT_TRUE(Deflate(c.input, ours));
    EXPECT_EQ(ours.size(), zlib.size());
    EXPECT_TRUE(ours == zlib);
  }
}

TEST(PicturePacking, FileCodingFollowsTheSizeOfThePicture) {
  // JPEG 2000 only where both sides reach 20 pixels; JPEG otherwise and when not asked for.
  const struct {
    int32_t w, h;
    bool jpeg2000;
    const char* filter;
  } cases[] = {
      {20, 20, true, "/JPXDecode"}, {19, 20, true, "/DCTDecode"}, {20, 19, true, "/DCTDecode"},
      {15, 400, true, "/DCTDecode"}, {400, 300, true, "/JPXDecode"}, {400, 300, false, "/DCTDecode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    dib d;
    newdib(d, c.w, c.h, 24);
    std::vector<uint8_t> out;
    const char* filter = nullptr;
    ASSERT_TRUE(EncodePictureFile(d, c.jpeg2000, out, filter));
    EXPECT_STREQ(filter, c.filter);
    const bool jp2 = out.size() > 12 && out[4] == 'j' && out[5] == 'P';
    const bool jpeg = out.size() > 3 && out[0] == 0xFF && out[1] == 0xD8;
    EXPECT_EQ(jp2, std::string(c.filter) == "/JPXDecode");
    EXPECT_EQ(jpeg, std::string(c.filter) == "/DCTDecode");
  }
  // Anything but a 24-bit picture is left to Flate.
  dib eight;
  newdib(eight, 30, 30, 8);
  std::vector<uint8_t> out = {1};
  const char* filter = nullptr;
  EXPECT_FALSE(EncodePictureFile(eight, false, out, filter));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(EncodePictureFile(dib{}, true, out, filter));
}

}  // namespace
}  // namespace vellumor
