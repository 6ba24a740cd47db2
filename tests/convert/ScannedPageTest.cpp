// The scanned-page model: thresholds and peaks, cutting regions into objects, intake of every
// depth, quarter turns through the composed result, the edits with their undo store, the project
// file's bytes and its refusals, the options file and the difference view's combination.
#include "convert/ScannedPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Random.h"

namespace vellumor {
namespace {

// A 24-bit picture from rows of characters, top row first: '#' black, '.' white, 'g' grey 200,
// 'r' red.
dib Picture(const std::vector<std::string>& rows) {
  // The first row sets the width for the whole picture, so the list must not be empty and later
  // rows must be at least as long: a shorter one would be read past its end.
  dib d;
  newdib(d, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 24);
  for (int32_t y = 0; y < DibHeight(d); ++y)
    for (int32_t x = 0; x < DibWidth(d); ++x) {
      const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      // Pixel values carry red in the low byte and blue in the high one, so 0x0000FF is red. A
      // character outside the four listed becomes white.
      const uint32_t v = c == '#' ? 0 : c == 'g' ? 0xC8C8C8 : c == 'r' ? 0x0000FF : 0xFFFFFF;
      setpixel(d, x, y, v);
    }
  return d;
}

dib Plain(int32_t w, int32_t h, uint32_t colour) {
  dib d;
  newdib(d, w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) setpixel(d, x, y, colour);
  return d;
}

// The reverse of Picture for 24-bit pictures. A colour outside the four known ones becomes '?', so
// an unexpected blend shows up as a failed comparison instead of passing for a neighbour.
std::vector<std::string> Rows(const dib& d) {
  std::vector<std::string> out;
  for (int32_t y = 0; y < DibHeight(d); ++y) {
    std::string row;
    for (int32_t x = 0; x < DibWidth(d); ++x) {
      const uint32_t v = getpixel(d, x, y);
      row += v == 0 ? '#' : v == 0xFFFFFF ? '.' : v == 0xC8C8C8 ? 'g' : v == 0x0000FF ? 'r' : '?';
    }
    out.push_back(row);
  }
  return out;
}

// Sizes are compared first so that the loops stay inside both pictures. The values come from
// getpixel, which gives the table index for palette pictures, so colour tables and depths are not
// compared here.
bool SamePixels(const dib& a, const dib& b) {
  if (DibWidth(a) != DibWidth(b) || DibHeight(a) != DibHeight(b)) return false;
  for (int32_t y = 0; y < DibHeight(a); ++y)
    for (int32_t x = 0; x < DibWidth(a); ++x)
      if (getpixel(a, x, y) != getpixel(b, x, y)) return false;
  return true;
}

TEST(ScannedSeparation, OneColourIsAllBackground) {
  TScannedPage page;
  const dib grey = Plain(7, 5, 0x808080);
  ASSERT_EQ(page.Separate(grey, 10, 50), TScanResult::Done);
  EXPECT_EQ(page.stats.m, 128);
  // With a single peak there is no distance between two peaks to measure and b is 255. The
  // thresholds are percentages of b: 10 % gives 25.5 and 50 % gives 127.5.
  EXPECT_EQ(page.stats.b, 255);
  EXPECT_EQ(page.stats.t1, 26);  // 25.5 to even
  EXPECT_EQ(page.stats.t2, 128);  // 127.5 to even
  EXPECT_TRUE(page.charobjs.empty());
  EXPECT_TRUE(SamePixels(page.ditext, Plain(7, 5, 0xFFFFFF)));
  EXPECT_TRUE(SamePixels(page.dibk, grey));
}

TEST(ScannedSeparation, PeaksWithinSixtyFourSuppressTheSmaller) {
  // 30 pixels of grey 100 and 10 of another grey: 63 apart one peak, 64 apart two.
  struct Case {
    int32_t other;
    std::vector<int32_t> peaks;
    int32_t b;
  };
  // For 163 the distance is 163 - 100 = 63, so the smaller peak goes and b falls back to 255. For
  // 164 it is 64, both peaks stay and b is that distance.
  for (const Case& c : {Case{163, {100}, 255}, Case{164, {100, 164}, 64}}) {
    SCOPED_TRACE(c.other);
    dib d = Plain(10, 4, 0x646464);
    const auto v = static_cast<uint32_t>(c.other);
    for (int32_t x = 0; x < 10; ++x) setpixel(d, x, 3, v | v << 8 | v << 16);
    const TSeparationStats st = SeparationThresholds(d, 50, 50);
    EXPECT_EQ(st.m, 100);
    EXPECT_EQ(st.peaks, c.peaks);
    EXPECT_EQ(st.b, c.b);
  }
}

TEST(ScannedSeparation, ThresholdZeroKeepsOnlyTheDominantGrey) {
  // Two neighbouring greys of equal count are both peaks: b = 1, and 10 % of it rounds to 0.
  dib d = Plain(4, 2, 0x646464);
  // Grey 101 fills the second row and grey 100 the first, four pixels each. Neither count is the
  // smaller, so neither peak suppresses the other although they are only 1 apart.
  for (int32_t x = 0; x < 4; ++x) setpixel(d, x, 1, 0x656565);
  dib mask, tmask;
  TSeparationStats st;
  ASSERT_TRUE(ToBlackWhite(d, 10, 10, mask, tmask, &st));
  EXPECT_EQ(st.b, 1);
  EXPECT_EQ(st.t1, 0);
  // The mask is black where a pixel counts as text. At threshold 0 a difference of one grey step
  // from the dominant 100 is enough, so the whole row of 101 turns black.
  EXPECT_EQ(Rows(mask), (std::vector<std::string>{"....", "####"}));
}

TEST(ScannedSeparation, BackgroundCoversTextWithBackgroundPixels) {
  // Seeding makes the run repeatable. The expected background does not hang on the seed, because
  // the ground has one grey and whichever ground pixel covers the text gives the same colour.
  SeedRandom(7);
  TScannedPage page;
  const dib scan = Picture({"gggggggg", "gg##gggg", "gg##ggrg", "gggggggg"});
  ASSERT_EQ(page.Separate(scan, 10, 50), TScanResult::Done);
  // Only the grey of the ground remains in the background layer.
  EXPECT_EQ(Rows(page.dibk), (std::vector<std::string>(4, "gggggggg")));
  EXPECT_EQ(Rows(page.ditext), (std::vector<std::string>{"........", "..##....", "..##..r.", "........"}));
  ASSERT_EQ(page.charobjs.size(), 2u);
  // Stored order starts with the bottom row: the square (its bottom row is row 2) comes first.
  EXPECT_EQ(page.charobjs[0].x, 2);
  EXPECT_EQ(page.charobjs[0].y, 1);
  // Both regions reach row 2, so their order is settled from left to right within that row: x 2
  // before x 6.
  EXPECT_EQ(page.charobjs[1].x, 6);
  EXPECT_EQ(Rows(page.charobjs[1].picture()), (std::vector<std::string>{"r"}));
}

TEST(ScannedCut, RegionsAreFourConnected) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<std::vector<int32_t>> boxes;  // x, y, width, height in list order
  };
  // Pixels that touch only at a corner are separate regions, so the diagonal gives three boxes of
  // one pixel. The search begins at the bottom row, which puts (2, 2) first, and the stem of the i
  // before its dot.
  const Case cases[] = {
      {"corner-touching diagonal", {"#..", ".#.", "..#"}, {{2, 2, 1, 1}, {1, 1, 1, 1}, {0, 0, 1, 1}}},
      {"i with its dot", {".#.", "...", ".#.", ".#.", "##."}, {{0, 2, 2, 3}, {1, 0, 1, 1}}},
      {"bottom row first", {"#...", "....", "...#"}, {{3, 2, 1, 1}, {0, 0, 1, 1}}},
      // The U's arms join only at its foot; the fill climbs back up both.
      {"U", {"#.#", "#.#", "###"}, {{0, 0, 3, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dib work = Picture(c.rows);
    const dib colours = Plain(DibWidth(work), DibHeight(work), 0x0000FF);
    std::vector<TCharObj> objects;
    ASSERT_EQ(CutObjects(work, colours, objects), TScanResult::Done);
    ASSERT_EQ(objects.size(), c.boxes.size());
    for (size_t i = 0; i < objects.size(); ++i) {
      // An object has no stored size of its own here: x and y give the corner of its box, and the
      // mask gives the width and height.
      EXPECT_EQ((std::vector<int32_t>{objects[i].x, objects[i].y, DibWidth(objects[i].mask()), DibHeight(objects[i].mask())}),
                c.boxes[i]);
    }
  }
}

TEST(ScannedCut, OtherRegionsInsideTheBoxStayOutside) {
  dib work = Picture({"###", "#.#", "#.#", "..#", "#.."});
  const dib colours = Plain(3, 5, 0x0000FF);
  std::vector<TCharObj> objects;
  ASSERT_EQ(CutObjects(work, colours, objects), TScanResult::Done);
  ASSERT_EQ(objects.size(), 2u);  // the lone pixel at the foot, then the arch
  EXPECT_EQ(Rows(objects[1].mask()), (std::vector<std::string>{"###", "#.#", "#.#", "..#"}));
  // Outside the region the mask is white and the picture black. Black in the picture alone
  // therefore does not tell whether a pixel belongs to the object; the mask has to be asked.
  EXPECT_EQ(Rows(objects[1].picture()), (std::vector<std::string>{"rrr", "r#r", "r#r", "##r"}));
}

TEST(ScannedCut, LargeRegionNeedsNoDeepRecursion) {
  // A serpentine one pixel wide, thousands of spans long.
  const int32_t w = 401, h = 801;
  dib work = Plain(w, h, 0xFFFFFF);
  for (int32_t y = 0; y < h; y += 2)
    for (int32_t x = 0; x < w; ++x) setpixel(work, x, y, 0);
  // The links between the full rows alternate between the right end (y = 1) and the left end (y =
  // 3), so the region is one winding path of 401 * 401 + 400 = 161201 pixels. A fill that called
  // itself for each pixel could exhaust the stack on it.
  for (int32_t y = 1; y < h; y += 2) setpixel(work, (y / 2) % 2 ? 0 : w - 1, y, 0);
  const dib colours = Plain(w, h, 0);
  std::vector<TCharObj> objects;
  ASSERT_EQ(CutObjects(work, colours, objects), TScanResult::Done);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(DibWidth(objects[0].mask()), w);
  EXPECT_EQ(DibHeight(objects[0].mask()), h);
}

TEST(ScannedIntake, EveryDepthComesInAtTwentyFourBits) {
  // 1 bit whose entry 0 is white: the colours stay, nothing is inverted.
  dib one;
  // Nine pixels at one bit need a second byte in the row, so the conversion has to cross a byte
  // boundary.
  newdib(one, 9, 2, 1);
  SetDibColor(one, 0, 255, 255, 255);
  SetDibColor(one, 1, 0, 0, 0);
  setpixel(one, 3, 1, 1);
  dib in = TScannedPage::IntakePicture(one);
  ASSERT_EQ(DibBitCount(in), 24);
  EXPECT_EQ(Rows(in), (std::vector<std::string>{".........", "...#....."}));

  dib sixteen;
  newdib(sixteen, 2, 1, 16);
  // A 16-bit pixel is two bytes, low byte first, with blue in bits 0 to 4 and red in bits 10 to
  // 14. Bytes 0 and 1 are the left pixel, bytes 2 and 3 the right one, 0x7C00.
  DibRow(sixteen, 0)[0] = 0x1F;  // blue 31
  DibRow(sixteen, 0)[2] = 0x00;
  DibRow(sixteen, 0)[3] = 0x7C;  // red 31
  in = TScannedPage::IntakePicture(sixteen);
  ASSERT_EQ(DibBitCount(in), 24);
  // Five-bit values are shifted up by three bits and not stretched to the full range: 31 becomes
  // 248, which is 0xF8 and not 0xFF.
  EXPECT_EQ(getpixel(in, 0, 0), 0xF80000u);
  EXPECT_EQ(getpixel(in, 1, 0), 0x0000F8u);

  dib thirtytwo;
  newdib(thirtytwo, 1, 1, 32);
  // The bytes in a row lie as blue, green, red, while getpixel returns red in the low byte. Three
  // different values make a swapped channel visible.
  DibRow(thirtytwo, 0)[0] = 10, DibRow(thirtytwo, 0)[1] = 20, DibRow(thirtytwo, 0)[2] = 30;
  in = TScannedPage::IntakePicture(thirtytwo);
  ASSERT_EQ(DibBitCount(in), 24);
  EXPECT_EQ(getpixel(in, 0, 0), 30u | 20u << 8 | 10u << 16);

  // An empty picture gives an empty picture back, recognisable by its null pixel pointer.
  EXPECT_EQ(TScannedPage::IntakePicture(dib{}).poi, nullptr);
}

TEST(ScannedRotation, ResultComesBackInTheOrientationTakenIn) {
  // With equal thresholds and no edits the composed page is the picture taken in, after any turns.
  SeedRandom(3);
  const dib scan = Picture({"gggggggggg", "g##gggrggg", "g#ggggrrgg", "gggggggggg", "ggggg#gggg"});
  TScannedPage page;
  ASSERT_EQ(page.Separate(scan, 50, 50), TScanResult::Done);
  EXPECT_TRUE(SamePixels(page.GetResultAsDIB(), scan));
  // The rotation counts quarter turns to the right modulo 4. A left turn from 0 therefore gives 3
  // and the next gives 2; the right turns then go 3, 0, 1, 2, passing through the wrap from 3 to
  // 0.
  const struct {
    bool left;
    int32_t rotation;
  } turns[] = {{true, 3}, {true, 2}, {false, 3}, {false, 0}, {false, 1}, {false, 2}};
  for (const auto& t : turns) {
    SCOPED_TRACE(t.rotation);
    ASSERT_EQ(page.Rotate(t.left, 50, 50), TScanResult::Done);
    EXPECT_EQ(page.rotation, t.rotation);
    // The scan is 10 wide and 5 high, so the page is 5 wide at odd rotations. The composed result
    // is turned back, which is why it can be compared with the unturned scan at each step.
    EXPECT_EQ(page.Width(), t.rotation % 2 ? 5 : 10);
    EXPECT_TRUE(SamePixels(page.GetResultAsDIB(), scan));
  }
}

TEST(ScannedRotation, QuarterTurnsMovePixelsAsSpecified) {
  const dib d = Picture({"#..", "..r"});
  // In a left turn the right column becomes the top row, read downwards: '.', 'r'. In a right turn
  // the left column becomes the top row, read upwards: '.', '#'.
  EXPECT_EQ(Rows(RotateDibLeft(d)), (std::vector<std::string>{".r", "..", "#."}));
  EXPECT_EQ(Rows(RotateDibRight(d)), (std::vector<std::string>{".#", "..", "r."}));
  // Palette pictures keep their depth and colours.
  dib eight;
  newdib(eight, 3, 2, 8);
  setpixel(eight, 2, 0, 77);
  const dib turned = RotateDibRight(eight);
  EXPECT_EQ(DibBitCount(turned), 8);
  // A right turn sends (x, y) to (height - 1 - y, x), so (2, 0) in a picture 2 high lands at (1,
  // 2).
  EXPECT_EQ(getpixel(turned, 1, 2), 77u);
}

TEST(ScannedRotation, StoppedSeparationChangesNothing) {
  TScannedPage page;
  const dib scan = Picture({"ggg#", "gggg"});
  ASSERT_EQ(page.Separate(scan, 10, 50), TScanResult::Done);
  page.SaveForUndo();
  // Turning the page separates it again, which is why Rotate takes both thresholds. A callback
  // returning false stops that work, and rotation, size and undo levels must then be as before, so
  // nothing may be stored until the separation is complete.
  EXPECT_EQ(page.Rotate(true, 10, 50, [](int32_t) { return false; }), TScanResult::Stopped);
  EXPECT_EQ(page.rotation, 0);
  EXPECT_EQ(page.Width(), 4);
  EXPECT_EQ(page.anzundos, 1);
  // A finished one replaces the objects and empties the undo store.
  ASSERT_EQ(page.Rotate(true, 10, 50), TScanResult::Done);
  // Saved levels hold object positions in the old orientation; restoring one after the turn would
  // put objects in the wrong places.
  EXPECT_EQ(page.anzundos, 0);
  EXPECT_FALSE(page.ReStoreFromUndo());
}

TEST(ScannedZoom, StepsAreRoundedAndLimited) {
  std::vector<int32_t> up, down;
  // Going up, 225 * 1.5 = 337.5 is cut to the upper limit of 300.
  for (double z = 100; up.size() < 3;) up.push_back(static_cast<int32_t>(z = ScannedZoomStep(z, 1.5)));
  // Each step starts from the rounded value before it: 59 / 1.5 = 39.3 gives 39, whereas unrounded
  // steps from 300 would reach 39.5 and give 40. The last step, 11 / 1.5 = 7.3, is raised to the
  // lower limit of 10.
  for (double z = 300; down.size() < 9;) down.push_back(static_cast<int32_t>(z = ScannedZoomStep(z, 1 / 1.5)));
  EXPECT_EQ(up, (std::vector<int32_t>{150, 225, 300}));
  EXPECT_EQ(down, (std::vector<int32_t>{200, 133, 89, 59, 39, 26, 17, 11, 10}));
}

// A page of white ground with objects A, B (overlapping) and C at the given places.
TScannedPage ThreeObjects() {
  // The objects are 4 by 4 squares, so A covers 0 to 3 and B covers 2 to 5 in both directions;
  // they share the pixels 2 to 3. C stands clear of both. Several tests rely on these places.
  TScannedPage page;
  page.dibk = Plain(40, 20, 0xFFFFFF);
  auto add = [&](int32_t x, int32_t y, uint32_t colour) {
    TCharObj o;
    o.x = x, o.y = y;
    // The mask stays as newdib makes it, black throughout, so the full square belongs to the
    // object.
    dib mask;
    newdib(mask, 4, 4, 24);
    o.SetPictures(Plain(4, 4, colour), mask);
    page.charobjs.push_back(o);
  };
  add(0, 0, 0x0000FF);   // A
  add(2, 2, 0x00FF00);   // B over A
  add(20, 10, 0xFF0000);  // C
  return page;
}

std::vector<bool> Selected(const TScannedPage& p) {
  std::vector<bool> out;
  for (const TCharObj& o : p.charobjs) out.push_back(o.selected);
  return out;
}

TEST(ScannedEditing, ClicksShiftAndCtrl) {
  TScannedPage page = ThreeObjects();
  // A click is a band whose two corners coincide. Without Shift or Ctrl it replaces the selection.
  page.SelectInBand(3, 3, 3, 3, 100, false, false);  // on both A and B: the later one
  EXPECT_EQ(Selected(page), (std::vector<bool>{false, true, false}));
  page.SelectInBand(21, 11, 21, 11, 100, true, false);  // Shift keeps B
  EXPECT_EQ(Selected(page), (std::vector<bool>{false, true, true}));
  page.SelectInBand(3, 3, 3, 3, 100, false, true);  // Ctrl deselects the clicked one
  EXPECT_EQ(Selected(page), (std::vector<bool>{false, false, true}));
  // At 200 % the view doubles: C's box is (40, 20) to (46, 26).
  page.SelectInBand(46, 26, 46, 26, 200, false, false);
  EXPECT_EQ(Selected(page), (std::vector<bool>{false, false, true}));
}

TEST(ScannedEditing, BandSkipsDeletedAndFixedButSelectAllMarksThem) {
  TScannedPage page = ThreeObjects();
  page.charobjs[0].deleted = true;
  page.charobjs[2].inbackground = true;
  // The band spans the whole 40 by 20 page, so position is no reason for A or C to be left out.
  page.SelectInBand(0, 0, 39, 19, 100, false, false);
  EXPECT_EQ(Selected(page), (std::vector<bool>{false, true, false}));
  page.SelectAll();
  page.MoveSelected(1, 1);  // the fixed object moves too; the deleted one not
  EXPECT_EQ(page.charobjs[2].x, 21);
  EXPECT_EQ(page.charobjs[0].x, 0);
}

TEST(ScannedEditing, FrontAndBackReverseTheSelection) {
  TScannedPage page = ThreeObjects();
  page.charobjs[0].selected = page.charobjs[1].selected = true;
  // The address of the pixels serves as the identity of an object: reordering moves the records
  // but keeps sharing the same pixel data.
  const uint8_t* a = page.charobjs[0].picture().poi;
  const uint8_t* b = page.charobjs[1].picture().poi;
  // The end of the list is the front. From A, B, C with A and B selected the list becomes C, B, A;
  // ToBack then takes B and A to the start, reversed again, which restores A, B, C.
  page.ToFront();
  EXPECT_EQ(page.charobjs[1].picture().poi, b);
  EXPECT_EQ(page.charobjs[2].picture().poi, a);
  EXPECT_TRUE(page.changed);  // reordering is a change to save
  page.ToBack();
  EXPECT_EQ(page.charobjs[0].picture().poi, a);
  EXPECT_EQ(page.charobjs[1].picture().poi, b);
  page.changed = false;
  page.FixSelection();
  EXPECT_TRUE(page.changed);
  // Fixing the objects also ends their selection.
  EXPECT_FALSE(page.issomethingselected());
  page.changed = false;
  page.FreeAll();
  EXPECT_TRUE(page.changed);
}

TEST(ScannedEditing, PasteSharesPicturesAndLandsAtTheClick) {
  TScannedPage page = ThreeObjects();
  page.charobjs[1].selected = page.charobjs[2].selected = true;
  page.CopySelected();
  page.Paste();
  ASSERT_EQ(page.charobjs.size(), 5u);
  // A plain paste shifts the copies by 10, so B's copy goes from x 2 to 12. The copies are
  // appended in list order and become the selection in place of their originals.
  EXPECT_EQ(page.charobjs[3].x, 12);
  EXPECT_EQ(page.charobjs[3].picture().poi, page.charobjs[1].picture().poi);
  EXPECT_EQ(Selected(page), (std::vector<bool>{false, false, false, true, true}));
  // The context paste at 200 %: a right click at view (100, 60) is page (50, 30).
  page.PasteAt(100 * 100 / 200, 60 * 100 / 200);
  EXPECT_EQ(page.charobjs[5].x, 50);
  EXPECT_EQ(page.charobjs[5].y, 30);
  // B lands on the clicked point and C keeps its distance from B: 20 - 2 = 18 across and 10 - 2 =
  // 8 down, giving (68, 38).
  EXPECT_EQ(page.charobjs[6].x, 68);
  EXPECT_EQ(page.charobjs[6].y, 38);
}

TEST(ScannedEditing, TwentyUndoLevels) {
  TScannedPage page = ThreeObjects();
  page.charobjs[2].selected = true;
  for (int32_t i = 1; i <= 21; ++i) page.MoveSelected(1, 0);  // x 20 -> 41; level k holds x 19 + k
  EXPECT_EQ(page.anzundos, 20);
  // MoveSelected saves a level before it moves, so 21 moves make 21 levels and the oldest, with x
  // 20, falls out. The remaining ones hold 21 to 40 and are taken back from 40 downwards.
  for (int32_t i = 0; i < 20; ++i) ASSERT_TRUE(page.ReStoreFromUndo());
  EXPECT_EQ(page.charobjs[2].x, 21);  // the first level was dropped
  EXPECT_FALSE(page.ReStoreFromUndo());
  EXPECT_EQ(page.charobjs[2].x, 21);
}

TEST(ScannedEditing, UndoLevelsHoldNoPixels) {
  // 20 levels of a page of 3,000 letters: records only, the pictures shared with the page.
  TScannedPage page;
  TCharObj letter;
  dib mask;
  newdib(mask, 20, 30, 24);
  letter.SetPictures(Plain(20, 30, 0), mask);
  page.charobjs.assign(3000, letter);
  for (int32_t i = 0; i < kScannedUndoLevels; ++i) page.SaveForUndo();
  size_t bytes = 0;
  // The vectors' capacity is counted, not their size, so spare room is included. The 60,000
  // records may use 10 MiB together, about 174 bytes each; copies of the 1800-byte letter picture
  // alone would need over 100 MB.
  for (const auto& level : page.undos) bytes += level.capacity() * sizeof(TCharObj);
  EXPECT_LE(bytes, size_t{10} << 20);
  // The pictures have one owner in the local letter, 3000 in the page and 3000 in each of 20
  // levels. A smaller or larger count would mean that a copy was made or an extra reference kept.
  EXPECT_EQ(page.charobjs[0].pics.use_count(), 1 + 3000 + 20 * 3000);
}

TEST(ScannedEditing, ObjectsOverlapInListOrder) {
  TScannedPage page = ThreeObjects();
  page.charobjs[0].deleted = false;
  TComposeArgs a;
  a.width = 40, a.height = 20;
  const dib view = page.Compose(a);
  EXPECT_EQ(getpixel(view, 3, 3), 0x00FF00u);  // B over A
  EXPECT_EQ(getpixel(view, 1, 1), 0x0000FFu);
  EXPECT_EQ(getpixel(view, 10, 1), 0xFFFFFFu);
  // At 200 % with a part of the view only.
  a.zoom = 200, a.left = 40, a.top = 20, a.width = 8, a.height = 8;
  // Left and top are measured in the zoomed view: (40, 20) at 200 % is page (20, 10), the corner
  // of C. The 8 by 8 part is exactly C's 4 by 4 pixels doubled, so its first and last pixels are
  // both blue.
  const dib part = page.Compose(a);
  EXPECT_EQ(getpixel(part, 0, 0), 0xFF0000u);
  EXPECT_EQ(getpixel(part, 7, 7), 0xFF0000u);
}

TEST(ScannedPictures, InsertedPictureFitsTheRectangle) {
  int32_t breit = 0, hoch = 0;
  // The side that needs the stronger reduction sets the scale for both: 400 to 100 is a quarter,
  // so the height 100 becomes 25.
  FitPictureSize(400, 100, 100, 100, breit, hoch);
  EXPECT_EQ(breit, 100);
  EXPECT_EQ(hoch, 25);
  FitPictureSize(100, 400, 100, 100, breit, hoch);
  EXPECT_EQ(breit, 25);
  EXPECT_EQ(hoch, 100);
  FitPictureSize(1000, 1, 10, 10, breit, hoch);  // a thin picture keeps one row
  EXPECT_EQ(hoch, 1);
  const dib thin = Plain(1000, 1, 0xFFFFFF);
  // The width is the 10 left by the call above. In proportion the single row would shrink to 0.01,
  // yet the result must still have one row.
  const dib small = Resize(thin, breit, 0, true);
  EXPECT_EQ(DibWidth(small), 10);
  EXPECT_EQ(DibHeight(small), 1);
  EXPECT_EQ(DibWidth(thin), 1000);  // the source is not changed
  // White stays white when enlarged.
  const dib big = Resize(Plain(2, 2, 0xFFFFFF), 7, 7, true);
  // Enlarging 2 to 7 puts pixel (3, 3) in the centre, between the four source pixels. Weights that
  // did not add up to the whole would make it darker than white.
  EXPECT_EQ(getpixel(big, 3, 3), 0xFFFFFFu);
}

TEST(ScannedPictures, AddedPictureIsOpaque) {
  TScannedPage page = ThreeObjects();
  dib white = Plain(5, 5, 0xFFFFFF);
  ASSERT_TRUE(page.AddPictureObject(0, 0, white));
  TComposeArgs a;
  a.width = 40, a.height = 20;
  // This pixel was A's red before. White in an added picture is a colour like the others and
  // covers what lies below.
  EXPECT_EQ(getpixel(page.Compose(a), 1, 1), 0xFFFFFFu);
}

// Builds the expected bytes of one blank 24-bit layer: two four-byte values, the second being the
// colour count, then a 40-byte BITMAPINFOHEADER and zeroed rows. Numbers are written byte by byte,
// low byte first, so the expectation does not depend on the machine or on struct layout.
std::vector<uint8_t> LayerBlock(int32_t w, int32_t h) {
  std::vector<uint8_t> out;
  // Rows are padded to a multiple of four bytes: 100 pixels take 300 bytes and need no padding,
  // 101 take 303 and are stored as 304.
  const int32_t stride = (w * 3 + 3) / 4 * 4;
  for (uint32_t v : {40u, 0u, 40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  // One plane, 24 bits and no compression complete the first 20 bytes of the header; the image
  // size and 16 zero bytes follow.
  out.insert(out.end(), {1, 0, 24, 0, 0, 0, 0, 0});
  const auto size = static_cast<uint32_t>(stride * h);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
  out.resize(out.size() + 16, 0);
  out.resize(out.size() + static_cast<size_t>(stride * h), 0);
  return out;
}

TScannedProject EmptyProject(int32_t w, int32_t h) {
  TScannedProject p;
  for (dib* layer : {&p.ditext, &p.ditmask, &p.dibk, &p.dimask, &p.dicol}) newdib(*layer, w, h, 24);
  // Three different values, so that fields written in the wrong order show up in the byte
  // comparison.
  p.schwell1 = 12, p.schwell2 = 34, p.zoom = 150;
  return p;
}

TEST(ScannedProjectFile, EmptyProjectBytes) {
  for (int32_t w : {100, 101}) {
    SCOPED_TRACE(w);
    // The file begins with a four-byte object count, here 0, and the five layers follow directly.
    std::vector<uint8_t> golden{0, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
      const std::vector<uint8_t> block = LayerBlock(w, 10);
      golden.insert(golden.end(), block.begin(), block.end());
    }
    golden.insert(golden.end(), {12, 0, 0, 0, 34, 0, 0, 0, 150, 0, 0, 0});
    const std::vector<uint8_t> bytes = WriteScannedProject(EmptyProject(w, 10));
    EXPECT_EQ(bytes.size(), 4 + 5 * (8 + 40 + 10 * (w == 100 ? 300 : 304)) + 12u);
    EXPECT_EQ(bytes, golden);
  }
}

TEST(ScannedProjectFile, ObjectsComeBackWithTheirMarks) {
  TScannedProject p = EmptyProject(8, 4);
  TScannedPage page = ThreeObjects();
  page.charobjs[0].deleted = true;
  page.charobjs[1].inbackground = true;
  page.charobjs[2].selected = true;
  // A negative position, as of an object pushed over the left edge, must keep its sign through the
  // file.
  page.charobjs[2].x = -5;
  // An added 4-bit picture keeps its depth and colour table.
  dib four;
  newdib(four, 3, 2, 4);
  SetDibColor(four, 5, 1, 2, 3);
  setpixel(four, 1, 1, 5);
  TCharObj added;
  dib addedmask;
  newdib(addedmask, 3, 2, 24);
  added.SetPictures(four, addedmask);
  page.charobjs.push_back(added);
  p.objects = page.charobjs;
  const std::vector<uint8_t> bytes = WriteScannedProject(p);
  // The first object's record starts after the four-byte count. That object is marked deleted
  // only, which pins the place of this mark in the record.
  EXPECT_EQ(bytes[4 + 2232], 1);
  TScannedProject back;
  ASSERT_TRUE(ReadScannedProject(bytes, back));
  ASSERT_EQ(back.objects.size(), 4u);
  EXPECT_TRUE(back.objects[0].deleted);
  EXPECT_TRUE(back.objects[1].inbackground);
  EXPECT_TRUE(back.objects[2].selected);
  EXPECT_EQ(back.objects[2].x, -5);
  EXPECT_TRUE(SamePixels(back.objects[1].picture(), page.charobjs[1].picture()));
  EXPECT_EQ(DibBitCount(back.objects[3].picture()), 4);
  EXPECT_EQ(back.objects[3].picture().pmi->bmiColors[5].rgbRed, 1);
  // For a palette picture this is the index, 5, and not the colour; the colour table entry is
  // checked separately above.
  EXPECT_EQ(getpixel(back.objects[3].picture(), 1, 1), 5u);
  EXPECT_EQ(back.zoom, 150);
  // Writing what was read must give the same bytes, which also covers fields that have no check of
  // their own here.
  EXPECT_EQ(WriteScannedProject(back), bytes);
}

TEST(ScannedProjectFile, DamagedFilesAreRefusedWhole) {
  TScannedProject p = EmptyProject(8, 4);
  p.objects = ThreeObjects().charobjs;
  const std::vector<uint8_t> good = WriteScannedProject(p);
  auto patched = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  // The offsets follow the file's layout: count, then for each object a 2240-byte record, its
  // picture and its mask. A 4 by 4 picture takes 8 + 40 + 4 * 12 = 96 bytes, so the first picture
  // is at 2244, its mask at 2340 and the layers at 7300.
  const size_t firstPicture = 4 + 2240;
  const size_t firstMask = firstPicture + 8 + 40 + 4 * 12;
  const size_t layers = 4 + 3 * (2240 + 2 * (8 + 40 + 4 * 12));
  const size_t secondLayer = layers + 8 + 40 + 4 * 24;
  // Within a block the colour count is at 4 and the header starts at 8; in the header the width is
  // at 4, the height at 8, and planes with depth at 12. Thus 16 << 16 | 1 is one plane of 16 bits,
  // and 0xFFFFFFFC is a height of -4.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"short by one byte", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"huge object count", patched(0, 0x7FFFFFFF)},
      {"mask wider than its picture", patched(firstMask + 8 + 4, 5)},
      {"picture taller than the file", patched(firstPicture + 8 + 8, 100000)},
      {"depth 16", patched(firstPicture + 8 + 12, 16 << 16 | 1)},
      {"colour count for 24 bits", patched(firstPicture + 4, 2)},
      {"second layer narrower", patched(secondLayer + 8 + 4, 7)},
      {"negative height", patched(firstPicture + 8 + 8, 0xFFFFFFFC)},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target starts as a valid 2 by 2 project while the damaged files describe layers 8 wide.
    // A refusal must leave it as it was, so a width of 2 afterwards shows that no layer was taken
    // over halfway.
    TScannedProject back = EmptyProject(2, 2);
    std::string why;
    EXPECT_FALSE(ReadScannedProject(c.bytes, back, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(back.objects.empty());
    EXPECT_EQ(DibWidth(back.dicol), 2);
  }
}

TEST(ScannedProjectFile, OptionsFlagsAreOnOnlyAtOne) {
  // The options are three four-byte numbers in the order of the fields. The middle one is 2, which
  // counts as off: a test for non-zero would read it as on.
  const TScannedOptions o = ReadScannedOptions(std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0});
  EXPECT_TRUE(o.waitforsecondclick);
  EXPECT_FALSE(o.hidebackground);
  EXPECT_TRUE(o.donotbuffer);
  // Both given bytes are 0, so the true result can only come from the default and not from a
  // partial read.
  EXPECT_TRUE(ReadScannedOptions(std::vector<uint8_t>{0, 0}).waitforsecondclick);  // short: defaults
  EXPECT_EQ(WriteScannedOptions({false, true, false}), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ScannedDifference, ModesCombineEachByte) {
  struct Case {
    const char* name;
    int32_t mode;
    uint32_t text, picture, expected;
  };
  const Case cases[] = {
      {"white over white", 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
      {"black text over any picture", 0, 0x000000, 0x3377AA, 0x000000},
      {"white text over black picture", 0, 0xFFFFFF, 0x000000, 0x808080},
      {"agreement is white", 1, 0x123456, 0x123456, 0xFFFFFF},
      {"difference darkens", 1, 0xFFFFFF, 0x000000, 0x000000},
      {"mode 2 on agreement keeps the text", 2, 0x404040, 0x404040, 0x404040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dib t = Plain(3, 3, c.text);
    // The text rendering is the first argument and receives the result, so it is built anew for
    // each case.
    CombineDifference(t, Plain(3, 3, c.picture), c.mode, 0, 0);
    EXPECT_EQ(getpixel(t, 1, 1), c.expected);
  }
}

TEST(ScannedDifference, ShiftedTextIsWhitePastTheEdges) {
  dib t = Plain(12, 12, 0);
  CombineDifference(t, Plain(12, 12, 0xFFFFFF), 0, 5, 5);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      // The shift moves the text 5 to the left and 5 down. The columns from 12 - 5 = 7 and the
      // rows above 5 then have no text pixel to take and count as white; over the white picture
      // they stay white.
      const bool edge = x >= 7 || y < 5;
      ASSERT_EQ(getpixel(t, x, y), edge ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  // Renderings of unequal size combine over what they share.
  dib wide = Plain(12, 4, 0x808080);
  CombineDifference(wide, Plain(5, 6, 0x808080), 1, 0, 0);
  // The shared part is 5 wide and 4 high. Its last pixel, (4, 3), is combined and agreement makes
  // it white, while (5, 0) lies just outside and keeps the text's own grey.
  EXPECT_EQ(getpixel(wide, 4, 3), 0xFFFFFFu);
  EXPECT_EQ(getpixel(wide, 5, 0), 0x808080u);
}

}  // namespace
}  // namespace vellumor
