// Lowering the colour depth: the standard palettes, the popularity palette and its counter, the
// ordered dithering, the palette file and the count of colours.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "bitmapeditor/ColorDepth.h"
#include "images/Dithering.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// Makes a 24-bit picture of one colour, with red in the low byte: 0xC89664 is (100, 150, 200).
dib Filled(int w, int h, uint32_t colour) {
  dib d;
  newdib(d, w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setpixel(d, x, y, colour);
  return d;
}

// Turns an entry into something that can be compared, printed and put in a set, leaving its flags
// out.
std::tuple<int, int, int> Rgb(const PALETTEENTRY& e) { return {e.peRed, e.peGreen, e.peBlue}; }

}  // namespace

TEST(ColorDepth, StandardPalettesAndThresholds) {
  const auto& p = StandardPalette256();
  std::set<std::tuple<int, int, int>> cube;
  // Entries 29 to 232 are 204 places for cube colours, whose channels are multiples of 51. The set
  // drops duplicates, so its size shows that no colour is stored twice.
  for (int i = 29; i <= 232; ++i) {
    const auto [r, g, b] = Rgb(p[static_cast<size_t>(i)]);
    EXPECT_TRUE(r % 51 == 0 && g % 51 == 0 && b % 51 == 0) << i;
    cube.insert(Rgb(p[static_cast<size_t>(i)]));
  }
  EXPECT_EQ(cube.size(), 204u) << "204 different cube colours";
  EXPECT_EQ(Rgb(p[0]), std::make_tuple(0, 0, 0));
  EXPECT_EQ(Rgb(p[9]), std::make_tuple(166, 202, 240));
  EXPECT_EQ(Rgb(p[245]), std::make_tuple(248, 248, 248));
  EXPECT_EQ(Rgb(p[250]), std::make_tuple(0, 255, 0));
  EXPECT_EQ(Rgb(p[255]), std::make_tuple(255, 255, 255));
  EXPECT_EQ(Rgb(StandardPalette16()[7]), std::make_tuple(192, 192, 192));
  EXPECT_EQ(Halftone8x8(0, 0), 0);
  EXPECT_EQ(Halftone8x8(0, 7), 50);
  EXPECT_EQ(Halftone8x8(9, 1), 12) << "x mod 8 = 1 picks the second eight";
}

TEST(ColorDepth, PopularityPaletteAndItsHalvingCounter) {
  // 70000 pixels of one colour and 10 of another: the first count is halved at its 65536th.
  dib d = Filled(700, 100, 0xC89664);  // (100, 150, 200)
  for (int x = 0; x < 10; ++x) setpixel(d, x, 0, 0x0000FF);
  // 32768 counters are enough for 5 bits per channel. Each key starts as its own index, so that it
  // still names its colour after sorting has moved the counts.
  std::vector<uint16_t> counts(32768, 0), keys(32768);
  for (size_t k = 0; k < keys.size(); ++k) keys[k] = static_cast<uint16_t>(k);
  PALETTEENTRY out[16];
  BuildPopularPalette(d, 2, 5, out);
  // The low five bits of a channel are dropped: 100, 150, 200 become 96, 128, 192, and 255 becomes
  // 224. The more frequent colour comes first.
  EXPECT_EQ(Rgb(out[0]), std::make_tuple(96, 128, 192));
  EXPECT_EQ(Rgb(out[1]), std::make_tuple(224, 0, 0));
  // The sort carries the keys with their counts, the largest last.
  counts[5] = 65535;
  counts[6] = 9;
  // Both bounds are inclusive, so the last index is passed and not the length.
  SortColorCounts(counts.data(), keys.data(), 0, 32767);
  EXPECT_EQ(keys[32767], 5);
  EXPECT_EQ(keys[32766], 6);

  // One colour reduced to 16: entry 0 and every pixel.
  TDepthDownChoice choice;
  choice.nbpp = 4;
  choice.optimised = true;
  choice.colours = 16;
  const dib one = DepthDownTo(Filled(5, 4, 0xC89664), choice, {});
  ASSERT_TRUE(one.poi);
  EXPECT_EQ(DibBitCount(one), 4);
  EXPECT_EQ(Rgb(one.pal.rgb0[0]), std::make_tuple(96, 128, 192));
  for (int x = 0; x < 5; ++x) EXPECT_EQ(getpixel(one, x, 3), 0u);
}

