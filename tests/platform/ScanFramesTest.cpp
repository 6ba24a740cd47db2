// The scanned-frame reader: every mode and depth a scanner sends, padded lines, three passes and
// an unknown length put together into the right bitmap; and the stated sizes that must be
// refused before they are used.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/scan/ScanFrames.h"

using namespace vellumor;
using namespace vellumor::scan;

namespace {

// One frame as a scanner would send it. The initialisers of `p` give the format, whether it is the
// last frame, the bytes per line, the pixels per line, the lines (-1 when unknown) and the depth.
struct TestFrame {
  TScanParameters p;
  std::vector<uint8_t> data;
};

// Feeds the frames, the data in pieces of `piece` bytes; the picture, or none with the error.
dib ReadFrames(const std::vector<TestFrame>& frames, std::string& error, size_t piece = 3, int64_t maxpixels = 1 << 20) {
  TScanFrameReader reader(maxpixels);
  for (const TestFrame& f : frames) {
    // A refused BeginFrame leaves ok false, so no data is added, EndFrame is not called and the
    // reader's error is returned.
    bool ok = reader.BeginFrame(f.p);
    // `piece` must be above 0 or the loop never advances. The last piece may be short: 7 bytes in
    // pieces of 3 go in as 3, 3 and 1. A frame without data makes no Add call.
    for (size_t at = 0; ok && at < f.data.size(); at += piece)
      ok = reader.Add(std::span(f.data).subspan(at, std::min(piece, f.data.size() - at)));
    if (!ok || !reader.EndFrame()) {
      error = reader.Error();
      return {};
    }
  }
  error = reader.Error();
  return reader.TakePicture();
}

// Red sits in the low byte, the order getpixel uses: FrameRgb(1, 2, 3) is 0x030201.
uint32_t FrameRgb(int r, int g, int b) { return static_cast<uint32_t>(r | g << 8 | b << 16); }

// The pixel as a colour, through the palette for palette pictures.
uint32_t FrameColourAt(const dib& d, int x, int y) {
  const uint32_t v = getpixel(d, x, y);
  // Above 8 bits getpixel already returns a colour; at 8 and below it returns an index into the
  // palette.
  if (DibBitCount(d) > 8) return v;
  const RGBQUAD& q = d.pmi->bmiColors[v];
  return FrameRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// 16-bit samples in the host's byte order, as scanners send them.
std::vector<uint8_t> FrameBytes16(std::initializer_list<uint16_t> values) {
  std::vector<uint8_t> out(values.size() * 2);
  // Copying the raw memory keeps the host's order: on a little-endian machine 0x12FF becomes the
  // bytes FF 12, so a reader that always took the first byte would fail.
  std::memcpy(out.data(), std::data(values), out.size());
  return out;
}

}  // namespace

TEST(ScanFrames, EveryModeAndDepthGivesItsPixels) {
  // The 1-bit rgb row packs its samples pixel by pixel from the top bit: 0b10001100 reads as 100,
  // 011 and two spare bits, giving red and then cyan. In the last case only the final pass states
  // its 2 lines, and the earlier passes must agree with it.
  const struct {
    const char* name;
    std::vector<TestFrame> frames;
    // Expected form of the result: grey stays at 1 or 8 bits, with 16-bit grey cut to 8, and
    // colour in one frame or three passes becomes 24.
    int bits, width, height;
    std::vector<std::tuple<int, int, uint32_t>> pixels;  // x, y from the top, colour
  } cases[] = {
      {"grey 8",
       {{{kFrameGray, true, 3, 3, 2, 8}, {0, 128, 255, 10, 20, 30}}},
       8, 3, 2,
       {{0, 0, FrameRgb(0, 0, 0)}, {1, 0, FrameRgb(128, 128, 128)}, {2, 0, FrameRgb(255, 255, 255)}, {2, 1, FrameRgb(30, 30, 30)}}},
      {"grey 16 keeps the high byte",
       {{{kFrameGray, true, 4, 2, 1, 16}, FrameBytes16({0x12FF, 0xAB00})}},
       8, 2, 1,
       {{0, 0, FrameRgb(0x12, 0x12, 0x12)}, {1, 0, FrameRgb(0xAB, 0xAB, 0xAB)}}},
      {"grey 1, set bit black, 10 pixels in 2 bytes",
       {{{kFrameGray, true, 2, 10, 2, 1}, {0b10000000, 0b01000000, 0b01111111, 0b10111111}}},
       1, 10, 2,
       {{0, 0, FrameRgb(0, 0, 0)}, {1, 0, FrameRgb(255, 255, 255)}, {9, 0, FrameRgb(0, 0, 0)}, {8, 0, FrameRgb(255, 255, 255)},
        {0, 1, FrameRgb(255, 255, 255)}, {1, 1, FrameRgb(0, 0, 0)}, {9, 1, FrameRgb(255, 255, 255)}}},
      {"rgb 8",
       {{{kFrameRgb, true, 6, 2, 1, 8}, {255, 0, 0, 1, 2, 3}}},
       24, 2, 1,
       {{0, 0, FrameRgb(255, 0, 0)}, {1, 0, FrameRgb(1, 2, 3)}}},
      {"rgb 16",
       {{{kFrameRgb, true, 6, 1, 1, 16}, FrameBytes16({0x1000, 0x2000, 0x30FF})}},
       24, 1, 1,
       {{0, 0, FrameRgb(0x10, 0x20, 0x30)}}},
      {"rgb 1, set bit full",
       {{{kFrameRgb, true, 1, 2, 1, 1}, {0b10001100}}},
       24, 2, 1,
       {{0, 0, FrameRgb(255, 0, 0)}, {1, 0, FrameRgb(0, 255, 255)}}},
      {"padded lines lose their padding",
       {{{kFrameRgb, true, 8, 2, 2, 8}, {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12, 99, 99}}},
       24, 2, 2,
       {{1, 0, FrameRgb(4, 5, 6)}, {0, 1, FrameRgb(7, 8, 9)}, {1, 1, FrameRgb(10, 11, 12)}}},
      {"three passes in the order blue, red, green",
       {{{kFrameBlue, false, 2, 2, 1, 8}, {30, 60}},
        {{kFrameRed, false, 2, 2, 1, 8}, {10, 40}},
        {{kFrameGreen, true, 2, 2, 1, 8}, {20, 50}}},
       24, 2, 1,
       {{0, 0, FrameRgb(10, 20, 30)}, {1, 0, FrameRgb(40, 50, 60)}}},
      {"unknown length ends where the data ends",
       {{{kFrameGray, true, 2, 2, -1, 8}, {1, 2, 3, 4, 5, 6}}},
       8, 2, 3,
       {{0, 2, FrameRgb(5, 5, 5)}, {1, 0, FrameRgb(2, 2, 2)}}},
      {"unknown length in three passes",
       {{{kFrameRed, false, 1, 1, -1, 8}, {10, 11}},
        {{kFrameGreen, false, 1, 1, -1, 8}, {20, 21}},
        {{kFrameBlue, true, 1, 1, 2, 8}, {30, 31}}},
       24, 1, 2,
       {{0, 1, FrameRgb(11, 21, 31)}}},
  };
  for (const auto& c : cases) {
    // The result must not depend on how reads are cut. Pieces of 1 split 16-bit samples, pieces of
    // 5 cross line ends (two lines of 8 bytes arrive as 5, 5, 5, 1), and 1000 delivers each frame
    // whole.
    for (size_t piece : {size_t{1}, size_t{5}, size_t{1000}}) {
      std::string error;
      dib d = ReadFrames(c.frames, error, piece);
      // Must stop the test here, because the checks below read the palette through the record.
      ASSERT_TRUE(d.poi) << c.name << ": " << error;
      EXPECT_EQ(DibBitCount(d), c.bits) << c.name;
      EXPECT_EQ(DibWidth(d), c.width) << c.name;
      EXPECT_EQ(DibHeight(d), c.height) << c.name;
      for (const auto& [x, y, colour] : c.pixels)
        EXPECT_EQ(FrameColourAt(d, x, y), colour) << c.name << " at " << x << "," << y << " in pieces of " << piece;
      FreeDib(d);
    }
  }
}

TEST(ScanFrames, StatedSizesAreCheckedBeforeUse) {
  // Most rows with empty data must fail on the stated sizes alone. In the huge width row,
  // 0x2AAAAAA0 pixels need 0x7FFFFFE0 bytes, which fits the stated line, so the refusal has to
  // come from width times lines, a product far beyond 32 bits.
  const struct {
    const char* name;
    std::vector<TestFrame> frames;
    // The limit counts pixels: 100 x 100 is 10000, one more than 9999. With an unknown length it
    // has to be applied as data arrives: 110 bytes at 10 per line is 11 lines, 110 pixels against
    // a limit of 100.
    int64_t maxpixels;
    // A fragment of the expected message, so a row refused for the wrong reason still fails.
    const char* error;
  } cases[] = {
      {"line bytes short of the pixels", {{{kFrameRgb, true, 5, 2, 1, 8}, {}}}, 1 << 20, "fewer bytes"},
      {"depth 4", {{{kFrameGray, true, 1, 2, 1, 4}, {}}}, 1 << 20, "unsupported depth"},
      {"no pixels", {{{kFrameGray, true, 1, 0, 1, 8}, {}}}, 1 << 20, "no pixels"},
      {"negative line bytes", {{{kFrameGray, true, -1, 1, 1, 8}, {}}}, 1 << 20, "fewer bytes"},
      {"huge padding", {{{kFrameGray, true, 0x7FFFFFFF, 1, 1, 8}, {}}}, 1 << 20, "too many bytes"},
      {"more pixels than the limit", {{{kFrameGray, true, 100, 100, 100, 8}, {}}}, 9999, "too large"},
      {"huge width times lines", {{{kFrameRgb, true, 0x7FFFFFF0, 0x2AAAAAA0, 0x7FFFFFFF, 8}, {}}}, 1 << 20,
       "too large"},
      {"unknown length past the limit", {{{kFrameGray, true, 10, 10, -1, 8}, std::vector<uint8_t>(110)}}, 100,
       "too large"},
      {"more data than lines", {{{kFrameGray, true, 2, 2, 1, 8}, {1, 2, 3, 4}}}, 1 << 20, "more lines"},
      {"fewer lines than stated", {{{kFrameGray, true, 2, 2, 3, 8}, {1, 2, 3, 4}}}, 1 << 20, "fewer lines"},
      {"a cut line", {{{kFrameGray, true, 2, 2, -1, 8}, {1, 2, 3}}}, 1 << 20, "cut short"},
      {"an empty frame", {{{kFrameGray, true, 2, 2, -1, 8}, {}}}, 1 << 20, "without lines"},
      {"one-frame picture announcing more", {{{kFrameGray, false, 1, 1, 1, 8}, {1}}}, 1 << 20, "announces more"},
      {"passes of different widths",
       {{{kFrameRed, false, 2, 2, 1, 8}, {1, 2}}, {{kFrameGreen, true, 3, 3, 1, 8}, {1, 2, 3}}}, 1 << 20,
       "different widths"},
      {"a colour twice",
       {{{kFrameRed, false, 1, 1, 1, 8}, {1}}, {{kFrameRed, false, 1, 1, 1, 8}, {1}}}, 1 << 20, "twice"},
      {"a colour missing",
       {{{kFrameRed, false, 1, 1, 1, 8}, {1}}, {{kFrameGreen, true, 1, 1, 1, 8}, {1}}}, 1 << 20, "missing"},
      {"grey after a pass",
       {{{kFrameRed, false, 1, 1, 1, 8}, {1}}, {{kFrameGray, true, 1, 1, 1, 8}, {1}}}, 1 << 20, "different kinds"},
      {"a pass longer than the first",
       {{{kFrameRed, false, 1, 1, -1, 8}, {1}}, {{kFrameGreen, false, 1, 1, -1, 8}, {1, 2}}}, 1 << 20,
       "more lines"},
      {"unknown format", {{{7, true, 1, 1, 1, 8}, {1}}}, 1 << 20, "unknown frame format"},
  };
  for (const auto& c : cases) {
    std::string error;
    dib d = ReadFrames(c.frames, error, 4, c.maxpixels);
    EXPECT_FALSE(d.poi) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    // The record should hold no picture here, and freeing such a record does nothing.
    FreeDib(d);
  }
  // Nothing goes on after a refusal, and a frame after the last is refused.
  TScanFrameReader reader(1 << 20);
  // The normal order of calls: BeginFrame, Add until the data is in, EndFrame. One grey pixel,
  // marked as the last frame, completes the picture.
  ASSERT_TRUE(reader.BeginFrame({kFrameGray, true, 1, 1, 1, 8}));
  const uint8_t one = 7;
  ASSERT_TRUE(reader.Add({&one, 1}));
  ASSERT_TRUE(reader.EndFrame());
  // The sizes are valid and equal to the first frame's, so the only ground for refusal is that the
  // last frame has already ended.
  EXPECT_FALSE(reader.BeginFrame({kFrameGray, true, 1, 1, 1, 8}));
  // The refusal also costs the picture that was complete before it, so a caller must take the
  // picture before trying another frame.
  EXPECT_FALSE(reader.TakePicture().poi);
}
