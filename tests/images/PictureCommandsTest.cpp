// The picture commands' document side and arithmetic: operator text of placed pictures (front,
// back, turned, series), names of new pictures, colour keys, fitted and background rectangles,
// the clipboard's bitmap block against hostile data, depth reduction, grey, plate and black-
// and-white conversions, matching within a tolerance, the price rule, and a document whose
// pictures are placed, converted and saved (checked with qpdf and pdfimages).
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/Random.h"
#include "document/Document.h"
#include "images/BitmapUtilities.h"
#include "images/PicturePlacement.h"
#include "support/DocumentTestSupport.h"
#include "support/PicturePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// Each UTF-16 unit is cut to one char, which holds the text only while it is ASCII, as PDF
// operators and the names used here are. The narrow string can also be printed by gtest when a
// comparison fails.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A front picture puts the page's own content between q and Q, so that whatever matrix or colour
// the page leaves behind is undone before the picture is drawn. A back picture is complete in
// `before`, inside its own q and Q, and leaves `after` empty.
TEST(PictureOperators, FrontBackAndTurned) {
  struct Case {
    double angle;
    bool back;
    std::string before, after;
  };
  // The rectangle is 200 wide and 150 high with its centre at (200, 275). At 90 degrees the matrix
  // sends the unit square to x from 275 - 150 = 125 to 275 and y from 175 to 175 + 200 = 375,
  // whose middle is again (200, 275). That is why the offsets differ from the rectangle's left and
  // bottom once the picture is turned.
  const Case cases[] = {
      {0, false, "\rq\r\n", "\rQ\r\n/ExtG1 gs\r\n200.00 0.00 0.00 150.00 100.00 200.00 cm\r\n/Pic Do\r\n"},
      {90, false, "\rq\r\n", "\rQ\r\n/ExtG1 gs\r\n0.00 200.00 -150.00 0.00 275.00 175.00 cm\r\n/Pic Do\r\n"},
      // -45: a = 200 cos, b = -200 sin, c = 150 sin, d = 150 cos; the box of the turned square is
      // centred on (200, 275).
      {-45, false, "\rq\r\n", "\rQ\r\n/ExtG1 gs\r\n141.42 -141.42 106.07 106.07 76.26 292.68 cm\r\n/Pic Do\r\n"},
      {0, true, "\rq\r\n/ExtG1 gs\r\n200.00 0.00 0.00 150.00 100.00 200.00 cm\r\n/Pic Do\r\n\rQ\r\n", ""},
  };
  for (const Case& c : cases) {
    TPicturePlacement p;
    // The order is left, top, right, bottom: the unturned case writes 100 and 200 as its offset,
    // which are the left and the bottom edge.
    p.rect = {100, 350, 300, 200};
    p.angle = c.angle;
    p.inback = c.back;
    p.gstate = u"/ExtG1";
    p.name = u"/Pic";
    const TPictureOperators ops = PictureOperators(p);
    // Both halves are compared as exact text, so the two decimals, the line ends and the order of
    // gs, cm and Do count. The cm must come before the Do it places.
    EXPECT_EQ(Narrow(ops.before), c.before) << c.angle;
    EXPECT_EQ(Narrow(ops.after), c.after) << c.angle;
  }
}

