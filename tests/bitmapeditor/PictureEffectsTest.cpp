// Borders, canvas, shadow, button edge, mosaic, the neighbourhood effects and noise on small
// pictures, with the numbers their rules give.
#include <gtest/gtest.h>

#include "bitmapeditor/PictureEffects.h"
#include "core/Random.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// With 24 bits the value is a colour; with 8 bits the same argument is a palette index, as in
// Plain(3, 3, 4, 8).
dib Plain(int w, int h, uint32_t colour, int bits = 24) {
  dib d;
  newdib(d, w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setpixel(d, x, y, colour);
  return d;
}

// A mask selecting the rectangle, 8 bits.
dib Mask(int w, int h, TPixelRect r) {
  dib m;
  newdib(m, w, h, 8);
  // Right and Bottom are inclusive, so {5, 5, 5, 5} selects exactly one pixel. Pixels outside the
  // rectangle keep the 0 of a new dib, which means not selected.
  for (int y = r.Top; y <= r.Bottom; ++y)
    for (int x = r.Left; x <= r.Right; ++x) setpixel(m, x, y, 1);
  return m;
}

}  // namespace

TEST(PictureEffects, BordersAndCanvas) {
  const dib d = Plain(10, 10, 0x123456);
  // 2 + 10 + 2 gives 14. The old picture now covers 2 to 11 both ways, so 12 is the first pixel of
  // the far border.
  const dib framed = AddBorders(d, 2, 2, 2, 2, 0xFF);
  ASSERT_EQ(DibWidth(framed), 14);
  ASSERT_EQ(DibHeight(framed), 14);
  EXPECT_EQ(getpixel(framed, 1, 7), 0xFFu);
  EXPECT_EQ(getpixel(framed, 2, 2), 0x123456u);
  EXPECT_EQ(getpixel(framed, 12, 12), 0xFFu);
  // The single 1 is the top border: (1, 0) lies in the added row. A left border would leave the
  // picture's own 4 there.
  const dib pal = AddBorders(Plain(3, 3, 4, 8), 1, 0, 0, 0, 9);
  EXPECT_EQ(getpixel(pal, 1, 0), 9u) << "an index on palette pictures";
  dib cols = Plain(10, 2, 0);
  for (int x = 0; x < 10; ++x) setpixel(cols, x, 0, static_cast<uint32_t>(x));
  // An offset of -3 moves the picture three columns left, so new column 0 shows old column 3 and
  // new column 3 shows old column 6.
  const dib cut = NewCanvas(cols, 4, 2, -3, 0, 0xFF);
  ASSERT_EQ(DibWidth(cut), 4);
  EXPECT_EQ(getpixel(cut, 0, 0), 3u);
  EXPECT_EQ(getpixel(cut, 3, 0), 6u);
}

TEST(PictureEffects, ShadowBehindTheSelection) {
  const TPixelRect r{2, 2, 5, 5};
  const dib mask = Mask(12, 12, r);
  const TPixelScope scope{&mask, {}};
  {
    dib d = Plain(12, 12, 0xFFFFFF);
    // Moved by 3, the selection's 2 to 5 becomes 5 to 8, so (8, 8) is the shadow's last pixel and
    // (9, 9) is already outside it.
    ASSERT_TRUE(DrawShadow(d, scope, r, 3, 3, 0, 0, 0x000080));
    EXPECT_EQ(getpixel(d, 8, 8), 0x000080u) << "the whole shadow in its colour";
    EXPECT_EQ(getpixel(d, 4, 4), 0xFFFFFFu) << "the object itself is never covered";
    EXPECT_EQ(getpixel(d, 9, 9), 0xFFFFFFu);
  }
  {
    dib d = Plain(12, 12, 0xFFFFFF);
    ASSERT_TRUE(DrawShadow(d, scope, r, 3, 3, 100, 0, 0));
    EXPECT_EQ(getpixel(d, 8, 8), 0xFFFFFFu) << "fully transparent";
    // The same picture can be used again because the transparent shadow left it white. An offset
    // of 40 starts the shadow at 42, beyond a width of 12.
    ASSERT_TRUE(DrawShadow(d, scope, r, 40, 40, 0, 0, 0));
    EXPECT_EQ(getpixel(d, 8, 8), 0xFFFFFFu) << "off the picture";
  }
  {
    // A soft shadow fades toward its outer edge.
    const TPixelRect big{2, 2, 21, 21};
    const dib bigmask = Mask(30, 30, big);
    dib d = Plain(30, 30, 0xFFFFFF);
    ASSERT_TRUE(DrawShadow(d, TPixelScope{&bigmask, {}}, big, 3, 3, 0, 50, 0));
    // The shadow spans 5 to 24 and the object ends at row 21, so both rows show shadow only, 24
    // being its last. The colour is black, so a smaller channel value means more shadow.
    const uint32_t inner = getpixel(d, 14, 22) & 255, outer = getpixel(d, 14, 24) & 255;
    EXPECT_LT(inner, 255u);
    EXPECT_LT(inner, outer);
  }
  dib none = Plain(12, 12, 0xFFFFFF);
  ASSERT_TRUE(DrawShadow(none, {}, r, 3, 3, 0, 0, 0));
  EXPECT_EQ(getpixel(none, 8, 8), 0xFFFFFFu) << "no selection, no shadow";
}

