// The brush engine on small pictures: the stamp's window for odd and even sizes, the walk of a
// segment in both directions, transparency and hardness on 24-bit pictures, palette indexes,
// the replace test, the retouch clamps, density with the seeded generator, the selection and the
// clone offsets.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "bitmapeditor/PictureFrame.h"
#include "core/Random.h"

using namespace vellumor;

namespace {

// The corners of the filled rectangle are inclusive, hence the -1. At 8 bits the colour is a
// palette index.
dib BrushPicture(int w, int h, uint32_t colour, int bits = 24) {
  dib d;
  newdib(d, w, h, bits);
  recht_filled(d, 0, 0, w - 1, h - 1, colour);
  return d;
}

// The pixels that differ from `colour`.
std::set<std::pair<int, int>> Painted(const dib& d, uint32_t colour) {
  // Pairs sort by column and then by row, so begin() gives the leftmost column and rbegin() the
  // rightmost; the tests rely on this. A pixel painted in the background's own colour is not
  // noticed.
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < DibHeight(d); ++y)
    for (int x = 0; x < DibWidth(d); ++x)
      if (getpixel(d, x, y) != colour) s.insert({x, y});
  return s;
}

struct BrushFrame {
  // Sets size and shape after the picture is loaded and leaves density, opacity and hardness at
  // their defaults, which the tests that do not set them depend on.
  explicit BrushFrame(dib picture, int size = 1, int shape = 0) {
    f.LoadPicture(std::move(picture), u"NONAME");
    f.Host().options.SizeEdit = size;
    f.Host().options.FormBox = shape;
  }
  TPictureFrame f;
};

}  // namespace

TEST(BrushEngine, StampWindowBySize) {
  struct Case {
    int size, shape, left, right;
  } cases[] = {{1, 1, 10, 10}, {1, 0, 10, 10}, {4, 0, 9, 12}, {5, 0, 8, 12}};
  // Even sizes reach one pixel further right than left: size 4 at column 10 covers 9 to 12, while
  // size 5 covers 8 to 12.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    BrushFrame b(BrushPicture(24, 24, 0, 8), c.size, c.shape);
    // A segment that starts and ends on the same pixel gives a single stamp.
    b.f.BrushLine(10, 10, 10, 10, 7);
    const auto painted = Painted(b.f.di, 0);
    // The expected number is the window's width squared, so the stamp must be as high as wide and
    // without holes.
    ASSERT_EQ(painted.size(), static_cast<size_t>((c.right - c.left + 1) * (c.right - c.left + 1)));
    EXPECT_EQ(painted.begin()->first, c.left);
    EXPECT_EQ(painted.rbegin()->first, c.right);
    EXPECT_EQ(getpixel(b.f.di, c.left, c.left), 7u) << "palette pictures take the index as it is";
  }
  // The shapes cover what their drawing gives: a horizontal bar of a 6-pixel brush is rows 2..4.
  BrushFrame bar(BrushPicture(20, 20, 0, 8), 6, 4);
  bar.f.BrushLine(10, 10, 10, 10, 1);
  const auto painted = Painted(bar.f.di, 0);
  EXPECT_EQ(painted.size(), 18u);
  // The window of a 6-pixel brush starts 2 before the centre, at row 8, and the bar begins 2 rows
  // into it, at row 10. Six columns by three rows make the 18 pixels.
  EXPECT_EQ(painted.begin()->second, 10 - 2 + 2);
}

TEST(BrushEngine, SegmentStampsInBothDirections) {
  // One pixel per column, with the row at 3x/10 rounded: column 2 gives 0.6 and row 1, and the tie
  // at column 5, 1.5, goes to row 2, away from the start.
  const std::set<std::pair<int, int>> forward{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2},
                                              {6, 2}, {7, 2}, {8, 2}, {9, 3}, {10, 3}};
  BrushFrame a(BrushPicture(12, 5, 0, 8));
  a.f.BrushLine(0, 0, 10, 3, 1);
  EXPECT_EQ(Painted(a.f.di, 0), forward);
  BrushFrame b(BrushPicture(12, 5, 0, 8));
  b.f.BrushLine(10, 3, 0, 0, 1);
  std::set<std::pair<int, int>> reflected;
  // The walk depends on its starting point, so the way back does not cover the same pixels: in
  // column 5 it paints row 3 - 2 = 1, where the forward stroke painted row 2.
  for (const auto& [x, y] : forward) reflected.insert({10 - x, 3 - y});
  EXPECT_EQ(Painted(b.f.di, 0), reflected);
  BrushFrame c(BrushPicture(5, 12, 0, 8));  // y major
  c.f.BrushLine(0, 0, 3, 10, 1);
  std::set<std::pair<int, int>> turned;
  // With the longer side vertical the walk steps by rows, so the same pattern appears with x and y
  // exchanged.
  for (const auto& [x, y] : forward) turned.insert({y, x});
  EXPECT_EQ(Painted(c.f.di, 0), turned);
}