// Checks the centring as geometry and not as text, so it still holds if the number format changes,
// and then the stepping of page series.
TEST(PictureOperators, TurnedBoxIsCentredAndSeriesSteps) {
  TPicturePlacement p;
  p.rect = {100, 350, 300, 200};
  p.angle = -45;
  const TPictureMatrix m = PictureMatrix(p);
  // The turned unit square's corners span a box whose centre is the rectangle's.
  const float xs[4] = {m.e, m.e + m.a, m.e + m.c, m.e + m.a + m.c};
  // The corners (0,0), (1,0), (0,1) and (1,1) under the matrix give these sums. For -45 degrees y
  // runs from f - 141.42 to f + 106.07, so f has to be about 292.68 for a middle of 275.
  const float ys[4] = {m.f, m.f + m.b, m.f + m.d, m.f + m.b + m.d};
  EXPECT_NEAR((*std::min_element(xs, xs + 4) + *std::max_element(xs, xs + 4)) / 2, 200, 1e-3);
  EXPECT_NEAR((*std::min_element(ys, ys + 4) + *std::max_element(ys, ys + 4)) / 2, 275, 1e-3);
  // Pages count from 1 and the last page is included if the step reaches it: 2, 5, and then 8 lies
  // past 7. A start beyond the last page gives an empty list.
  EXPECT_EQ(PageSeries(2, 3, 7), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(PageSeries(8, 1, 7), std::vector<int32_t>{});
  // A step of 0 counts as 1. Taken literally it would stay on page 1 and the series would not end.
  EXPECT_EQ(PageSeries(1, 0, 2), (std::vector<int32_t>{1, 2}));
}

// Drawing an existing picture again uses the matrix it is given and no graphics state. The numbers
// appear in their short form, 10 and not 10.00 as in PictureOperators.
TEST(PictureOperators, AgainInFrontWithColour) {
  const float cm[6] = {10, 0, 0, 20, 5, 6};
  // The colour holds red in its low byte, so 0x0000FF becomes 1 0 0 rg. It has to stand after the
  // Q, because a colour set before it would be undone by the restore.
  const TPictureOperators front = PictureAgainOperators(u"/Im1", cm, true, true, 0x0000FF);
  EXPECT_EQ(Narrow(front.before), "q\r\n");
  EXPECT_EQ(Narrow(front.after), "Q\r\n10 0 0 20 5 6 cm\r\n1 0 0 rg\r\n/Im1 Do\r\n");
  // With both flags off the whole drawing goes in front of the page's content, framed by q and Q
  // so that its cm does not move what follows, and no rg is written.
  const TPictureOperators back = PictureAgainOperators(u"/Im1", cm, false, false, 0);
  EXPECT_EQ(Narrow(back.before), "q\r\n10 0 0 20 5 6 cm\r\n/Im1 Do\r\nQ\r\n");
  EXPECT_EQ(Narrow(back.after), "");
}

TEST(PicturePlacement, KeysFitsAndBackgrounds) {
  struct KeyCase {
    uint32_t key;
    int64_t tol;
    int32_t mask[6];
  };
  // A mask is a low and a high bound for each channel, red first, as the last case shows: 0x0000FF
  // gives 255 255 0 0 0 0. Bounds are held within 0 to 255, so white with tolerance 5 gives 250 to
  // 255 and not 260, and a tolerance of 300 takes in each channel's full range.
  const KeyCase keys[] = {{0xFFFFFF, 5, {250, 255, 250, 255, 250, 255}},
                          {0x000000, 5, {0, 5, 0, 5, 0, 5}},
                          {0x804020, 300, {0, 255, 0, 255, 0, 255}},
                          {0x0000FF, 0, {255, 255, 0, 0, 0, 0}}};
  for (const KeyCase& k : keys) {
    int32_t mask[6];
    KeyTransMask(k.key, k.tol, mask);
    EXPECT_TRUE(std::equal(mask, mask + 6, k.mask)) << k.key;
  }
  TPictureRect r{10, 442, 442, 10};
  // The picture is 2 : 1 and the box 432 x 432, so the width limits it: 432 x 216. The left and
  // bottom edges stay where they were, and the top comes down.
  FitRectToPicture(r, 1000, 500);
  EXPECT_FLOAT_EQ(r.right - r.left, 432);
  EXPECT_FLOAT_EQ(r.top - r.bottom, 216);
  EXPECT_FLOAT_EQ(r.left, 10);
  EXPECT_FLOAT_EQ(r.bottom, 10);
  struct BackCase {
    double boxw, boxh;
    int32_t rotate;
    bool aspect;
    double w, h;
  };
  // With aspect the picture covers the box, so the larger scale wins: 1000 x 500 over 600 x 800
  // takes max(0.6, 1.6) and becomes 1600 x 800. For 90 and 270 degrees the box's sides are swapped
  // first, so 800 x 600 takes max(0.8, 1.2) and gives 1200 x 600. Without aspect the size is
  // simply the box, swapped if turned.
  const BackCase backs[] = {{600, 800, 0, true, 1600, 800},
                            {600, 800, 90, true, 1200, 600},
                            {600, 800, 270, false, 800, 600},
                            {600, 800, 0, false, 600, 800},
                            {800, 200, 0, true, 800, 400}};
  for (const BackCase& b : backs) {
    const TBackgroundSize s = BackgroundPictureSize(b.boxw, b.boxh, 1000, 500, b.rotate, b.aspect);
    EXPECT_DOUBLE_EQ(s.width, b.w) << b.rotate << b.aspect;
    EXPECT_DOUBLE_EQ(s.height, b.h) << b.rotate << b.aspect;
    EXPECT_EQ(s.turned, b.rotate == 90 || b.rotate == 270);
  }
  // One full turn is added or taken away: 270 - 360 = -90 and -270 + 360 = 90. The upper end
  // belongs to the range, so 180 is not changed to -180.
  EXPECT_EQ(AngleWithin180(270), -90);
  EXPECT_EQ(AngleWithin180(-270), 90);
  EXPECT_EQ(AngleWithin180(180), 180);
}

// A text counts as a price when it has digits, the chosen separator, and then two digits or a
// dash. Anything else returns nullopt, which keeps "not a price" apart from a price that stays the
// same.
TEST(PicturePlacement, PriceRule) {
  struct Case {
    std::u16string text;
    double mult;
    bool comma;
    std::optional<std::u16string> result;
  };
  // 5.- is read as 5 and written out as 5.50, and blanks before or after the price survive. The
  // separator must be the one the flag names, a second separator rules the text out, and .50 fails
  // for want of a digit in front.
  const Case cases[] = {{u"19.00", 1.1, false, u"20.90"},  {u" 5.-", 1.1, false, u" 5.50"},
                        {u"19", 1.1, false, std::nullopt}, {u"19.0", 1.1, false, std::nullopt},
                        {u"19,00", 1.1, true, u"20,90"},   {u"19,00", 1.1, false, std::nullopt},
                        {u"19.00", 1.1, true, std::nullopt}, {u" 0.99 ", 2, false, u" 1.98 "},
                        {u"1.2.00", 2, false, std::nullopt}, {u".50", 2, false, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(MultiplyPrice(c.text, c.mult, c.comma), c.result) << Narrow(c.text);
}

// A w x h picture of `bits` whose pixels all differ (colours through a palette at 8 bits or less).
dib Varied(int32_t w, int32_t h, int32_t bits) {
  // Builds test pictures without random numbers, so two calls with the same size and depth give
  // the same pixels; other tests here rely on predictable content.
  dib d;
  newdib(d, w, h, bits);
  // Up to 8 bits the pixels are palette indexes, so the 1 << bits entries need colours of their
  // own. Otherwise a lost or shifted palette could go unnoticed in a comparison by colour.
  if (bits <= 8)
    for (int32_t i = 0; i < (1 << bits); ++i)
      SetDibColor(d, i, static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Both factors are odd, so at 1 bit v % 2 alternates like a chessboard. At 24 and 32 bits
      // the product wraps within 32 bits and its low 24 are kept; as the multiplier is odd,
      // different v still give different colours.
      const auto v = static_cast<uint32_t>(x * 37 + y * 101);
      setpixel(d, x, y, bits <= 8 ? v % (1u << bits) : bits == 16 ? v & 0x7FFF : (v * 2654435761u) & 0xFFFFFF);
    }
  return d;
}

// Sends a picture of each depth through the clipboard block and back. Nothing may be converted on
// the way, so 16 and 32 bits must come back as 16 and 32.
TEST(BitmapUtilities, ClipboardBlockRoundTripsEveryDepth) {
  for (int32_t bits : {1, 4, 8, 16, 24, 32}) {
    // A width of 13 leaves part of the last byte unused at 1 and 4 bits and needs row padding: at
    // 24 bits 13 * 3 = 39 bytes are stored as 40. A mix-up of width and stride would show here.
    const dib src = Varied(13, 7, bits);
    const std::vector<uint8_t> block = DibToClipboardBlock(src);
    // Colour tables take four bytes an entry: 2, 16 or 256 entries give 8, 64 or 1024 bytes. Above
    // 8 bits there is no table and the rows follow the 40-byte header directly.
    const size_t table = bits == 1 ? 8 : bits == 4 ? 64 : bits == 8 ? 1024 : 0;
    ASSERT_EQ(block.size(), 40 + table + static_cast<size_t>(src.bytew) * 7) << bits;
    const dib back = DibFromClipboardBlock(block);
    ASSERT_TRUE(back.poi) << bits;
    EXPECT_EQ(DibBitCount(back), bits);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x)
        ASSERT_EQ(testsupport::Colour(back, x, y), testsupport::Colour(src, x, y)) << bits << " " << x << "," << y;
  }
}

// The block comes from another program, so its header must be checked against the bytes really
// present before anything is read or allocated. Each bad block has to yield an empty dib.
TEST(BitmapUtilities, HostileClipboardBlocksGiveNoPicture) {
  const std::vector<uint8_t> good = DibToClipboardBlock(Varied(4, 4, 24));
  // Overwrites four bytes of the good block in little-endian order. The offsets are those of a
  // BITMAPINFOHEADER: 0 its size, 4 width, 8 height, 14 bit count, 16 compression. Writing 7 at 14
  // also covers the low half of the compression field, which stays 0.
  auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    return b;
  };
  const std::vector<std::vector<uint8_t>> hostile = {
      {},
      std::vector<uint8_t>(good.begin(), good.begin() + 39),
      std::vector<uint8_t>(good.begin(), good.end() - 1),  // one byte of rows short
      with(4, 0x7FFFFFFF),                                  // width far past the data
      with(8, 0x80000000),                                  // INT_MIN height
      with(4, 0xFFFFFFFF),                                  // negative width
      with(0, 0xFFFFFF00),                                  // header longer than the block
      with(16, 3),                                          // compressed
      with(14, 7),                                          // no such bit count
      with(4, 100000),                                      // 100000 x 100000 over the limit
  };
  for (size_t i = 0; i < hostile.size(); ++i) EXPECT_FALSE(DibFromClipboardBlock(hostile[i]).poi) << i;
  // Top-down rows (negative height) come bottom-up.
  const dib src = Varied(4, 3, 24);
  // Only the sign of the height changes; the rows stay as they were. The first stored row, the
  // bottom one in src, is now read as the top, so row 0 of the result equals row 2 of src.
  std::vector<uint8_t> topdown = DibToClipboardBlock(src);
  const uint32_t minus3 = static_cast<uint32_t>(-3);
  for (int i = 0; i < 4; ++i) topdown[8 + static_cast<size_t>(i)] = static_cast<uint8_t>(minus3 >> (8 * i));
  const dib flipped = DibFromClipboardBlock(topdown);
  ASSERT_TRUE(flipped.poi);
  EXPECT_EQ(getpixel(flipped, 1, 0), getpixel(src, 1, 2));
}

// Pictures of 16 and 32 bits become 24 in place, and paletted ones pass through untouched. After
// it, code that handles palettes and 24 bits is enough.
TEST(BitmapUtilities, DepthSixteenAndCopies) {
  dib d;
  newdib(d, 2, 1, 16);
  // The bytes FF 7F are 0x7FFF in little-endian order, with the three five-bit channels full. Each
  // is widened by a shift, 31 << 3 = 248, so white comes out as 248 and not 255.
  d.poi[0] = 0xFF;
  d.poi[1] = 0x7F;
  DIBCheckDepth16(d);
  ASSERT_EQ(DibBitCount(d), 24);
  EXPECT_EQ(d.poi[0], 248);
  EXPECT_EQ(d.poi[1], 248);
  EXPECT_EQ(d.poi[2], 248);
  EXPECT_EQ(getpixel(d, 1, 0), 0u);
  dib e = Varied(3, 3, 32);
  const uint32_t before = getpixel(e, 2, 1);
  DIBCheckDepth16(e);
  EXPECT_EQ(DibBitCount(e), 24);
  EXPECT_EQ(getpixel(e, 2, 1), before);
  dib pal = Varied(3, 3, 8);
  // The address is kept to show that an 8-bit picture is not even reallocated; equal pixels alone
  // would not tell.
  const uint8_t* old = pal.poi;
  DIBCheckDepth16(pal);
  EXPECT_EQ(pal.poi, old);
  // A copy is independent, keeps a palette and has none at 24 bits.
  const dib one = Varied(9, 2, 1);
  dib copy = MakeDIBCopy(one);
  ASSERT_TRUE(copy.poi);
  EXPECT_NE(copy.poi, one.poi);
  EXPECT_EQ(testsupport::PaletteColour(copy, 1), testsupport::PaletteColour(one, 1));
  // Flipping bits in the copy would change the source too if both shared one buffer, so the next
  // check catches a copy of the pointer alone.
  copy.poi[0] ^= 0xFF;
  EXPECT_NE(copy.poi[0], one.poi[0]);
  EXPECT_EQ(MakeDIBCopy(Varied(2, 2, 24)).pmi->bmiHeader.biClrUsed, 0u);
  // An empty picture copies to an empty picture, so callers can copy first and test poi
  // afterwards.
  EXPECT_FALSE(MakeDIBCopy(dib{}).poi);
}

// A quarter turn swaps the sides exactly, 3 x 2 to 2 x 3, without a spare row or column from
// rounding. An angle of 0 must give the source pixel for pixel.
TEST(BitmapUtilities, RotationByAnyAngle) {
  const dib src = Varied(3, 2, 24);
  const dib turned = DibRotxxx(src, 90, 0, 0xFFFFFF);
  ASSERT_TRUE(turned.poi);
  EXPECT_EQ(DibWidth(turned), 2);
  EXPECT_EQ(DibHeight(turned), 3);
  const dib same = DibRotxxx(src, 0, 0, 0);
  ASSERT_TRUE(same.poi);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(getpixel(same, x, y), getpixel(src, x, y));
  // richt 1 turns the other way: the same size, mirrored content.
  const dib back = DibRotxxx(src, 90, 1, 0xFFFFFF);
  EXPECT_EQ(DibWidth(back), 2);
  // At 45 degrees the box of a 10 x 10 square is about 10 * 1.414 = 14 wide, so the result has to
  // grow. The depth stays 8, so the palette remains in use.
  const dib wide = DibRotxxx(Varied(10, 10, 8), 45, 0, 0);
  EXPECT_EQ(DibBitCount(wide), 8);
  EXPECT_GT(DibWidth(wide), 10);
}

// One row of four chosen colours serves the three conversions. Two of them, 127 and 128, lie on
// either side of the black-and-white threshold used below.
TEST(BitmapUtilities, GreyPlatesAndBlackWhite) {
  dib rgb;
  newdib(rgb, 4, 1, 24);
  setpixel(rgb, 0, 0, 0x0000FF);  // red
  setpixel(rgb, 1, 0, 0x7F7F7F);  // grey level 127
  setpixel(rgb, 2, 0, 0x808080);  // 128
  setpixel(rgb, 3, 0, 0xFF00FF);  // magenta
  const dib grey = ConvertPicToGray(rgb, TPlate::None, RgbToCmykPlain);
  ASSERT_EQ(DibBitCount(grey), 8);
  // Red weighs 0.299, so 255 gives 76. The palette of the result is a grey ramp, which makes the
  // pixel value and the grey level the same number.
  EXPECT_EQ(getpixel(grey, 0, 0), 76u);
  EXPECT_EQ(getpixel(grey, 1, 0), 127u);
  EXPECT_EQ(testsupport::PaletteColour(grey, 76), testsupport::Rgb(76, 76, 76));
  struct PlateCase {
    TPlate plate;
    int index;
  };
  // A plate stores 255 minus the ink, so full ink is 0 and no ink is 255. The expected ink comes
  // from the same conversion function that is passed in, which ties the test to the plate's choice
  // of channel and not to one ink formula.
  for (const PlateCase& p : {PlateCase{TPlate::Cyan, 0}, {TPlate::Magenta, 1}, {TPlate::Yellow, 2}, {TPlate::Black, 3}})
    for (int32_t x : {0, 3}) {
      uint8_t cmyk[4];
      const uint32_t v = getpixel(rgb, x, 0);
      RgbToCmykPlain(v & 255, (v >> 8) & 255, (v >> 16) & 255, cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
      const dib plate = ConvertPicToGray(rgb, p.plate, RgbToCmykPlain);
      EXPECT_EQ(getpixel(plate, x, 0), 255u - cmyk[p.index]) << p.index << " " << x;
    }
  // Magenta has no green: its magenta plate is full ink, its cyan plate none.
  EXPECT_EQ(getpixel(ConvertPicToGray(rgb, TPlate::Magenta, RgbToCmykPlain), 3, 0), 0u);
  EXPECT_EQ(getpixel(ConvertPicToGray(rgb, TPlate::Cyan, RgbToCmykPlain), 3, 0), 255u);
  const dib bw = ConvertPicToBlackWhite(rgb, 127);
  ASSERT_EQ(DibBitCount(bw), 1);
  // A level equal to the threshold stays dark: 127 gives index 0 and 128 gives 1.
  EXPECT_EQ(getpixel(bw, 1, 0), 0u);
  EXPECT_EQ(getpixel(bw, 2, 0), 1u);
  // The source must be in 24 bits here; an 8-bit one gives an empty picture, so a caller has to
  // check the result.
  EXPECT_FALSE(ConvertPicToGray(Varied(2, 2, 8), TPlate::None, RgbToCmykPlain).poi);
}

TEST(BitmapUtilities, MatchingWithinTolerance) {
  const dib a = Varied(5, 4, 24);
  dib b = MakeDIBCopy(a);
  // One byte in the second stored row moves by exactly 3. It goes down where it can and up where
  // it is below 3, because a wrap such as 1 - 3 = 254 would make the difference far larger.
  b.poi[b.bytew + 4] = static_cast<uint8_t>(b.poi[b.bytew + 4] >= 3 ? b.poi[b.bytew + 4] - 3 : b.poi[b.bytew + 4] + 3);
  EXPECT_TRUE(PicturesMatch(a, b, 3));
  EXPECT_FALSE(PicturesMatch(a, b, 2));
  EXPECT_TRUE(PicturesMatch(a, a, 0));
  // Both pictures hold 20 pixels, but 5 x 4 is not 4 x 5. Different sizes do not match even at
  // tolerance 255, where the pixels could no longer decide.
  EXPECT_FALSE(PicturesMatch(a, Varied(4, 5, 24), 255));
}

// ---- the document side

class PicturePlacing : public testsupport::PictureDocumentTest<testsupport::TRecordingDocument> {
 protected:
  // Seven pages; the image object 8 is /Im3 on page 1 and /Im9 on page 3, and page 5 calls
  // another image /Im3.
  void OpenSeven() {
    // Objects are numbered in the order they are added, and the references below are written as
    // fixed numbers. Nine objects must come before the pages, since /Kids names 10 to 16 before
    // those exist.
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < 7; ++i) kids += std::to_string(10 + i) + " 0 R ";
    d.Add("<< /Type /Pages /Kids [" + kids + "] /Count 7 >>");
    d.Add(minipdf::Stream("", "q 10 0 0 10 0 0 cm /Im3 Do Q\n"));  // 3
    d.Add(minipdf::Stream("", "BT /F1 12 Tf 20 20 Td (Hello) Tj ET\n"));  // 4
    d.Add(minipdf::Stream("", "q 10 0 0 10 0 0 cm /Im9 Do Q\n"));  // 5
    d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");  // 6
    d.Add(minipdf::Stream("", "q 10 0 0 10 0 0 cm /Im3 Do Q\n"));  // 7
    d.Add(testsupport::Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
                             std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12)));  // 8
    d.Add(testsupport::Image("/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "\x80"));  // 9
    for (int i = 0; i < 7; ++i) {
      const int page = i + 1;
      // Pages 2, 4, 6 and 7 keep this default and show Hello, which the count of four at the end
      // of the next test depends on. Pages 1, 3 and 5 swap it for an image.
      std::string content = "4 0 R", res = "/Font << /F1 6 0 R >>";
      if (page == 1) content = "3 0 R", res = "/XObject << /Im3 8 0 R >>";
      if (page == 3) content = "5 0 R", res = "/XObject << /Im9 8 0 R >>";
      if (page == 5) content = "7 0 R", res = "/XObject << /Im3 9 0 R >>";
      d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + content + " /Resources << " + res +
            " >> >>");
    }
    Open(d.Build());
  }
};

