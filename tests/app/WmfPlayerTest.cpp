#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/Limits.h"
#include "platform/gdi/WmfPlayer.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Wmf {
  Bytes records;
  void Word(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Rec(uint16_t f, std::vector<int32_t> words) {
    Bytes r;
    const uint32_t size = static_cast<uint32_t>(3 + words.size());
    Word(r, size & 0xFFFF);
    Word(r, size >> 16);
    Word(r, f);
    for (int32_t w : words) Word(r, static_cast<uint32_t>(w) & 0xFFFF);
    records.insert(records.end(), r.begin(), r.end());
  }
  // With a placeable header when inch is not 0.
  Bytes Bits(int16_t right = 0, int16_t bottom = 0, uint16_t inch = 0) {
    Bytes b;
    if (inch) {
      Word(b, 0xCDD7);
      Word(b, 0x9AC6);
      for (uint32_t v : {0u, 0u, 0u, static_cast<uint32_t>(static_cast<uint16_t>(right)),
                         static_cast<uint32_t>(static_cast<uint16_t>(bottom)), static_cast<uint32_t>(inch), 0u, 0u, 0u})
        Word(b, v);
    }
    Bytes body = records;
    for (uint32_t v : {3u, 0u, 0u}) Word(body, v);  // end record
    for (uint32_t v : {1u, 9u, 0x300u}) Word(b, v);
    const uint32_t words = static_cast<uint32_t>((18 + body.size()) / 2);
    Word(b, words & 0xFFFF);
    Word(b, words >> 16);
    for (uint32_t v : {3u, 100u, 0u, 0u}) Word(b, v);
    b.insert(b.end(), body.begin(), body.end());
    return b;
  }
};

uint32_t Pixel(const vellumor::dib& d, int x, int y) { return vellumor::getpixel(d, x, y); }

// A blue square and a red ellipse on a 200 x 100 window: the picture is the window in pixels,
// shapes where the records put them, white elsewhere.
TEST(WmfPlayer, PlaysShapesInTheWindow) {
  Wmf w;
  w.Rec(0x020B, {0, 0});
  w.Rec(0x020C, {100, 200});
  w.Rec(0x02FC, {0, 0x0000, 0x00FF, 0});  // solid brush, blue (0x00FF0000)
  w.Rec(0x012D, {0});
  w.Rec(0x02FA, {5, 0, 0, 0, 0});  // null pen
  w.Rec(0x012D, {1});
  w.Rec(0x041B, {90, 90, 10, 10});
  w.Rec(0x02FC, {0, 0x00FF, 0x0000, 0});  // red
  w.Rec(0x012D, {2});
  w.Rec(0x0418, {90, 190, 10, 100});
  w.Rec(0x0324, {3, 0, 0, 5, 0, 0, 5});  // a small red triangle in the corner
  vellumor::dib d;
  ASSERT_TRUE(vellumor::gdi::PlayWinMetafile(w.Bits(), d));
  EXPECT_EQ(vellumor::DibWidth(d), 200);
  EXPECT_EQ(vellumor::DibHeight(d), 100);
  EXPECT_EQ(vellumor::DibBitCount(d), 24);
  EXPECT_EQ(Pixel(d, 50, 50), 0xFF0000u);   // blue: red + green x 256 + blue x 65536
  EXPECT_EQ(Pixel(d, 145, 50), 0x0000FFu);  // red
  EXPECT_EQ(Pixel(d, 1, 1), 0x0000FFu);
  EXPECT_EQ(Pixel(d, 5, 50), 0xFFFFFFu);
  EXPECT_EQ(Pixel(d, 105, 15), 0xFFFFFFu);  // outside the ellipse, inside its box
  vellumor::FreeDib(d);

  // The placeable header's box at 1000 units per inch gives 96 dpi pixels.
  ASSERT_TRUE(vellumor::gdi::PlayWinMetafile(w.Bits(2000, 1000, 1000), d));
  EXPECT_EQ(vellumor::DibWidth(d), 192);
  EXPECT_EQ(vellumor::DibHeight(d), 96);
  vellumor::FreeDib(d);
}

// Text in a font the metafile makes, through the canvas's fonts.
TEST(WmfPlayer, PlaysText) {
  Wmf w;
  w.Rec(0x020C, {100, 200});
  std::vector<int32_t> font = {-40, 0, 0, 0, 700, 0, 0, 0, 0};  // 40 units high, bold
  const char face[] = "Arial";
  for (size_t i = 0; i < sizeof face; i += 2) font.push_back(face[i] | ((i + 1 < sizeof face ? face[i + 1] : 0) << 8));
  w.Rec(0x02FB, font);
  w.Rec(0x012D, {0});
  w.Rec(0x0521, {2, 'H' | ('i' << 8), 10, 10});  // "Hi" at (10, 10)
  vellumor::dib d;
  ASSERT_TRUE(vellumor::gdi::PlayWinMetafile(w.Bits(), d));
  int dark = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) dark += Pixel(d, x, y) == 0;
  EXPECT_GT(dark, 50);
  for (int y = 60; y < 100; ++y) EXPECT_EQ(Pixel(d, 150, y), 0xFFFFFFu);  // nothing below or beside it
  vellumor::FreeDib(d);
}

// Damaged and hostile metafiles: no picture or a capped one, never a read past the bits.
TEST(WmfPlayer, HostileMetafiles) {
  vellumor::dib d;
  EXPECT_FALSE(vellumor::gdi::PlayWinMetafile({}, d));
  EXPECT_FALSE(vellumor::gdi::PlayWinMetafile(Bytes(40, 0xFF), d));
  Wmf none;
  EXPECT_FALSE(vellumor::gdi::PlayWinMetafile(none.Bits(), d));  // no window: no size

  Wmf huge;
  huge.Rec(0x020C, {32767, 32767});
  huge.Rec(0x012D, {4000});               // no such object
  huge.Rec(0x0324, {30000, 0, 0});         // more points than the record holds
  huge.Rec(0x0538, {3000, 1, 2});          // polygons beyond the record
  huge.Rec(0x0521, {500, 0});              // text longer than its record
  huge.Rec(0x0F43, {0, 0, 0, 1, 1, 0, 0, 100, 100, 0, 0});  // a blit without its picture
  for (int i = 0; i < 5000; ++i) huge.Rec(0x02FC, {0, 0, 0, 0});  // objects past the table
  Bytes bits = huge.Bits(32767, 32767, 1);
  ASSERT_TRUE(vellumor::gdi::PlayWinMetafile(bits, d));
  EXPECT_LE(static_cast<int64_t>(vellumor::DibWidth(d)) * vellumor::DibHeight(d), vellumor::limits::kMaxWordMetafilePixels);
  vellumor::FreeDib(d);

  // A record claiming more words than there are ends the playing.
  Wmf cut;
  cut.Rec(0x020C, {10, 10});
  Bytes b = cut.Bits();
  b[18] = 0xFF;
  b[19] = 0xFF;
  EXPECT_FALSE(vellumor::gdi::PlayWinMetafile(b, d));
}

}  // namespace