TEST(BrushEngine, TransparencyAndHardnessOnTrueColour) {
  {
    BrushFrame b(BrushPicture(3, 3, 0x00C864));  // R 100, G 200, B 0
    b.f.Host().options.OpaCityEdit = 50;
    b.f.BrushLine(1, 1, 1, 1, 0xFF00C9);  // R 201, G 0, B 255
    // Red is (100 + 201) / 2 = 150 (0x96), green (200 + 0) / 2 = 100 (0x64) and blue 255 / 2 = 127
    // (0x7F).
    EXPECT_EQ(getpixel(b.f.di, 1, 1), 0x7F6496u) << "the mean, rounded down";
  }
  struct Case {
    int hardness;
    uint32_t centre, corner;
  } cases[] = {{100, 0xFFFFFF, 0xFFFFFF}, {0, 0xFFFFFF, 0x000000}, {50, 0xFFFFFF, 0x7F7F7F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hardness);
    // The 5-pixel square covers 2 to 6 in both directions, so (2, 2) is its corner, where softness
    // takes effect first; the centre stays full at the three settings.
    BrushFrame b(BrushPicture(9, 9, 0), 5, 0);
    b.f.Host().options.HardEdit = c.hardness;
    b.f.BrushLine(4, 4, 4, 4, 0xFFFFFF);
    EXPECT_EQ(getpixel(b.f.di, 4, 4), c.centre);
    EXPECT_EQ(getpixel(b.f.di, 2, 2), c.corner);
  }
  // A palette picture ignores both.
  BrushFrame p(BrushPicture(9, 9, 0, 8), 5, 0);
  // Indexes cannot be mixed as colours can, so even the corner must get index 200 unchanged.
  p.f.Host().options.HardEdit = 0;
  p.f.Host().options.OpaCityEdit = 90;
  p.f.BrushLine(4, 4, 4, 4, 200);
  EXPECT_EQ(getpixel(p.f.di, 2, 2), 200u);
}

TEST(BrushEngine, ReplaceMatchesWithinTolerance) {
  // The brush reaches from column -2 to column 8 and beyond the single row, so one stamp covers
  // the whole picture and has to be clipped at its borders.
  BrushFrame b(BrushPicture(6, 1, 0x404040), 11, 0);
  setpixel(b.f.di, 1, 0, 0x414040);
  setpixel(b.f.di, 2, 0, 0x505050);
  b.f.Replace = true;
  b.f.RepColor = 0x404040;
  b.f.Host().options.TolEdit = 0;
  b.f.Host().options.HardEdit = 100;
  b.f.BrushLine(3, 0, 3, 0, 0x0000FF);
  EXPECT_EQ(getpixel(b.f.di, 0, 0), 0x0000FFu);
  EXPECT_EQ(getpixel(b.f.di, 1, 0), 0x414040u) << "one off at tolerance 0";
  EXPECT_EQ(getpixel(b.f.di, 2, 0), 0x505050u);
  b.f.Host().options.TolEdit = 16;
  // The tolerance holds per channel and includes its limit: 0x50 - 0x40 is 16 in each of the three
  // channels and matches, while a blue of 0x51 is 17 away and does not.
  EXPECT_TRUE(b.f.MatchesReplaceColor(0x505050));
  EXPECT_FALSE(b.f.MatchesReplaceColor(0x515050));
}

TEST(BrushEngine, RetouchLightenAndDarkenClamp) {
  struct Case {
    int mode;
    uint32_t before, after;
  } cases[] = {{0, 0xFFFFFF, 0xFFFFFF}, {0, 0x1E140A, 0x261C12}, {0, 0xFA0000, 0xFF0808},
               {1, 0x000000, 0x000000}, {1, 0x1E140A, 0x160C02}, {1, 0x050000, 0x000000}};
  for (const Case& c : cases) {
    BrushFrame b(BrushPicture(3, 3, c.before));
    b.f.Retouch = true;
    b.f.Host().options.RetouchBox = c.mode;
    // The colour argument is black, yet lightening does not darken: retouching works from the
    // pixel already there.
    b.f.BrushLine(1, 1, 1, 1, 0);
    EXPECT_EQ(getpixel(b.f.di, 1, 1), c.after) << c.mode << " " << std::hex << c.before;
  }
}