TEST_F(PicturePlacing, ListNamesAndSeries) {
  OpenSeven();
  const auto first = form_.PicturesOfPage(0);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].name, u"/Im3");
  // A record is one image object, but its name belongs to the page: object 8 is listed as /Im9
  // here and as /Im3 on the first page. The argument counts pages from 0, unlike PageSeries.
  EXPECT_EQ(form_.PicturesOfPage(2).at(0).name, u"/Im9");
  EXPECT_TRUE(form_.PicturesOfPage(1).empty());
  // Names: the taken ones get digits, from the seeded generator.
  SeedRandom(7);
  EXPECT_EQ(form_.NewPictureName(""), u"/Pic");
  // The folder is dropped and so are the blank and the dot, which leaves a plain PDF name. The
  // extension's letters stay.
  EXPECT_EQ(form_.NewPictureName("/tmp/Report 2015.pdf"), u"/Report2015pdf");
  const std::u16string im3 = form_.NewPictureName("/x/Im3");
  // /Im3 is already in use, so one digit is appended. The test checks the length and the stem and
  // leaves the digit itself open.
  EXPECT_EQ(im3.size(), 5u);
  EXPECT_EQ(im3.substr(0, 4), u"/Im3");
  dib pic;
  newdib(pic, 3, 2, 24);
  const int32_t mask[6] = {250, 255, 250, 255, 250, 255};
  TBild& added = form_.AddNewPictureRecord(std::move(pic), form_.NewPictureName(""), true, mask, 6);
  EXPECT_EQ(added.toincludename, u"/Pic");
  EXPECT_TRUE(added.toinclude && added.isimage && added.istransparent);
  EXPECT_EQ(added.width, 3);
  const std::u16string second = form_.NewPictureName("");
  EXPECT_EQ(second.size(), 5u);
  EXPECT_EQ(second.substr(0, 4), u"/Pic");
  // An added picture is listed on every page, after the page's own.
  EXPECT_EQ(form_.PicturesOfPage(1).size(), 1u);
  EXPECT_EQ(form_.PicturesOfPage(0).back().name, u"/Pic");

  // /Im3 on pages 1, 4, 7 of the series 1 + 3: page 4 does not know it, page 7 neither; page 1 does.
  TPicturePlacement p;
  p.rect = {10, 60, 60, 10};
  p.gstate = form_.AddGState(1, 1);
  p.name = u"/Im3";
  int32_t skipped = 0;
  // PageSeries(1, 4, 7) gives pages 1 and 5. Page 5 has a /Im3 of its own, object 9, and placing
  // by name alone would draw that one, so the page is left out and counted in skipped.
  EXPECT_EQ(form_.PlacePictureOnPages(p, PageSeries(1, 4, 7), first[0].index, true, skipped), 1);
  EXPECT_EQ(skipped, 1);  // page 5: /Im3 is another picture there
  // The added picture goes to 2 and 5 of a 2 + 3 series.
  p.name = u"/Pic";
  EXPECT_EQ(form_.PlacePictureOnPages(p, PageSeries(2, 3, 7), form_.bilder.Count() - 1, true, skipped), 2);
  // skipped was 1 after the call before, so a 0 here shows that each call sets the counter afresh
  // and does not add to it.
  EXPECT_EQ(skipped, 0);
  for (int page : {2, 5}) {
    const std::string c = testsupport::PageContent(form_.pages[static_cast<uint32_t>(page - 1)]);
    // rfind with position 0 tests the start of the text: the q that frames the page's own content
    // must be the very first thing on the page.
    EXPECT_EQ(c.rfind("\rq\r\n", 0), 0u) << page;
    EXPECT_NE(c.find("/Pic Do\r\n"), std::string::npos) << page;
    EXPECT_TRUE(form_.pages[static_cast<uint32_t>(page - 1)].changed);
  }
  EXPECT_EQ(testsupport::PageContent(form_.pages[2]).find("/Pic"), std::string::npos);
  // An empty rectangle changes nothing.
  p.rect = {10, 10, 60, 10};
  // The top and bottom are both 10, so the height is 0. Such a matrix could not show anything, and
  // no page is counted.
  EXPECT_EQ(form_.PlacePictureOnPages(p, {2}, form_.bilder.Count() - 1, false, skipped), 0);

  const auto saved = testsupport::SaveCheckedCopy(form_, dir_ / "placed.pdf");
  const auto list = testsupport::Run({"pdfimages", "-list", saved.string()});
  EXPECT_EQ(list.status, 0);
  // Source pictures on pages 1, 3, 5 plus the added one on pages 1, 2, 5.
  int rows = 0;
  for (size_t at = 0; (at = list.out.find("\n", at)) != std::string::npos; ++at) ++rows;
  // pdfimages prints two heading lines before its rows. The six rows are two drawings on page 1,
  // one each on pages 2 and 3, and two on page 5.
  EXPECT_EQ(rows - 2, 6) << list.out;
  const auto text = testsupport::Run({"pdftotext", saved.string(), "-"});
  size_t hellos = 0;
  for (size_t at = 0; (at = text.out.find("Hello", at)) != std::string::npos; ++at) ++hellos;
  // Page 2 carries both the text and a placed picture, so four hits show that the framing did not
  // damage the text.
  EXPECT_EQ(hellos, 4u);
}

