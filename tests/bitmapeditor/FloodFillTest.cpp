// The imaging library's flood fill: which pixels the region holds (tolerance, 4-neighbourhood,
// the selection), what each style writes into it, and stopping. ImageMagick's floodfill is the
// oracle for the uniform region.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/BitmapUtilities.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

dib FillPicture(int w, int h, uint32_t colour, int bits = 24) {
  dib d;
  newdib(d, w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setpixel(d, x, y, colour);
  return d;
}

dib FillWork(const dib& d) {
  dib w;
  newdib(w, DibWidth(d), DibHeight(d), 1);
  return w;
}

std::vector<uint32_t> FillPixels(const dib& d) {
  std::vector<uint32_t> v;
  for (int y = 0; y < DibHeight(d); ++y)
    for (int x = 0; x < DibWidth(d); ++x) v.push_back(getpixel(d, x, y));
  return v;
}

// A picture of rows like "aab.", one letter per pixel, with the colours given.
dib FillRows(const std::vector<std::string>& rows, uint32_t a, uint32_t b, uint32_t c = 0) {
  dib d;
  newdib(d, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 24);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      setpixel(d, static_cast<int>(x), static_cast<int>(y), rows[y][x] == 'a' ? a : rows[y][x] == 'b' ? b : c);
  return d;
}

}  // namespace