TEST(ColorDepth, MergedAndOrderedEightBitPictures) {
  dib d = Filled(40, 30, 0x3060F0);
  TDepthDownChoice merged{8, 256, true, true, TDepthMethod::nearest};
  const dib m = DepthDownTo(d, merged, {});
  ASSERT_TRUE(m.poi);
  // The fixed colours keep both ends of the palette, and the picture's own colours start at entry
  // 10.
  for (int i : {0, 5, 9, 246, 250, 255})
    EXPECT_EQ(Rgb(m.pal.rgb0[i]), Rgb(StandardPalette256()[static_cast<size_t>(i)])) << i;
  EXPECT_EQ(Rgb(m.pal.rgb0[10]), std::make_tuple(240, 96, 48)) << "the most frequent after the system colours";
  // Reuses the same choice with the count just below the limit; the refusal shows as a picture
  // without pixels.
  merged.colours = 21;
  EXPECT_FALSE(DepthDownTo(d, merged, {}).poi) << "fewer than 22 colours cannot be merged";

  TDepthDownChoice ordered{8, 256, false, false, TDepthMethod::ordered};
  EXPECT_EQ(getpixel(DepthDownTo(Filled(9, 9, 0xFFFFFF), ordered, {}), 4, 4), 255u);
  // Entry 250 is the pure green (0, 255, 0) checked among the standard colours above.
  EXPECT_EQ(getpixel(DepthDownTo(Filled(9, 9, 0x00FF33), ordered, {}), 4, 4), 250u) << "(51, 255, 0)";
  // Black and white by brightness.
  const dib bw = DepthDownTo(Filled(3, 3, 0x808080), TDepthDownChoice{1, 2, false, false, TDepthMethod::nearest}, {});
  // Grey 128 already counts as bright and gets index 1.
  EXPECT_EQ(getpixel(bw, 1, 1), 1u);
  EXPECT_TRUE(DepthDownTo(Filled(3, 3, 0), TDepthDownChoice{8, 2, false, false, TDepthMethod::nearest}, {}).poi);
  EXPECT_TRUE(DepthDownTo(Filled(3, 3, 0), TDepthDownChoice{4, 16, false, false, TDepthMethod::ordered}, {}).poi);
}

TEST(ColorDepth, PaletteFileAndColourCount) {
  const testsupport::TempDir dir;
  LPAL pal;
  // The count says 16 while 256 entries are filled, so the checks below can tell whether the file
  // follows the count or holds the full table.
  pal.num = 16;
  for (int i = 0; i < 256; ++i) pal.rgb0[i] = PALETTEENTRY{static_cast<uint8_t>(i), 2, 3, 0};
  const auto file = dir / "colours.pal";
  ASSERT_TRUE(WritePaletteFile(file, pal));
  // Four bytes of header and 256 entries of 4 bytes make 1028.
  EXPECT_EQ(std::filesystem::file_size(file), 1028u) << "all 256 entries, whatever the count";
  LPAL back;
  ASSERT_TRUE(ReadPaletteFile(file, back));
  EXPECT_EQ(back.num, 16);
  EXPECT_EQ(back.rgb0[200].peRed, 200);
  std::string bytes = testsupport::ReadText(file);
  // The long and short copies are written before the header byte is changed, so each bad file has
  // a single thing wrong with it. "missing.pal" is not written at all.
  testsupport::WriteBytes(dir / "long.pal", bytes + "x");
  testsupport::WriteBytes(dir / "short.pal", bytes.substr(0, 1000));
  bytes[1] = 4;
  testsupport::WriteBytes(dir / "version.pal", bytes);
  for (const char* name : {"long.pal", "short.pal", "version.pal", "missing.pal"})
    EXPECT_FALSE(ReadPaletteFile(dir / name, back)) << name;

  dib d = Filled(4, 3, 0x112233);
  setpixel(d, 0, 0, 0xFFFFFF);
  setpixel(d, 3, 2, 0x000001);
  EXPECT_EQ(CountColors(d, {}), 3);
  dib mask;
  newdib(mask, 4, 3, 8);
  setpixel(mask, 3, 2, 1);
  setpixel(mask, 2, 2, 1);
  // The mask picks (3, 2) and (2, 2), which hold 0x000001 and the background; the white pixel at
  // (0, 0) lies outside it.
  EXPECT_EQ(CountColors(d, TPixelScope{&mask, {}}), 2);
  dib one;
  newdib(one, 5, 5, 1);
  // Counts colours in use, not palette entries: a new 1-bit picture has two entries, but its
  // pixels share one.
  EXPECT_EQ(CountColors(one, {}), 1);
}