// A soft mask holds opacity and a stencil holds shape, so turning their samples to grey would
// change what the page shows. They must pass through the conversion and the saving unchanged.
TEST_F(PicturePlacing, ConversionsLeaveMasksAndReplaceMatches) {
  Open(testsupport::PicturesFile(
      {testsupport::Image("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /SMask 7 0 R",
                          std::string("\xFF\x00\x00\x00\x00\xFF", 6)),
       testsupport::Image("/Width 8 /Height 1 /ImageMask true /BitsPerComponent 1", std::string("\x0F", 1))},
      {testsupport::Image("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "\x10\xF0")}));
  form_.tograyscale = true;
  // The count covers pictures really converted: object 5 and not the stencil 6 or the mask 7.
  EXPECT_EQ(form_.ConvertAllPics(), 1);
  form_.tograyscale = false;
  for (uint32_t i = 0; i < form_.bilder.Count(); ++i) {
    const TBild& b = form_.bilder[i];
    if (b.obj == 5) {
      EXPECT_TRUE(b.changed);
      EXPECT_EQ(DibBitCount(b.di), 8);
      EXPECT_EQ(getpixel(b.di, 0, 0), 76u);
    } else {
      EXPECT_FALSE(b.changed) << b.obj;  // the soft mask and the stencil
    }
  }
  const auto saved = testsupport::SaveCheckedCopy(form_, dir_ / "grey.pdf");
  const auto list = testsupport::Run({"pdfimages", "-list", saved.string()});
  EXPECT_NE(list.out.find("stencil"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("smask"), std::string::npos) << list.out;

  // The grey picture matches itself within 0 and takes the replacement; the others do not.
  dib search;
  // The search picture has 24 bits and the converted one 8, so the comparison goes by colour and
  // not by stored bytes. Red became 76, which is 0x4C; blue, with its weight of 0.114, comes to
  // about 29 against the 0x1C = 28 searched for, within the tolerance of 3.
  newdib(search, 2, 1, 24);
  setpixel(search, 0, 0, 0x4C4C4C);
  setpixel(search, 1, 0, 0x1C1C1C);
  dib replacement;
  newdib(replacement, 5, 5, 24);
  EXPECT_EQ(form_.ReplaceMatchingPictures(search, replacement, 3), 1);
  // The match now has the 5 x 5 replacement's pixels and no longer fits the 2 x 1 search picture,
  // so a second run finds nothing.
  EXPECT_EQ(form_.ReplaceMatchingPictures(search, replacement, 3), 0);
}

// A colour key names sample values, so it must be converted together with the pixels; otherwise
// 255 0 0 would no longer hit the pixel that turned into 76. Inline images live in the page
// content and not in a record, hence a call and a count of their own.
TEST_F(PicturePlacing, KeysAndInlineImagesConvertToo) {
  const std::string red = std::string("\xFF\x00\x00\xFF\xFF\xFF", 6);
  Open(testsupport::PicturesFile({}, {}));
  // An added picture with a red key, and an inline image drawn on the page.
  dib pic;
  newdib(pic, 2, 1, 24);
  setpixel(pic, 0, 0, 0x0000FF);
  int32_t mask[6];
  KeyTransMask(0x0000FF, 0, mask);
  form_.AddNewPictureRecord(std::move(pic), u"/Key", true, mask, 6);
  testsupport::SetPageContent(form_.pages[0], "q 20 0 0 10 0 0 cm BI /W 2 /H 1 /BPC 8 /CS /RGB ID " + red +
                                                  "\nEI Q\n");
  form_.tograyscale = true;
  EXPECT_EQ(form_.ConvertAllPics(), 1);
  EXPECT_EQ(form_.ConvertInlinePictures(), 1);
  form_.tograyscale = false;
  const TBild& keyed = form_.bilder[form_.bilder.Count() - 1];
  // The key started as 255 255 0 0 0 0 and became the grey level of red, written as low and high
  // bound for each of the three channels.
  EXPECT_TRUE(std::equal(keyed.transmask, keyed.transmask + 6, std::vector<int32_t>{76, 76, 76, 76, 76, 76}.begin()));
  // The conversion rewrites the page's content, and the objects in texte are built from that
  // content, so the page is read again before they are examined.
  form_.InterpretPageAgain(0);
  bool found = false;
  for (uint32_t i = 0; i < form_.texte.Count(); ++i) {
    const ttext& o = form_.texte[i];
    // An inline image has no record number, so bildnr is -1, and its pixels hang on the object
    // itself. Other page objects are passed over.
    if (o.bildnr != -1 || !o.bilddi) continue;
    found = true;
    EXPECT_EQ(testsupport::Colour(*o.bilddi, 0, 0), testsupport::Rgb(76, 76, 76));
    EXPECT_EQ(testsupport::Colour(*o.bilddi, 1, 0), testsupport::Rgb(255, 255, 255));
  }
  // Without this the test would pass with no inline image at all, since the loop above would then
  // check nothing.
  EXPECT_TRUE(found);
  testsupport::SaveCheckedCopy(form_, dir_ / "inline.pdf");
}

}  // namespace