TEST(PictureEffects, ButtonEdge) {
  const TPixelRect r{0, 0, 19, 19};
  const dib mask = Mask(20, 20, r);
  dib d = Plain(20, 20, 0x336699);
  ASSERT_TRUE(Buttonize(d, TPixelScope{&mask, {}}, r, 4, 0, true, 0xFFFFFF));
  // Row 10 is half-way down, clear of the top and bottom edges, so these samples show the left and
  // right bands alone.
  EXPECT_EQ(getpixel(d, 0, 10), 0x808080u) << "the outermost left column";
  EXPECT_EQ(getpixel(d, 19, 10), 0x000000u) << "the outermost right column";
  EXPECT_EQ(getpixel(d, 15, 10), 0x808080u) << "the inner side of the right band";
  EXPECT_EQ(getpixel(d, 10, 10), 0x336699u) << "inside the bands";
  dib zero = Plain(20, 20, 0x336699);
  ASSERT_TRUE(Buttonize(zero, TPixelScope{&mask, {}}, r, 0, 0, true, 0xFFFFFF));
  ASSERT_TRUE(Buttonize(zero, TPixelScope{&mask, {}}, TPixelRect{3, 3, 3, 12}, 2, 0, true, 0xFFFFFF));
  EXPECT_EQ(getpixel(zero, 0, 10), 0x336699u) << "no width, or a rectangle one pixel wide: nothing";
  EXPECT_EQ(getpixel(zero, 3, 5), 0x336699u);
}

TEST(PictureEffects, MosaicAndNeighbourhoods) {
  dib d = Plain(8, 8, 0);
  // Each value names its source pixel: 53 is (5, 6), and 36 is (4, 4), the corner of the 4 x 4
  // block that holds (5, 5).
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) setpixel(d, x, y, static_cast<uint32_t>(x + 8 * y));
  dib same = d;
  ASSERT_TRUE(MosaikEffekt(same, {}, 1, 1));
  EXPECT_EQ(getpixel(same, 5, 6), 53u);
  const dib mask = Mask(8, 8, {5, 5, 5, 5});
  ASSERT_TRUE(MosaikEffekt(d, TPixelScope{&mask, {}}, 4, 4));
  EXPECT_EQ(getpixel(d, 5, 5), 36u) << "the block's top-left, outside the selection";
  EXPECT_EQ(getpixel(d, 6, 6), 54u);

  // On a plain picture every neighbour is equal, so the corner must give the same result as the
  // middle. In decimal, erode takes 60 to 30, and dilate takes 200 to 250 but leaves 150.
  const struct {
    const char* name;
    uint32_t in, out;
    TNeighbourhood kind;
    int grenze;
  } cases[] = {{"erode white", 0xFFFFFF, 0xFFFFFF, TNeighbourhood::erode, 0},
               {"erode dark grey", 0x3C3C3C, 0x1E1E1E, TNeighbourhood::erode, 0},
               {"dilate light grey", 0xC8C8C8, 0xFAFAFA, TNeighbourhood::dilate, 0},
               {"dilate mid grey", 0x969696, 0x969696, TNeighbourhood::dilate, 0}};
  for (const auto& c : cases) {
    dib u = Plain(6, 6, c.in);
    ASSERT_TRUE(NeighbourhoodEffect(u, {}, c.kind, c.grenze)) << c.name;
    EXPECT_EQ(getpixel(u, 0, 5), c.out) << c.name << " at the edge";
    EXPECT_EQ(getpixel(u, 3, 3), c.out) << c.name;
  }
  dib noisy = Plain(7, 7, 0);
  setpixel(noisy, 3, 3, 0xFFFFFF);
  // The copy is taken first so that the second run, with limit 50, still starts from the lone
  // white pixel. Its 5 x 5 window holds 24 black pixels, hence 255 div 25 = 10, or 0x0A.
  dib kept = noisy;
  ASSERT_TRUE(DelNoise(kept, {}, 255));
  EXPECT_EQ(getpixel(kept, 3, 3), 0xFFFFFFu);
  ASSERT_TRUE(DelNoise(noisy, {}, 50));
  EXPECT_EQ(getpixel(noisy, 3, 3), 0x0A0A0Au) << "255 div 25 in each channel";
  dib palette = Plain(5, 5, 3, 8);
  ASSERT_TRUE(DibErodeFilter(palette, {}));
  EXPECT_EQ(getpixel(palette, 2, 2), 3u);
}

TEST(PictureEffects, NoiseStaysWithinHalfItsStrength) {
  // A fixed seed makes the random numbers, and so the counts below, repeat on each run.
  SeedRandom(7);
  dib d = Plain(50, 40, 0x808080);
  ASSERT_TRUE(AddNoise(d, {}, 20, 100));
  int changed = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) {
      const uint32_t v = getpixel(d, x, y);
      changed += v != 0x808080u;
      for (int k = 0; k < 3; ++k) {
        const int c = static_cast<int>(v >> (8 * k) & 255);
        EXPECT_TRUE(c >= 128 - 10 && c <= 128 + 9) << c;
      }
    }
  // There are 2000 pixels. One whose offsets all come out as 0 keeps its colour even at 100
  // percent, so the limit leaves room for some unchanged ones.
  EXPECT_GT(changed, 1900);
  // Seeding again keeps this count independent of how many numbers the first picture used up.
  SeedRandom(7);
  dib rare = Plain(100, 100, 0x808080);
  ASSERT_TRUE(AddNoise(rare, {}, 20, 10));
  int touched = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) touched += getpixel(rare, x, y) != 0x808080u;
  EXPECT_NEAR(touched, 1000, 150) << "about a tenth of the pixels";
}