TEST(FloodFill, UniformRegionByToleranceAndNeighbourhood) {
  const dib none;
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    int tolerance;
    std::vector<std::string> filled;  // 'x' where the fill colour must be
  } cases[] = {
      {"a diagonal gap stops it", {"ab..", "ba..", "....", "...."}, 0, {"x...", "....", "....", "...."}},
      {"tolerance 0 keeps near colours out", {"aab.", "acb.", "aab."}, 0, {"xx..", "x...", "xx.."}},
      {"tolerance 25 takes them in", {"aab.", "acb.", "aab."}, 25, {"xx..", "xx..", "xx.."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // c differs from a by 20 in every channel; b is far from both.
    dib d = FillRows(c.rows, 0x808080, 0x000000, 0xFFFFFF);
    for (size_t y = 0; y < c.rows.size(); ++y)
      for (size_t x = 0; x < c.rows[y].size(); ++x)
        if (c.rows[y][x] == 'c') setpixel(d, static_cast<int>(x), static_cast<int>(y), 0x949494);
    const dib work = FillWork(d);
    ASSERT_TRUE(filldib(d, 0, 0, 0x0000FF, 0, c.tolerance, none, 0, work, 0, 0, none));
    for (size_t y = 0; y < c.filled.size(); ++y)
      for (size_t x = 0; x < c.filled[y].size(); ++x)
        EXPECT_EQ(getpixel(d, static_cast<int>(x), static_cast<int>(y)) == 0x0000FF, c.filled[y][x] == 'x')
            << "at " << x << "," << y;
  }
}

TEST(FloodFill, FillColourInsideTheToleranceDoesNotRunOn) {
  const dib none;
  dib d = FillPicture(30, 20, 0x101010);
  recht_filled(d, 10, 0, 10, 19, 0xFFFFFF);
  const dib work = FillWork(d);
  ASSERT_TRUE(filldib(d, 0, 0, 0x121212, 0, 5, none, 0, work, 0, 0, none));
  EXPECT_EQ(getpixel(d, 9, 19), 0x121212u);
  EXPECT_EQ(getpixel(d, 11, 0), 0x101010u) << "the wall holds";
  EXPECT_EQ(getpixel(work, 9, 5), 1u) << "the work picture holds the region";
  EXPECT_EQ(getpixel(work, 11, 5), 0u);
}

TEST(FloodFill, LimitedToTheSelection) {
  const dib d = FillPicture(8, 8, 0xFFFFFF);
  dib mask;
  newdib(mask, 8, 8, 1);
  recht_filled(mask, 2, 2, 5, 5, 1);
  const dib work = FillWork(d);
  const dib none;
  ASSERT_TRUE(filldib(d, 3, 3, 0, 0, 0, mask, 1, work, 0, 0, none));
  EXPECT_EQ(getpixel(d, 2, 5), 0u);
  EXPECT_EQ(getpixel(d, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(getpixel(d, 6, 3), 0xFFFFFFu);
  // Outside the selection's 1 pixels nothing starts; without the flag the mask is ignored.
  dib d2 = FillPicture(8, 8, 0xFFFFFF);
  ASSERT_TRUE(filldib(d2, 0, 0, 0, 0, 0, mask, 1, work, 0, 0, none));
  EXPECT_EQ(getpixel(d2, 0, 0), 0xFFFFFFu);
  ASSERT_TRUE(filldib(d2, 0, 0, 0, 0, 0, mask, 0, work, 0, 0, none));
  EXPECT_EQ(getpixel(d2, 4, 4), 0u);
}

TEST(FloodFill, PalettePicturesCompareColoursAndWriteIndexes) {
  dib d = FillPicture(6, 2, 3, 8);
  setpixel(d, 3, 0, 200);
  setpixel(d, 3, 1, 200);
  const dib work = FillWork(d);
  const dib none;
  ASSERT_TRUE(filldib(d, 0, 0, 7, 0, 0, none, 0, work, 0, 0, none));
  EXPECT_EQ(getpixel(d, 2, 1), 7u);
  EXPECT_EQ(getpixel(d, 3, 0), 200u);
  EXPECT_EQ(getpixel(d, 4, 0), 3u);
  // The grey ramp's entries 3 and 20 lie 17 apart: tolerance 17 joins them, 16 does not.
  setpixel(d, 3, 0, 20);
  setpixel(d, 3, 1, 20);
  ASSERT_TRUE(filldib(d, 0, 0, 3, 0, 16, none, 0, work, 0, 0, none));
  EXPECT_EQ(getpixel(d, 5, 0), 3u);
  EXPECT_EQ(getpixel(d, 0, 0), 3u);
  ASSERT_TRUE(filldib(d, 0, 0, 9, 0, 17, none, 0, work, 0, 0, none));
  EXPECT_EQ(getpixel(d, 5, 0), 9u);
}

// Every style changes only pixels of the uniform style's region; the sample tiles from the
// picture's corner; the linear gradient runs from the first colour to the second.
TEST(FloodFill, StylesPaintExactlyTheUniformRegion) {
  const dib none;
  dib base = FillPicture(40, 30, 0xFFFFFF);
  FilledEllipse(base, 5, 5, 30, 25, 0x000000);
  dib region = FillWork(base);
  {
    dib uniform = MakeDIBCopy(base);
    ASSERT_TRUE(filldib(uniform, 0, 0, 0x00FF00, 0, 0, none, 0, region, 0, 0, none));
  }
  dib sample;
  newdib(sample, 3, 2, 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) setpixel(sample, x, y, static_cast<uint32_t>(0x10 * (x + 3 * y) + 1));
  for (int style = 1; style <= 5; ++style)
    for (int direction = 0; direction < 8; ++direction) {
      SCOPED_TRACE("style " + std::to_string(style) + " direction " + std::to_string(direction));
      dib d = MakeDIBCopy(base);
      const dib work = FillWork(d);
      ASSERT_TRUE(filldib(d, 0, 0, 0x0000FF, 0xFF0000, 0, none, 0, work, style, direction, sample));
      int outside = 0, inside = 0;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
          const bool changed = getpixel(d, x, y) != getpixel(base, x, y);
          if (getpixel(region, x, y) == 1) inside += changed;
          else outside += changed;
        }
      EXPECT_EQ(outside, 0);
      EXPECT_GT(inside, 500);
      if (style == 1) {
        EXPECT_EQ(getpixel(d, 4, 3), getpixel(sample, 1, 1));
        EXPECT_EQ(getpixel(d, 39, 29), getpixel(sample, 0, 1));
      }
    }
  // Linear, W-E: red at the left edge, blue at the right, between them in steps.
  dib d = MakeDIBCopy(base);
  const dib work = FillWork(d);
  ASSERT_TRUE(filldib(d, 0, 0, 0x0000FF, 0xFF0000, 0, none, 0, work, 2, 7, none));
  EXPECT_EQ(getpixel(d, 0, 0), 0x0000FFu);
  EXPECT_EQ(getpixel(d, 39, 0), 0xFF0000u);
  EXPECT_EQ(getpixel(d, 0, 29), 0x0000FFu);
}

TEST(FloodFill, StoppedFillPaintsNothing) {
  const dib none;
  dib d = FillPicture(300, 300, 0xFFFFFF);
  const std::vector<uint32_t> before = FillPixels(d);
  const dib work = FillWork(d);
  int calls = 0;
  EXPECT_FALSE(filldib(d, 5, 5, 0, 0, 0, none, 0, work, 0, 0, none, [&](int32_t p) {
    ++calls;
    return p < 30;
  }));
  EXPECT_GT(calls, 1);
  EXPECT_EQ(FillPixels(d), before);
}

// The region of a uniform fill is ImageMagick's floodfill region: tolerance 0, and 25 where
// colours near the seed (within 6) and far from it (over 100) make the two distances agree.
TEST(FloodFill, AgreesWithImageMagicksFloodfill) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "convert missing";
  const testsupport::TempDir dir;
  const dib none;
  dib d;
  newdib(d, 61, 47, 24);
  uint32_t seed = 777;
  for (int y = 0; y < 47; ++y)
    for (int x = 0; x < 61; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t r = seed >> 16;
      // Mostly near-grey pixels, a quarter far ones making walls with diagonal gaps.
      const bool far = r % 4 == 0;
      const uint32_t v = far ? 0x101010u * (1 + (r >> 4) % 3) : 0xA0A0A0u + 0x010101u * ((r >> 4) % 7 < 6 ? 0 : 6);
      setpixel(d, x, y, v);
    }
  setpixel(d, 30, 23, 0xA0A0A0);
  const auto in = dir / "in.png";
  ASSERT_NE(SaveDib_(d, in, kDibSavePng), 0);
  struct Case {
    int tolerance;
    const char* fuzz;
  } cases[] = {{0, "0"}, {25, "10%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tolerance);
    const auto out = dir / ("out" + std::to_string(c.tolerance) + ".png");
    const testsupport::CommandResult run = testsupport::Run({"convert", in.string(), "-fill", "#FF00FF", "-fuzz", c.fuzz, "-draw",
                                                             "color 30,23 floodfill", "-depth", "8", "PNG24:" + out.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    const dib theirs = OpenDib(out, kDibOpenPng);
    ASSERT_TRUE(theirs.poi);
    dib ours = MakeDIBCopy(d);
    const dib work = FillWork(ours);
    ASSERT_TRUE(filldib(ours, 30, 23, 0xFF00FF, 0, c.tolerance, none, 0, work, 0, 0, none));
    int differing = 0, filled = 0;
    for (int y = 0; y < 47; ++y)
      for (int x = 0; x < 61; ++x) {
        differing += getpixel(ours, x, y) != getpixel(theirs, x, y);
        filled += getpixel(ours, x, y) == 0xFF00FF;
      }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(filled, 1);
  }
}
