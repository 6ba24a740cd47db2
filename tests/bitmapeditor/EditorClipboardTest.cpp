// The editor's clipboard blocks without a window: the copied rectangle of a selection (pixels
// outside the mask in the background colour), the mask block both ways with hostile sizes, and
// the conversion of a pasted picture to the depth of the picture it lands in.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "bitmapeditor/ColorDepth.h"
#include "bitmapeditor/EditorClipboard.h"
#include "bitmapeditor/PictureFrame.h"
#include "images/BitmapUtilities.h"

using namespace vellumor;

namespace {

// Gives every pixel its own colour as long as w is at most 10, so a shifted or swapped pixel shows
// up in a comparison. The factor may reach 85 before the lowest byte carries into the next; 8 by 6
// pixels reach 58, which gives 0x3A74AE.
dib ClipRgb(int w, int h) {
  dib d;
  newdib(d, w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setpixel(d, x, y, static_cast<uint32_t>(0x010203 * (x + 10 * y + 1)));
  return d;
}

// Overwrites four bytes in place, lowest first, and does not grow the vector: at + 3 must already
// lie inside it.
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(EditorClipboard, SelectionCopyKeepsMaskAndFillsTheRestWithBackground) {
  TPictureFrame f;
  f.LoadPicture(ClipRgb(8, 6), u"t");
  f.setcol2(0xABCDEF);
  // An L-shaped selection inside the rectangle (2,1)-(4,3).
  for (auto [x, y] : {std::pair{2, 1}, {2, 2}, {2, 3}, {3, 3}, {4, 3}}) setpixel(f.seldib, x, y, 1);
  // The mask was written pixel by pixel without UpdateSelddib, so the flag and the rectangle have
  // to be set here to match it. Both corners belong to selrect: 2..4 by 1..3 gives the 3 by 3 copy
  // expected below.
  f.selaktiv = true;
  f.selrect = {2, 1, 4, 3};
  const dib before = MakeDIBCopy(f.di);
  TClipboardCopy c = CopyFrameSelection(f);
  ASSERT_TRUE(c.picture.poi);
  ASSERT_TRUE(c.mask.poi);
  ASSERT_EQ(DibWidth(c.picture), 3);
  ASSERT_EQ(DibHeight(c.picture), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      // Copy pixel (0, 0) is picture pixel (2, 1), hence the offsets.
      const bool in = getpixel(f.seldib, x + 2, y + 1) != 0;
      EXPECT_EQ(getpixel(c.mask, x, y), in ? 1u : 0u) << x << "," << y;
      EXPECT_EQ(getpixel(c.picture, x, y), in ? getpixel(f.di, x + 2, y + 1) : 0xABCDEFu) << x << "," << y;
    }
  EXPECT_EQ(std::memcmp(before.poi, f.di.poi, static_cast<size_t>(f.di.bytew) * 6), 0) << "the picture is untouched";
}

TEST(EditorClipboard, WholePictureCopyWithoutSelectionStoresTheRectangle) {
  TPictureFrame f;
  f.LoadPicture(ClipRgb(5, 4), u"t");
  TClipboardCopy c = CopyFrameSelection(f);
  ASSERT_TRUE(c.picture.poi);
  EXPECT_FALSE(c.mask.poi);
  // The copy also writes the whole picture's rectangle into the frame, corners included: 5 by 4
  // pixels end at (4, 3).
  EXPECT_EQ(f.selrect.Right, 4);
  EXPECT_EQ(f.selrect.Bottom, 3);
  // A missing mask becomes a block of the single byte 7, which the next test shows is no mask when
  // read back.
  EXPECT_EQ(MaskToClipboardBlock(c.mask), std::vector<uint8_t>{7});
}

TEST(EditorClipboard, MaskBlockRoundTripAndHostileBlocks) {
  dib mask;
  // A width of 37 needs more than one 32-bit word per row. The two opposite corner pixels reveal
  // lost bits in the second word as well as swapped rows.
  newdib(mask, 37, 3, 1);
  setpixel(mask, 0, 0, 1);
  setpixel(mask, 36, 2, 1);
  const std::vector<uint8_t> block = MaskToClipboardBlock(mask);
  // 37 bits are padded to 64, so each of the three rows takes 8 bytes, after 52 bytes that precede
  // the pixels.
  ASSERT_EQ(block.size(), 52u + 8u * 3u);
  dib back = MaskFromClipboardBlock(block, 37, 3);
  ASSERT_TRUE(back.poi);
  EXPECT_EQ(getpixel(back, 0, 0), 1u);
  EXPECT_EQ(getpixel(back, 36, 2), 1u);
  EXPECT_EQ(getpixel(back, 1, 0), 0u);

  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    int w, h;
  };
  std::vector<uint8_t> shortRows = block;
  shortRows.resize(block.size() - 1);
  std::vector<uint8_t> deep = block;
  // Byte 14 is the low byte of the bit count in a BITMAPINFOHEADER, and the height starts at byte
  // 8.
  deep[14] = 8;
  std::vector<uint8_t> huge = block;
  // The case below asks for this same height, so comparing sizes cannot refuse it; the length of
  // the block has to. Eight bytes times this height no longer fit in 32 bits.
  PutLe32(huge, 8, 0x7FFFFFFF);
  std::vector<uint8_t> flipped = block;
  // A negative height marks rows stored from the top down. The row bytes themselves stay as they
  // were.
  PutLe32(flipped, 8, static_cast<uint32_t>(-3));
  // Widths 36 and 37 both pad to 8 bytes per row, so the case with another picture's size can only
  // be told by the width itself.
  const Case cases[] = {
      {"the byte 7", {7}, 37, 3},
      {"rows cut short", shortRows, 37, 3},
      {"not one bit", deep, 37, 3},
      {"a height past the block", huge, 37, 0x7FFFFFFF},
      {"another picture's size", block, 36, 3},
      {"header only", std::vector<uint8_t>(block.begin(), block.begin() + 40), 37, 3},
  };
  for (const Case& c : cases) EXPECT_FALSE(MaskFromClipboardBlock(c.block, c.w, c.h).poi) << c.what;
  // Top-down rows are turned bottom-up.
  dib turned = MaskFromClipboardBlock(flipped, 37, 3);
  ASSERT_TRUE(turned.poi);
  // The same bytes read in the other direction move row y to 2 - y: (0, 0) goes to (0, 2) and (36,
  // 2) to (36, 0).
  EXPECT_EQ(getpixel(turned, 0, 2), 1u);
  EXPECT_EQ(getpixel(turned, 36, 0), 1u);
}

TEST(EditorClipboard, CompatiblePicturesTakeTheTargetsDepthAndPalette) {
  dib target;
  newdib(target, 2, 2, 8);
  for (int i = 0; i < 256; ++i) {
    // A new 8-bit dib starts with a grey ramp, in which red would have no match, so the target
    // needs a colour palette first.
    const PALETTEENTRY& e = StandardPalette256()[static_cast<size_t>(i)];
    SetDibColor(target, i, e.peRed, e.peGreen, e.peBlue);
  }
  // 24 bits into 8: the nearest palette entry.
  dib pasted;
  newdib(pasted, 3, 1, 24);
  setpixel(pasted, 0, 0, 0x0000FF);  // red
  setpixel(pasted, 1, 0, 0xFFFFFF);
  setpixel(pasted, 2, 0, 0x000001);  // nearly black
  // The second picture is converted in place; the first only supplies depth and palette, and their
  // sizes need not match.
  MakeCompatibleDib(target, pasted);
  ASSERT_EQ(DibBitCount(pasted), 8);
  for (int x = 0; x < 3; ++x) {
    // The pixels are now indexes, so the colour is looked up in the palette of the converted
    // picture and packed with red in the lowest byte, as in the 24-bit values.
    const PALETTEENTRY& e = pasted.pal.rgb0[getpixel(pasted, x, 0)];
    const uint32_t colour = uint32_t{e.peRed} | uint32_t{e.peGreen} << 8 | uint32_t{e.peBlue} << 16;
    EXPECT_EQ(colour, (std::array<uint32_t, 3>{0x0000FF, 0xFFFFFF, 0x000000})[static_cast<size_t>(x)]) << x;
  }
  // 8 bits into 24: the palette's colours.
  dib deep;
  newdib(deep, 1, 1, 24);
  dib grey;
  newdib(grey, 2, 1, 8);  // grey ramp
  setpixel(grey, 0, 0, 77);
  setpixel(grey, 1, 0, 200);
  MakeCompatibleDib(deep, grey);
  ASSERT_EQ(DibBitCount(grey), 24);
  // Grey entries 77 and 200 are 0x4D and 0xC8 in each channel.
  EXPECT_EQ(getpixel(grey, 0, 0), 0x4D4D4Du);
  EXPECT_EQ(getpixel(grey, 1, 0), 0xC8C8C8u);
  // Two true-colour pictures: left as they are.
  dib a = ClipRgb(2, 2), b = ClipRgb(3, 3);
  const uint8_t* pixels = b.poi;
  MakeCompatibleDib(a, b);
  // The same pointer shows that the pixels were not even reallocated.
  EXPECT_EQ(b.poi, pixels);
}