TEST(BrushEngine, DensityThinsWithTheSeededGenerator) {
  int counts[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    BrushFrame b(BrushPicture(60, 60, 0, 8), 50, 0);
    b.f.Host().options.DensEdit = 1;
    // The generator is seeded anew before each run; otherwise the second run would continue the
    // sequence and could paint another number of pixels.
    SeedRandom(42);
    b.f.BrushLine(30, 30, 30, 30, 1);
    counts[run] = static_cast<int>(Painted(b.f.di, 0).size());
  }
  EXPECT_EQ(counts[0], counts[1]) << "the same seed paints the same pixels";
  EXPECT_GT(counts[0], 5);
  EXPECT_LT(counts[0], 60) << "about one in a hundred of 2500";
  BrushFrame full(BrushPicture(60, 60, 0, 8), 50, 0);
  // The 50-pixel window runs from 6 to 55 and lies inside the picture, so no pixel of the 2500 is
  // lost at the border.
  full.f.BrushLine(30, 30, 30, 30, 1);
  EXPECT_EQ(Painted(full.f.di, 0).size(), 2500u);
}

TEST(BrushEngine, SelectionLimitsEveryStamp) {
  BrushFrame b(BrushPicture(10, 10, 0, 8), 5, 0);
  recht_filled(b.f.seldib, 0, 0, 4, 9, 1);
  // Follows the direct write to the selection mask and must come before the stroke.
  b.f.UpdateSelddib();
  // Without a selection the stroke would cover columns 2 to 8 and rows 2 to 6; the mask ends at
  // column 4.
  b.f.BrushLine(4, 4, 6, 4, 3);
  const auto painted = Painted(b.f.di, 0);
  EXPECT_EQ(painted.size(), 5u * 3u) << "columns 2..4 only";
  EXPECT_EQ(painted.rbegin()->first, 4);
}

TEST(BrushEngine, CloneKeepsTheFirstStrokesOffsetWhenAligned) {
  dib d = BrushPicture(20, 10, 0, 8);
  // Row 1 holds its column plus one, so a cloned value tells where it came from: 3 means column 2.
  for (int x = 0; x < 20; ++x) setpixel(d, x, 1, static_cast<uint32_t>(x + 1));
  TPictureFrame f;
  f.LoadPicture(d, u"NONAME");
  f.Host().options.SizeEdit = 1;
  f.Host().tool = TEditorTool::clone;
  // With no source chosen, the click must give a message and leave no undo step.
  f.PaintBox1MouseDown(TMouseButton::left, {}, 5, 5);
  ASSERT_EQ(f.Host().messages.size(), 1u);
  EXPECT_EQ(f.Host().messages[0], u"You have to select a starting point, by clicking with the shift key pressed into the picture!");
  EXPECT_EQ(f.CanUndo, 0);
  f.PaintBox1MouseDown(TMouseButton::left, {.shift = true}, 2, 1);  // source (2, 1)
  f.PaintBox1MouseDown(TMouseButton::left, {}, 4, 6);               // first destination (4, 6)
  f.PaintBox1MouseUp(TMouseButton::left, {}, 4, 6);
  EXPECT_EQ(getpixel(f.di, 4, 6), 3u);
  f.PaintBox1MouseDown(TMouseButton::left, {}, 10, 6);  // aligned: the offset stays (-2, -5)
  f.PaintBox1MouseUp(TMouseButton::left, {}, 10, 6);
  // The fixed offset leads from (10, 6) to (8, 1), which holds 9.
  EXPECT_EQ(getpixel(f.di, 10, 6), 9u);
  f.Host().options.CloneBox = 1;  // not aligned: every stroke starts at the source
  f.PaintBox1MouseDown(TMouseButton::left, {}, 15, 7);
  f.PaintBox1MouseUp(TMouseButton::left, {}, 15, 7);
  // Under the old offset (15, 7) would read the empty pixel (13, 2); starting again at the source
  // gives 3.
  EXPECT_EQ(getpixel(f.di, 15, 7), 3u);
  EXPECT_FALSE(f.CloneNow);
}
