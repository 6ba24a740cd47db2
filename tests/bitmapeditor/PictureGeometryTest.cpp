// Mirrored, turned and resized copies, perspective, skew and bulge on small pictures; the turns
// and mirrors against ImageMagick's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmapeditor/PictureGeometry.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// w x h, 24 bits, pixel (x, y) = x + 16 y (as red) so every pixel is told apart.
dib Numbered(int w, int h, int bits = 24) {
  dib d;
  newdib(d, w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setpixel(d, x, y, static_cast<uint32_t>(x + 16 * y));
  return d;
}

std::vector<std::vector<uint32_t>> Pixels(const dib& d) {
  std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(DibHeight(d)));
  for (int y = 0; y < DibHeight(d); ++y)
    for (int x = 0; x < DibWidth(d); ++x) rows[static_cast<size_t>(y)].push_back(getpixel(d, x, y));
  return rows;
}

}  // namespace

TEST(PictureGeometry, TurnsAndMirrors) {
  const dib d = Numbered(3, 2);
  const dib left = RotLeft(d), right = RotRight(d), half = Rot180(d);
  ASSERT_EQ(DibWidth(left), 2);
  ASSERT_EQ(DibHeight(left), 3);
  EXPECT_EQ(getpixel(left, 0, 0), getpixel(d, 2, 0)) << "top-left from the source's top-right";
  EXPECT_EQ(getpixel(right, 0, 0), getpixel(d, 0, 1)) << "top-left from the source's bottom-left";
  EXPECT_EQ(getpixel(half, 0, 0), getpixel(d, 2, 1));
  dib round = d;
  for (int i = 0; i < 4; ++i) round = RotLeft(round);
  EXPECT_EQ(Pixels(round), Pixels(d));
  EXPECT_EQ(Pixels(FlipDibH(FlipDibH(d))), Pixels(d));
  EXPECT_EQ(getpixel(FlipDibV(d), 1, 0), getpixel(d, 1, 1));
  // Palette pictures keep indexes and colour table.
  dib pal = Numbered(3, 2, 8);
  SetDibColor(pal, 17, 1, 2, 3);
  const dib turned = RotRight(pal);
  EXPECT_EQ(DibBitCount(turned), 8);
  EXPECT_EQ(turned.pal.rgb0[17].peBlue, 3);
  EXPECT_EQ(turned.pmi->bmiColors[17].rgbGreen, 2);
}

TEST(PictureGeometry, TurnsAndMirrorsAgreeWithImageMagick) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "convert missing";
  const testsupport::TempDir dir;
  const dib d = Numbered(7, 4);
  const auto in = dir / "in.png";
  ASSERT_NE(SaveDib_(d, in, kDibSavePng), 0);
  const struct {
    const char* option;
    const char* argument;
    dib ours;
  } cases[] = {{"-flop", nullptr, FlipDibH(d)},  {"-flip", nullptr, FlipDibV(d)}, {"-rotate", "90", RotRight(d)},
               {"-rotate", "270", RotLeft(d)}, {"-rotate", "180", Rot180(d)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.argument ? c.argument : ""));
    const auto out = dir / "out.png";
    std::vector<std::string> args{"convert", in.string(), c.option};
    if (c.argument) args.push_back(c.argument);
    args.push_back("PNG24:" + out.string());
    ASSERT_EQ(testsupport::Run(args).status, 0);
    const dib theirs = OpenDib(out, kDibOpenPng);
    ASSERT_TRUE(theirs.poi);
    EXPECT_EQ(Pixels(c.ours), Pixels(theirs));
  }
}

TEST(PictureGeometry, ResizeKeepsWhiteAndRepeatsNibbles) {
  dib white;
  newdib(white, 3, 2, 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) setpixel(white, x, y, 0xFFFFFF);
  const dib big = Resize(white, 7, 5, true);
  ASSERT_EQ(DibWidth(big), 7);
  EXPECT_EQ(getpixel(big, 3, 2), 0xFFFFFFu) << "interpolation keeps white white";
  EXPECT_EQ(Pixels(Resize(white, 3, 2, true)), Pixels(white));
  dib four = Numbered(3, 1, 4);
  const dib wide = Resize(four, 6, 1, false);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(getpixel(wide, x, 0), getpixel(four, x / 2, 0)) << x;
}

TEST(PictureGeometry, PerspectiveSkewAndBulge) {
  const uint32_t background = 0x0000FF;
  // Perspective 0 redraws the picture as it was.
  dib d = Numbered(9, 5);
  const dib from = Numbered(9, 5);
  ASSERT_TRUE(Perspektive(d, from, {}, background, 0, true, true));
  EXPECT_EQ(Pixels(d), Pixels(from));
  // 100 % horizontally: the last column collapses onto the middle row.
  ASSERT_TRUE(Perspektive(d, from, {}, background, 100, true, true));
  EXPECT_EQ(getpixel(d, 8, 0), background);
  EXPECT_EQ(getpixel(d, 8, 4), background);
  EXPECT_EQ(getpixel(d, 0, 0), getpixel(from, 0, 0));
  // A skew of 50 % on 100 pixels: the top row 25 to the right.
  dib s = Numbered(100, 4);
  const dib sfrom = Numbered(100, 4);
  ASSERT_TRUE(Perspektive(s, sfrom, {}, background, 50, true, false));
  EXPECT_EQ(getpixel(s, 25, 0), getpixel(sfrom, 0, 0));
  EXPECT_EQ(getpixel(s, 0, 0), background);
  // One pixel wide: nothing to squeeze, nothing changes.
  dib thin = Numbered(1, 5);
  ASSERT_TRUE(Perspektive(thin, Numbered(1, 5), {}, background, 40, true, true));
  EXPECT_EQ(Pixels(thin), Pixels(Numbered(1, 5)));
  // The bulge keeps the first and the middle column; an odd width keeps the last too.
  for (double wert : {0.5, 2.0, 3.7}) {
    dib b = Numbered(9, 3);
    ASSERT_TRUE(Woelben(b, Numbered(9, 3), {}, wert, true, false));
    for (int x : {0, 4, 8}) EXPECT_EQ(getpixel(b, x, 1), getpixel(Numbered(9, 3), x, 1)) << wert << " " << x;
  }
  dib one = Numbered(1, 3);
  ASSERT_TRUE(Woelben(one, Numbered(1, 3), {}, 2.0, true, true));
  EXPECT_EQ(Pixels(one)[2][0], getpixel(Numbered(1, 3), 0, 2));
}
